#pragma once
// A strip along one edge of the effects screen that takes a dragged tab or container, so that the
// panel or container docks along that whole edge. It shows only while a docking drag is under way
// and thickens and lights up while the drag hovers over it.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QWidget>

#include <cstdint>

namespace oxel::ui {

class AbstractPanel;

class LORVEX_APP_API ScreenDropEdgeOverlay : public QWidget {
    Q_OBJECT

public:
    // edge: 0 top, 1 right, 2 bottom, 3 left.
    ScreenDropEdgeOverlay(std::int32_t edge, QWidget* screen);
    ~ScreenDropEdgeOverlay() override;

    std::int32_t Edge() const { return m_edge; }
    bool IsHighlighted() const { return m_highlighted; }
    // 15 while highlighted, else 10.
    int Thickness() const { return m_highlighted ? 15 : 10; }
    // Showing lets the strip take drags; hiding makes it transparent to the mouse again.
    void ShowOverlay(bool show);

signals:
    void SignalDroppedPanelOntoScreenEdge(int edge, AbstractPanel* panel);
    void SignalDroppedContainerOntoScreenEdge(int edge, kcore::KtID containerId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetHighlighted(bool highlighted);
    // Re-applies the thickness and the position along the screen's edge.
    void ApplyGeometry();

    std::int32_t m_edge;
    bool m_highlighted = false;
};

} // namespace oxel::ui

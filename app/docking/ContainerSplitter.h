#pragma once
// The 5-pixel bar between two neighbours of a container layout; dragging it moves stretch from one
// neighbour to the other.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QPoint>
#include <QWidget>

namespace oxel::ui {

class LORVEX_APP_API ContainerSplitter : public QWidget {
    Q_OBJECT

public:
    ContainerSplitter(int orientation, QWidget* parent);
    ~ContainerSplitter() override;

    const kcore::KtID& GetID() const { return m_id; }
    int Orientation() const { return m_orientation; }
    // 1: the layout runs horizontally and the bar stands upright; 2: the reverse.
    void SetOrientation(int orientation);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    kcore::KtID m_id;
    int m_orientation;
    int m_thickness = 5;
    int m_neighbourWidth = -1;
    int m_neighbourHeight = -1;
    double m_stretchBefore = 0.0;
    double m_stretchAfter = 0.0;
    QPoint m_pressPoint;
};

} // namespace oxel::ui

#pragma once
// The tab of one docked panel in its container's tab bar: shows the panel's title, activates the
// panel when pressed and starts the panel's drag. It only emits signals; its bar acts on them.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QDrag;

namespace oxel::ui {

namespace common {
class Label;
class ToolButton;
} // namespace common

class AbstractPanel;

class LORVEX_APP_API Tab : public QWidget {
    Q_OBJECT

public:
    Tab(AbstractPanel* panel, QWidget* parent);
    ~Tab() override;

    const kcore::KtID& TabId() const;
    const kcore::KtID& PanelId() const;
    // Null once the tab asked for its panel to be closed or floated.
    AbstractPanel* Panel() const;
    bool IsCurrent() const;
    void SetCurrent(bool current);
    bool IsGhost() const;
    void SetGhost(bool ghost);
    void SetTitle(const QString& title);
    common::Label* TitleLabel() const;
    common::ToolButton* CloseButton() const;
    QAction* FloatAction() const;
    QMenu* ContextMenu() const;

    // The panel's picture under the tab's, cut to 512 x 512 and faded out by the drag mask.
    QPixmap DragPixmap() const;
    // Five outlines fading inwards on a transparent picture of the tab's size.
    static QImage OutlineImage(const QSize& size);

    QSize sizeHint() const override;

    Q_INVOKABLE QPixmap WidgetPixmap() const;
    Q_INVOKABLE QPixmap GetCursor(QWidget* source) const;

signals:
    void SignalTabClicked(kcore::KtID panelId);
    void SignalClosePanel(kcore::KtID panelId);
    void SignalUndockPanel(kcore::KtID panelId);
    void SignalTabEnableGhost(kcore::KtID panelId, QImage image, bool enable);
    void SignalShowGhostTab(kcore::KtID panelId, bool ignored);
    void SignalEnableScreenDropOverlay(bool enable);

public slots:
    void SlotCloseButtonClicked();
    void SlotUndockAction();
    void SlotDragActionChanged(Qt::DropAction action);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StartDrag(const QPoint& position);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui

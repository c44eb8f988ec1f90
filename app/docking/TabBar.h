#pragma once
// The 30-px bar at the top of every docking container: its panels' tabs in a scrolling strip, the
// scroll arrows, the current panel's tool widget and the overlay that marks the edge a panel drag
// would dock to. It turns its tabs' signals into window-system notifications and hub requests.

#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>

class QScrollArea;

namespace oxel::ui {

class AbstractPanel;
class Tab;
class TabViewport;
class TabWidgetStack;

// Marks the edge of the container that a drag over one of its panels would dock to.
class TabBarOverlay : public QWidget {
    Q_OBJECT

public:
    explicit TabBarOverlay(QWidget* parent);
    int Zone() const { return m_zone; }
    void SetZone(int zone) { m_zone = zone; }
    QRect ZoneRect(int zone) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::int32_t m_zone = 5;
    std::array<QRect, 4> m_zones{};
};

class TabScrollButton : public QPushButton {
    Q_OBJECT

public:
    // direction 1 scrolls left, 0 right.
    TabScrollButton(const QPixmap& arrow, int direction, QWidget* parent);
    bool CanScroll() const { return m_canScroll; }
    void SetCanScroll(bool canScroll) { m_canScroll = canScroll; }
    int Direction() const { return m_direction; }

    Q_INVOKABLE QPixmap GetCursor(QWidget* source) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_canScroll = false;
    int m_direction;
    QIcon m_icon;
};

class LORVEX_APP_API TabBar : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT

public:
    TabBar(const kcore::KtID& containerId, QWidget* parent);
    ~TabBar() override;

    const kcore::KtID& ContainerId() const;
    bool IsActiveContainer() const;
    void SetActiveContainer(bool active);

    // position: an index of the strip's layout; negative puts the tab last.
    void InsertTab(int position, AbstractPanel* panel);
    void RemoveTab(const kcore::KtID& panelId);
    void SetTabTitle(const QString& title, const kcore::KtID& panelId);
    QList<kcore::KtID> PanelIds() const;
    // The panel types the parent container takes; 0 when the parent is not a container.
    int AcceptedPanelTypes() const;
    kcore::KtID CurrentTabPanelId() const;

    Tab* TabOf(const kcore::KtID& panelId) const;
    TabViewport* Strip() const;
    QScrollArea* ScrollArea() const;
    TabWidgetStack* ToolStack() const;
    TabScrollButton* LeftButton() const;
    TabScrollButton* RightButton() const;
    TabBarOverlay* Overlay() const;
    QMenu* ContextMenu() const;

    QPixmap ContainerDragPixmap() const;
    void UpdateScrollState();
    void UpdateMinimumWidth();

    bool eventFilter(QObject* watched, QEvent* event) override;

    using WindowSystemModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotScrollRangeChanged(int minimum, int maximum);
    void SlotScrollValueChanged(int value);
    void SlotShowScrollButtons(bool enable);
    void SlotTabClicked(kcore::KtID panelId);
    void SlotClosePanel(kcore::KtID panelId);
    void SlotUndockPanel(kcore::KtID panelId);
    void SlotUndockContainer();
    void SlotTabEnableGhost(kcore::KtID panelId, QImage image, bool enable);
    void SlotShowGhostTab(kcore::KtID panelId, bool ignored);
    void SlotEnableScreenDropOverlay(bool enable);
    void SlotSetOverlayZone(int32_t zone);
    void SlotScrollTabs();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Post(WindowSystemField field, const kcore::KtID& id);
    void StartContainerDrag(const QPoint& position);

    QScrollArea* m_scrollArea;
    TabWidgetStack* m_toolStack;
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui

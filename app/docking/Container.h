#pragma once
// A docking container of the effects screen: a tab bar with one tab per panel over a page stack
// that shows one panel at a time. It is docked in a container layout or floats as a frameless tool
// window with its own title bar and resize border, and stays so for its whole life. It never
// rearranges itself: its requests go to the signal hub and the effects screen carries them out.

#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <kit/WindowBorder.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QList>
#include <QSize>
#include <QWidget>

#include <memory>

class QStackedWidget;
class QXmlStreamWriter;

namespace oxel::ui {

namespace common {
class FloatingTitleBar;
} // namespace common

class AbstractPanel;
class PanelDirectory;
class TabBar;

class LORVEX_APP_API Container : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT
    Q_PROPERTY(QSize ContainerSize READ ContainerSize WRITE SetContainerSize)

public:
    Container(const WindowSystemModelPtr& model, const std::weak_ptr<PanelDirectory>& directory,
              bool hasFocus, bool floating, QWidget* parent);
    ~Container() override;

    const kcore::KtID& GetID() const;
    // Written to the layout; the tab bar's active flag starts from it.
    bool HasFocusFlag() const;
    bool IsFloating() const;
    // The panel types that may be dropped into the container (through its tab bar).
    int AcceptedPanelTypes() const;
    // False while the container holds a panel that may not be closed.
    bool IsClosable() const;

    TabBar* GetTabBar() const;
    QStackedWidget* PageStack() const;
    common::FloatingTitleBar* TitleBar() const;
    // Top, right, bottom, left.
    QList<common::WindowBorder*> Borders() const;

    // position: a place of the tab bar's strip, -1 the end.
    void AddPanel(int position, AbstractPanel* panel);
    // The panel keeps its widget parent until it is added elsewhere.
    void RemovePanel(AbstractPanel* panel);
    // Adds every panel to the end of target in tab order; this container is retired afterwards.
    void MovePanelsTo(Container* target);
    QList<kcore::KtID> PanelIdsInTabOrder() const;
    const QHash<kcore::KtID, AbstractPanel*>& Panels() const;
    AbstractPanel* CurrentPanel() const;
    void UpdatePanelRules();
    // A docked container hides its contents and loses the splitter beside it; every container is
    // deleted later.
    void Retire();
    // Centres the container at size over the window its parent lies in (the main window, for a
    // floating container of a screen); nothing without a parent.
    static void CentreOverMainWindow(Container* container, const QSize& size);
    // A Panel element per panel in tab order.
    void WritePanelsXml(QXmlStreamWriter& writer) const;

    QSize ContainerSize() const;
    // Fixes the container to a size with no negative side; anything else is ignored.
    void SetContainerSize(const QSize& size);

    bool eventFilter(QObject* watched, QEvent* event) override;

    using WindowSystemModelObserver::OnDataChanged;
    void OnDataChanged(const common::CommonModel::Notification& notification) override;

public slots:
    void SlotHide();
    void SlotMaximizeWindow();
    void SlotDockWindow();
    void SlotNotifyDocked();
    void SlotCloseWindow();
    void SlotNotifyClosed();
    void SlotNotifyClosePanel(kcore::KtID panelId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnPanelActive(const kcore::KtID& panelId);
    void OnPanelCurrent(const kcore::KtID& panelId);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui

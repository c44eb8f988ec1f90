#include <docking/Container.h>

#include <docking/AbstractPanel.h>
#include <docking/ContainerLayout.h>
#include <docking/DockingDrag.h>
#include <docking/PanelDirectory.h>
#include <docking/ScreenArea.h>
#include <docking/TabBar.h>

#include <kit/FloatingTitleBar.h>
#include <model/SignalSlotController.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <array>

namespace oxel::ui {

namespace {

// What the tab bar reads from the container it sits in.
constexpr char kAcceptedTypesProperty[] = "AcceptedPanelTypes";
constexpr char kUndockedProperty[] = "IsUndocked";

constexpr int kAllPanelTypes = 4095;
constexpr int kViewerTypes = 32 | 512;
constexpr int kTimelineTypes = 16 | 64;
constexpr int kOtherTypes = 3471;

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

struct Container::Private {
    WindowSystemModelPtr model;
    std::weak_ptr<PanelDirectory> directory;
    kcore::KtID id = kcore::KtID::Generate();
    bool hasFocus = false;
    bool floating = false;
    TabBar* tabBar = nullptr;
    QStackedWidget* pageStack = nullptr;
    std::array<common::WindowBorder*, 4> borders{};
    common::FloatingTitleBar* titleBar = nullptr;
    std::unique_ptr<common::BorderResizer> resizer;
    int acceptedPanelTypes = kAllPanelTypes;
    bool closable = true;
    QHash<kcore::KtID, AbstractPanel*> panels;
};

Container::Container(const WindowSystemModelPtr& model, const std::weak_ptr<PanelDirectory>& directory,
                     bool hasFocus, bool floating, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    m_d->directory = directory;
    m_d->hasFocus = hasFocus;
    m_d->floating = floating;
    m_d->tabBar = new TabBar(m_d->id, this);
    m_d->pageStack = new QStackedWidget(this);
    const std::array<int, 4> edges = {common::ZoneTop, common::ZoneRight, common::ZoneBottom,
                                      common::ZoneLeft};
    for (size_t i = 0; i < edges.size(); ++i)
        m_d->borders[i] = new common::WindowBorder(edges[i], this);
    m_d->titleBar =
        new common::FloatingTitleBar(QString(), true, this, common::FloatingTitleBar::DarkLook, true);
    m_d->resizer = std::make_unique<common::BorderResizer>(this);

    auto* outer = new QHBoxLayout(this);
    auto* inner = new QVBoxLayout;
    auto* content = new QVBoxLayout;
    for (QBoxLayout* layout : {static_cast<QBoxLayout*>(outer), static_cast<QBoxLayout*>(inner),
                               static_cast<QBoxLayout*>(content)}) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    content->addWidget(m_d->tabBar, 0);
    content->addWidget(m_d->pageStack, 0);
    inner->addWidget(m_d->borders[0], 0);
    inner->addWidget(m_d->titleBar, 0);
    inner->addLayout(content, 0);
    inner->addWidget(m_d->borders[2], 0);
    outer->addWidget(m_d->borders[3], 0);
    outer->addLayout(inner, 0);
    outer->addWidget(m_d->borders[1], 0);

    m_d->tabBar->SetActiveContainer(hasFocus);
    m_d->tabBar->repaint();
    m_d->titleBar->setVisible(floating);
    for (common::WindowBorder* border : m_d->borders) {
        border->setVisible(floating);
        border->installEventFilter(this);
    }
    setProperty(kAcceptedTypesProperty, m_d->acceptedPanelTypes);
    setProperty(kUndockedProperty, floating);
    m_d->tabBar->SetModel(model, {static_cast<common::DataType>(DataTypeWindow),
                                  static_cast<common::DataType>(DataTypePanel),
                                  static_cast<common::DataType>(DataTypeTimeline)});
    if (floating) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_DeleteOnClose);
        connect(m_d->titleBar, &common::FloatingTitleBar::SignalMaximizeWindow, this,
                &Container::SlotMaximizeWindow);
        connect(m_d->titleBar, &common::FloatingTitleBar::SignalDockWindow, this, &Container::SlotDockWindow);
        connect(m_d->titleBar, &common::FloatingTitleBar::SignalCloseWindow, this,
                &Container::SlotCloseWindow);
    }
}

Container::~Container() {
    // The panels that go with the container must not call back into it.
    for (AbstractPanel* panel : std::as_const(m_d->panels))
        disconnect(panel, &QObject::destroyed, this, nullptr);
    if (m_d->model)
        m_d->model->RemoveObserver(m_d->tabBar);
}

const kcore::KtID& Container::GetID() const {
    return m_d->id;
}

bool Container::HasFocusFlag() const {
    return m_d->hasFocus;
}

bool Container::IsFloating() const {
    return m_d->floating;
}

int Container::AcceptedPanelTypes() const {
    return m_d->acceptedPanelTypes;
}

bool Container::IsClosable() const {
    return m_d->closable;
}

TabBar* Container::GetTabBar() const {
    return m_d->tabBar;
}

QStackedWidget* Container::PageStack() const {
    return m_d->pageStack;
}

common::FloatingTitleBar* Container::TitleBar() const {
    return m_d->titleBar;
}

QList<common::WindowBorder*> Container::Borders() const {
    return QList<common::WindowBorder*>(m_d->borders.begin(), m_d->borders.end());
}

void Container::AddPanel(int position, AbstractPanel* panel) {
    if (panel == nullptr)
        return;
    panel->setParent(this);
    panel->SetContainerId(m_d->id);
    panel->SetInFloatingWindow(m_d->floating);
    m_d->pageStack->addWidget(panel);
    m_d->panels.insert(panel->GetPanelID(), panel);
    m_d->tabBar->InsertTab(position, panel);
    if (panel->IsCurrent())
        m_d->pageStack->setCurrentWidget(panel);
    connect(panel, &AbstractPanel::SignalSetOverlayZone, m_d->tabBar, &TabBar::SlotSetOverlayZone);
    // A panel deleted while still listed here must not be reached through the table.
    const kcore::KtID id = panel->GetPanelID();
    connect(panel, &QObject::destroyed, this, [this, id] { m_d->panels.remove(id); });
    UpdatePanelRules();
}

void Container::RemovePanel(AbstractPanel* panel) {
    if (panel == nullptr)
        return;
    panel->SetInFloatingWindow(false);
    disconnect(panel, nullptr, m_d->tabBar, nullptr);
    disconnect(panel, &QObject::destroyed, this, nullptr);
    m_d->tabBar->RemoveTab(panel->GetPanelID());
    m_d->pageStack->removeWidget(panel);
    m_d->panels.remove(panel->GetPanelID());
    UpdatePanelRules();
}

void Container::MovePanelsTo(Container* target) {
    if (target == nullptr || target == this)
        return;
    for (const kcore::KtID& id : PanelIdsInTabOrder())
        if (AbstractPanel* panel = m_d->panels.value(id, nullptr))
            target->AddPanel(-1, panel);
}

QList<kcore::KtID> Container::PanelIdsInTabOrder() const {
    return m_d->tabBar->PanelIds();
}

const QHash<kcore::KtID, AbstractPanel*>& Container::Panels() const {
    return m_d->panels;
}

AbstractPanel* Container::CurrentPanel() const {
    for (AbstractPanel* panel : std::as_const(m_d->panels))
        if (panel->IsCurrent())
            return panel;
    return nullptr;
}

void Container::UpdatePanelRules() {
    bool closable = true;
    bool stopped = false;
    for (AbstractPanel* panel : std::as_const(m_d->panels)) {
        const int type = panel->GetPanelType();
        if (type == 32 || type == 512) {
            m_d->acceptedPanelTypes = kViewerTypes;
            stopped = true;
            break;
        }
        if (type == 16) {
            m_d->acceptedPanelTypes = kTimelineTypes;
            stopped = true;
            break;
        }
        if (type == 64) {
            m_d->acceptedPanelTypes = kTimelineTypes;
        } else {
            m_d->acceptedPanelTypes = kOtherTypes;
            if (type == 1 || type == 128)
                closable = false;
        }
    }
    m_d->closable = stopped ? false : closable;
    m_d->titleBar->SetCloseButtonVisible(m_d->closable);
    setProperty(kAcceptedTypesProperty, m_d->acceptedPanelTypes);
}

void Container::Retire() {
    if (!m_d->floating) {
        m_d->tabBar->hide();
        m_d->pageStack->hide();
        if (QWidget* parent = parentWidget())
            if (auto* layout = qobject_cast<ContainerLayout*>(parent->layout()))
                layout->RemoveSplitterBeside(m_d->id);
    }
    deleteLater();
}

void Container::CentreOverMainWindow(Container* container, const QSize& size) {
    // A floating container is a window of its own over the window of the screen that made it.
    if (container == nullptr || container->parentWidget() == nullptr)
        return;
    const QRect main = container->parentWidget()->window()->geometry();
    if (!main.isValid())
        return;
    const int left = main.left() + (main.right() - main.left() - size.width() + 1) / 2;
    const int top = main.top() + (main.bottom() - main.top() - size.height() + 1) / 2;
    container->setGeometry(left, top, size.width(), size.height());
}

void Container::WritePanelsXml(QXmlStreamWriter& writer) const {
    for (const kcore::KtID& id : PanelIdsInTabOrder()) {
        const AbstractPanel* panel = m_d->panels.value(id, nullptr);
        if (panel == nullptr)
            continue;
        writer.writeStartElement(QStringLiteral("Panel"));
        writer.writeAttribute(QStringLiteral("Type"), QString::number(panel->GetPanelType()));
        writer.writeAttribute(QStringLiteral("Name"), panel->PanelTitle());
        writer.writeAttribute(QStringLiteral("IsActive"), Flag(panel->IsActivePanel()));
        writer.writeAttribute(QStringLiteral("IsCurrentPanel"), Flag(panel->IsCurrent()));
        writer.writeAttribute(QStringLiteral("IsUndocked"), Flag(panel->IsInFloatingWindow()));
        panel->WritePanelAttributes(writer);
        writer.writeEndElement();
    }
}

QSize Container::ContainerSize() const {
    return size();
}

void Container::SetContainerSize(const QSize& size) {
    if (size.width() < 0 || size.height() < 0)
        return;
    setFixedSize(size);
    if (QWidget* parent = parentWidget())
        if (auto* layout = qobject_cast<BaseLayout*>(parent->layout()))
            layout->MarkDirty();
}

bool Container::eventFilter(QObject* watched, QEvent* event) {
    for (common::WindowBorder* border : m_d->borders) {
        if (watched != border)
            continue;
        if (event->type() == QEvent::MouseMove && layout() != nullptr)
            layout()->invalidate();
        m_d->resizer->HandleStripEvent(*border, event);
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Container::OnDataChanged(const common::CommonModel::Notification& notification) {
    if (notification.type != static_cast<common::DataType>(DataTypePanel))
        return;
    const int field = static_cast<int>(notification.field);
    if (field == FieldPanelCurrent)
        OnPanelCurrent(notification.id);
    else if (field == FieldPanelActive)
        OnPanelActive(notification.id);
}

void Container::OnPanelCurrent(const kcore::KtID& panelId) {
    if (!m_d->panels.contains(panelId))
        return;
    for (auto it = m_d->panels.cbegin(); it != m_d->panels.cend(); ++it) {
        const bool current = it.key() == panelId;
        if (current && m_d->pageStack->indexOf(it.value()) >= 0)
            m_d->pageStack->setCurrentWidget(it.value());
        it.value()->SetCurrent(current);
        it.value()->StoreActiveState(current);
    }
}

void Container::OnPanelActive(const kcore::KtID& panelId) {
    AbstractPanel* activePanel = nullptr;
    if (const auto directory = m_d->directory.lock())
        activePanel = directory->FindPanel(panelId);
    const bool holds = m_d->panels.contains(panelId);
    // A copy: taking the focus delivers a nested notification that may reach this container again.
    const QHash<kcore::KtID, AbstractPanel*> panels = m_d->panels;
    for (auto it = panels.cbegin(); it != panels.cend(); ++it) {
        AbstractPanel* panel = it.value();
        const bool active = it.key() == panelId;
        if (active && !panel->hasFocus()) {
            // Only a focus held by another panel moves to this one.
            if (QWidget* focus = QApplication::focusWidget())
                if (AbstractPanel* holder = EnclosingPanel(focus);
                    holder != nullptr && holder->GetPanelID() != it.key())
                    panel->setFocus(Qt::OtherFocusReason);
        }
        panel->SetActivePanel(active);
        panel->ActivateShortcuts(active);
        panel->SetActive(active, activePanel);
        panel->SetActivationRequested(false);
        if (holds) {
            if (active && m_d->pageStack->indexOf(panel) >= 0)
                m_d->pageStack->setCurrentWidget(panel);
            panel->SetCurrent(active);
            panel->StoreActiveState(active);
        }
    }
}

void Container::SlotHide() {
    hide();
}

void Container::SlotMaximizeWindow() {
    if (const QScreen* shown = screen())
        setGeometry(MaximisedGeometry(shown));
}

void Container::SlotDockWindow() {
    if (const auto hub = DockingHub())
        hub->EmitWindowDocked(m_d->id);
}

void Container::SlotNotifyDocked() {
    SlotDockWindow();
}

void Container::SlotCloseWindow() {
    if (const auto hub = DockingHub())
        hub->EmitWindowClosed(m_d->id);
}

void Container::SlotNotifyClosed() {
    SlotCloseWindow();
}

void Container::SlotNotifyClosePanel(kcore::KtID panelId) {
    if (const auto hub = DockingHub())
        hub->EmitClosePanel(panelId);
}

void Container::paintEvent(QPaintEvent*) {}

void Container::closeEvent(QCloseEvent* event) {
    // A close of the window system would delete the container and its panels under the managers'
    // feet: it takes the title bar's road instead, which closes the panels and retires the container.
    event->ignore();
    if (m_d->closable)
        SlotCloseWindow();
}

} // namespace oxel::ui

/*
 * Keeps a dockable panel's identity and docking flags, and makes the panel a drop target for
 * dragged tabs and containers. Drag entry decides whether the drag may dock here and shows the
 * overlay; each move turns the drag position into a zone; leaving resets both. A drop reads the
 * stored zone and passes the move to the docking hub, which is asked to do the actual rearranging.
 * The flags are plain storage for other code, while shortcut changes go through the document's
 * controller and notices through the observed model.
 */
#include <docking/AbstractPanel.h>

#include <docking/DockingDrag.h>
#include <docking/PanelDirectory.h>
#include <docking/PanelOverlay.h>
#include <docking/Tab.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <model/SignalSlotController.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstring>

// The signal hub's panel signals name the panel class without knowing it, so their argument type is
// resolved by that name when it is needed (queued connections, signal spies): the name is given
// here, beside the class, when the library loads.
static const int kPanelPointerMetaType = qRegisterMetaType<oxel::ui::AbstractPanel*>("AbstractPanel*");

namespace oxel::ui {

struct AbstractPanel::Private {
    // These values hold until the first setter call: the panel belongs to no container, offers no
    // docking operation and has no zone highlighted, which is what 5 means.
    common::PanelType type = common::PanelTypeMedia;
    kcore::KtID id;
    kcore::KtID containerId;
    bool active = false;
    bool activationRequested = false;
    bool current = false;
    bool floatable = false;
    bool movable = false;
    bool closable = false;
    bool inFloatingWindow = false;
    std::int32_t zone = 5;
    PanelOverlay* overlay = nullptr;
};

AbstractPanel::AbstractPanel(const kcore::KtID& id, common::PanelType type, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->type = type;
    m_d->id = id;
    // Without this Qt delivers none of the drag and drop events handled below. The focus policy
    // lets a click on the panel's own background give it focus, but leaves it out of the Tab key
    // order.
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    m_d->overlay = new PanelOverlay(this);
}

// Defined here because the unique_ptr has to see the complete Private to delete it, and the header
// only declares that struct.
AbstractPanel::~AbstractPanel() = default;

common::PanelType AbstractPanel::GetPanelType() const {
    return m_d->type;
}

QString AbstractPanel::PanelTitle() const {
    return QString();
}

QList<QAction*> AbstractPanel::PanelActions() const {
    return actions();
}

void AbstractPanel::ClosePanel(const std::shared_ptr<PanelDirectory>& panels) {
    // Without a directory the panel simply stays open. With one, the call may end the panel's
    // life, so nothing here touches a member afterwards.
    if (panels)
        panels->ClosePanel(*this);
}

QWidget* AbstractPanel::ToolsWidget() const {
    return nullptr;
}

void AbstractPanel::ActivateShortcuts(bool enable) {
    // The panel's own identifier goes along as the owner, so the controller can tell this panel's
    // request from that of another panel.
    EnableShortcuts(PanelActions(), enable, m_d->id);
}

void AbstractPanel::EnableShortcuts(const QList<QAction*>& actions, bool enable, const kcore::KtID& owner) {
    common::OxelApplication* app = common::OxelApplication::Instance();
    if (app == nullptr)
        return;
    // Each link may be missing, for instance while no document is open; the request is then
    // dropped, not kept for later.
    if (const auto document = app->GetDocument())
        if (const auto shortcuts = document->GetShortcutsController())
            shortcuts->EnableShortcuts(actions, enable, owner);
}

void AbstractPanel::PostWindowSystem(WindowSystemDataType type, WindowSystemField field,
                                     const kcore::KtID& id, int mode) const {
    // The cast is unchecked: it relies on the panel having been attached to a WindowSystemModel
    // and to no other kind of model. A panel without a model posts nothing.
    if (const auto windows = std::static_pointer_cast<WindowSystemModel>(Model()))
        windows->NotifyDataChanged(static_cast<common::DataType>(type), id,
                                   static_cast<common::DataField>(field), mode, QVariant());
}

void AbstractPanel::SetActive(bool, AbstractPanel*) {}

void AbstractPanel::StoreActiveState(bool) {}

void AbstractPanel::WritePanelAttributes(QXmlStreamWriter&) const {}

const kcore::KtID& AbstractPanel::GetPanelID() const {
    return m_d->id;
}

const kcore::KtID& AbstractPanel::ContainerId() const {
    return m_d->containerId;
}

void AbstractPanel::SetContainerId(const kcore::KtID& id) {
    m_d->containerId = id;
}

bool AbstractPanel::IsCurrent() const {
    return m_d->current;
}

void AbstractPanel::SetCurrent(bool current) {
    // Just records the state. Nothing is repainted or signalled, so whoever changes the current
    // panel also has to update what is shown; the other flag setters work the same way.
    m_d->current = current;
}

bool AbstractPanel::IsFloatable() const {
    return m_d->floatable;
}

void AbstractPanel::SetFloatable(bool floatable) {
    m_d->floatable = floatable;
}

bool AbstractPanel::IsMovable() const {
    return m_d->movable;
}

void AbstractPanel::SetMovable(bool movable) {
    m_d->movable = movable;
}

bool AbstractPanel::IsClosable() const {
    return m_d->closable;
}

void AbstractPanel::SetClosable(bool closable) {
    m_d->closable = closable;
}

void AbstractPanel::HostWidget(QWidget* widget) {
    // Constructing the layout with the panel as parent installs it, and a widget can have one
    // layout, so this is meant to be called once per panel. Adding the widget also makes it a
    // child of the panel.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
}

bool AbstractPanel::IsInFloatingWindow() const {
    return m_d->inFloatingWindow;
}

void AbstractPanel::SetInFloatingWindow(bool floating) {
    m_d->inFloatingWindow = floating;
}

bool AbstractPanel::IsActivePanel() const {
    return m_d->active;
}

void AbstractPanel::SetActivePanel(bool active) {
    m_d->active = active;
}

bool AbstractPanel::IsActivationRequested() const {
    return m_d->activationRequested;
}

void AbstractPanel::SetActivationRequested(bool requested) {
    m_d->activationRequested = requested;
}

std::int32_t AbstractPanel::Zone() const {
    return m_d->zone;
}

PanelOverlay* AbstractPanel::Overlay() const {
    return m_d->overlay;
}

void AbstractPanel::SetZone(std::int32_t zone) {
    // The overlay learns the zone before it is repainted, and repaint draws at once instead of
    // waiting for the event loop, so the highlight keeps up with the drag. The signal goes out
    // even when the zone has not changed.
    m_d->zone = zone;
    m_d->overlay->SetZone(zone);
    m_d->overlay->repaint();
    emit SignalSetOverlayZone(zone);
}

void AbstractPanel::HideOverlay() {
    // Undoes what dragEnterEvent set up: mouse events pass through the overlay to the panel's
    // content again. The stored zone is left alone, which lets dropEvent hide the overlay first
    // and still read it.
    m_d->overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_d->overlay->hide();
    m_d->overlay->SetActive(false);
    m_d->overlay->repaint();
}

void AbstractPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const QRect r = rect();
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0.0, QColor(89, 89, 89, 255));
    gradient.setColorAt(1.0, QColor(76, 76, 76, 255));
    painter.fillRect(r, gradient);
}

void AbstractPanel::resizeEvent(QResizeEvent* event) {
    // The overlay is not part of the layout made by HostWidget, so it has to be kept at the
    // panel's size by hand.
    m_d->overlay->resize(size());
    QWidget::resizeEvent(event);
}

void AbstractPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Clears a highlight left from an earlier drag before any check below can turn this one away.
    SetZone(5);
    if (m_d->inFloatingWindow) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(TabMimeType())) {
        const auto data = ReadTabDragData(mime);
        if (!data) {
            event->ignore();
            return;
        }
        // A tab coming from this panel's own container may split it as long as another panel stays
        // behind: with two panels in the stack the drag goes on, with one it is refused.
        if (data->sourceContainerId == m_d->containerId) {
            const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
            if (stack == nullptr)
                return;
            // The only panel of its container cannot be docked beside itself.
            if (stack->count() == 1) {
                event->ignore();
                return;
            }
        }
    } else if (mime->hasFormat(ContainerMimeType())) {
        const auto id = ReadContainerDragData(mime);
        // A container cannot be docked beside itself, and an unreadable identifier is refused as
        // well.
        if (!id || *id == m_d->containerId) {
            event->ignore();
            return;
        }
    } else {
        event->ignore();
        return;
    }
    // Reached once a tab or container has passed its checks. From here the overlay takes part in
    // mouse handling until HideOverlay reverses it.
    m_d->overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_d->overlay->show();
    m_d->overlay->SetActive(true);
    m_d->overlay->repaint();
    event->acceptProposedAction();
}

void AbstractPanel::dragMoveEvent(QDragMoveEvent* event) {
    const QMimeData* mime = event->mimeData();
    const bool counts =
        (mime->hasFormat(TabMimeType()) && DragSource(event) != this) || mime->hasFormat(ContainerMimeType());
    if (counts) {
        const QRect answer = event->answerRect();
        // The zones are tried in ascending order and the first icon touched wins, so if the answer
        // rectangle touched icons 1 and 2, zone 1 would be chosen.
        for (std::int32_t zone = 0; zone < 4; ++zone) {
            if (m_d->overlay->IconRect(zone).intersects(answer)) {
                SetZone(zone);
                event->acceptProposedAction();
                return;
            }
        }
    }
    // Away from the icons the move is refused, so that releasing there docks nothing.
    SetZone(5);
    event->ignore();
}

void AbstractPanel::dragLeaveEvent(QDragLeaveEvent* event) {
    SetZone(5);
    HideOverlay();
    event->accept();
}

void AbstractPanel::dropEvent(QDropEvent* event) {
    HideOverlay();
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(TabMimeType())) {
        QObject* source = DragSource(event);
        // The check has to come before the static_cast to Tab below, which does no checking of its
        // own.
        if (!IsTab(source))
            return;
        // The zone is copied before the reset. A drop on the right-hand icon keeps 1 here for the
        // hub while the panel itself goes back to 5.
        const std::int32_t zone = m_d->zone;
        SetZone(5);
        // Our own drags always carry a readable identifier; anything else docks nothing.
        const auto data = ReadTabDragData(mime);
        AbstractPanel* panel = static_cast<Tab*>(source)->Panel();
        const auto hub = DockingHub();
        if (!data || panel == nullptr || !hub)
            return;
        // Direct connections: the panel is out of its container before the new one is made.
        hub->EmitRemovePanel(data->sourceContainerId, panel);
        hub->EmitCreateNewContainer(m_d->containerId, zone, panel);
        event->acceptProposedAction();
    } else if (mime->hasFormat(ContainerMimeType())) {
        const auto id = ReadContainerDragData(mime);
        if (!id)
            return;
        const std::int32_t zone = m_d->zone;
        SetZone(5);
        // The first identifier names the container to dock beside, the last the one that was
        // dragged.
        if (const auto hub = DockingHub())
            hub->EmitMoveContainer(m_d->containerId, zone, *id);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

AbstractPanel* EnclosingPanel(QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        // The test looks at the direct base class by name, starting with object itself. A class
        // two levels below AbstractPanel does not match, and the walk goes on to its parent; a
        // plain QObject has no base and ends it.
        const QMetaObject* base = object->metaObject()->superClass();
        if (base == nullptr)
            return nullptr;
        if (std::strcmp(base->className(), "oxel::ui::AbstractPanel") == 0)
            return static_cast<AbstractPanel*>(object);
    }
    return nullptr;
}

} // namespace oxel::ui

/*
 * Shows one panel's title, close button and float menu, and turns presses and moves into signals
 * or a drag. The tab holds the panel weakly beside a copy of its identifier, and lets the pointer
 * go once it has asked for closing or floating, so handlers test the pointer before they emit. A
 * left press recorded in event leads to StartDrag when the pointer has moved far enough. StartDrag
 * blocks until the drag ends, by which time the tab may have been deleted.
 */
#include <docking/Tab.h>

#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/TabBar.h>

#include <kit/Label.h>
#include <kit/ToolButton.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace oxel::ui {

namespace {

QFont HeadingFont() {
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QIcon CloseIcon() {
    QIcon icon(QStringLiteral(":/Icons/16/tab_close.png"));
    icon.addFile(QStringLiteral(":/Icons/16/tab_close_over.png"), QSize(), QIcon::Active, QIcon::Off);
    return icon;
}

// The window-system model of the tab bar that shows the tab.
WindowSystemModelPtr EnclosingBarModel(const QWidget* tab) {
    // The bar is not the direct parent: the tab sits in the strip, and the strip in the bar's
    // scroll area, so the search climbs until it meets a TabBar.
    for (const QObject* object = tab->parent(); object != nullptr; object = object->parent())
        if (const auto* bar = qobject_cast<const TabBar*>(object))
            return std::static_pointer_cast<WindowSystemModel>(bar->Model());
    return nullptr;
}

} // namespace

struct Tab::Private {
    kcore::KtID tabId = kcore::KtID::Generate();
    // A copy, so that the tab can still be found by its panel's identifier after the pointer below
    // is null.
    kcore::KtID panelId;
    // Becomes null by itself when the panel is deleted elsewhere.
    QPointer<AbstractPanel> panel;
    bool current = false;
    bool ghost = false;
    DragPress press;
    // Grabbed when a drag starts and kept afterwards, so WidgetPixmap is a null picture until the
    // first drag.
    QPixmap widgetPixmap;
    std::unique_ptr<QMenu> contextMenu = std::make_unique<QMenu>();
    common::Label* title = nullptr;
    common::ToolButton* closeButton = nullptr;
    QAction* floatAction = nullptr;
};

// The panel must not be null: its identifier, title and closability are read at once. Closability
// is read just here, so a later change does not reach the button or the margin.
Tab::Tab(AbstractPanel* panel, QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->panelId = panel->GetPanelID();
    m_d->panel = panel;
    m_d->floatAction = new QAction(tr("Float panel"), this);
    m_d->contextMenu->addAction(m_d->floatAction);

    m_d->title = new common::Label(panel->PanelTitle().toUpper(), HeadingFont(), this);
    m_d->title->SetElidedMaximumWidth(200);
    m_d->closeButton = new common::ToolButton(
        CloseIcon(), common::ToolButton::NoBackground | common::ToolButton::SizedByIcon, this);
    m_d->closeButton->setVisible(panel->IsClosable());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 0, panel->IsClosable() ? 6 : 15, 0);
    layout->setSpacing(5);
    layout->addWidget(m_d->title, 0);
    layout->addWidget(m_d->closeButton, 0);

    setFixedHeight(25);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint the tab when the pointer enters or leaves, which paintEvent needs for the
    // title's brightness.
    setAttribute(Qt::WA_Hover);

    connect(m_d->closeButton, &QAbstractButton::clicked, this, &Tab::SlotCloseButtonClicked);
    connect(m_d->floatAction, &QAction::triggered, this, &Tab::SlotUndockAction);
}

Tab::~Tab() = default;

const kcore::KtID& Tab::TabId() const {
    return m_d->tabId;
}

const kcore::KtID& Tab::PanelId() const {
    return m_d->panelId;
}

AbstractPanel* Tab::Panel() const {
    return m_d->panel;
}

bool Tab::IsCurrent() const {
    return m_d->current;
}

// Stores the flag without repainting; the bar calls repaint after it.
void Tab::SetCurrent(bool current) {
    m_d->current = current;
}

bool Tab::IsGhost() const {
    return m_d->ghost;
}

void Tab::SetGhost(bool ghost) {
    m_d->ghost = ghost;
}

void Tab::SetTitle(const QString& title) {
    m_d->title->setText(title.toUpper());
}

common::Label* Tab::TitleLabel() const {
    return m_d->title;
}

common::ToolButton* Tab::CloseButton() const {
    return m_d->closeButton;
}

QAction* Tab::FloatAction() const {
    return m_d->floatAction;
}

QMenu* Tab::ContextMenu() const {
    return m_d->contextMenu.get();
}

QSize Tab::sizeHint() const {
    return layout()->sizeHint();
}

QPixmap Tab::WidgetPixmap() const {
    return m_d->widgetPixmap;
}

QPixmap Tab::GetCursor(QWidget* source) const {
    return DragCursorPixmap(source);
}

// The first click lets go of the panel, so a second one finds null and sends no second request.
// The signal carries the stored identifier.
void Tab::SlotCloseButtonClicked() {
    if (!m_d->panel)
        return;
    emit SignalClosePanel(m_d->panelId);
    m_d->panel = nullptr;
}

void Tab::SlotUndockAction() {
    if (!m_d->panel)
        return;
    emit SignalUndockPanel(m_d->panelId);
    m_d->panel = nullptr;
}

void Tab::SlotDragActionChanged(Qt::DropAction action) {
    if (m_d->panel)
        emit SignalShowGhostTab(m_d->panelId, action == Qt::IgnoreAction);
}

bool Tab::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Sent for any mouse button, so a right press also activates the panel before its menu
        // opens.
        if (m_d->panel)
            emit SignalTabClicked(m_d->panelId);
        // The pointer is tested again because the slots of the signal above may have led to the
        // panel's deletion.
        if (m_d->panel && m_d->panel->IsMovable() && mouse->button() == Qt::LeftButton) {
            m_d->press.Press(mouse->position().toPoint());
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    case QEvent::MouseButtonRelease:
        m_d->press.Release();
        event->accept();
        return true;
    case QEvent::MouseMove: {
        if (!m_d->press.pressed)
            return QWidget::event(event);
        // Accepted before the drag, since StartDrag may return after this tab was deleted; nothing
        // after that call may touch a member.
        event->accept();
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (m_d->press.StartsDragAt(position))
            StartDrag(position);
        return true;
    }
    case QEvent::ContextMenu:
        if (m_d->panel && m_d->panel->IsFloatable()) {
            m_d->contextMenu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            event->accept();
            return true;
        }
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}

QImage Tab::OutlineImage(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int alphas[5] = {255, 51, 42, 32, 21};
    // A one pixel pen draws a rectangle one pixel larger than its given size, hence the odd number
    // taken off. For a 100 x 25 tab, round 0 outlines columns 0 to 99 and round 4 columns 4 to 95,
    // rows 4 to 20.
    for (int i = 0; i < 5; ++i) {
        painter.setPen(QPen(QColor(255, 255, 255, alphas[i]), 1));
        painter.drawRect(QRect(i, i, size.width() - (2 * i + 1), size.height() - (2 * i + 1)));
    }
    return image;
}

QPixmap Tab::DragPixmap() const {
    const QWidget* panel = m_d->panel;
    const QSize full = panel ? panel->size() : size();
    // The picture takes the panel's size, not the sum of both: for an 800 x 300 panel it is 512 x
    // 300, and the panel, drawn 30 rows down, loses its last 30 rows.
    const int width = std::min(full.width(), 512);
    const int height = std::min(full.height(), 512);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(64, 64, 64));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    // The tab is 25 high, so starting at row 5 it ends right where the panel begins at row 30, as
    // it does in the bar with its top margin of 5.
    painter.drawPixmap(0, 5, const_cast<Tab*>(this)->grab());
    if (panel)
        painter.drawPixmap(0, 30, const_cast<QWidget*>(panel)->grab());
    // From here drawing keeps the picture only as far as the mask is opaque. The mask is aligned
    // to the bottom right corner, so a small picture gets that part of it.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const QPixmap mask(QStringLiteral(":/Icons/Special/drag_mask.png"));
    painter.drawPixmap(width - mask.width(), height - mask.height(), mask);
    painter.end();
    return QPixmap::fromImage(image);
}

// Builds the payload, marks the tab as a ghost and announces the drag before running it; a refused
// drag takes the ghost mark back. Without a panel the payload carries type 0 and a default
// container identifier.
void Tab::StartDrag(const QPoint& position) {
    const qint32 panelType = m_d->panel ? static_cast<qint32>(m_d->panel->GetPanelType()) : 0;
    const kcore::KtID containerId = m_d->panel ? m_d->panel->ContainerId() : kcore::KtID();
    auto* mime = new QMimeData;
    mime->setData(TabMimeType(), WriteTabDragData(containerId, width(), panelType));
    m_d->widgetPixmap = grab(rect());
    mime->setImageData(OutlineImage(size()));

    // The drag takes ownership of the MIME data, and Qt disposes of the drag object after the
    // operation, so neither is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setHotSpot(position);
    drag->setPixmap(DragPixmap());
    if (m_d->panel)
        emit SignalTabEnableGhost(m_d->panelId, m_d->widgetPixmap.toImage(), true);
    connect(drag, &QDrag::actionChanged, this, &Tab::SlotDragActionChanged);
    emit SignalEnableScreenDropOverlay(true);

    // A drop takes the tab out of its bar, and Qt runs the deletion it posts inside the drag's own
    // loop: the tab, and its bar with a container that went, may be gone when the drag returns.
    // The end of the drag is told all the same, or the screen's edge strips would stay up.
    const QPointer<Tab> self(this);
    // Fetched before the drag, because a deleted tab has no parents left to climb; the shared
    // pointer also keeps the model alive until the end is posted.
    const WindowSystemModelPtr model = EnclosingBarModel(this);
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    if (self.isNull()) {
        PostDockingDragEnd(model);
        return;
    }
    if (result == Qt::IgnoreAction) {
        if (m_d->panel)
            emit SignalTabEnableGhost(m_d->panelId, QImage(), false);
        m_d->press.Refuse();
    }
    emit SignalEnableScreenDropOverlay(false);
}

void Tab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    if (m_d->ghost)
        painter.setOpacity(0.5);
    painter.fillRect(rect(), m_d->current ? QColor(89, 89, 89) : QColor(51, 51, 51));
    // The ghost's opacity applies to the background alone; the title is a child that paints itself
    // and gets its brightness through its colour.
    const bool bright = underMouse() || m_d->current;
    m_d->title->SetColor(bright ? QColor(255, 255, 255, 255) : QColor(255, 255, 255, 128), false);
}

} // namespace oxel::ui

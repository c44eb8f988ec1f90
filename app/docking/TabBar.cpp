/*
 * Runs a docking container's row of tabs, together with the scroll arrows, the current panel's
 * tools and a drop hint over it all. Tabs report by signal to the bar, which posts fields to the
 * window-system model or sends requests to the docking hub. The current tab and the active colour
 * change in OnDataChanged, not in the click handlers. The tab hash finds a tab by panel, while the
 * strip's layout holds the display order, so InsertTab and RemoveTab must keep the two in step.
 * Resizes of the bar or the strip lead to UpdateScrollState, which settles arrows and tools.
 */
#include <docking/TabBar.h>

#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/Tab.h>
#include <docking/TabLayout.h>
#include <docking/TabViewport.h>
#include <docking/TabWidgetStack.h>

#include <kit/PanelToolsWidget.h>
#include <model/SignalSlotController.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <algorithm>

namespace oxel::ui {

namespace {

QPalette TransparentPalette() {
    return QPalette(QColor(Qt::transparent));
}

// The docking container a bar sits in; it answers the accepted panel types and whether it floats.
constexpr char kAcceptedTypesProperty[] = "AcceptedPanelTypes";
constexpr char kUndockedProperty[] = "IsUndocked";

// Recognises a container by its property instead of its class, so the bar needs no knowledge of
// that type. The name has to match the container's property exactly, as an unknown one reads as
// invalid.
bool IsContainer(const QWidget* widget) {
    return widget != nullptr && widget->property(kAcceptedTypesProperty).isValid();
}

} // namespace

TabBarOverlay::TabBarOverlay(QWidget* parent) : QWidget(parent) {
    setPalette(TransparentPalette());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Zone 2 is within the range but never gets a rectangle, so it yields a null one like the zones
// outside.
QRect TabBarOverlay::ZoneRect(int zone) const {
    return zone >= 0 && zone < 4 ? m_zones[static_cast<size_t>(zone)] : QRect();
}

void TabBarOverlay::resizeEvent(QResizeEvent* event) {
    const QRect r = rect();
    // Both corner points belong to a QRect, so the strips are 6 pixels thick: in an overlay 300
    // wide, zone 1 covers columns 294 to 299. The bar has no strip along its bottom.
    m_zones[0] = QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.top() + 5));
    m_zones[1] = QRect(QPoint(r.right() - 5, r.top()), QPoint(r.right(), r.bottom()));
    m_zones[3] = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + 5, r.bottom()));
    QWidget::resizeEvent(event);
}

void TabBarOverlay::paintEvent(QPaintEvent*) {
    // Also guards the index below, since SetZone's value arrives here unchecked.
    if (m_zone != 0 && m_zone != 1 && m_zone != 3)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(m_zones[static_cast<size_t>(m_zone)], QColor(29, 206, 29));
}

// Direction 1 marks the left arrow and 0 the right one; it decides which column paintEvent leaves
// open.
TabScrollButton::TabScrollButton(const QPixmap& arrow, int direction, QWidget* parent)
    : QPushButton(parent), m_direction(direction), m_icon(arrow) {
    setIcon(m_icon);
    setFixedSize(16, 25);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setAutoRepeat(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
}

QPixmap TabScrollButton::GetCursor(QWidget* source) const {
    return DragCursorPixmap(source);
}

void TabScrollButton::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.features |= QStyleOptionButton::Flat;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    QRect face = rect();
    // The column that faces the tabs stays open, so the bar's colour shows between arrow and tabs.
    if (m_direction == 1)
        face.setRight(face.right() - 1);
    else
        face.setLeft(face.left() + 1);
    painter.fillRect(face, QColor(51, 51, 51));
    // Three looks: 0.1 when there is nothing to scroll to, 0.75 at rest and 1.0 under the pointer.
    painter.setOpacity(!m_canScroll ? 0.1 : (underMouse() ? 1.0 : 0.75));
    option.icon = icon();
    option.iconSize = iconSize();
    // With these flags cleared the style draws the icon alike whether pressed or hovered, and the
    // opacity set above is what shows the state.
    option.state &= ~(QStyle::State_Raised | QStyle::State_Sunken | QStyle::State_MouseOver);
    // Only the icon: the style's button face would cover the bar's own colours.
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}

struct TabBar::Private {
    kcore::KtID containerId;
    // True while the active panel is one of this bar's tabs; paintEvent picks the bar's colour by
    // it.
    bool activeContainer = false;
    DragPress press;
    std::unique_ptr<QMenu> contextMenu = std::make_unique<QMenu>();
    // Unordered, keyed by panel identifier. Anything that depends on the sequence of tabs has to
    // ask the strip's layout.
    QHash<kcore::KtID, Tab*> tabs;
    TabViewport* strip = nullptr;
    TabScrollButton* left = nullptr;
    TabScrollButton* right = nullptr;
    TabBarOverlay* overlay = nullptr;
    QAction* floatAction = nullptr;
};

TabBar::TabBar(const kcore::KtID& containerId, QWidget* parent)
    : QWidget(parent), m_scrollArea(nullptr), m_toolStack(nullptr), m_d(std::make_unique<Private>()) {
    m_d->containerId = containerId;
    m_d->strip = new TabViewport(this);
    m_d->left = new TabScrollButton(QPixmap(QStringLiteral(":/Icons/16/scroll_arrow_left.png")), 1, this);
    m_d->right = new TabScrollButton(QPixmap(QStringLiteral(":/Icons/16/scroll_arrow_right.png")), 0, this);
    m_d->overlay = new TabBarOverlay(this);
    m_d->floatAction = new QAction(tr("Float container"), this);
    m_d->contextMenu->addAction(m_d->floatAction);
    m_d->strip->setPalette(TransparentPalette());
    // The arrows start as unable to scroll until the scroll bar reports a range. The filter lets
    // the bar handle drags over them, so a tab can be dropped on an arrow.
    for (TabScrollButton* button : {m_d->left, m_d->right}) {
        button->SetCanScroll(false);
        button->repaint();
        button->setAutoRepeat(true);
        button->installEventFilter(this);
    }
    // The strip's size follows its tabs and the scroll area, and eventFilter answers a change with
    // UpdateScrollState.
    m_d->strip->installEventFilter(this);

    m_scrollArea = new QScrollArea(this);
    m_toolStack = new TabWidgetStack(this);

    setFixedHeight(30);
    m_scrollArea->setFixedHeight(25);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFrameShadow(QFrame::Plain);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setPalette(TransparentPalette());
    // Hands the strip over to the scroll area, which becomes its owner and parents it to its
    // viewport.
    m_scrollArea->setWidget(m_d->strip);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_d->left);
    layout->addWidget(m_scrollArea);
    layout->addWidget(m_d->right);
    layout->addWidget(m_toolStack);
    layout->setSpacing(0);
    // The top margin of 5 and the tabs' 25 make up the bar's fixed 30, and leave a band where the
    // bar's own colour shows.
    layout->setContentsMargins(0, 5, 0, 0);

    connect(m_d->left, &QAbstractButton::clicked, this, &TabBar::SlotScrollTabs);
    connect(m_d->right, &QAbstractButton::clicked, this, &TabBar::SlotScrollTabs);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &TabBar::SlotScrollRangeChanged);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TabBar::SlotScrollValueChanged);
    connect(m_d->floatAction, &QAction::triggered, this, &TabBar::SlotUndockContainer);
    // The widgets made after the overlay would otherwise lie above it and cover its strips.
    m_d->overlay->raise();
}

TabBar::~TabBar() = default;

const kcore::KtID& TabBar::ContainerId() const {
    return m_d->containerId;
}

bool TabBar::IsActiveContainer() const {
    return m_d->activeContainer;
}

void TabBar::SetActiveContainer(bool active) {
    m_d->activeContainer = active;
}

Tab* TabBar::TabOf(const kcore::KtID& panelId) const {
    return m_d->tabs.value(panelId, nullptr);
}

TabViewport* TabBar::Strip() const {
    return m_d->strip;
}

QScrollArea* TabBar::ScrollArea() const {
    return m_scrollArea;
}

TabWidgetStack* TabBar::ToolStack() const {
    return m_toolStack;
}

TabScrollButton* TabBar::LeftButton() const {
    return m_d->left;
}

TabScrollButton* TabBar::RightButton() const {
    return m_d->right;
}

TabBarOverlay* TabBar::Overlay() const {
    return m_d->overlay;
}

QMenu* TabBar::ContextMenu() const {
    return m_d->contextMenu.get();
}

// Adds a tab for the panel and its tools, if it has them. A panel must not be inserted twice: the
// second tab would replace the first in the hash while the first stayed in the layout.
void TabBar::InsertTab(int position, AbstractPanel* panel) {
    auto* tab = new Tab(panel, m_d->strip);
    connect(tab, &Tab::SignalTabClicked, this, &TabBar::SlotTabClicked);
    connect(tab, &Tab::SignalClosePanel, this, &TabBar::SlotClosePanel);
    connect(tab, &Tab::SignalUndockPanel, this, &TabBar::SlotUndockPanel);
    connect(tab, &Tab::SignalTabEnableGhost, this, &TabBar::SlotTabEnableGhost);
    connect(tab, &Tab::SignalShowGhostTab, this, &TabBar::SlotShowGhostTab);
    connect(tab, &Tab::SignalEnableScreenDropOverlay, this, &TabBar::SlotEnableScreenDropOverlay);
    // Lets the strip see the tab's events before the tab does.
    tab->installEventFilter(m_d->strip);
    m_d->strip->Layout()->InsertTab(position, tab);
    const kcore::KtID panelId = panel->GetPanelID();
    if (QWidget* tools = panel->ToolsWidget())
        m_toolStack->AddWidget(panelId, tools);
    // Marks this tab without clearing the mark on the others; that happens in OnDataChanged when
    // the panel's field is posted.
    if (panel->IsCurrent() || panel->IsActivePanel()) {
        tab->SetCurrent(true);
        tab->repaint();
        m_toolStack->SetCurrent(panelId);
    }
    if (panel->IsActivePanel())
        m_scrollArea->ensureWidgetVisible(tab, 1, 1);
    m_d->tabs.insert(panelId, tab);
    UpdateMinimumWidth();
    m_d->overlay->raise();
}

// Takes the tab out of the layout, the tools stack and the hash, after passing the current state
// on to a neighbour. An unknown identifier changes nothing, so a repeated call does no harm.
void TabBar::RemoveTab(const kcore::KtID& panelId) {
    Tab* tab = m_d->tabs.value(panelId, nullptr);
    if (tab == nullptr)
        return;
    if (tab->IsCurrent() && m_d->tabs.size() > 1) {
        // The neighbour in display order, found by the tab itself so that a tab whose panel was
        // already let go still has its place.
        const QList<Tab*> order = m_d->strip->Layout()->Tabs();
        const qsizetype i = order.indexOf(tab);
        if (i >= 0 && order.size() > 1) {
            // The right neighbour is preferred, the left one serves for the last tab: of A, B, C,
            // removing B activates C and removing C activates B. This runs before the removal,
            // while the tab still has its place in the order.
            Tab* neighbour = i + 1 < order.size() ? order[i + 1] : order[i - 1];
            // A neighbour that has already let its panel go, or is no longer the hash's tab for
            // it, must not be activated.
            if (m_d->tabs.value(neighbour->PanelId(), nullptr) == neighbour && neighbour->Panel() != nullptr)
                SlotTabClicked(neighbour->PanelId());
        }
    }
    tab->removeEventFilter(m_d->strip);
    m_d->strip->Layout()->RemoveTab(tab);
    m_toolStack->RemoveWidget(panelId);
    m_d->tabs.remove(panelId);
    UpdateMinimumWidth();
}

void TabBar::SetTabTitle(const QString& title, const kcore::KtID& panelId) {
    if (Tab* tab = m_d->tabs.value(panelId, nullptr))
        tab->SetTitle(title);
    // The renamed tab may have been the widest, or become it, so the scroll area's minimum is
    // worked out afresh.
    UpdateMinimumWidth();
    m_d->strip->Layout()->ResetSpacers();
}

QList<kcore::KtID> TabBar::PanelIds() const {
    return m_d->strip->PanelIds();
}

// The mask that drags over the arrows are tested against. Outside a container it is 0, which
// accepts panel type 0 and no other.
int TabBar::AcceptedPanelTypes() const {
    const QWidget* parent = parentWidget();
    return IsContainer(parent) ? parent->property(kAcceptedTypesProperty).toInt() : 0;
}

kcore::KtID TabBar::CurrentTabPanelId() const {
    for (auto it = m_d->tabs.cbegin(); it != m_d->tabs.cend(); ++it)
        if (it.value()->IsCurrent())
            return it.key();
    // A default identifier stands for no current tab, as in an empty bar.
    return kcore::KtID();
}

// Sends a panel field to the window-system model with the value 1; without a model the message is
// dropped.
void TabBar::Post(WindowSystemField field, const kcore::KtID& id) {
    if (const auto model = std::static_pointer_cast<WindowSystemModel>(Model()))
        model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), id,
                                 static_cast<common::DataField>(field), 1, QVariant());
}

void TabBar::OnDataChanged(const common::CommonModel::Notification& notification) {
    if (notification.type != static_cast<common::DataType>(DataTypePanel))
        return;
    const int field = static_cast<int>(notification.field);
    if (field == FieldPanelActive || field == FieldPanelCurrent) {
        // The identifier may belong to a panel in another bar. Then the tabs here keep their
        // marks, but a change of the active panel still takes the active colour from this bar.
        const bool found = m_d->tabs.contains(notification.id);
        if (found) {
            for (auto it = m_d->tabs.cbegin(); it != m_d->tabs.cend(); ++it) {
                it.value()->SetCurrent(it.key() == notification.id);
                it.value()->repaint();
            }
            m_scrollArea->ensureWidgetVisible(m_d->tabs.value(notification.id), 1, 1);
            m_toolStack->SetCurrent(notification.id);
        }
        if (field == FieldPanelActive) {
            m_d->activeContainer = found;
            repaint();
        }
    } else if (field == FieldGhostTabsEnd) {
        m_d->strip->Layout()->ResetSpacers();
    }
}

// The buttons are repainted with the next paint, not at once: the range changes while the window
// is laid out for its first showing, and painting then reaches the viewer's GL view before its
// surface has a size.
void TabBar::SlotScrollRangeChanged(int minimum, int maximum) {
    if (!isVisible())
        return;
    const int value = m_scrollArea->horizontalScrollBar()->value();
    // An arrow is live while the value has not reached its end: with a range of 0 to 120 and the
    // value 0, left is off and right on.
    m_d->left->SetCanScroll(minimum != value);
    m_d->right->SetCanScroll(maximum != value);
    m_d->left->update();
    m_d->right->update();
}

void TabBar::SlotScrollValueChanged(int value) {
    if (!isVisible())
        return;
    const QScrollBar* bar = m_scrollArea->horizontalScrollBar();
    m_d->left->SetCanScroll(value != bar->minimum());
    m_d->right->SetCanScroll(value != bar->maximum());
    m_d->left->update();
    m_d->right->update();
}

void TabBar::SlotShowScrollButtons(bool enable) {
    if (!isVisible())
        return;
    // Showing or hiding an arrow resizes the strip, which leads back here through
    // UpdateScrollState; the comparison ends that round, as the arrows then match already.
    if (m_d->right->isVisible() != enable)
        m_d->right->setVisible(enable);
    if (m_d->left->isVisible() != enable)
        m_d->left->setVisible(enable);
}

// Only posts the field; marking the tab, scrolling to it and switching the tools follow from the
// notification.
void TabBar::SlotTabClicked(kcore::KtID panelId) {
    Post(FieldPanelActive, panelId);
}

// The tab stays in the bar for now; unlike undocking, closing does not call RemoveTab here.
void TabBar::SlotClosePanel(kcore::KtID panelId) {
    if (const auto hub = DockingHub())
        hub->EmitClosePanel(panelId);
}

void TabBar::SlotUndockPanel(kcore::KtID panelId) {
    // The tab leaves the bar before the hub is told, so the request finds this bar already without
    // the panel.
    RemoveTab(panelId);
    if (const auto hub = DockingHub())
        hub->EmitUndockPanel(panelId);
}

void TabBar::SlotUndockContainer() {
    if (const auto hub = DockingHub())
        hub->EmitUndockContainer(m_d->containerId);
}

void TabBar::SlotTabEnableGhost(kcore::KtID panelId, QImage, bool enable) {
    Tab* tab = m_d->tabs.value(panelId, nullptr);
    // A tab may be known to the hash and yet not lie in the layout; then there is nothing on show
    // to mark.
    if (tab != nullptr && m_d->strip->Layout()->indexOf(tab) >= 0) {
        tab->SetGhost(enable);
        tab->repaint();
    }
    if (!enable)
        Post(FieldGhostTabsEnd, panelId);
}

void TabBar::SlotShowGhostTab(kcore::KtID panelId, bool) {
    if (m_d->tabs.contains(panelId))
        Post(FieldGhostTabsEnd, panelId);
}

// A start has to be followed by an end. A drag whose bar did not survive it cannot come back here
// and calls PostDockingDragEnd with the model it kept.
void TabBar::SlotEnableScreenDropOverlay(bool enable) {
    if (enable)
        Post(FieldDockingDragStart, kcore::KtID::Generate());
    else
        PostDockingDragEnd(std::static_pointer_cast<WindowSystemModel>(Model()));
}

void TabBar::SlotSetOverlayZone(int32_t zone) {
    m_d->overlay->SetZone(zone);
    m_d->overlay->repaint();
}

void TabBar::SlotScrollTabs() {
    // Depends on the signal's sender, so it works as a slot of the arrows; a direct call would
    // count as the right arrow.
    const bool backwards = sender() == m_d->left;
    // Shifted by the scroll value, the view's rectangle is in the strip's coordinates, the same as
    // the tabs' geometry.
    const QRect visible = m_scrollArea->rect().translated(m_scrollArea->horizontalScrollBar()->value(), 0);
    TabLayout* layout = m_d->strip->Layout();
    bool passed = false;
    // Walks towards the arrow's side, past the tabs wholly in view, and reveals the first one
    // beyond them. With B and C in view out of A to E, the right arrow meets B, C and stops at D;
    // the left one goes E, D, C, B and stops at A. Spacers are skipped.
    for (int step = 0; step < layout->count(); ++step) {
        const int i = backwards ? layout->count() - 1 - step : step;
        QWidget* widget = layout->itemAt(i)->widget();
        if (!IsTab(widget))
            continue;
        if (visible.contains(widget->geometry())) {
            passed = true;
        } else if (passed) {
            m_scrollArea->ensureWidgetVisible(widget, 1, 1);
            return;
        }
    }
}

// Keeps the scroll area at least as wide as its widest tab, so that one tab can be shown whole;
// without tabs the minimum is 0.
void TabBar::UpdateMinimumWidth() {
    int widest = 0;
    for (Tab* tab : std::as_const(m_d->tabs))
        widest = std::max(widest, tab->sizeHint().width());
    m_scrollArea->setMinimumWidth(widest);
}

void TabBar::UpdateScrollState() {
    if (!isVisible())
        return;
    TabLayout* layout = m_d->strip->Layout();
    // The arrows' own width is left out of the sum, so showing them does not by itself change the
    // answer. A bar 400 wide with 120 of tools leaves 280: tabs that need 280 bring up the arrows,
    // tabs that need 279 do not.
    SlotShowScrollButtons(width() - m_toolStack->width() <= layout->minimumSize().width());
    layout->invalidate();
    layout->update();
    if (Tab* current = m_d->tabs.value(CurrentTabPanelId(), nullptr))
        m_scrollArea->ensureWidgetVisible(current, 1, 1);
    // Counted after the arrows were shown or hidden above, since they take room from the tools.
    int buttons = 0;
    for (const TabScrollButton* button : {m_d->left, m_d->right})
        if (button->isVisible())
            buttons += button->width();
    auto* tools = qobject_cast<common::PanelToolsWidget*>(m_toolStack->CurrentWidget());
    // Say the tools need 350, the arrows take 32, and the scroll area's minimum and preferred
    // widths are 100 and 180. A bar of 480 leaves 348 at the minimum, so the tools overflow; 563
    // leaves 351 at the preferred width, so they show in full; 500 leaves 368 and 288, so they
    // stay as they are.
    const int fullWidth = tools ? tools->ToolsWidth() : 0;
    if (tools == nullptr)
        return;
    // Between the two thresholds the form stays as it is, so the tools do not flicker.
    if (width() - m_scrollArea->minimumSizeHint().width() - buttons <= fullWidth)
        tools->ShowOverflow(true);
    else if (width() - m_scrollArea->sizeHint().width() - buttons > fullWidth)
        tools->ShowOverflow(false);
}

// Pictures the whole container, or the bar alone if it has no parent, cut to 512 x 512. The mask
// drawn in DestinationIn mode then fades the picture by its alpha.
QPixmap TabBar::ContainerDragPixmap() const {
    QWidget* parent = parentWidget();
    const QSize full = parent ? parent->size() : size();
    const int width = std::min(full.width(), 512);
    const int height = std::min(full.height(), 512);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.drawPixmap(0, 0, parent ? parent->grab() : const_cast<TabBar*>(this)->grab());
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const QPixmap mask(QStringLiteral(":/Icons/Special/drag_mask.png"));
    painter.drawPixmap(width - mask.width(), height - mask.height(), mask);
    painter.end();
    return QPixmap::fromImage(image);
}

// Runs the drag of the whole container and returns when it has ended. The start is announced
// before the blocking call, and the end is posted on both ways out.
void TabBar::StartContainerDrag(const QPoint& position) {
    auto* mime = new QMimeData;
    mime->setData(ContainerMimeType(), WriteContainerDragData(m_d->containerId));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setHotSpot(position);
    drag->setPixmap(ContainerDragPixmap());
    SlotEnableScreenDropOverlay(true);
    // Docking the container elsewhere retires this one, bar included, inside the drag's own loop.
    const QPointer<TabBar> self(this);
    // Held before the drag, because afterwards the bar may no longer exist to be asked for its
    // model.
    const WindowSystemModelPtr model = std::static_pointer_cast<WindowSystemModel>(Model());
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    if (self.isNull()) {
        PostDockingDragEnd(model);
        return;
    }
    if (result == Qt::IgnoreAction)
        m_d->press.Refuse();
    SlotEnableScreenDropOverlay(false);
}

bool TabBar::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return QWidget::event(event);
        // Pressing the bar beside its tabs activates the container through its current tab, even
        // if no drag follows.
        Post(FieldPanelActive, CurrentTabPanelId());
        m_d->press.Press(mouse->position().toPoint());
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_d->press.Release();
        event->accept();
        return true;
    case QEvent::MouseMove: {
        if (!m_d->press.pressed)
            return QWidget::event(event);
        // Accepted first, because the bar may be gone when StartContainerDrag returns; after it no
        // member may be touched.
        event->accept();
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (m_d->press.StartsDragAt(position))
            StartContainerDrag(position);
        return true;
    }
    case QEvent::ContextMenu: {
        const QWidget* parent = parentWidget();
        // The menu offers floating, so it opens only for a container that does not float yet.
        if (IsContainer(parent) && !parent->property(kUndockedProperty).toBool()) {
            m_d->contextMenu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    default:
        return QWidget::event(event);
    }
}

// Handles drags over the two arrows on their behalf and watches the strip for resizes. Returning
// true keeps the event from the arrow.
bool TabBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_d->left || watched == m_d->right) {
        switch (event->type()) {
        case QEvent::DragEnter:
            if (AcceptTabDragEnter(static_cast<QDragEnterEvent*>(event), AcceptedPanelTypes()))
                return true;
            return QWidget::eventFilter(watched, event);
        case QEvent::DragMove:
            // The pointer is looked up globally because the event's position is relative to the
            // arrow. Holding a tab over an arrow scrolls the strip along.
            if (rect().contains(mapFromGlobal(QCursor::pos())))
                m_d->strip->AutoScroll();
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            event->accept();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QObject* source = DragSource(drop);
            const auto data = ReadTabDragData(drop->mimeData());
            // The cast to Tab below needs a source that really is one, and the drop needs the
            // source container from the payload; otherwise the arrow gets the event itself.
            if (!IsTab(source) || !data)
                return QWidget::eventFilter(watched, event);
            m_d->strip->DropOnScrollButton(static_cast<Tab*>(source), watched == m_d->left,
                                           data->sourceContainerId);
            drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    } else if (watched == m_d->strip && event->type() == QEvent::Resize) {
        // The event is not consumed, so the strip still receives its resize afterwards.
        UpdateScrollState();
    }
    return QWidget::eventFilter(watched, event);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), m_d->activeContainer ? QColor(64, 127, 255) : QColor(64, 64, 64));
}

void TabBar::resizeEvent(QResizeEvent* event) {
    // The overlay is not part of the layout and has to be sized by hand to cover the whole bar.
    m_d->overlay->resize(event->size());
    UpdateScrollState();
    QWidget::resizeEvent(event);
}

} // namespace oxel::ui

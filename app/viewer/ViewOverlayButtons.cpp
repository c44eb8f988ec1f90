/*
 * Paints the controls that lie over a viewer's picture and turns mouse input on them into camera
 * moves or signals. A navigation button hides the pointer during a drag and passes the motion to
 * its CameraController: BeginNavigation on press, Navigate on each move, EndNavigation on release.
 * The scale and camera tabs open a menu, update their own state from the chosen action and then
 * emit a signal. The coordinate label only displays the point it is given. State lives in a
 * Private struct per class, and setters that change the look ask for a repaint.
 */
#include <viewer/ViewOverlayButtons.h>

#include <viewer/CameraController.h>

#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QActionGroup>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

namespace oxel::ui::viewer {

namespace {

// The dark tab is used by the navigation and scale buttons, the grey one by the camera button; the
// highlight marks a pressed, active or highlighted button.
const QColor kDarkTab(38, 38, 38);
const QColor kGreyTab(64, 64, 64);
const QColor kHighlight(64, 128, 255);

int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).size(Qt::TextShowMnemonic, text).width();
}

// The arrow cursor over the buttons, whatever the tool's cursor is.
bool HoverCursor(QEvent* event) {
    // The override set on enter is given back on leave, so the two must stay paired. These events
    // arrive only because the constructors turn hover events on. The result is false because the
    // event is not consumed; callers pass it on to QGraphicsWidget.
    if (event->type() == QEvent::GraphicsSceneHoverEnter)
        common::SetOverrideCursorShape(Qt::ArrowCursor);
    else if (event->type() == QEvent::GraphicsSceneHoverLeave)
        common::RestoreOverrideCursor();
    return false;
}

// Opens the menu under the item's bottom-left corner, as the first view shows it.
void OpenMenuBelow(QGraphicsWidget& item, QMenu& menu) {
    QGraphicsScene* scene = item.scene();
    // Without a view there is no screen position to map to, so the menu stays closed.
    if (!scene || scene->views().isEmpty())
        return;
    QGraphicsView* view = scene->views().front();
    // Goes from item to scene to viewport to screen. For a tab 21 high at scene position (100,
    // 50), in a view that is neither scaled nor scrolled, the corner (0, 21) becomes (100, 71) in
    // the viewport, and the viewport's screen origin is added to that.
    const QPoint at =
        view->viewport()->mapToGlobal(view->mapFromScene(item.mapToScene(item.boundingRect().bottomLeft())));
    // Blocks in an event loop of its own until the menu closes, so a chosen action's slot has run
    // before the next line.
    menu.exec(at);
    // The press made the item the mouse grabber, and the release may have gone to the menu
    // instead. Letting go here keeps later mouse events from being sent to this item.
    item.ungrabMouse();
}

} // namespace

// --- navigation ----------------------------------------------------------------------------------

struct ViewNavigationButton::Private {
    QPixmap icon;
    // The screen point the pointer is sent back to after each move; drag distances are measured
    // from it.
    QPoint centre;
    QPoint pressPosition;
    QPoint startPosition;
    // True only during a drag that began on this button, whereas active can also be set from
    // outside through SetActive. Either one highlights the button.
    bool pressed = false;
    bool active = false;
    QCursor blankCursor;
    int kind = 0;
    std::shared_ptr<CameraController> cameraController;
};

ViewNavigationButton::ViewNavigationButton(int kind) : m_d(std::make_unique<Private>()) {
    static const char* const icons[4] = {":/Icons/24/camera_dolly.png", ":/Icons/24/camera_move.png",
                                         ":/Icons/24/camera_dolly.png", ":/Icons/24/camera_rotate.png"};
    m_d->kind = kind;
    // Any other kind leaves the icon null, and paint then draws the bare tab. Kinds 0 and 2 share
    // an icon.
    if (kind >= 0 && kind < 4)
        m_d->icon = QPixmap(QString::fromLatin1(icons[kind]));
    // A fully transparent cursor, which hides the pointer while a drag keeps moving it back to the
    // centre.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_d->blankCursor = QCursor(blank, 8, 8);
    // Stacking among the overlay items: camera tab 1000, scale tab 1001, these buttons 1002,
    // coordinate label 1003. The higher value is drawn on top where siblings overlap.
    setZValue(1002);
    setAcceptHoverEvents(true);
}

ViewNavigationButton::~ViewNavigationButton() = default;

void ViewNavigationButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_d->pressed || m_d->active ? kHighlight : kDarkTab);
    painter->drawRect(boundingRect());
    if (!m_d->icon.isNull())
        painter->drawPixmap(3, 3, m_d->icon);
}

// May be null: presses, moves and releases are ignored until a controller is set.
void ViewNavigationButton::SetCameraController(const std::shared_ptr<CameraController>& controller) {
    m_d->cameraController = controller;
}

void ViewNavigationButton::SetActive(bool active) {
    m_d->active = active;
    update();
}

bool ViewNavigationButton::IsActive() const {
    return m_d->active;
}

int ViewNavigationButton::Kind() const {
    return m_d->kind;
}

QSizeF ViewNavigationButton::sizeHint(Qt::SizeHint, const QSizeF&) const {
    return boundingRect().size();
}

bool ViewNavigationButton::sceneEvent(QEvent* event) {
    HoverCursor(event);
    return QGraphicsWidget::sceneEvent(event);
}

void ViewNavigationButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_d->cameraController)
        return;
    // The drag is measured from the middle of the primary screen, which leaves room on every side,
    // so a long drag does not stop at a screen edge. Without a screen the origin is used.
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_d->centre = screen ? screen->availableGeometry().center() : QPoint();
    m_d->pressPosition = event->screenPos();
    QCursor::setPos(m_d->centre);
    m_d->startPosition = event->screenPos();
    m_d->pressed = true;
    SetActive(true);
    common::SetOverrideCursor(m_d->blankCursor);
    m_d->cameraController->BeginNavigation(int(event->button()), 0, 0, m_d->kind);
    event->accept();
}

void ViewNavigationButton::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_d->pressed || !m_d->cameraController)
        return;
    // Each delta is the travel since the pointer was last put back, not a running total. With the
    // centre at (960, 540), an event at (965, 538) gives (5, -2). The pointer then returns to the
    // centre, and a move event caused by that jump reads as (0, 0).
    const QPoint delta = event->screenPos() - m_d->centre;
    QCursor::setPos(m_d->centre);
    // The left button is named outright because a move event's button() is Qt::NoButton.
    m_d->cameraController->Navigate(int(Qt::LeftButton), m_d->kind, delta.x(), delta.y());
}

void ViewNavigationButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_d->cameraController)
        return;
    m_d->pressed = false;
    SetActive(false);
    // The travel since the last recentring is handed to EndNavigation.
    const QPoint delta = event->screenPos() - m_d->centre;
    // The pointer goes back to where it was pressed, so it reappears over the button and not in
    // the middle of the screen.
    QCursor::setPos(m_d->pressPosition);
    m_d->cameraController->EndNavigation(int(event->button()), m_d->kind, delta.x(), delta.y());
    QCursor::setPos(m_d->startPosition);
    // Pairs with SetOverrideCursor in mousePressEvent; without it the pointer would stay invisible
    // after the drag.
    common::RestoreOverrideCursor();
}

// --- scale ---------------------------------------------------------------------------------------

struct ViewScaleButton::Private {
    QFont font = HeadingFont(10);
    QString text;
    int textWidth = 0;
    double scale = 0.0;
    // Kept in step with the check mark of scaleToFitAction; SetScale sets both.
    bool fitting = false;
    // Owned here because a QMenu takes only a QWidget as its parent, and a graphics item is not
    // one.
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    QAction* scaleToFitAction = nullptr;
    QPixmap zoomIcon{QStringLiteral(":/Icons/16/zoom_tiny.png")};
    QPixmap arrowIcon{QStringLiteral(":/Icons/16/arrow_down.png")};
};

// One decimal, so 0.667 reads "66.7%" and 8.0 reads "800.0%".
QString ViewScaleButton::ScaleText(double scale) {
    return QString::number(scale * 100.0, 'f', 1) + QLatin1Char('%');
}

ViewScaleButton::ViewScaleButton(double initialScale) : m_d(std::make_unique<Private>()) {
    // Measured once from the widest expected text, with the brackets of the fitting state, so the
    // button keeps its width as the scale changes.
    m_d->textWidth = TextWidth(m_d->font, QStringLiteral("(XXXX.X%)"));
    for (const double scale : {8.0, 4.0, 2.0, 1.0, 0.667, 0.5, 0.25, 0.125}) {
        QAction* action = m_d->menu->addAction(ScaleText(scale));
        // The scale travels with the action, and the slot reads it back from there. The fit action
        // gets no data and is recognised by its pointer.
        action->setData(scale);
        connect(action, &QAction::triggered, this, &ViewScaleButton::SlotMenuActionTriggered);
    }
    m_d->menu->addSeparator();
    m_d->scaleToFitAction = new QAction(tr("Scale to Fit"), this);
    m_d->scaleToFitAction->setCheckable(true);
    m_d->menu->addAction(m_d->scaleToFitAction);
    connect(m_d->scaleToFitAction, &QAction::triggered, this, &ViewScaleButton::SlotMenuActionTriggered);
    setZValue(1001);
    setAcceptHoverEvents(true);
    // The painted result is cached and reused until update() is called, so any setter that changes
    // the look has to call it.
    setCacheMode(DeviceCoordinateCache);
    // Comes last because SetScale uses scaleToFitAction.
    SetScale(initialScale, NotFitting);
}

ViewScaleButton::~ViewScaleButton() = default;

QRectF ViewScaleButton::boundingRect() const {
    // The 44 is 24 on the left for the zoom icon and 20 on the right for the arrow. With a text
    // width of 60 the button is 104 wide, the text runs from 24 to 84 and the arrow starts at 84.
    // Paint uses the same numbers, so change them together.
    return QRectF(0, 0, m_d->textWidth + 44, 21);
}

QSizeF ViewScaleButton::sizeHint(Qt::SizeHint, const QSizeF&) const {
    return boundingRect().size();
}

void ViewScaleButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF r = boundingRect();
    const qreal w = r.width(), h = r.height();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_d->font);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kDarkTab);
    // Only the top left corner is rounded, by the curve from (0, 10) to (10, 0).
    QPainterPath tab(QPointF(0, h));
    tab.lineTo(0, 10);
    tab.quadTo(0, 0, 10, 0);
    tab.lineTo(w, 0);
    tab.lineTo(w, h);
    tab.lineTo(0, h);
    painter->drawPath(tab);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::NoBrush);
    if (!m_d->zoomIcon.isNull())
        painter->drawPixmap(4, 2, m_d->zoomIcon);
    painter->drawText(r.adjusted(24, 0, -20, 0), Qt::AlignRight | Qt::AlignVCenter, m_d->text);
    if (!m_d->arrowIcon.isNull())
        painter->drawPixmap(m_d->textWidth + 24, 2, m_d->arrowIcon);
}

// A mode other than the two tested leaves the fitting state alone and refreshes just the number. A
// scale of 0.5 shows as "(50.0%)" while fitting and "50.0%" otherwise. setChecked does not emit
// triggered, so the menu slot is not entered from here.
void ViewScaleButton::SetScale(double scale, int mode) {
    if (mode == NotFitting) {
        m_d->fitting = false;
        m_d->scaleToFitAction->setChecked(false);
    } else if (mode == Fitting) {
        m_d->fitting = true;
        m_d->scaleToFitAction->setChecked(true);
    }
    m_d->text = m_d->fitting ? QStringLiteral("(%1)").arg(ScaleText(scale)) : ScaleText(scale);
    m_d->scale = scale;
    update();
}

bool ViewScaleButton::IsFitting() const {
    return m_d->fitting;
}

const QString& ViewScaleButton::Text() const {
    return m_d->text;
}

QMenu* ViewScaleButton::Menu() const {
    return m_d->menu.get();
}

void ViewScaleButton::SlotMenuActionTriggered() {
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (action == m_d->scaleToFitAction) {
        // A checkable action has already toggled when triggered arrives, so this is the new state.
        if (action->isChecked()) {
            // The fitted scale is not known here; the text stays as it is until SetScale is
            // called.
            m_d->fitting = true;
            emit SignalScaleToFit();
        } else {
            m_d->fitting = false;
            // Leaving the fit keeps the present scale and only drops the brackets; no signal is
            // sent.
            SetScale(m_d->scale, NotFitting);
        }
        return;
    }
    if (!action->data().isValid())
        return;
    const double value = action->data().toDouble();
    // Set before the signal, so a listener that asks the button finds the new text and state.
    SetScale(value, NotFitting);
    emit SignalScaleChanged(value);
}

bool ViewScaleButton::sceneEvent(QEvent* event) {
    HoverCursor(event);
    return QGraphicsWidget::sceneEvent(event);
}

void ViewScaleButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        OpenMenuBelow(*this, *m_d->menu);
    }
    QGraphicsWidget::mousePressEvent(event);
}

// --- camera --------------------------------------------------------------------------------------

struct ViewCameraButton::Private {
    QFont font = HeadingFont(12);
    int viewType = 0;
    int textWidth = 0;
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    QActionGroup* group = nullptr;
    bool highlighted = false;
    QHash<int, QAction*> actions;
    QHash<int, QString> texts;
    QPixmap arrowIcon{QStringLiteral(":/Icons/16/arrow_down.png")};
};

ViewCameraButton::ViewCameraButton(int viewType) : m_d(std::make_unique<Private>()) {
    m_d->group = new QActionGroup(this);
    // Checking one action unchecks the previous one, so SetViewType only has to check the new one.
    m_d->group->setExclusive(true);
    const struct {
        int type;
        const char* text;
    } entries[] = {{0, QT_TR_NOOP("2D")},    {1, QT_TR_NOOP("Active Camera")}, {2, QT_TR_NOOP("Perspective")},
                   {3, QT_TR_NOOP("Front")}, {4, QT_TR_NOOP("Back")},          {5, QT_TR_NOOP("Left")},
                   {6, QT_TR_NOOP("Right")}, {7, QT_TR_NOOP("Top")},           {8, QT_TR_NOOP("Bottom")}};
    for (const auto& entry : entries) {
        const QString text = tr(entry.text);
        m_d->texts.insert(entry.type, text);
        auto* action = new QAction(text, this);
        action->setCheckable(true);
        action->setData(entry.type);
        m_d->group->addAction(action);
        m_d->actions.insert(entry.type, action);
        connect(action, &QAction::triggered, this, &ViewCameraButton::SlotMenuActionTriggered);
        // "2D" gets an action and a text but no menu entry. SetViewType(0) checks that hidden
        // action, which clears the mark from the others.
        if (entry.type == 0)
            continue;
        m_d->menu->addAction(action);
        if (entry.type == 2)
            m_d->menu->addSeparator();
    }
    setZValue(1000);
    setAcceptHoverEvents(true);
    setCacheMode(DeviceCoordinateCache);
    SetViewType(viewType);
}

ViewCameraButton::~ViewCameraButton() = default;

QRectF ViewCameraButton::boundingRect() const {
    // Ten units lie left of the text, then ten more for "2D" or twenty for the arrow. A text width
    // of 80 gives 100 or 110, with the arrow at 90.
    return QRectF(0, 0, m_d->textWidth + (m_d->viewType == 0 ? 20 : 30), 21);
}

QPainterPath ViewCameraButton::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

QSizeF ViewCameraButton::sizeHint(Qt::SizeHint, const QSizeF&) const {
    return boundingRect().size();
}

void ViewCameraButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF r = boundingRect();
    const qreal w = r.width(), h = r.height();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_d->font);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_d->highlighted ? kHighlight : kGreyTab);
    QPainterPath tab(QPointF(0, 0));
    tab.lineTo(w, 0);
    tab.lineTo(w, h - 10);
    tab.quadTo(w, h, w - 10, h);
    tab.lineTo(0, h);
    tab.lineTo(0, 0);
    painter->drawPath(tab);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::NoBrush);
    painter->drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Text());
    if (m_d->viewType != 0 && !m_d->arrowIcon.isNull())
        painter->drawPixmap(m_d->textWidth + 10, 2, m_d->arrowIcon);
}

void ViewCameraButton::SetViewType(int viewType) {
    // Has to come before viewType and textWidth change, since boundingRect depends on both and the
    // scene must first take note of the old area.
    prepareGeometryChange();
    m_d->viewType = viewType;
    // A type outside the table has no action and an empty text; the earlier check mark then stays.
    if (QAction* action = m_d->actions.value(viewType))
        action->setChecked(true);
    // Text() looks up the new viewType, so the width is measured after it is stored. The layout is
    // then told that the size hint changed.
    m_d->textWidth = TextWidth(m_d->font, Text());
    updateGeometry();
    update();
}

int ViewCameraButton::ViewType() const {
    return m_d->viewType;
}

void ViewCameraButton::SetHighlighted(bool highlighted) {
    m_d->highlighted = highlighted;
    update();
}

bool ViewCameraButton::IsHighlighted() const {
    return m_d->highlighted;
}

QString ViewCameraButton::Text() const {
    return m_d->texts.value(m_d->viewType);
}

QMenu* ViewCameraButton::Menu() const {
    return m_d->menu.get();
}

void ViewCameraButton::SlotMenuActionTriggered() {
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action || !action->data().isValid())
        return;
    const int id = action->data().toInt();
    SetViewType(id);
    emit MenuActionTriggered(id);
}

bool ViewCameraButton::sceneEvent(QEvent* event) {
    HoverCursor(event);
    return QGraphicsWidget::sceneEvent(event);
}

void ViewCameraButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // The 2D view has no menu, which is why paint leaves out its arrow.
    if (event->button() == Qt::LeftButton && m_d->viewType != 0) {
        event->accept();
        OpenMenuBelow(*this, *m_d->menu);
    }
    QGraphicsWidget::mousePressEvent(event);
}

// --- coordinates ---------------------------------------------------------------------------------

struct ViewCoordinateLabel::Private {
    QString xText;
    QString yText;
    QFont font = HeadingFont(10);
    QSize size;
};

ViewCoordinateLabel::ViewCoordinateLabel(const QPointF& initial) : m_d(std::make_unique<Private>()) {
    // The size of one line, taken from a fixed sample so that the label does not change size as
    // the numbers do.
    m_d->size = QFontMetrics(m_d->font).size(Qt::TextShowMnemonic, QStringLiteral("X: -XXXX.XX"));
    setZValue(1003);
    setCacheMode(DeviceCoordinateCache);
    SetPoint(initial);
}

ViewCoordinateLabel::~ViewCoordinateLabel() = default;

namespace {

// The rim drawn round the label's glyphs, in pixels.
constexpr int kCoordinateRim = 1;

} // namespace

QRectF ViewCoordinateLabel::boundingRect() const {
    // Two lines of text plus the rim on each side, because paint draws the text shifted outwards
    // by that much. A line of 70 by 14 gives a rectangle from (-1, -1) that is 72 by 30.
    return QRectF(0, 0, m_d->size.width(), 2 * m_d->size.height())
        .adjusted(-kCoordinateRim, -kCoordinateRim, kCoordinateRim, kCoordinateRim);
}

QSizeF ViewCoordinateLabel::sizeHint(Qt::SizeHint, const QSizeF&) const {
    return boundingRect().size();
}

void ViewCoordinateLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_d->font);
    painter->setBrush(Qt::NoBrush);
    const QRectF text(0, 0, m_d->size.width(), 2 * m_d->size.height());
    const QString values = QStringLiteral("%1\n%2").arg(m_d->xText, m_d->yText);
    // Names on the left and numbers on the right share one rectangle, so the decimals line up
    // whatever the sign or length.
    const auto draw = [&](const QRectF& at) {
        painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("X:\nY:"));
        painter->drawText(at, Qt::AlignRight | Qt::AlignVCenter, values);
    };
    // White alone vanishes over a white frame: a dark rim keeps the numbers readable over any picture.
    // Four sides only: the diagonals too fill the small letters' holes.
    painter->setPen(QColor(0, 0, 0, 190));
    for (const QPointF& offset : {QPointF(-kCoordinateRim, 0), QPointF(kCoordinateRim, 0),
                                  QPointF(0, -kCoordinateRim), QPointF(0, kCoordinateRim)})
        draw(text.translated(offset));
    painter->setPen(Qt::white);
    // Drawn last, so the white covers the four dark passes and leaves only their edges showing.
    draw(text);
}

void ViewCoordinateLabel::SetPoint(const QPointF& point) {
    // Always two decimals, so -3.5 reads "-3.50", which matches the sample the width was measured
    // from.
    m_d->xText = QString::number(point.x(), 'f', 2);
    m_d->yText = QString::number(point.y(), 'f', 2);
    update();
}

const QString& ViewCoordinateLabel::XText() const {
    return m_d->xText;
}

const QString& ViewCoordinateLabel::YText() const {
    return m_d->yText;
}

} // namespace oxel::ui::viewer

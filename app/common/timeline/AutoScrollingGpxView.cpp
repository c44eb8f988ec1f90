/*
 * Turns presses, moves and releases on the viewport into selections, handle drags or a rubber
 * band. The press picks the gesture: a handle is given to the scroll item, which is raised above
 * it and takes the mouse events that follow, while a band records its origin and the scroll
 * position. A timer then polls the cursor, turns its distance past an edge into scroll bar steps
 * and redraws the band if one is out. The release ends the gesture and stops the timer. The band
 * and the scroll item exist once SetRootItem has run with a scene in place, so the mouse handlers
 * test for both.
 */
#include <common/timeline/AutoScrollingGpxView.h>

#include <common/timeline/AbstractTrackObject.h>
#include <kit/RubberBandStyle.h>
#include <kit/Styles.h>
#include <kit/Theme.h>

#include <QApplication>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace oxel::ui::common {

namespace {

constexpr int kMargin = 10;
constexpr int kEdgeZone = 10;
constexpr double kScrollFactor = 0.3;

// A hidden bar still reports a height, so it has to count as 0 here.
int VisibleHeight(const QScrollBar* bar) {
    return bar->isVisible() ? bar->height() : 0;
}

int VisibleWidth(const QScrollBar* bar) {
    return bar->isVisible() ? bar->width() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// AutoScrollItem

struct AutoScrollItem::Private {
    AutoScrollingGpxView* view = nullptr;
    // Not owned. While it is set, itemChange forwards this item's positions to it.
    TrackObjectHandleItem* target = nullptr;
    bool attached = false;
};

AutoScrollItem::AutoScrollItem(AutoScrollingGpxView* view, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_d(std::make_unique<Private>()) {
    m_d->view = view;
    // Qt reports position changes to itemChange only with ItemSendsGeometryChanges; without it the
    // handle would not follow the drag.
    setFlags(ItemSendsGeometryChanges | ItemIsFocusable | ItemHasNoContents);
    hide();
}

AutoScrollItem::~AutoScrollItem() = default;

TrackObjectHandleItem* AutoScrollItem::Target() const {
    return m_d->target;
}

void AutoScrollItem::SetTarget(TrackObjectHandleItem* handle) {
    if (handle != nullptr) {
        m_d->target = handle;
        m_d->attached = true;
        // Under the handle's own parent both positions are in the same coordinates and can be
        // copied as they are.
        setParentItem(handle->parentItem());
        setFlag(ItemIsMovable, true);
        setPos(handle->pos());
        setZValue(handle->zValue() + 1000);
        prepareGeometryChange();
        show();
        handle->SetDragging(true);
        handle->BeginDrag();
        return;
    }
    if (TrackObjectHandleItem* target = m_d->target) {
        target->SetDragging(false);
        target->Release();
        const int kind = target->Kind();
        if (kind == TrackObjectHandleItem::KindStart || kind == TrackObjectHandleItem::KindPosition ||
            kind == TrackObjectHandleItem::KindEnd) {
            // An edge or position handle is scrolled into view with 15 pixels to spare
            // horizontally; after the drag of a body the view stays where it is.
            QRectF r = target->sceneBoundingRect();
            const QPoint centre = m_d->view->mapFromScene(r.center());
            r.setY(m_d->view->mapToScene(centre).y());
            m_d->view->ensureVisible(r, 15, 0);
        }
        target->EndDrag();
    }
    // This part runs without a target as well. Once detached, the item belongs to the scene alone,
    // so deleting the handle's parent later does not delete it.
    m_d->attached = false;
    setFlag(ItemIsMovable, false);
    hide();
    setParentItem(nullptr);
    m_d->target = nullptr;
}

void AutoScrollItem::Abandon() {
    // The target goes first, so itemChange forwards nothing from the steps below. Detaching keeps
    // this item alive when its parent is deleted.
    m_d->target = nullptr;
    m_d->attached = false;
    setFlag(ItemIsMovable, false);
    hide();
    setParentItem(nullptr);
}

QRectF AutoScrollItem::boundingRect() const {
    if (m_d->target == nullptr)
        return QRectF(0, 0, 20, 20);
    QRectF r = m_d->target->boundingRect();
    const double m11 = sceneTransform().m11();
    if (m11 != 0.0) {
        r.setX(r.x() / m11);
        r.setWidth(r.width() / m11);
    }
    return r;
}

void AutoScrollItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QVariant AutoScrollItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionHasChanged && m_d->target != nullptr) {
        // The handle may settle elsewhere than asked. If 103 is asked for and it settles at 100,
        // the next line moves this item back to 100 and so calls this method again; by then both
        // positions match, setPos does nothing and the recursion ends.
        m_d->target->setPos(value.toPointF());
        setPos(m_d->target->pos());
    }
    return QGraphicsItem::itemChange(change, value);
}

void AutoScrollItem::keyPressEvent(QKeyEvent* event) {
    QGraphicsItem::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// AutoScrollingGpxView

struct AutoScrollingGpxView::Private {
    int flags = 0;
    QGraphicsItem* root = nullptr;
    AutoScrollItem* scrollItem = nullptr;
    QTimer* timer = nullptr;
    QRubberBand* band = nullptr;
    // Viewport position of the press. Together with the scroll bar values of that moment it lets
    // UpdateRubberBand find the anchor after scrolling.
    QPoint bandOrigin;
    QPoint scrollAtPress;
    int edgeZone = kEdgeZone;
    int scrollMode = ScrollModeNone;
    // Set by a press and cleared by a move, so a value still present at the release means a plain
    // click.
    kcore::KtID pressedObject;
    std::unique_ptr<RubberBandStyle> style;
    // Raw pointers, not owned: an object has to leave its set before it is deleted, or
    // ClearModelSelection would call into freed memory.
    QSet<AbstractTrackObject*> selectedObjects;
    QSet<TrackObjectHandleItem*> selectedHandles;
    QList<kcore::KtID> bandSelection;
    Qt::KeyboardModifiers bandModifiers = Qt::NoModifier;
};

AutoScrollingGpxView::AutoScrollingGpxView(int flags, QWidget* parent)
    : QGraphicsView(parent), m_d(std::make_unique<Private>()) {
    m_d->flags = flags;
    m_d->timer = new QTimer(this);
    connect(m_d->timer, &QTimer::timeout, this, &AutoScrollingGpxView::SlotOnAutoScrollPeriod);
    m_d->style = std::make_unique<RubberBandStyle>();
    setStyle(m_d->style.get());
}

AutoScrollingGpxView::~AutoScrollingGpxView() {
    // The private data, with the style in it, is destroyed before the base class deletes the
    // viewport and the band on it. The band has to drop the style now, or it would keep a dangling
    // pointer.
    if (m_d->band != nullptr)
        m_d->band->setStyle(nullptr);
    ResetOwnStyle(*this);
}

int AutoScrollingGpxView::Flags() const {
    return m_d->flags;
}

void AutoScrollingGpxView::SetFlags(int flags) {
    // Only stored: a change of Margins reaches the scene rectangle at the next UpdateSceneRect.
    m_d->flags = flags;
}

void AutoScrollingGpxView::SetRootItem(QGraphicsItem* item) {
    // The scroll item doubles as the mark that the set-up is done. Without a scene nothing is
    // created, and the call can be repeated once there is one.
    if (m_d->scrollItem != nullptr || scene() == nullptr)
        return;
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_d->band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_d->band->setStyle(m_d->style.get());
    if (item != nullptr) {
        m_d->root = item;
        scene()->addItem(item);
    } else {
        m_d->root = scene()->addRect(0, 0, 0, 0, Qt::NoPen, Qt::NoBrush);
    }
    m_d->root->setZValue(1000);
    m_d->scrollItem = new AutoScrollItem(this, m_d->root);
    if (m_d->flags & Margins)
        UpdateSceneRect();
}

QGraphicsItem* AutoScrollingGpxView::RootItem() const {
    return m_d->root;
}

QRubberBand* AutoScrollingGpxView::RubberBand() const {
    return m_d->band;
}

AutoScrollItem* AutoScrollingGpxView::ScrollItem() const {
    return m_d->scrollItem;
}

void AutoScrollingGpxView::UpdateSceneRect() {
    if (m_d->root == nullptr || scene() == nullptr)
        return;
    // The scene rectangle of the root already includes the zoom: a root 1000 units wide from 0 at
    // scale 0.5 gives 500, so with margins the scene is 520 wide and the root lies from 10 to 510.
    const QRectF r = m_d->root->sceneBoundingRect();
    if (m_d->flags & Margins) {
        scene()->setSceneRect(0, 0, r.width() + 2 * kMargin, r.height());
        m_d->root->setX(kMargin);
    } else {
        scene()->setSceneRect(0, 0, r.width(), r.height());
    }
}

bool AutoScrollingGpxView::IsInLeftMargin(const QPointF& scenePoint) const {
    // The margin's inner edge is where frame 0 begins: a drop there is a drop at the start.
    const QRectF r = sceneRect();
    return r.left() <= scenePoint.x() && scenePoint.x() < r.left() + kMargin;
}

bool AutoScrollingGpxView::IsInRightMargin(const QPointF& scenePoint) const {
    const QRectF r = sceneRect();
    // Both ends count here: 510 to 520 in a scene 520 wide, while the left margin is 0 up to but
    // not including 10. Neither test looks at the Margins flag.
    return r.right() - kMargin <= scenePoint.x() && scenePoint.x() <= r.right();
}

void AutoScrollingGpxView::StartAutoScroll(int mode, int zone) {
    // Changing the mode takes a StopAutoScroll first. mouseMoveEvent relies on this early return,
    // as it asks for a start with each move of the band.
    if (m_d->timer->isActive())
        return;
    m_d->scrollMode = mode;
    m_d->edgeZone = zone;
    m_d->timer->start(1);
}

void AutoScrollingGpxView::StopAutoScroll() {
    if (!m_d->timer->isActive())
        return;
    m_d->timer->stop();
    m_d->scrollMode = ScrollModeNone;
}

int AutoScrollingGpxView::AutoScrollMode() const {
    return m_d->scrollMode;
}

bool AutoScrollingGpxView::IsAutoScrolling() const {
    return m_d->timer->isActive();
}

void AutoScrollingGpxView::ClearModelSelection() {
    // Copies: the items may leave the sets while they are told.
    const auto objects = m_d->selectedObjects;
    const auto handles = m_d->selectedHandles;
    for (AbstractTrackObject* object : objects)
        object->SetSelectedInModel(false);
    for (TrackObjectHandleItem* handle : handles)
        handle->SetSelectedInModel(false);
    // Drops the items that did not leave the sets themselves when they were told.
    m_d->selectedObjects.clear();
    m_d->selectedHandles.clear();
}

void AutoScrollingGpxView::AddSelectedTrackObject(AbstractTrackObject* object) {
    m_d->selectedObjects.insert(object);
}

void AutoScrollingGpxView::AddSelectedHandle(TrackObjectHandleItem* handle) {
    m_d->selectedHandles.insert(handle);
}

bool AutoScrollingGpxView::RemoveSelectedTrackObject(AbstractTrackObject* object) {
    return m_d->selectedObjects.remove(object);
}

bool AutoScrollingGpxView::RemoveSelectedHandle(TrackObjectHandleItem* handle) {
    return m_d->selectedHandles.remove(handle);
}

bool AutoScrollingGpxView::IsSelectableObject(QGraphicsItem*) const {
    // By default a press on an item does not start a band. A view that answers false for a
    // background item lets the band start there too.
    return true;
}

void AutoScrollingGpxView::ApplySelection(const QList<kcore::KtID>&, int) {}

void AutoScrollingGpxView::SlotSetScale(double scale) {
    if (m_d->root == nullptr)
        return;
    m_d->root->setTransform(QTransform());
    // The transform is replaced, not multiplied: a scale of 2 followed by 3 gives 3, not 6. The
    // scene rectangle comes after it because it depends on the scaled width.
    m_d->root->setTransform(QTransform::fromScale(scale, 1.0));
    UpdateSceneRect();
}

void AutoScrollingGpxView::SlotOnAutoScrollPeriod() {
    // The cursor is asked directly, since a pointer held still past the edge sends no move events.
    const QPoint p = mapFromGlobal(QCursor::pos());
    switch (m_d->scrollMode) {
    case ScrollModeHandle:
    case ScrollModeScrollOnly:
        ScrollTowards(p);
        break;
    case ScrollModeRubberBand:
        ScrollTowards(p);
        UpdateRubberBand(p);
        break;
    default:
        break;
    }
}

void AutoScrollingGpxView::ScrollTowards(const QPoint& p) {
    const int zone = m_d->edgeZone;
    // The limits lie inside the visible bars: in a view 800 wide with a 16 pixel vertical bar and
    // a zone of 10, scrolling to the right starts beyond 774.
    const int bottomLimit = height() - zone - VisibleHeight(horizontalScrollBar());
    const int rightLimit = width() - zone - VisibleWidth(verticalScrollBar());
    int dy = 0;
    if (p.y() < zone)
        dy = p.y() - zone;
    else if (p.y() > bottomLimit)
        dy = p.y() - bottomLimit;
    int dx = 0;
    if (p.x() < zone)
        dx = p.x() - zone;
    else if (p.x() > rightLimit)
        dx = p.x() - rightLimit;
    // The speed grows with the distance past the limit. With a viewport as wide as the view, 60
    // pixels give 60 x 0.3 = 18 per tick.
    const double sy = (static_cast<double>(viewport()->height()) / height()) * dy * kScrollFactor;
    const double sx = (static_cast<double>(viewport()->width()) / width()) * dx * kScrollFactor;
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    // The sum loses its fraction: from 100, a step of 0.9 stays at 100 and a step of 1.2 moves to
    // 101. setValue clamps to the range of the bar, so scrolling stops at the ends.
    horizontal->setValue(static_cast<int>(horizontal->value() + sx));
    vertical->setValue(static_cast<int>(vertical->value() + sy));
}

void AutoScrollingGpxView::UpdateRubberBand(const QPoint& p) {
    if (m_d->band == nullptr || !m_d->band->isVisible())
        return;
    const QScrollBar* horizontal = horizontalScrollBar();
    const QScrollBar* vertical = verticalScrollBar();
    const QPoint scroll(horizontal->value(), vertical->value());
    // The anchor moves with the content. A press at x 300 with the bar at 100 has its anchor at
    // 300 + (100 - 150) = 250 once the bar stands at 150.
    const QPoint anchor = m_d->bandOrigin + (m_d->scrollAtPress - scroll);
    QRect r = QRect(anchor, p).normalized();
    // A side is pinned to the border when the content cannot scroll further that way; otherwise
    // the band may reach past the border.
    if (horizontal->value() == horizontal->minimum() && r.left() < 1)
        r.setLeft(0);
    // The last column left of the vertical bar: 800 wide with a 16 pixel bar gives 783.
    const int right = width() - VisibleWidth(vertical) - 1;
    if (horizontal->value() == horizontal->maximum() && r.right() >= right)
        r.setRight(right);
    if (vertical->value() == 0 && r.top() < 1)
        r.setTop(0);
    const int bottom = height() - VisibleHeight(horizontal) - 1;
    if (vertical->value() == vertical->maximum() && r.bottom() >= bottom)
        r.setBottom(bottom);
    m_d->band->setGeometry(r);
    SelectInRect(QRectF(mapToScene(r.topLeft()), mapToScene(r.bottomRight())));
}

void AutoScrollingGpxView::SelectInRect(const QRectF& sceneRect) {
    if (scene() == nullptr)
        return;
    const QList<kcore::KtID> ids = ItemsToIds(scene()->items(sceneRect, Qt::IntersectsItemShape));
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    // This runs on timer ticks as well as moves, so an unchanged result is not applied again. The
    // modifiers are compared too: pressing Ctrl in the middle of a drag takes effect even if the
    // same items are hit.
    if (ids == m_d->bandSelection && modifiers == m_d->bandModifiers)
        return;
    m_d->bandSelection = ids;
    m_d->bandModifiers = modifiers;
    ApplySelection(ids, SelectionPress | SelectionRubberBand);
}

void AutoScrollingGpxView::mousePressEvent(QMouseEvent* event) {
    m_d->pressedObject = kcore::KtID();
    // A band that hits nothing, with no modifier held, equals this reset state and applies no
    // selection until one of the two changes.
    m_d->bandSelection.clear();
    m_d->bandModifiers = Qt::NoModifier;
    // In this mode Qt's own rubber band is in charge and the handling below takes no part.
    if (dragMode() == QGraphicsView::RubberBandDrag) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        // A right press selects from all the items under the pointer; on empty space it leaves the
        // selection as it is.
        const QList<QGraphicsItem*> under = items(pos);
        if (!under.isEmpty() && (event->buttons() & Qt::RightButton))
            ApplySelection(ItemsToIds(under), SelectionPress);
        QGraphicsView::mousePressEvent(event);
        return;
    }
    QGraphicsItem* item = itemAt(pos);
    bool startBand = true;
    // The scroll item is visible only while it holds a handle, so this is a further press during a
    // drag, which goes on with the same target.
    if (item != nullptr && item == m_d->scrollItem) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A handle may answer a type of its own (a key-frame icon does), so it is known by its class.
    if (auto* handle = dynamic_cast<TrackObjectHandleItem*>(item)) {
        QList<QGraphicsItem*> pressed{handle};
        if (handle->Owner() != nullptr)
            pressed.append(handle->Owner());
        const QList<kcore::KtID> ids = ItemsToIds(pressed);
        ApplySelection(ids, SelectionPress | SelectionHandle);
        // If the handle and its owner yield more than one id, no object is remembered and the
        // release applies no selection.
        if (ids.size() == 1)
            m_d->pressedObject = ids.first();
        if (m_d->scrollItem != nullptr)
            m_d->scrollItem->SetTarget(handle);
        StartAutoScroll(ScrollModeHandle, kEdgeZone);
        // Passed on after SetTarget, so that the scroll item, now on top and movable, takes the
        // press and grabs the mouse. The other way round the handle itself would be found under
        // the pointer.
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (item != nullptr) {
        if (m_d->scrollItem != nullptr)
            m_d->scrollItem->SetTarget(nullptr);
        const QList<kcore::KtID> ids = ItemsToIds({item});
        ApplySelection(ids, SelectionPress);
        if (!ids.isEmpty())
            m_d->pressedObject = ids.first();
        startBand = !IsSelectableObject(item);
    } else {
        ApplySelection({}, SelectionPress);
    }
    if (startBand && (m_d->flags & RubberBandSelection) && m_d->band != nullptr) {
        m_d->bandOrigin = pos;
        m_d->scrollAtPress = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // The band starts without a size. Its being visible is what tells mouseMoveEvent that a
        // band drag is running.
        m_d->band->setGeometry(QRect(m_d->bandOrigin, QSize()));
        m_d->band->show();
    }
    QGraphicsView::mousePressEvent(event);
}

void AutoScrollingGpxView::mouseMoveEvent(QMouseEvent* event) {
    // A move turns the click into a drag, so the release will apply no selection of its own.
    m_d->pressedObject = kcore::KtID();
    if (dragMode() == QGraphicsView::RubberBandDrag || m_d->band == nullptr || !m_d->band->isVisible()) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    StartAutoScroll(ScrollModeRubberBand, kEdgeZone);
    UpdateRubberBand(event->position().toPoint());
}

void AutoScrollingGpxView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so the scroll item gets its release while it still holds the
    // handle; SetTarget below then ends the drag.
    QGraphicsView::mouseReleaseEvent(event);
    // With Ctrl held, the selection made by the press stands.
    if (!m_d->pressedObject.IsNull() && !(event->modifiers() & Qt::ControlModifier))
        ApplySelection({m_d->pressedObject}, SelectionPress | SelectionRelease);
    if (m_d->scrollItem != nullptr)
        m_d->scrollItem->SetTarget(nullptr);
    m_d->pressedObject = kcore::KtID();
    if (m_d->band != nullptr)
        m_d->band->hide();
    m_d->bandOrigin = QPoint(0, 0);
    m_d->scrollAtPress = QPoint(0, 0);
    StopAutoScroll();
}

void AutoScrollingGpxView::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawBackground(painter, rect);
    painter->setPen(Qt::NoPen);
    const bool gradient = (m_d->flags & GradientMargins) != 0;
    // A gradient is spanned over the whole view. Taken from the exposed rectangle, its colours
    // would shift with each partial repaint.
    const QRectF reference = gradient ? QRectF(this->rect()) : rect;
    const QRectF scene = sceneRect();
    if (!(m_d->flags & Margins) || !scene.isValid())
        return;
    const double top = reference.top();
    // The strip is extended by the scrolled distance: a view 400 high scrolled to 150 gets a
    // gradient strip from 0 to 550.
    const double bottom = reference.bottom() + verticalScrollBar()->value();
    const QRectF left(QPointF(scene.left(), top), QPointF(scene.left() + kMargin, bottom));
    const QRectF right(QPointF(scene.right() - kMargin, top), QPointF(scene.right(), bottom));
    if (gradient) {
        for (const QRectF& strip : {left, right}) {
            painter->fillRect(strip, SunkenGradientBrush(strip.topLeft(), strip.bottomLeft()));
            painter->setPen(ShadowTintColor());
            painter->drawLine(strip.topLeft(), strip.topRight());
            painter->setPen(Qt::NoPen);
        }
        return;
    }
    painter->setBrush(QColor(70, 70, 70));
    painter->drawRect(left);
    painter->drawRect(right);
    painter->setBrush(QColor(67, 67, 67));
    // A line one unit wide along the inner edge of each margin: in a scene 520 wide, 9 to 10 on
    // the left and 510 to 511 on the right.
    painter->drawRect(QRectF(QPointF(scene.left() + kMargin - 1, top),
                             QPointF(scene.left() + kMargin, reference.bottom())));
    painter->drawRect(QRectF(QPointF(scene.right() - kMargin, top),
                             QPointF(scene.right() - kMargin + 1, reference.bottom())));
}

} // namespace oxel::ui::common

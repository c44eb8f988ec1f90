/*
 * Holds what the timeline views have in common: a scene of their own, a length in frames, and the
 * conversion between frames and places on the screen. Most of it works relative to the root item,
 * whose width follows the length, and several methods do little or nothing while there is no root.
 * Scrolling and snapping are announced by signals, so that other widgets can follow along.
 * Subclasses say which items are selectable, and that answer decides which spots count as empty.
 */
#include <common/timeline/AbstractTimelineGpxView.h>

#include <kit/ScopeGuards.h>
#include <kit/Theme.h>

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <utility>

namespace oxel::ui::common {

struct AbstractTimelineGpxView::Private {
    int viewType = 0;
    int length = 0;
    // A negative value at either end means that nothing is shaded.
    int shadeFrom = -1;
    int shadeTo = -1;
    project::TimeFormat timeFormat = project::TimeFormat_TimeCode;
    double frameRate = 25.0;
    bool active = true;
    SnapState startSnap;
    SnapState endSnap;
    // The open snap point batches, and the view's place on the screen while one is open (unset
    // where the mapping is not a plain shift).
    int snapBatches = 0;
    std::optional<QPoint> snapOrigin;
};

// Asks for the view's screen position once and lets SnapPoint() add to it, instead of mapping
// every point. Batches may nest: only the first one reads the origin and only the last one to
// close clears it. The view must not move on the screen while a batch is open. A null view is
// allowed and does nothing.
AbstractTimelineGpxView::SnapPointBatch::SnapPointBatch(AbstractTimelineGpxView* view) : m_view(view) {
    if (m_view == nullptr || m_view->m_d->snapBatches++ > 0)
        return;
    // A window shown in a graphics scene may be turned or scaled there: each point is mapped.
    if (m_view->window()->graphicsProxyWidget() == nullptr)
        m_view->m_d->snapOrigin = m_view->mapToGlobal(QPoint());
}

AbstractTimelineGpxView::SnapPointBatch::~SnapPointBatch() {
    if (m_view != nullptr && --m_view->m_d->snapBatches == 0)
        m_view->m_d->snapOrigin.reset();
}

AbstractTimelineGpxView::AbstractTimelineGpxView(int viewType, int flags, QWidget* parent)
    : AutoScrollingGpxView(flags, parent), m_d(std::make_unique<Private>()) {
    m_d->viewType = viewType;
    auto* graphicsScene = new QGraphicsScene(this);
    setScene(graphicsScene);
    graphicsScene->setBackgroundBrush(PanelBackgroundBrush());
    // The scene's opaque ground covers every exposed pixel of the viewport: the viewport's own
    // fill beneath it would be painted over on every repaint and scroll step.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// The scene is a child of the view and would otherwise be deleted by ~QObject, after m_d is gone.
// Deleting it here lets the items still reach this class's state as they go. State that belongs to
// a subclass is already destroyed by now.
AbstractTimelineGpxView::~AbstractTimelineGpxView() {
    QGraphicsScene* graphicsScene = scene();
    setScene(nullptr);
    delete graphicsScene;
}

int AbstractTimelineGpxView::ViewType() const {
    return m_d->viewType;
}

int AbstractTimelineGpxView::Length() const {
    return m_d->length;
}

void AbstractTimelineGpxView::SetLength(int frames) {
    m_d->length = frames;
    // Stretches the root to the new length and keeps its height. If there is no root, or it is not
    // a rectangle, only the number is stored, so set the root before the length.
    if (auto* root = dynamic_cast<QGraphicsRectItem*>(RootItem())) {
        const QRectF r = root->rect();
        root->setRect(0, 0, FramesToPixels(frames, kPixelsPerFrame), r.height());
    }
}

project::TimeFormat AbstractTimelineGpxView::DisplayTimeFormat() const {
    return m_d->timeFormat;
}

void AbstractTimelineGpxView::SetDisplayTimeFormat(project::TimeFormat format) {
    m_d->timeFormat = format;
    // Only the time bar is redrawn for a new format; the other view types just store it.
    if (m_d->viewType == ViewTimebar && scene() != nullptr)
        scene()->update();
}

double AbstractTimelineGpxView::FrameRate() const {
    return m_d->frameRate;
}

void AbstractTimelineGpxView::SetFrameRate(double frameRate) {
    m_d->frameRate = frameRate;
}

void AbstractTimelineGpxView::SetShadedRange(int from, int to) {
    m_d->shadeFrom = from;
    m_d->shadeTo = to;
    // The shade is fixed to the viewport and not part of the scene, so a partial update or a
    // scroll would leave old strips behind. The mode stays on when a later call turns the shading
    // off with a negative value.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    viewport()->update();
}

bool AbstractTimelineGpxView::IsActive() const {
    return m_d->active;
}

void AbstractTimelineGpxView::SetActive(bool active) {
    {
        // The inner block ends the blocker before the selected items are asked to repaint below.
        UpdatesBlocker blocker(this);
        m_d->active = active;
    }
    if (scene() == nullptr)
        return;
    for (QGraphicsItem* item : scene()->selectedItems())
        item->update();
}

AbstractTimelineGpxView::SnapState& AbstractTimelineGpxView::StartSnapFlags() {
    return m_d->startSnap;
}

AbstractTimelineGpxView::SnapState& AbstractTimelineGpxView::EndSnapFlags() {
    return m_d->endSnap;
}

// In an open batch with origin (300, 200), a frame at (40, 12) in the view gives (340, 212).
// Without a root, the view's own top left corner is used.
QPoint AbstractTimelineGpxView::SnapPoint(int frame) const {
    const QPoint local = RootItem() == nullptr ? QPoint() : ItemFrameToView(frame, this, RootItem());
    if (m_d->snapOrigin)
        return *m_d->snapOrigin + local;
    return mapToGlobal(local);
}

void AbstractTimelineGpxView::ShowStartSnap(int flags, int frame) {
    const QPoint global = SnapPoint(frame);
    // Zero flags clear the whole state, others replace only the flags and leave the rest. The
    // state is set before the signal because the signal carries just the view type and the point:
    // a receiver that needs the flags reads them from StartSnapFlags(). It is sent in both cases,
    // so a receiver also learns that a snap has ended.
    if (flags == 0)
        m_d->startSnap = SnapState();
    else
        m_d->startSnap.flags = flags;
    emit SignalObjectStartSnap(m_d->viewType, global);
}

void AbstractTimelineGpxView::ShowEndSnap(int flags, int frame) {
    const QPoint global = SnapPoint(frame);
    if (flags == 0)
        m_d->endSnap = SnapState();
    else
        m_d->endSnap.flags = flags;
    emit SignalObjectEndSnap(m_d->viewType, global);
}

// Lays the rows one above the other without gaps and fits the root around them. Heights are cut to
// whole pixels, so 20.9 counts as 20. A missing root does not stop the rows from being placed.
void AbstractTimelineGpxView::StackItems(const QList<QGraphicsItem*>& items, int direction) {
    const int width = FramesToPixels(Length(), kPixelsPerFrame);
    auto* root = dynamic_cast<QGraphicsRectItem*>(RootItem());
    const auto heightOf = [](const QGraphicsItem* item) {
        return static_cast<int>(item->boundingRect().height());
    };
    if (direction == StackUpwards) {
        int y = 0;
        // Rows of 20, 20 and 30 normally land at 50, 30 and 0, with the first at the bottom and a
        // root 70 high. In these two view types everything starts 20 higher, at 30, 10 and -20,
        // and the root is 50 high.
        if (!items.isEmpty() && (m_d->viewType == ViewStackUp || m_d->viewType == ViewStackUpAlt))
            y = -heightOf(items.first());
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            (*it)->setPos(0, y);
            y += heightOf(*it);
        }
        if (root != nullptr) {
            root->setRect(0, 0, width, y);
            root->setY(1);
        }
    } else if (direction == StackDownwards) {
        int y = 0;
        for (QGraphicsItem* item : items) {
            item->setPos(0, y);
            y += heightOf(item);
        }
        // Here the rows keep their places and only the root shrinks by the first row: 20, 20 and
        // 30 lie at 0, 20 and 40 over a root 50 high instead of 70.
        if (!items.isEmpty() && (m_d->viewType == ViewStackDown || m_d->viewType == ViewStackDownAlt))
            y -= heightOf(items.first());
        if (root != nullptr)
            root->setRect(0, 0, width, y);
    }
    UpdateSceneRect();
}

QPair<int, int> AbstractTimelineGpxView::VisibleFrameRange() const {
    if (RootItem() == nullptr)
        return {0, 0};
    const QRect r = viewport()->rect();
    int first = SceneXToItemFrame(mapToScene(r.topLeft()), RootItem());
    int last = SceneXToItemFrame(mapToScene(r.bottomRight()), RootItem());
    // The viewport can show space before the first frame and after the last: with a length of 100,
    // a view from -5 to 130 gives {0, 100}.
    first = std::max(first, 0);
    last = std::min(last, Length());
    return {first, last};
}

bool AbstractTimelineGpxView::IsEmptyAt(QMouseEvent* event) const {
    QGraphicsItem* item = itemAt(event->position().toPoint());
    if (item == nullptr)
        return true;
    // A handle counts as occupied although it need not be selectable, so a press on it is not
    // taken for one on empty ground. This test must come before the selectable one.
    if (item->type() == QGraphicsItem::UserType + kTrackObjectHandleKind)
        return false;
    return !IsSelectableObject(item);
}

void AbstractTimelineGpxView::SlotScrollX(int x) {
    // Setting the value leads to scrollContentsBy(), which would emit SignalScrolledX. Blocking
    // the view's signals keeps two views that follow each other from sending the change back and
    // forth. The scroll bar's own signals are not blocked, so the view still scrolls.
    SignalBlocker blocker(this);
    horizontalScrollBar()->setValue(x);
}

void AbstractTimelineGpxView::SlotScrollY(int y) {
    SignalBlocker blocker(this);
    verticalScrollBar()->setValue(y);
}

void AbstractTimelineGpxView::scrollContentsBy(int dx, int dy) {
    // The base class goes first. The signals then carry the scroll bar's absolute value, not the
    // distance, which is what SlotScrollX() and SlotScrollY() of another view take.
    AutoScrollingGpxView::scrollContentsBy(dx, dy);
    if (dx != 0)
        emit SignalScrolledX(horizontalScrollBar()->value());
    if (dy != 0)
        emit SignalScrolledY(verticalScrollBar()->value());
}

void AbstractTimelineGpxView::paintEvent(QPaintEvent* event) {
    AutoScrollingGpxView::paintEvent(event);
    if (m_d->shadeFrom < 0 || m_d->shadeTo < 0 || RootItem() == nullptr)
        return;
    // Painted after the scene, so the shade lies on top of the items. It covers what is outside
    // the range: with ends at 100 and 300 in a viewport 400 wide, the strips are 0 to 100 and 300
    // to 400.
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(FaintShadeBrush());
    int x1 = ItemFrameToView(m_d->shadeFrom, this, RootItem()).x();
    int x2 = ItemFrameToView(m_d->shadeTo, this, RootItem()).x();
    // A range given in reverse still leaves its middle clear, because the two ends are put in
    // order first.
    if (x1 > x2)
        std::swap(x1, x2);
    const int h = viewport()->height();
    const int w = viewport()->width();
    painter.drawRect(QRect(0, 0, x1, h - 1));
    painter.drawRect(QRect(x2, 0, w - x2, h - 1));
}

void AbstractTimelineGpxView::wheelEvent(QWheelEvent* event) {
    if (!hasFocus())
        setFocus();
    if ((event->modifiers() & Qt::ControlModifier) && event->buttons() == Qt::NoButton) {
        // QWidget's handler ignores the event, so Qt passes it on to the parent widget. Calling
        // the direct base here would scroll instead. With a mouse button held, Ctrl makes no
        // difference and the view handles the wheel itself.
        QWidget::wheelEvent(event);
        return;
    }
    AutoScrollingGpxView::wheelEvent(event);
}

} // namespace oxel::ui::common

/*
 * Gives QTreeWidget a grey look, a rubber band, scrolling near the edges and a coloured frame
 * drawn over the rows. A press that CanStartRubberBand admits stores the press and scroll
 * positions and shows the band; mouse moves and, near an edge, a repeating timer then drive
 * UpdateRubberBand, which passes the band to RubberBandChanged, until the release hides it and
 * stops the timer. Drags take another path: eventFilter sees the viewport's drag moves and calls
 * AutoScroll directly. Settings and press state are kept in Private.
 */
#include <kit/AbstractTreeWidget.h>

#include <kit/RubberBandStyle.h>
#include <kit/Styles.h>

#include <QBasicTimer>
#include <QCursor>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>

namespace oxel::ui::common {

namespace {
const QColor kTreeGrey(77, 77, 77);
} // namespace

// It starts without a parent because setViewport takes ownership and makes the tree its parent.
// Both Base and Window get the grey, so the fill is the same whichever of the two roles paints it.
TreeWidgetViewport::TreeWidgetViewport(AbstractTreeWidget* tree) : QWidget(nullptr), m_tree(tree) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Base, kTreeGrey);
    p.setColor(QPalette::Window, kTreeGrey);
    setPalette(p);
}

TreeWidgetOverlay::TreeWidgetOverlay(QWidget* parent) : QWidget(parent) {
    setPalette(QPalette(QColor(Qt::transparent)));
    // The overlay lies above the viewport, so without this it would take the clicks meant for the
    // rows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TreeWidgetOverlay::SetShown(bool shown) {
    m_shown = shown;
    update();
}

void TreeWidgetOverlay::paintEvent(QPaintEvent*) {
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.setPen(QColor(29, 206, 29));
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline reaches one pixel beyond the rectangle's width and height, hence the
    // adjustment: in a 200 by 100 overlay the lines fall on column 199 and row 99, the last
    // visible ones.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The rubber band and the overlay are plain pointers because their Qt parents, the viewport and
// the tree, delete them. The style is owned here, since setStyle does not take ownership.
struct AbstractTreeWidget::Private {
    bool overlayShown = false;
    QRubberBand* rubberBand = nullptr;
    TreeWidgetOverlay* overlay = nullptr;
    QPoint pressPosition;
    QPoint pressScroll;
    QBasicTimer autoScrollTimer;
    int sortColumn = 0;
    int sortOrder = Qt::AscendingOrder;
    int autoScrollMargin = 40;
    double autoScrollFactor = 0.3;
    int autoScrollInterval = 10;
    bool rubberBandEnabled = true;
    bool dropReleasesOutside = true;
    std::unique_ptr<RubberBandStyle> style = std::make_unique<RubberBandStyle>();
};

AbstractTreeWidget::AbstractTreeWidget(QWidget* parent)
    : QTreeWidget(parent), m_d(std::make_unique<Private>()) {
    auto* viewport = new TreeWidgetViewport(this);
    // This comes first because the drop flag, the event filter and the rubber band below all
    // belong to the new viewport; setViewport deletes the one it replaces.
    setViewport(viewport);
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
    setStyle(m_d->style.get());
    m_d->rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport);
    m_d->overlay = new TreeWidgetOverlay(this);
    m_d->overlay->raise();

    QPalette p = palette();
    p.setColor(QPalette::Base, kTreeGrey);
    p.setColor(QPalette::Window, kTreeGrey);
    setPalette(p);

    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    // Scroll bar values are then pixels, which UpdateRubberBand relies on when it adds scroll
    // differences to mouse positions.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setColumnCount(1);
    setIndentation(19);
    setRootIsDecorated(false);
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(true);
    sortItems(m_d->sortColumn, static_cast<Qt::SortOrder>(m_d->sortOrder));
    // The view's own scrolling is off because AutoScroll does that work, with the margin of 40 in
    // Private. With both on, a drag near an edge would be scrolled twice.
    setAutoScroll(false);
    setAutoScrollMargin(16);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragEnabled(true);
    setDropIndicatorShown(false);
    setStyleSheet(QStringLiteral("QTreeView::branch { border-image: none; image: none; }"));
}

AbstractTreeWidget::~AbstractTreeWidget() {
    // The style has to be let go here: m_d and the style in it are destroyed after this body but
    // before the QTreeWidget base, which could otherwise still use it.
    ResetOwnStyle(*this);
}

bool AbstractTreeWidget::IsOverlayShown() const {
    return m_d->overlayShown;
}

// UpdateRubberBand calls this with the clipped band, in viewport coordinates.
void AbstractTreeWidget::RubberBandChanged(const QRect&) {}

bool AbstractTreeWidget::CanStartRubberBand(const QPoint&) {
    // With this answer no press shows a band, whatever SetRubberBandEnabled was given.
    return false;
}

// The flag is held here and in the overlay, so calling SetShown on the overlay directly would
// leave IsOverlayShown out of step. SetShown only schedules painting; repaint shows the change at
// once.
void AbstractTreeWidget::SetOverlayShown(bool shown) {
    m_d->overlayShown = shown;
    m_d->overlay->SetShown(shown);
    m_d->overlay->repaint();
}

int AbstractTreeWidget::SortColumn() const {
    return m_d->sortColumn;
}

int AbstractTreeWidget::SortOrder() const {
    return m_d->sortOrder;
}

// The order is cast unchecked, so it has to be a Qt::SortOrder value. An unchanged order does not
// sort again.
void AbstractTreeWidget::SetSortOrder(int order) {
    if (order == m_d->sortOrder)
        return;
    m_d->sortOrder = order;
    sortItems(m_d->sortColumn, static_cast<Qt::SortOrder>(order));
}

void AbstractTreeWidget::SetRubberBandEnabled(bool enabled) {
    m_d->rubberBandEnabled = enabled;
}

// Counts only while no band is visible; a release that ends a band is withheld outside the tree in
// either case.
void AbstractTreeWidget::SetDropReleasesOutside(bool withheld) {
    m_d->dropReleasesOutside = withheld;
}

QRubberBand* AbstractTreeWidget::RubberBand() const {
    return m_d->rubberBand;
}

TreeWidgetOverlay* AbstractTreeWidget::Overlay() const {
    return m_d->overlay;
}

bool AbstractTreeWidget::IsAutoScrollActive() const {
    return m_d->autoScrollTimer.isActive();
}

void AbstractTreeWidget::ScrollToItem(QTreeWidgetItem* item) {
    scrollToItem(item, QAbstractItemView::EnsureVisible);
    if (horizontalScrollBar()->isVisible()) {
        const QRect rect = visualItemRect(item).adjusted(22, 0, 0, 0);
        horizontalScrollBar()->setValue(rect.width() + rect.x() - viewport()->width());
    }
}

// A hidden bar still reports a width, so it has to count as 0 or the edges computed from it would
// be off.
int AbstractTreeWidget::VisibleVerticalBarWidth() const {
    return verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
}

int AbstractTreeWidget::VisibleHorizontalBarHeight() const {
    return horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
}

// The step grows with the depth of the pointer in the margin. With tree and viewport both 400 high
// and no horizontal bar, y = 390 lies past 360, so dy = 390 + 40 - 400 = 30 and the bar moves by
// 30 * 0.3 = 9; y = 10 gives -9. Between the margins the step is 0, and setValue keeps the result
// within the bar's range.
void AbstractTreeWidget::AutoScroll(const QPoint& pos) {
    const int m = m_d->autoScrollMargin;
    const int barHeight = VisibleHorizontalBarHeight();
    const int barWidth = VisibleVerticalBarWidth();
    int dy = 0;
    if (pos.y() < m)
        dy = pos.y() - m;
    else if (pos.y() > height() - m - barHeight)
        dy = pos.y() + m + barHeight - height();
    int dx = 0;
    if (pos.x() < m)
        dx = pos.x() - m;
    else if (pos.x() > width() - m - barWidth)
        dx = pos.x() + m + barWidth - width();
    const double sy = double(viewport()->height()) / height() * dy * m_d->autoScrollFactor;
    const double sx = double(viewport()->width()) / width() * dx * m_d->autoScrollFactor;
    horizontalScrollBar()->setValue(static_cast<int>(horizontalScrollBar()->value() + sx));
    verticalScrollBar()->setValue(static_cast<int>(verticalScrollBar()->value() + sy));
}

void AbstractTreeWidget::UpdateRubberBand(const QPoint& pos) {
    if (m_d->rubberBand->isHidden())
        return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Keeps the band's start on the content where the press was, as the view scrolls. Pressed at y
    // = 100 with the bar at 50 and now at 80, the start is 100 + (50 - 80) = 70.
    const QPoint anchor = m_d->pressPosition + (m_d->pressScroll - scroll);
    QRect band = QRect(anchor, pos).normalized();
    if (band.left() < 1)
        band.setLeft(0);
    const int rightLimit = width() - VisibleVerticalBarWidth() - 1;
    if (band.right() >= rightLimit)
        band.setRight(rightLimit);
    // The top is clipped only when scrolled fully up. Elsewhere the start may lie above the view,
    // and clipping would cut the rows scrolled out of sight from the band; the bottom edge follows
    // the same rule.
    if (verticalScrollBar()->value() == 0 && band.top() < 1)
        band.setTop(0);
    const int bottomLimit = height() - VisibleHorizontalBarHeight() - 1;
    if (verticalScrollBar()->value() == verticalScrollBar()->maximum() && band.bottom() >= bottomLimit)
        band.setBottom(bottomLimit);
    m_d->rubberBand->setGeometry(band);
    RubberBandChanged(band);
}

bool AbstractTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::DragMove) {
        auto* move = static_cast<QDragMoveEvent*>(event);
        AutoScroll(move->position().toPoint());
        // The base filter returns false, so the viewport still handles the event and can accept it
        // after this.
        event->ignore();
    }
    return QObject::eventFilter(watched, event);
}

void AbstractTreeWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_d->autoScrollTimer.timerId()) {
        QTreeWidget::timerEvent(event);
        return;
    }
    if (!m_d->autoScrollTimer.isActive())
        return;
    // A timer event carries no position, so the cursor is asked. A pointer held still near the
    // edge thus keeps scrolling and stretching the band.
    const QPoint pos = mapFromGlobal(QCursor::pos());
    AutoScroll(pos);
    UpdateRubberBand(pos);
}

void AbstractTreeWidget::mousePressEvent(QMouseEvent* event) {
    m_d->pressPosition = event->position().toPoint();
    if (selectionMode() != QAbstractItemView::SingleSelection && CanStartRubberBand(m_d->pressPosition) &&
        m_d->rubberBandEnabled && !(event->buttons() & Qt::RightButton)) {
        // Stored only when a band starts, as UpdateRubberBand does nothing while the band is
        // hidden.
        m_d->pressScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        m_d->rubberBand->setGeometry(QRect(m_d->pressPosition, QSize()));
        m_d->rubberBand->show();
    }
    QTreeView::mousePressEvent(event);
}

void AbstractTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_d->rubberBand->isVisible() && selectionMode() != QAbstractItemView::SingleSelection) {
        const QPoint pos = event->position().toPoint();
        UpdateRubberBand(pos);
        const int m = m_d->autoScrollMargin;
        const QRect inner(m, m, width() - 2 * m - VisibleVerticalBarWidth(),
                          height() - 2 * m - VisibleHorizontalBarHeight());
        // The timer runs only outside the inner area. For a tree 300 wide with a 15 pixel vertical
        // bar, the area covers x from 40 to 244.
        if (inner.contains(pos))
            m_d->autoScrollTimer.stop();
        else if (!m_d->autoScrollTimer.isActive())
            m_d->autoScrollTimer.start(m_d->autoScrollInterval, this);
        // The base does not see moves made with a band, so it starts no drag or selection of its
        // own.
        return;
    }
    if (itemAt(m_d->pressPosition) != nullptr)
        QTreeView::mouseMoveEvent(event);
}

void AbstractTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    bool withheld = m_d->dropReleasesOutside;
    // Has to be read before the band is hidden just below.
    if (m_d->rubberBand->isVisible())
        withheld = true;
    m_d->rubberBand->hide();
    m_d->pressPosition = QPoint();
    m_d->pressScroll = QPoint();
    m_d->autoScrollTimer.stop();
    // Band, positions and timer are already reset here, so a withheld release still ends the
    // gesture.
    if (withheld && !rect().contains(event->position().toPoint()))
        return;
    QTreeView::mouseReleaseEvent(event);
}

void AbstractTreeWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_A:
        // With Ctrl held, the keys listed above go on to the parent widget instead of moving or
        // selecting here, so Ctrl+A does not select all rows.
        if (event->modifiers() & Qt::ControlModifier) {
            event->ignore();
            return;
        }
        break;
    case Qt::Key_Select:
        event->ignore();
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void AbstractTreeWidget::resizeEvent(QResizeEvent* event) {
    // QAbstractScrollArea passes on the viewport's resize here, so the overlay gets the viewport's
    // size and leaves visible scroll bars uncovered.
    m_d->overlay->resize(event->size());
    QTreeView::resizeEvent(event);
}

} // namespace oxel::ui::common

/*
 * Keeps a list of layer properties in step with the timeline beside it. Scrolling the tree emits
 * both scroll positions, and the scroll slots take positions back with this object's signals
 * blocked. Model notices, expansion and band selection run inside GuardedCall, with blockers
 * raised around changes the tree makes itself so that it does not answer them as if they came from
 * outside.
 */
#include <composition/LayerTimelinePropertyTree.h>

#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <model/GuardedCall.h>

#include <QPainter>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>

namespace oxel::ui::composition {

LayerTimelinePropertyTree::LayerTimelinePropertyTree(const kcore::KtID& owner, QWidget* parent)
    : CompositionPropertyTree(ListMode, owner, parent) {
    setDragEnabled(true);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The timeline's own vertical scroll bar drives the tree.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(330, 20);
    SetRubberBandEnabled(true);
}

LayerTimelinePropertyTree::~LayerTimelinePropertyTree() = default;

bool LayerTimelinePropertyTree::CanStartRubberBand(const QPoint& pos) {
    // A press on a row is left to item dragging, which the constructor enables.
    return itemAt(pos) == nullptr;
}

void LayerTimelinePropertyTree::RubberBandChanged(const QRect& rect) {
    common::GuardedCall("Layer timeline rubber band", [&] {
        // Signals stay blocked while rows flip one by one; the SelectionChanged call after the
        // loop covers the whole band.
        common::SignalBlocker blocker(this);
        // Rows outside the band are deselected as well, while hidden and unselectable rows keep
        // their state.
        for (QTreeWidgetItemIterator it(this, QTreeWidgetItemIterator::NotHidden |
                                                  QTreeWidgetItemIterator::Selectable);
             *it != nullptr; ++it)
            (*it)->setSelected(visualItemRect(*it).intersects(rect));
        SelectionChanged();
    });
}

void LayerTimelinePropertyTree::ItemExpansionChanged(const common::TreeItemPtr& item, bool expanded) {
    const CompositionModelPtr model = CompositionModelOf();
    if (!model || !item)
        return;
    common::GuardedCall("Layer timeline expansion", [&] {
        common::SignalBlocker signalBlocker(this);
        // The tree made this change itself, so its own observer stays quiet while the model tells
        // the others.
        common::ObserverBlocker blocker(*this);
        item->SetExpanded(expanded);
        model->NotifyDataChanged(item->ObjectType(), item->ObjectID(), common::DataFieldIgnored, 1,
                                 QVariant());
    });
}

void LayerTimelinePropertyTree::OnInserted(const Notification& n) {
    common::GuardedCall("Layer timeline insertion", [&] { InsertObjectRows(n); });
}

void LayerTimelinePropertyTree::OnRemoved(const Notification& n) {
    common::GuardedCall("Layer timeline removal", [&] { RemoveObjectRows(n); });
}

void LayerTimelinePropertyTree::OnDataChanged(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Layer timeline data change", [&] { ApplyDataChange(n); });
}

void LayerTimelinePropertyTree::SlotScrollX(int value) {
    common::SignalBlocker blocker(this);
    horizontalScrollBar()->setValue(value);
}

void LayerTimelinePropertyTree::SlotScrollY(int value) {
    common::SignalBlocker blocker(this);
    verticalScrollBar()->setValue(value);
}

void LayerTimelinePropertyTree::scrollContentsBy(int dx, int dy) {
    CompositionPropertyTree::scrollContentsBy(dx, dy);
    // During SlotScrollX and SlotScrollY these emits are blocked, which stops the two views from
    // driving each other in a loop.
    emit SignalScrolledY(verticalScrollBar()->value());
    emit SignalScrolledX(horizontalScrollBar()->value());
}

void LayerTimelinePropertyTree::paintEvent(QPaintEvent* event) {
    CompositionPropertyTree::paintEvent(event);
    // Opened after the base class has painted, so the border lies over the rows.
    QPainter painter(viewport());
    painter.setPen(common::BorderGreyPen());
    painter.drawLine(0, 0, 0, height());
}

} // namespace oxel::ui::composition

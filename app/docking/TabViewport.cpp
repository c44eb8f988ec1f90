/*
 * Turns tab drags into a reorder inside the strip or a hand-over of the panel through the docking
 * hub. Drags over the bare strip arrive in event, those over its tabs and spacers in eventFilter,
 * and both read the dragged tab and its data afresh from each Qt event, so no drag state is kept
 * here. While a drag moves, they scroll the bar and have the layout show a ghost at the place in
 * question. A drop on a tab or spacer compares the source's layout with m_layout: the same one
 * means a direct move, another one a remove signal followed by an insert signal.
 */
#include <docking/TabViewport.h>

#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/TabLayout.h>

#include <model/SignalSlotController.h>

#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

namespace oxel::ui {

namespace {

// A drag that carries no picture gives a null image, which is handed to ShowGhost as it is.
QImage GhostImage(const QMimeData* mime) {
    return mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
}

// The tab that started the drag when it sits in a tab strip; null otherwise.
Tab* DraggedTab(const QDropEvent* event) {
    QObject* source = DragSource(event);
    // The cast is unchecked, so it may only follow a positive IsTab.
    return IsTab(source) ? static_cast<Tab*>(source) : nullptr;
}

// Takes null and answers null, also for a tab without a parent or in a parent laid out by
// something else. The drop code can therefore call it before it has tested the dragged tab.
TabLayout* LayoutOf(Tab* tab) {
    QWidget* strip = tab ? tab->parentWidget() : nullptr;
    return strip ? qobject_cast<TabLayout*>(strip->layout()) : nullptr;
}

} // namespace

TabViewport::TabViewport(TabBar* bar) : QWidget(bar), m_bar(bar), m_layout(new TabLayout(this)) {
    // Without this Qt sends the strip no drag events, and the drag cases of event would never run.
    setAcceptDrops(true);
}

TabViewport::~TabViewport() = default;

QList<kcore::KtID> TabViewport::PanelIds() const {
    return m_layout->PanelIds();
}

QPixmap TabViewport::GetCursor(QWidget* source) const {
    return DragCursorPixmap(source);
}

bool TabViewport::Accepts(int panelType) const {
    return AcceptsPanelType(m_bar->AcceptedPanelTypes(), panelType);
}

// Asks for the global cursor position because eventFilter's drag events carry coordinates of the
// watched tab or spacer, not of the strip.
bool TabViewport::CursorInside() const {
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

// Moves a panel between bars by signals alone: the source container is told to let go before this
// bar's container is told to insert. With no panel or no hub neither signal goes out, so a panel
// is never removed without the matching insert being sent. A position of -1 appends.
void TabViewport::RemoveAndInsert(Tab* tab, const kcore::KtID& sourceContainerId, int position) {
    AbstractPanel* panel = tab->Panel();
    const auto hub = DockingHub();
    if (panel == nullptr || !hub)
        return;
    hub->EmitRemovePanel(sourceContainerId, panel);
    hub->EmitInsertPanel(position, m_bar->ContainerId(), panel);
}

// Each call makes one step, so scrolling goes on only as long as drag moves keep arriving. The
// step grows towards the edge and with the ratio of strip width to bar width. Example: strip 800,
// bar 400, so ratio 2 and w 399. At x = 5 the value drops by 2 * 15 * 0.2 = 6, and at x = 395 it
// rises by 2 * (395 - 399 + 19) * 0.2 = 6.
void TabViewport::AutoScroll() {
    const QRect r = m_bar->rect();
    if (r.width() == 0 && r.height() == 0)
        return;
    // Measured against the bar, not the strip: the strip slides under the bar as it scrolls, while
    // the 20-pixel end zones stay put.
    const QPoint p = m_bar->mapFromGlobal(QCursor::pos());
    const int w = r.width() - 1;
    const double ratio = static_cast<double>(width()) / m_bar->width();
    QScrollBar* bar = m_bar->ScrollArea()->horizontalScrollBar();
    double value = bar->value();
    if (p.x() >= 0 && p.x() <= 19 && p.y() >= 0 && p.y() < r.height())
        value = bar->value() - ratio * (20 - p.x()) * 0.2;
    else if (p.x() >= w - 19 && p.y() >= 0 && p.y() < r.height())
        value = bar->value() + ratio * (p.x() - w + 19) * 0.2;
    else
        return;
    // The cast drops the fraction, and QScrollBar itself keeps the value within its range, so no
    // limits are tested here.
    bar->setValue(static_cast<int>(value));
    // Holds the strip at the top, so that only the horizontal position changes.
    m_bar->ScrollArea()->verticalScrollBar()->setValue(0);
}

void TabViewport::DropOnScrollButton(Tab* tab, bool left, const kcore::KtID& sourceContainerId) {
    // A null id means there is no tab at that end, and the drop then does nothing.
    const kcore::KtID edge = left ? m_layout->FirstTabId() : m_layout->LastTabId();
    if (edge.IsNull())
        return;
    // The tab already sits at the end it was dropped on, so only its ghost look is taken back and
    // no signal is sent.
    if (tab->TabId() == edge) {
        tab->SetGhost(false);
        tab->repaint();
        return;
    }
    // The right arrow appends: an index taken before the tab leaves this same strip would be past
    // the end once it has left.
    RemoveAndInsert(tab, sourceContainerId, left ? m_layout->SpacerIndexBeside(edge, true) : -1);
}

bool TabViewport::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!drag->mimeData()->hasFormat(TabMimeType()))
            return QWidget::event(event);
        const auto data = ReadTabDragData(drag->mimeData());
        // The data is tested first because the other two conditions read through it. Tabs of this
        // same bar are refused on the bare strip; they are reordered by drops on tabs and spacers,
        // which eventFilter handles.
        if (data && Accepts(data->panelType) && data->sourceContainerId != m_bar->ContainerId())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Here the event's own position will do, since it is already in the strip's coordinates.
        if (rect().contains(drag->position().toPoint()))
            AutoScroll();
        if (Tab* tab = DraggedTab(drag)) {
            // Over the bare strip the ghost goes after the last tab, the same place the Drop case
            // inserts at.
            if (const auto data = ReadTabDragData(drag->mimeData()))
                m_layout->ShowGhost(tab->TabId(), m_layout->LastTabId(), false, data->width,
                                    GhostImage(drag->mimeData()));
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Tab* tab = DraggedTab(drop);
        const auto data = ReadTabDragData(drop->mimeData());
        if (!tab)
            return QWidget::event(event);
        // The index is worked out before the remove signal is sent. DragEnter lets in only tabs of
        // other containers, so that removal does not shift the indexes of this strip.
        if (data)
            RemoveAndInsert(tab, data->sourceContainerId,
                            m_layout->SpacerIndexBeside(m_layout->LastTabId(), false));
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

// Returning true keeps the event from the watched tab or spacer; the base class call lets it
// through. Objects that are neither are passed on before the widget cast.
bool TabViewport::eventFilter(QObject* watched, QEvent* event) {
    const bool spacer = IsTabSpacer(watched);
    const bool tab = IsTab(watched);
    if (!spacer && !tab)
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::DragEnter:
        // Unlike the strip's own DragEnter, this one is not given the bar's container id to
        // compare, only the accepted panel types.
        if (AcceptTabDragEnter(static_cast<QDragEnterEvent*>(event), m_bar->AcceptedPanelTypes()))
            return true;
        return QWidget::eventFilter(watched, event);
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (CursorInside())
            AutoScroll();
        if (tab) {
            Tab* dragged = DraggedTab(drag);
            auto* hovered = static_cast<Tab*>(widget);
            const auto data = ReadTabDragData(drag->mimeData());
            // A tab hovering over itself shows no new ghost, since it has no place to move to.
            if (dragged && dragged != hovered && data) {
                // The half under the pointer picks the side. On a tab 101 wide the limit is 50: x
                // = 49 means before it, x = 50 after it. The Drop case uses the same test, so the
                // tab lands where the ghost was shown.
                const bool before = drag->position().toPoint().x() < hovered->width() / 2;
                m_layout->ShowGhost(dragged->TabId(), hovered->TabId(), before, data->width,
                                    GhostImage(drag->mimeData()));
            }
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        event->accept();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Tab* dragged = DraggedTab(drop);
        TabLayout* sourceLayout = LayoutOf(dragged);
        const auto data = ReadTabDragData(drop->mimeData());
        if (!dragged || !data)
            return QWidget::eventFilter(watched, event);
        if (spacer) {
            if (!sourceLayout)
                return QWidget::eventFilter(watched, event);
            auto* target = static_cast<TabSpacer*>(widget);
            // Within one strip the layout moves the tab itself and the hub is not involved; the
            // ghost look is cleared first, as the tab stays in use.
            if (sourceLayout == m_layout) {
                dragged->SetGhost(false);
                dragged->repaint();
                m_layout->MoveTab(target->SpacerId(), dragged->TabId());
            } else {
                RemoveAndInsert(dragged, data->sourceContainerId, m_layout->IndexOfId(target->SpacerId()));
            }
            drop->acceptProposedAction();
            return true;
        }
        auto* hovered = static_cast<Tab*>(widget);
        // Dropped on itself: the tab gets its normal look back, the order stays, and the drop is
        // ignored rather than accepted.
        if (dragged == hovered) {
            dragged->SetGhost(false);
            dragged->repaint();
            drop->ignore();
            return QWidget::eventFilter(watched, event);
        }
        if (!sourceLayout)
            return QWidget::eventFilter(watched, event);
        const bool before = drop->position().toPoint().x() < hovered->width() / 2;
        if (sourceLayout == m_layout) {
            dragged->SetGhost(false);
            dragged->repaint();
            m_layout->MoveTabBeside(hovered->TabId(), dragged->TabId(), before);
        } else {
            RemoveAndInsert(dragged, data->sourceContainerId,
                            m_layout->SpacerIndexBeside(hovered->TabId(), before));
        }
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace oxel::ui

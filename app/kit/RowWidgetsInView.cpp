/*
 * Schedule folds any number of requests into one MakeNow on the next turn of the event loop.
 * MakeNow walks the rows in view, has widgets made for those not settled, and then hands the same
 * rows to ReleaseOutOfView as the ones to spare. The tree's own callbacks do the making and
 * releasing.
 */
#include <kit/RowWidgetsInView.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace oxel::ui::common {

RowWidgetsInView::RowWidgetsInView(QTreeWidget* tree, Rows rows, int spare, int probeX)
    : m_tree(tree), m_rows(std::move(rows)), m_spare(spare), m_probeX(probeX) {}

void RowWidgetsInView::Schedule() {
    if (m_pending || m_tree == nullptr)
        return;
    m_pending = true;
    // The tree is the timer's context, so the call is dropped if the tree goes first. The flag is
    // cleared before the work, so that a request made during it is not lost.
    QTimer::singleShot(0, m_tree, [this] {
        m_pending = false;
        MakeNow();
    });
}

QList<QTreeWidgetItem*> RowWidgetsInView::RowsInView() const {
    QList<QTreeWidgetItem*> rows;
    if (m_tree == nullptr)
        return rows;
    const int bottom = m_tree->viewport()->height();
    for (QTreeWidgetItem* item = m_tree->itemAt(QPoint(m_probeX, 0)); item != nullptr;
         item = m_tree->itemBelow(item)) {
        if (m_tree->visualItemRect(item).top() >= bottom)
            break;
        rows.append(item);
    }
    return rows;
}

void RowWidgetsInView::MakeNow() {
    if (m_tree == nullptr || !m_tree->isVisible() || (m_rows.ready && !m_rows.ready()))
        return;
    const QList<QTreeWidgetItem*> rows = RowsInView();
    // Made after the walk: a widget set lays the rows out again, and the walk's next rectangle
    // would wait for that layout, once per widget.
    for (QTreeWidgetItem* row : rows)
        if (!m_rows.settled(row))
            m_rows.make(row);
    ReleaseOutOfView(QSet<QTreeWidgetItem*>(rows.cbegin(), rows.cend()));
}

void RowWidgetsInView::ReleaseOutOfView(const QSet<QTreeWidgetItem*>& inView) {
    if (!m_rows.releasable || !m_rows.release)
        return;
    const QList<std::pair<QTreeWidgetItem*, QWidget*>> held = m_rows.releasable();
    // With 20 rows in view and 256 spares nothing is released up to 276 widgets. Beyond that every
    // releasable row out of view goes, save the selected and focused ones, not just the surplus.
    if (held.size() <= inView.size() + m_spare)
        return;
    // A widget under the pointer's drag, a rename or the keyboard focus stays.
    if (QApplication::mouseButtons() != Qt::NoButton)
        return;
    QWidget* focus = QApplication::focusWidget();
    QList<QTreeWidgetItem*> released;
    for (const auto& [row, widget] : held) {
        if (inView.contains(row) || row->isSelected())
            continue;
        if (focus != nullptr && widget != nullptr && (focus == widget || widget->isAncestorOf(focus)))
            continue;
        released.append(row);
    }
    for (QTreeWidgetItem* row : std::as_const(released))
        m_rows.release(row);
}

} // namespace oxel::ui::common

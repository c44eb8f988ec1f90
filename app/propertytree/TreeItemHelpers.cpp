/*
 * Answers where a row stands in a Qt tree and where a dragged row would land. ItemAt finds the row
 * under the pointer, ExpandedItemRect measures the block it heads, and DropIndicatorPosition
 * combines the two into a line position and an insertion index. Nothing is kept between calls, and
 * only NumberItems writes to the rows.
 */
#include <propertytree/TreeItemHelpers.h>

#include <propertytree/PropertyTree.h>

#include <QHeaderView>
#include <QTreeWidget>

namespace oxel::ui::common {

namespace {

bool PassesTypes(const QTreeWidgetItem* item, const QList<int>& types) {
    return types.isEmpty() || types.contains(item->type() - 1000);
}

void NumberFrom(QTreeWidgetItem* item, int column, int& counter) {
    item->setData(column, Qt::UserRole, counter++);
    for (int i = 0; i < item->childCount(); ++i)
        NumberFrom(item->child(i), column, counter);
}

} // namespace

int Depth(QTreeWidgetItem* item) {
    QTreeWidget* tree = item != nullptr ? item->treeWidget() : nullptr;
    if (tree == nullptr)
        return 0;
    // A row drawn until it comes into view counts as the widget it will have.
    const auto* properties = qobject_cast<const PropertyTree*>(tree);
    int depth = 0;
    // A top-level row has a null parent(), so the walk ends there and never reaches the invisible
    // root.
    for (QTreeWidgetItem* ancestor = item->parent(); ancestor != nullptr; ancestor = ancestor->parent())
        if (tree->itemWidget(ancestor, 0) != nullptr ||
            (properties != nullptr && properties->AwaitsRowWidget(ancestor)))
            ++depth;
    return depth;
}

QTreeWidgetItem* ParentOrRoot(QTreeWidgetItem* item) {
    if (item->parent() != nullptr)
        return item->parent();
    return item->treeWidget() != nullptr ? item->treeWidget()->invisibleRootItem() : nullptr;
}

QTreeWidgetItem* ItemAt(QTreeWidget* tree, const QPoint& position, const QList<int>& types) {
    QTreeWidgetItem* item = tree->itemAt(position);
    if (item == nullptr || types.isEmpty())
        return item;
    const QTreeWidgetItem* root = tree->invisibleRootItem();
    for (; item != nullptr && item != root; item = item->parent())
        if (PassesTypes(item, types))
            return item;
    return nullptr;
}

QRect ExpandedItemRect(QTreeWidgetItem* item) {
    QTreeWidget* tree = item->treeWidget();
    if (tree == nullptr)
        return QRect();
    QRect rect = tree->visualItemRect(item);
    // A folded item ends the recursion here, so its hidden children add nothing to the block.
    if (item->isExpanded())
        for (int i = 0; i < item->childCount(); ++i)
            rect = rect.united(ExpandedItemRect(item->child(i)));
    return rect;
}

QPoint DropIndicatorPosition(QTreeWidget* tree, const QPoint& position, const QList<int>& types, int* index) {
    QPoint point;
    int at = 0;
    if (QTreeWidgetItem* item = ItemAt(tree, position, types)) {
        const QRect rect = ExpandedItemRect(item);
        at = ParentOrRoot(item)->indexOfChild(item);
        // With a block from y 40 to 99 the centre is 69: y 68 gives the line above and the row's
        // own index, y 69 the line below and the next index.
        if (position.y() < rect.center().y()) {
            point = tree->mapToGlobal(rect.topLeft() - QPoint(0, 1));
        } else {
            point = tree->mapToGlobal(rect.bottomLeft());
            ++at;
        }
    } else if (tree->topLevelItemCount() > 0) {
        const QRect rect = ExpandedItemRect(tree->topLevelItem(tree->topLevelItemCount() - 1));
        point = tree->mapToGlobal(rect.bottomLeft());
        at = tree->topLevelItemCount();
    } else {
        point = tree->mapToGlobal(QPoint(0, 0));
    }
    if (index != nullptr)
        *index = at;
    // Row rectangles are in viewport coordinates, but mapToGlobal is called on the tree, whose
    // viewport starts below the header. Adding the header's height makes up the difference.
    return point + QPoint(0, tree->header()->height());
}

void NumberItems(QTreeWidget* tree, int column) {
    int counter = 0;
    // The invisible root takes 0, so the first top-level row gets 1.
    NumberFrom(tree->invisibleRootItem(), column, counter);
}

} // namespace oxel::ui::common

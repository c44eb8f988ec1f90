#pragma once
// Free functions over the rows of Qt trees, shared by the property-tree rows, the property tree,
// the effects tree and the drop validators that place a drop line between rows. Where they take a
// list of type codes, a row passes when the list is empty or its type() minus 1000 is in the list
// (the property tree makes its rows with type 1000 + the object type).

#include <settings/LorvexAppApi.h>

#include <QList>
#include <QPoint>
#include <QRect>

class QTreeWidget;
class QTreeWidgetItem;

namespace oxel::ui::common {

// The ancestors of item (item not counted) that carry a widget in column 0 of its tree.
LORVEX_APP_API int Depth(QTreeWidgetItem* item);
// The parent, or the tree's invisible root for a top-level item.
LORVEX_APP_API QTreeWidgetItem* ParentOrRoot(QTreeWidgetItem* item);
// The row at position (viewport coordinates), or its nearest ancestor that passes types; never
// the invisible root.
LORVEX_APP_API QTreeWidgetItem* ItemAt(QTreeWidget* tree, const QPoint& position, const QList<int>& types);
// The item's visual rectangle united with those of all its unfolded descendants.
LORVEX_APP_API QRect ExpandedItemRect(QTreeWidgetItem* item);
// Where to draw a horizontal drop line, in global coordinates, for a pointer at position
// (viewport coordinates): above the hovered block's top in its upper half, below it otherwise.
// index receives the insertion index among the siblings of the row the line touches.
LORVEX_APP_API QPoint DropIndicatorPosition(QTreeWidget* tree, const QPoint& position,
                                            const QList<int>& types, int* index);
// Numbers every row in pre-order from the invisible root (0) into (column, Qt::UserRole).
LORVEX_APP_API void NumberItems(QTreeWidget* tree, int column);

} // namespace oxel::ui::common

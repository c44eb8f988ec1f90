/*
 * Keeps a bin row's values in the item's data and decides how rows sort. The accessors each read
 * or write one column, and operator<, which Qt calls while sorting, takes the order and
 * arrangement from the owning tree and passes them to Less. Qt swaps the two operands for a
 * descending sort, so Less turns some answers round to cancel that swap.
 */
#include <media/TreeWidgetItem.h>

#include <media/MediaTreeWidget.h>

#include <model/KtIDMetaType.h>

namespace oxel::ui::media {

// The name becomes both the display text of column 0 and the stored name; SetName later changes
// only the stored one. The Qt item type is UserType plus the data type, which keeps it clear of
// Qt's own values.
TreeWidgetItem::TreeWidgetItem(const QString& name, common::DataType type)
    : QTreeWidgetItem(QStringList{name}, QTreeWidgetItem::UserType + static_cast<int>(type)) {
    setData(NameColumn, Qt::UserRole, name);
    setData(TypeColumn, Qt::UserRole, QVariant::fromValue(type));
    setData(GroupFolderColumn, Qt::UserRole, false);
    setData(SavedExpandedColumn, Qt::UserRole, false);
}

TreeWidgetItem::~TreeWidgetItem() = default;

QString TreeWidgetItem::Name() const {
    return data(NameColumn, Qt::UserRole).toString();
}
void TreeWidgetItem::SetName(const QString& name) {
    setData(NameColumn, Qt::UserRole, name);
}
// A row whose identifier was never set gives a default-constructed KtID.
kcore::KtID TreeWidgetItem::ID() const {
    return data(IDColumn, Qt::UserRole).value<kcore::KtID>();
}
void TreeWidgetItem::SetID(const kcore::KtID& id) {
    setData(IDColumn, Qt::UserRole, QVariant::fromValue(id));
}
kcore::KtID TreeWidgetItem::ParentID() const {
    return data(ParentColumn, Qt::UserRole).value<kcore::KtID>();
}
void TreeWidgetItem::SetParentID(const kcore::KtID& id) {
    setData(ParentColumn, Qt::UserRole, QVariant::fromValue(id));
}
QString TreeWidgetItem::FileName() const {
    return data(FileNameColumn, Qt::UserRole).toString();
}
void TreeWidgetItem::SetFileName(const QString& name) {
    setData(FileNameColumn, Qt::UserRole, name);
}
common::DataType TreeWidgetItem::Type() const {
    return data(TypeColumn, Qt::UserRole).value<common::DataType>();
}
QString TreeWidgetItem::TypeText() const {
    return data(TypeTextColumn, Qt::UserRole).toString();
}
void TreeWidgetItem::SetTypeText(const QString& text) {
    setData(TypeTextColumn, Qt::UserRole, text);
}
bool TreeWidgetItem::IsGroupFolder() const {
    return data(GroupFolderColumn, Qt::UserRole).toBool();
}
void TreeWidgetItem::SetGroupFolder(bool group) {
    setData(GroupFolderColumn, Qt::UserRole, group);
}
bool TreeWidgetItem::SavedExpanded() const {
    return data(SavedExpandedColumn, Qt::UserRole).toBool();
}
void TreeWidgetItem::SetSavedExpanded(bool expanded) {
    setData(SavedExpandedColumn, Qt::UserRole, expanded);
}

bool TreeWidgetItem::Less(const TreeWidgetItem& a, const TreeWidgetItem& b, int sortOrder, int arrangeMode) {
    const bool ascending = sortOrder == 0;
    const bool folderA = a.IsFolder();
    const bool folderB = b.IsFolder();
    // Two folders compare by name even when the bin is arranged by type.
    if (folderA && folderB)
        return a.Name().toLower() < b.Name().toLower();
    // Ascending, the folder is the lesser; descending, the asset is, and Qt's swapped operands
    // then put the folder first again.
    if (folderA != folderB)
        return folderA == ascending;
    if (arrangeMode == MediaTreeWidget::kArrangeByType) {
        // Type texts that are equal ignoring case form one group, so that the order stays a strict
        // weak ordering: "MOV" and "mov" files sort together, by name.
        const QString typeA = a.TypeText().toLower();
        const QString typeB = b.TypeText().toLower();
        if (typeA == typeB) {
            const QString nameA = a.Name().toLower();
            const QString nameB = b.Name().toLower();
            // Names inside one type group run from A to Z in both directions: the reversed
            // comparison cancels Qt's swap. Only the groups themselves, compared below, change
            // direction.
            return ascending ? nameA < nameB : nameB < nameA;
        }
        return typeA < typeB;
    }
    return a.Name().toLower() < b.Name().toLower();
}

bool TreeWidgetItem::operator<(const QTreeWidgetItem& other) const {
    const auto* tree = dynamic_cast<const MediaTreeWidget*>(treeWidget());
    // A row outside a MediaTreeWidget sorts ascending and by name.
    const int sortOrder = tree ? tree->SortOrder() : 0;
    const int arrangeMode = tree ? tree->ArrangeMode() : 1000;
    const auto* item = dynamic_cast<const TreeWidgetItem*>(&other);
    // Rows of other classes have none of these columns, so Qt's own comparison decides.
    if (item == nullptr)
        return QTreeWidgetItem::operator<(other);
    return Less(*this, *item, sortOrder, arrangeMode);
}

} // namespace oxel::ui::media

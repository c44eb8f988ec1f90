/*
 * Builds the rows of the property trees and keeps the links between them. The factories fill in
 * the fields that fit each kind of row, and InsertChild then joins rows into a tree. A parent
 * holds its children by shared pointer while a child points back weakly, so the two do not keep
 * each other alive. Row and TopLevelItem follow that weak link upwards.
 */
#include <common/TreeItem.h>

#include <stdexcept>

namespace oxel::ui::common {
namespace {

// The constructor is protected, so make_shared cannot call it on TreeItem itself; the local
// derived type can. Shared ownership from the start is what makes weak_from_this usable in the
// links.
TreeItemPtr Make() {
    struct Enabler : TreeItem {};
    return std::make_shared<Enabler>();
}

} // namespace

TreeItemPtr TreeItem::CreateRootItem() {
    TreeItemPtr item = Make();
    item->m_kind = KindRoot;
    item->m_name = QStringLiteral("<root>");
    item->m_key = "<No Key>";
    item->m_rowOptions = RowInTimelineTree | RowInControlsTree;
    item->m_objectId = kcore::KtID::Generate();
    // The root is its own owner.
    item->m_ownerId = item->m_objectId;
    return item;
}

TreeItemPtr TreeItem::CreateObjectItem(DataType objectType, const QString& name, std::int32_t rowOptions,
                                       const kcore::KtID& objectId, const kcore::KtID& ownerId) {
    TreeItemPtr item = Make();
    item->m_kind = KindObject;
    item->m_objectType = objectType;
    item->m_name = name;
    item->m_rowOptions = rowOptions;
    item->m_objectId = objectId;
    item->m_ownerId = ownerId;
    return item;
}

// A group is told apart by its subtype and its key stays empty; a property row is the reverse,
// with a key and the default subtype.
TreeItemPtr TreeItem::CreateGroupItem(const kcore::KtID& ownerId, std::int32_t subType, const QString& name,
                                      Control controlType, std::int32_t rowOptions, const QVariant& data,
                                      const kcore::KtID& objectId) {
    TreeItemPtr item = Make();
    item->m_kind = KindGroup;
    item->m_objectType = DataTypeFieldRow;
    item->m_subType = subType;
    item->m_name = name;
    item->m_controlType = controlType;
    // The mode is not a Control code although the numbers overlap: ControlPoint2D is itself 1001
    // but gets mode 1000, and the other controls get 1001.
    item->m_controlMode = controlType == ControlPoint2D ? 1000 : 1001;
    item->m_rowOptions = rowOptions;
    item->m_data = data;
    item->m_objectId = objectId;
    item->m_ownerId = ownerId;
    return item;
}

TreeItemPtr TreeItem::CreatePropertyItem(const kcore::KtID& ownerId, const QString& name,
                                         const std::string& key, Control controlType, std::int32_t rowOptions,
                                         const QVariant& data, const kcore::KtID& objectId) {
    TreeItemPtr item = Make();
    item->m_kind = KindProperty;
    item->m_objectType = DataTypePropertyRow;
    item->m_name = name;
    item->m_key = key;
    item->m_controlType = controlType;
    item->m_controlMode = controlType == ControlPoint2D ? 1000 : 1001;
    item->m_rowOptions = rowOptions;
    item->m_data = data;
    item->m_objectId = objectId;
    item->m_ownerId = ownerId;
    return item;
}

// Only this item's own list is searched for the child. A row that moves must first be removed from
// its old parent, or it would stand in both lists.
void TreeItem::InsertChild(qsizetype index, const TreeItemPtr& child) {
    if (m_children.contains(child))
        throw std::domain_error("Child already inserted");
    if (index < 0 || index > m_children.size())
        throw std::out_of_range("TreeItem::InsertChild position out of range");
    m_children.insert(index, child);
    child->m_parent = weak_from_this();
}

void TreeItem::AppendChild(const TreeItemPtr& child) {
    InsertChild(m_children.size(), child);
}

void TreeItem::RemoveChild(const TreeItemPtr& child) {
    const qsizetype index = m_children.indexOf(child);
    if (index < 0)
        throw std::domain_error("Child does not exist");
    // The parent's reference goes with the entry, so a child that nobody else holds is destroyed
    // here.
    m_children.removeAt(index);
}

void TreeItem::ClearChildren() {
    m_children.clear();
}

// Searches the siblings on each call, so the cost grows with their number. A result of 0 can mean
// the first child or a row without a parent.
qsizetype TreeItem::Row() const {
    const TreeItemPtr parent = m_parent.lock();
    if (!parent)
        return 0;
    for (qsizetype i = 0; i < parent->m_children.size(); ++i)
        if (parent->m_children[i].get() == this)
            return i;
    return 0;
}

// Climbs until the parent is the root: in root > layer > group > property, the property yields the
// layer.
TreeItemWeakPtr TreeItem::TopLevelItem() {
    const TreeItemPtr parent = m_parent.lock();
    if (!parent || parent->m_kind == KindRoot)
        return weak_from_this();
    return parent->TopLevelItem();
}

} // namespace oxel::ui::common

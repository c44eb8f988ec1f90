/*
 * Creates the rows of a property tree and links them. The factories all lead to the private
 * constructor and fill in what their kind of row does not use. Child lists hold shared pointers
 * and the way back up is weak, so parent and child form no ownership cycle. InsertChild sets both
 * directions; editing the list from Children() directly leaves the parent link untouched.
 */
#include <model/TreeItem.h>

#include <stdexcept>

namespace oxel::ui::common {

// The starting control mode follows from the control: 1000 for ControlPoint2D, 1001 for everything
// else, root and object rows included.
TreeItem::TreeItem(std::int32_t kind, DataType objectType, std::int32_t subType, const QString& name,
                   const std::string& key, Control controlType, std::uint32_t rowOptions,
                   const QVariant& data, const kcore::KtID& objectId, const kcore::KtID& ownerId)
    : m_kind(kind), m_objectType(objectType), m_subType(subType), m_name(name), m_key(key),
      m_controlType(controlType), m_rowOptions(rowOptions), m_data(data), m_objectId(objectId),
      m_controlMode(controlType == ControlPoint2D ? 1000 : 1001), m_ownerId(ownerId) {}

// The root is its own owner: one fresh id serves as both object id and owner id.
TreeItemPtr TreeItem::CreateRootItem() {
    const kcore::KtID id = kcore::KtID::Generate();
    // std::make_shared cannot reach the private constructor, hence the plain new. Handing the item
    // to a shared_ptr at once is also what makes weak_from_this() work later.
    return TreeItemPtr(new TreeItem(KindRoot, DataTypeNone, 1000, QStringLiteral("<root>"), "<No Key>",
                                    ControlNone, ShownInListTree | ShownInControlsTree, QVariant(), id, id));
}

TreeItemPtr TreeItem::CreateObjectItem(DataType objectType, const QString& name, std::uint32_t rowOptions,
                                       const kcore::KtID& objectId, const kcore::KtID& ownerId) {
    return TreeItemPtr(new TreeItem(KindObject, objectType, 1000, name, std::string(), ControlNone,
                                    rowOptions, QVariant(), objectId, ownerId));
}

TreeItemPtr TreeItem::CreateGroupItem(const kcore::KtID& ownerId, std::int32_t subType, const QString& name,
                                      Control controlType, std::uint32_t rowOptions, const QVariant& data,
                                      const kcore::KtID& objectId) {
    return TreeItemPtr(new TreeItem(KindGroup, DataTypeFieldRow, subType, name, std::string(), controlType,
                                    rowOptions, data, objectId, ownerId));
}

TreeItemPtr TreeItem::CreatePropertyItem(const kcore::KtID& ownerId, const QString& name,
                                         const std::string& key, Control controlType,
                                         std::uint32_t rowOptions, const QVariant& data,
                                         const kcore::KtID& objectId) {
    return TreeItemPtr(new TreeItem(KindProperty, DataTypePropertyRow, 1000, name, key, controlType,
                                    rowOptions, data, objectId, ownerId));
}

void TreeItem::InsertChild(int index, const TreeItemPtr& child) {
    // Only a row that was placed before can be in a list: the sequence's model appends each of
    // thousands of new clip rows to one list, which is then not searched.
    const std::weak_ptr<TreeItem> never;
    // A weak pointer that was never set orders equal to an empty one, while one whose parent has
    // died does not, which expired() could not tell apart. Skipping the search matters: appending
    // 10,000 new rows would otherwise take about 50 million comparisons.
    const bool placedBefore = child->m_parent.owner_before(never) || never.owner_before(child->m_parent);
    if (placedBefore && m_children.contains(child))
        throw std::domain_error("Child already inserted");
    // An index equal to the size appends: with 3 children, 0 to 3 are valid. Both checks come
    // before the first change, so a throw leaves the tree as it was.
    if (index < 0 || index > m_children.size())
        throw std::out_of_range("Child position out of range");
    m_children.insert(index, child);
    child->m_parent = weak_from_this();
}

void TreeItem::AppendChild(const TreeItemPtr& child) {
    InsertChild(static_cast<int>(m_children.size()), child);
}

void TreeItem::RemoveChild(const TreeItemPtr& child) {
    if (!m_children.removeOne(child))
        throw std::domain_error("Child does not exist");
}

void TreeItem::ClearChildren() {
    m_children.clear();
}

// Searches the parent's list by address, so the cost grows with the row's position.
int TreeItem::Row() const {
    const TreeItemPtr parent = m_parent.lock();
    if (!parent)
        return 0;
    for (int i = 0; i < parent->m_children.size(); ++i)
        if (parent->m_children.at(i).get() == this)
            return i;
    // Reached when the parent link is set but the list no longer holds the item, as after
    // RemoveChild, which leaves the link alone.
    return 0;
}

// Climbs by recursion: in root, object, group, property, a call on the property or the group ends
// at the object.
std::weak_ptr<TreeItem> TreeItem::TopLevelItem() {
    const TreeItemPtr parent = m_parent.lock();
    if (!parent || parent->ItemKind() == KindRoot)
        return weak_from_this();
    return parent->TopLevelItem();
}

void RegisterTreeItemMetaType() {
    static const int id = qRegisterMetaType<TreeItemPtr>("oxel::ui::common::TreeItemPtr");
    (void)id;
}

} // namespace oxel::ui::common

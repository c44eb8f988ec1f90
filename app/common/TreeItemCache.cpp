/*
 * Indexes the rows of a property tree by object identifier and by a text key, so that a change to
 * an object finds its rows without a walk through the tree. Insert and Remove handle whole
 * subtrees but only index them; linking rows to a parent is the caller's part. A row's modified
 * state is kept in its animatable flag: property rows get it from the property manager, and rows
 * with children derive it from them. Insert derives it down a whole subtree,
 * RefreshPropertyModified upwards from the changed rows.
 */
#include <common/TreeItemCache.h>

#include <common/DataUtilities.h>

#include <project/PropertyManager.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace oxel::ui::common {

// An identifier belongs to exactly one row, and the root is registered too. A key may belong to
// several rows, hence the multi-hash.
struct TreeItemCache::Private {
    TreeItemPtr root = TreeItem::CreateRootItem();
    QHash<kcore::KtID, TreeItemPtr> byId;
    QMultiHash<QString, TreeItemPtr> byKey;
};

namespace {

void ForEachInSubtree(const TreeItemPtr& item, const std::function<void(const TreeItemPtr&)>& visit) {
    visit(item);
    for (const TreeItemPtr& child : item->Children())
        ForEachInSubtree(child, visit);
}

// A property group's key is a path made from the parent's stored key: below a row with key K,
// group A gets "K/A" and group B inside it "K/A/B". Directly under the root, or without a parent,
// it is "/A". The parent must therefore be linked and have its key before this is called.
QString KeyTextOf(const TreeItemPtr& item) {
    switch (item->ObjectType()) {
    case DataTypePropertyGroup: {
        const TreeItemPtr parent = item->Parent().lock();
        const QString parentKey =
            parent && parent->ItemKind() != TreeItem::KindRoot ? parent->CacheKey() : QString();
        return parentKey + QLatin1Char('/') + item->Name();
    }
    case DataTypeFieldRow:
        return DataUtilities::FieldIdentifier(item->OwnerID(), item->SubType());
    case DataTypePropertyRow:
        return DataUtilities::FieldIdentifier(item->OwnerID(), item->Key());
    default:
        return QString::fromStdString(item->ObjectID().ToStdString());
    }
}

// With a null model the rows still change, but nobody is told.
void Post(const CommonModelPtr& model, const TreeItemPtr& row, DataField field, const QVariant& value) {
    if (model)
        model->NotifyDataChanged(row->ObjectType(), row->ObjectID(), field, 1, value);
}

// Groups take their state from their children, deepest first.
void RefreshSubtreeStates(const TreeItemPtr& item, int mask) {
    for (const TreeItemPtr& child : item->Children())
        RefreshSubtreeStates(child, mask);
    // A row without children keeps the state it has; there is nothing to derive it from.
    if (item->Children().isEmpty())
        return;
    bool anyVisible = false;
    bool anyModified = false;
    for (const TreeItemPtr& child : item->Children()) {
        anyVisible = anyVisible || child->IsVisible();
        anyModified = anyModified || child->IsAnimatable();
    }
    // Visibility is derived for property groups only, the modified state for every row that has
    // children.
    if ((mask & TreeItemCache::RefreshVisible) && item->ObjectType() == DataTypePropertyGroup)
        item->SetVisible(anyVisible);
    if (mask & TreeItemCache::RefreshModified)
        item->SetAnimatable(anyModified);
}

} // namespace

TreeItemCache::TreeItemCache() : m_d(new Private) {
    m_d->byId.insert(m_d->root->ObjectID(), m_d->root);
}

TreeItemCache::~TreeItemCache() = default;

// The root survives with its identifier, so it must be registered again once the index is emptied.
void TreeItemCache::Clear() {
    m_d->root->ClearChildren();
    m_d->byId.clear();
    m_d->byKey.clear();
    m_d->byId.insert(m_d->root->ObjectID(), m_d->root);
}

void TreeItemCache::Insert(DataType type, const QVariant& object, const TreeItemPtr& item, int mask) {
    // The first pass only checks, so a duplicate is refused before anything is indexed. The set
    // catches an identifier that occurs twice inside the new subtree, which the index cannot know
    // yet.
    QSet<kcore::KtID> seen;
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        if (m_d->byId.contains(row->ObjectID()) || seen.contains(row->ObjectID()))
            throw std::domain_error("item already cached");
        seen.insert(row->ObjectID());
    });
    // Parents are visited before their children, which lets KeyTextOf read a parent's key that was
    // stored a moment earlier.
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        const QString key = KeyTextOf(row);
        if (row->ObjectType() == DataTypePropertyRow) {
            row->SetVisible(IsPropertyEnabled(type, object, row->Key()));
            row->SetAnimatable(IsPropertyModified(type, object, row->Key()));
        }
        if (!key.isEmpty()) {
            row->SetCacheKey(key);
            m_d->byKey.insert(key, row);
        }
        m_d->byId.insert(row->ObjectID(), row);
    });
    // Comes last because it reads the flags that the pass above gave the property rows.
    RefreshSubtreeStates(item, mask);
}

// Checks the whole subtree first, so a row that is not cached stops the call before any entry is
// removed.
void TreeItemCache::Remove(const TreeItemPtr& item) {
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        if (!m_d->byId.contains(row->ObjectID()))
            throw std::domain_error("item not cached");
    });
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        // Uses the key stored at insertion and does not build it anew: name or owner may have
        // changed since, and a new key would then miss the entry.
        if (!row->CacheKey().isEmpty())
            m_d->byKey.remove(row->CacheKey(), row);
        m_d->byId.remove(row->ObjectID());
    });
}

// The row does not land directly under the new parent but in the first row there, the parent
// included, whose type equals that of the row's present parent. A row without a parent, or a
// target without such a group, throws before anything has moved.
void TreeItemCache::MoveItem(const kcore::KtID& id, const kcore::KtID& parentId, qsizetype index,
                             const kcore::KtID& ownerId) {
    const TreeItemPtr row = Item(id);
    const TreeItemPtr target = parentId == m_d->root->ObjectID() ? m_d->root : Item(parentId);
    const TreeItemPtr oldParent = row->Parent().lock();
    if (!oldParent)
        throw std::domain_error("group item does not exist");
    const TreeItemPtr group = FindItemOfDataType(target, oldParent->ObjectType());
    if (!group)
        throw std::domain_error("group item does not exist");
    const qsizetype oldIndex = row->Row();
    oldParent->RemoveChild(row);
    try {
        // The index counts without the row, which is already taken out: in A, B, C, moving A to 2
        // within the same group gives B, C, A. Values outside the list are clamped to its ends.
        group->InsertChild(std::clamp<qsizetype>(index, 0, group->Children().size()), row);
    } catch (...) {
        // Puts the row back in its old place, so a refused insertion leaves the tree as it was;
        // the owner changes only after success.
        oldParent->InsertChild(oldIndex, row);
        throw;
    }
    row->SetOwnerID(ownerId);
}

const TreeItemPtr& TreeItemCache::RootItem() const {
    return m_d->root;
}

bool TreeItemCache::Contains(const kcore::KtID& id) const {
    return m_d->byId.contains(id);
}

TreeItemPtr TreeItemCache::Item(const kcore::KtID& id) const {
    const auto it = m_d->byId.constFind(id);
    if (it == m_d->byId.constEnd())
        throw std::domain_error("item id not cached");
    return *it;
}

// Returns null for an unknown key, and the most recently inserted row when several share the key.
TreeItemPtr TreeItemCache::ItemByKey(const QString& key) const {
    return m_d->byKey.value(key);
}

QList<TreeItemPtr> TreeItemCache::ItemsByKey(const QString& key) const {
    return m_d->byKey.values(key);
}

// Falls back to the root and not to null, so a caller that needs to know whether the field has a
// row must compare with RootItem.
TreeItemPtr TreeItemCache::FieldItem(const kcore::KtID& id, int field) const {
    const TreeItemPtr item = ItemByKey(DataUtilities::FieldIdentifier(id, field));
    return item ? item : m_d->root;
}

QList<TreeItemPtr> TreeItemCache::FieldItems(const kcore::KtID& id, int field) const {
    const QList<TreeItemPtr> items = ItemsByKey(DataUtilities::FieldIdentifier(id, field));
    return items.isEmpty() ? QList<TreeItemPtr>{m_d->root} : items;
}

TreeItemPtr TreeItemCache::PropertyItem(const kcore::KtID& id, const std::string& key) const {
    const TreeItemPtr item = ItemByKey(DataUtilities::FieldIdentifier(id, key));
    return item ? item : m_d->root;
}

// Unlike FieldItems there is no fallback to the root: the list is empty when no row shows the
// property.
QList<TreeItemPtr> TreeItemCache::PropertyItems(const kcore::KtID& id, const std::string& key) const {
    return ItemsByKey(DataUtilities::FieldIdentifier(id, key));
}

// The object's own row must be cached, or Item throws. The rows of the property may be none or
// several; each one whose state differs is updated, announced and carried up to its ancestors.
void TreeItemCache::RefreshPropertyModified(DataType type, const QVariant& object, const std::string& key,
                                            const CommonModelPtr& model) {
    const kcore::KtID id = DataUtilities::GetObjectId(type, object);
    const bool modified = IsPropertyModified(type, object, key);
    const TreeItemPtr objectRow = Item(id);
    // The particle parts have no rows of their own in the tree's sense of an object: their state
    // belongs to the object that owns them, and a free emitter's system to its free particle system.
    TreeItemPtr stop = objectRow;
    switch (objectRow->ObjectType()) {
    case DataTypeEffect3D:
    case DataTypeEmitterShape:
    case DataTypeDirectionStrategy:
    case DataTypeDeflector:
    case DataTypeDeflectorCollider:
    case DataTypeForceCollider:
    case DataTypeForceStrategy:
        stop = Item(objectRow->OwnerID());
        break;
    default:
        break;
    }
    if (stop->ObjectType() == DataTypeEmitterSystem && Contains(objectRow->OwnerID()))
        if (const TreeItemPtr parent = Item(objectRow->OwnerID())->Parent().lock();
            parent && parent->ObjectType() == DataTypeFreeParticleSystem)
            stop = parent;
    for (const TreeItemPtr& row : PropertyItems(id, key)) {
        // A row already in the right state is skipped, which saves the notification and the walk
        // upwards.
        if (row->ObjectType() == DataTypeNone || row->IsAnimatable() == modified)
            continue;
        // Must precede the walk upwards, which reads this flag again through the parent's
        // children.
        row->SetAnimatable(modified);
        Post(model, row, DataField(5604), QVariant::fromValue(row));
        PropagateStatesUp(row, RefreshModified, stop, model);
    }
}

void TreeItemCache::UpdateLayerItems(const std::shared_ptr<project::AbstractLayer>&, const CommonModelPtr&) {}

// Key frames count as a modification even when the value equals the default. An empty key or an
// unknown property is reported as unmodified.
bool IsPropertyModified(DataType type, const QVariant& object, const std::string& key) {
    if (key.empty())
        return false;
    project::PropertyManager& manager = DataUtilities::GetPropertyManager(type, object);
    if (!manager.HasProperty(key.c_str()))
        return false;
    return !manager.KeyFrames(key.c_str()).IsEmpty() || !manager.IsDefault(key.c_str());
}

bool IsPropertyEnabled(DataType, const QVariant&, const std::string&) {
    return true;
}

// Depth first, starting with the root itself: a match deep below the first child wins over the
// second child.
TreeItemPtr FindItemOfDataType(const TreeItemPtr& root, DataType type) {
    if (!root)
        return {};
    if (root->ObjectType() == type)
        return root;
    for (const TreeItemPtr& child : root->Children())
        if (TreeItemPtr found = FindItemOfDataType(child, type))
            return found;
    return {};
}

// Tests each row's own flag only. The root is never returned, so the result is null when no row
// below it on this path is visible.
TreeItemPtr FirstVisibleAncestorOrSelf(const TreeItemPtr& item) {
    for (TreeItemPtr row = item; row && row->ItemKind() != TreeItem::KindRoot; row = row->Parent().lock())
        if (row->IsVisible())
            return row;
    return {};
}

// Each parent is worked out from all its children, so clearing one modified row leaves the parent
// modified while a sibling still is. The stop row is itself updated before the walk ends; if it is
// null or not an ancestor, the walk goes on to the row below the root. Only parents that change
// are announced.
void PropagateStatesUp(const TreeItemPtr& row, int mask, const TreeItemPtr& stop,
                       const CommonModelPtr& model) {
    for (TreeItemPtr parent = row->Parent().lock(); parent && parent->ItemKind() != TreeItem::KindRoot;
         parent = parent->Parent().lock()) {
        bool anyVisible = false;
        bool anyModified = false;
        for (const TreeItemPtr& child : parent->Children()) {
            anyVisible = anyVisible || child->IsVisible();
            anyModified = anyModified || child->IsAnimatable();
        }
        if ((mask & TreeItemCache::RefreshVisible) && parent->IsVisible() != anyVisible) {
            parent->SetVisible(anyVisible);
            Post(model, parent, DataFieldRowVisible, anyVisible);
        }
        if ((mask & TreeItemCache::RefreshModified) && parent->IsAnimatable() != anyModified) {
            parent->SetAnimatable(anyModified);
            Post(model, parent, DataField(5604), QVariant::fromValue(parent));
        }
        if (parent == stop)
            break;
    }
}

// With anchor 1, 2 and selection 2, 3 the result is 2, 3, 1; with toggle, 2 is in both and drops
// out, which leaves 3, 1. Types found only in the selection pass through unchanged. When toggling,
// the anchor's identifiers must be distinct, since a repeated one would be appended and then
// removed.
CommonModel::SelectionByType MergeSelection(const CommonModel::SelectionByType& anchor,
                                            const CommonModel::SelectionByType& selection, bool toggle) {
    CommonModel::SelectionByType result = selection;
    for (auto it = anchor.constBegin(); it != anchor.constEnd(); ++it) {
        QList<kcore::KtID> merged = selection.value(it.key());
        for (const kcore::KtID& id : it.value()) {
            if (merged.contains(id)) {
                if (toggle)
                    merged.removeAll(id);
                continue;
            }
            merged.append(id);
        }
        // A type emptied by toggling loses its entry and does not stay behind with an empty list.
        if (merged.isEmpty())
            result.remove(it.key());
        else
            result.insert(it.key(), merged);
    }
    return result;
}

} // namespace oxel::ui::common

/*
 * Keeps the rows of a property tree findable by object id, by key text and by a compact
 * owner-and-key address, and keeps their visible and modified states in step with the project
 * objects they show. Insert files a whole subtree in the three indexes and derives its states,
 * Remove takes the same entries out again, and the look-ups in between read the indexes without
 * changing them. State changes go to the row first and then to the model as a notification, if a
 * model was given. Modified states then climb from a property row through its ancestors, each
 * parent being worked out from its children. The indexes and the parent links are separate: a row
 * has to be linked under its parent before Insert, because group keys and the end of the state
 * refresh depend on that link.
 */
#include <propertytree/TreeItemCache.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/ControlFactoryData.h>
#include <model/DataUtilitiesPrivate.h>
#include <model/FieldIdentifiers.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/EffectInstance.h>
#include <project/LightLayer.h>
#include <project/Transition.h>

#include <QCoreApplication>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace oxel::ui::common {

namespace {

// A property or field row's place as its owner and key (field rows: their field number, key
// empty), so that the look-ups of every notification hash a few bytes instead of making and
// hashing the row's key text.
struct RowAddress {
    kcore::KtID id;
    std::int32_t field = kPropertyField;
    std::string key;

    // Marks an address as that of a property, so that a property and a numbered field of the same
    // owner differ even when the key is empty.
    static constexpr std::int32_t kPropertyField = -1;

    friend bool operator==(const RowAddress& a, const RowAddress& b) {
        return a.id == b.id && a.field == b.field && a.key == b.key;
    }
};

// Hashes the same three members that the equality compares, as equal addresses must give equal
// hashes. The view lets the key bytes be hashed without copying them.
size_t qHash(const RowAddress& a, size_t seed = 0) {
    return qHashMulti(seed, a.id.Hash(), a.field, QByteArrayView(a.key.data(), qsizetype(a.key.size())));
}

RowAddress PropertyAddress(const kcore::KtID& id, const std::string& key) {
    return RowAddress{id, RowAddress::kPropertyField, key};
}

RowAddress FieldAddress(const kcore::KtID& id, int field) {
    return RowAddress{id, field, std::string()};
}

} // namespace

struct TreeItemCache::Private {
    TreeItemPtr root = TreeItem::CreateRootItem();
    // One row for each object id. The root is in here from construction on and is put back by
    // Clear, so its id can be looked up like that of another row.
    QHash<kcore::KtID, TreeItemPtr> byId;
    // Every row under its key text; property and field rows also under their address, in the
    // same order of entry, so that both forms of a look-up answer the same rows.
    QMultiHash<QString, TreeItemPtr> byKey;
    // A multi-hash, because several rows may show the same property of one object. A look-up for a
    // single row answers the one entered last, a look-up with no match a null pointer.
    QMultiHash<RowAddress, TreeItemPtr> byAddress;

    TreeItemPtr CachedAt(const QString& key) const {
        return key.isEmpty() ? TreeItemPtr() : byKey.value(key);
    }
    TreeItemPtr CachedAt(const RowAddress& address) const { return byAddress.value(address); }
};

namespace {

// The addresses a row is filed under, as its key texts are: its own and those of the properties a
// levels or colour-correction row edits together.
template <typename Visit> void ForEachAddressOf(const TreeItemPtr& item, Visit&& visit) {
    // Remove and MoveItem work the addresses out again with this function, so it has to give the
    // same answer as at entry until the entries are gone. A levels row with keys a and b and an
    // own key c is visited under a, b and c.
    switch (item->ObjectType()) {
    case DataTypeFieldRow:
        visit(FieldAddress(item->OwnerID(), item->SubType()));
        return;
    case DataTypePropertyRow:
        break;
    default:
        return;
    }
    if (item->ControlType() == TreeItem::ControlHistogramLevels &&
        item->Data().metaType() == QMetaType::fromType<HistogramFactoryData>())
        for (const std::string& key : item->Data().value<HistogramFactoryData>().keys)
            visit(PropertyAddress(item->OwnerID(), key));
    if (item->ControlType() == TreeItem::ControlColorCorrection &&
        item->Data().metaType() == QMetaType::fromType<ColorCorrectionControlFactoryData>()) {
        for (const std::string& key : item->Data().value<ColorCorrectionControlFactoryData>().keys)
            visit(PropertyAddress(item->OwnerID(), key));
        // A colour-correction row ends here without its own key, in line with the empty text that
        // KeyTextOf gives it.
        return;
    }
    visit(PropertyAddress(item->OwnerID(), item->Key()));
}

// Visits a row before its children, and goes on to the children whatever visit did with the row.
// The visitor must not add or remove children, since the lists are being walked.
void ForEachInSubtree(const TreeItemPtr& item, const std::function<void(const TreeItemPtr&)>& visit) {
    visit(item);
    for (const TreeItemPtr& child : item->Children())
        ForEachInSubtree(child, visit);
}

// The rows of item's subtree, item first, depth first.
void CollectSubtree(const TreeItemPtr& item, std::vector<const TreeItemPtr*>& rows) {
    // Stores the addresses of the shared pointers and not copies of them, so the child lists must
    // stay as they are for as long as rows is in use.
    rows.push_back(&item);
    for (const TreeItemPtr& child : item->Children())
        CollectSubtree(child, rows);
}

// The text of the last owner asked for: the rows of one object share it, and making it from the
// identifier is most of the cost of a row's key.
class OwnerText {
public:
    // The returned reference is overwritten by the next call with another id, so use it before
    // asking again. The known_ flag is needed because a first id equal to a default-constructed
    // one would otherwise be answered with the empty initial text.
    const QString& Of(const kcore::KtID& id) {
        if (!known_ || id != id_) {
            id_ = id;
            text_ = DataUtilities::IdentifierText(id);
            known_ = true;
        }
        return text_;
    }

private:
    kcore::KtID id_;
    QString text_;
    bool known_ = false;
};

// Gives the text a row is filed under, or an empty one for a row without a text of its own.
QString KeyTextOf(const TreeItemPtr& item, OwnerText& owner) {
    switch (item->ObjectType()) {
    case DataTypePropertyGroup: {
        // A group's text is built on the stored key of its parent, so the parent must have been
        // given its key first. A group Material under a row with key K becomes K/Material, a group
        // Shadow inside that one K/Material/Shadow, and a group directly below the root starts
        // with the slash.
        const TreeItemPtr parent = item->Parent().lock();
        const QString parentKey =
            parent && parent->ItemKind() != TreeItem::KindRoot ? parent->CacheKey() : QString();
        return parentKey + QLatin1Char('/') + item->Name();
    }
    case DataTypeFieldRow:
        return DataUtilities::FieldIdentifier(owner.Of(item->OwnerID()), item->SubType());
    case DataTypePropertyRow:
        // The colour-correction row is found only through the keys of its nine properties.
        if (item->ControlType() == TreeItem::ControlColorCorrection)
            return QString();
        return DataUtilities::FieldIdentifier(owner.Of(item->OwnerID()), item->Key());
    default:
        return QString::fromStdString(item->ObjectID().ToStdString());
    }
}

// The enabled and modified states of one object's properties, its property manager and plug-in
// instance looked up once for all the rows that ask.
class PropertyStates {
public:
    // Only a reference to the object is kept, so the variant must outlive this helper. Nothing is
    // looked up until the first question, so a subtree without property rows never asks for a
    // property manager.
    PropertyStates(DataType type, const QVariant& object) : type_(type), object_(object) {}

    bool Modified(const std::string& key) {
        if (key.empty())
            return false;
        project::PropertyManager& manager = Manager();
        if (!manager.HasProperty(key.c_str()))
            return false;
        // Key frames count as a modification by themselves, even if the value equals the default.
        return !manager.KeyFrames(key.c_str()).IsEmpty() || !manager.IsDefault(key.c_str());
    }

    // Answers true unless a plug-in instance says that the property is hidden: an unknown
    // property, an object without an instance and a missing interface state leave the row shown.
    // Exceptions other than runtime errors reach the caller.
    bool Enabled(const std::string& key) {
        if (!Manager().HasProperty(key.c_str()))
            return true;
        const std::shared_ptr<project::AbstractPluginInstance>& instance = Instance();
        if (!instance)
            return true;
        try {
            return instance->PropertyUIState(key.c_str()).visible;
        } catch (const std::runtime_error&) {
            // A property the plug-in gave no interface state has nothing that hides it.
            return true;
        }
    }

private:
    project::PropertyManager& Manager() {
        if (manager_ == nullptr)
            manager_ = &DataUtilities::GetPropertyManager(type_, object_);
        return *manager_;
    }
    const std::shared_ptr<project::AbstractPluginInstance>& Instance() {
        // A null instance is a valid answer, the one for types that are neither transitions nor
        // effects, so the flag and not the pointer tells whether the look-up was done.
        if (!instanceKnown_) {
            if (type_ == DataTypeTransition)
                instance_ = DataUtilities::detail::ObjectOf<project::Transition>(object_);
            else if (type_ == DataTypeVisualEffect || type_ == DataTypeAudioEffect)
                instance_ = DataUtilities::detail::ObjectOf<project::EffectInstance>(object_);
            instanceKnown_ = true;
        }
        return instance_;
    }

    DataType type_;
    const QVariant& object_;
    project::PropertyManager* manager_ = nullptr;
    std::shared_ptr<project::AbstractPluginInstance> instance_;
    bool instanceKnown_ = false;
};

// The keys a row is filed under besides its own: those of the properties a levels or
// colour-correction row edits together.
QStringList ExtraKeysOf(const TreeItemPtr& item) {
    // The text counterpart of ForEachAddressOf. Both must name the same properties, or a look-up
    // by text and one by address would answer different rows. Remove computes the list anew, so
    // the control type and data of a row should not change while it is filed.
    QStringList keys;
    if (item->ObjectType() != DataTypePropertyRow)
        return keys;
    if (item->ControlType() == TreeItem::ControlHistogramLevels &&
        item->Data().metaType() == QMetaType::fromType<HistogramFactoryData>())
        for (const std::string& key : item->Data().value<HistogramFactoryData>().keys)
            keys.append(DataUtilities::FieldIdentifier(item->OwnerID(), key));
    if (item->ControlType() == TreeItem::ControlColorCorrection &&
        item->Data().metaType() == QMetaType::fromType<ColorCorrectionControlFactoryData>())
        for (const std::string& key : item->Data().value<ColorCorrectionControlFactoryData>().keys)
            keys.append(DataUtilities::FieldIdentifier(item->OwnerID(), key));
    return keys;
}

// Without a model the change stays silent, which is how Insert sets up rows before anyone is told
// about them.
void Post(const CommonModelPtr& model, const TreeItemPtr& row, DataField field, const QVariant& value) {
    if (model)
        model->NotifyDataChanged(row->ObjectType(), row->ObjectID(), field, 1, value);
}

// Sets the parent's derived states from its children.
void RefreshFromChildren(const TreeItemPtr& parent, int mask, bool namedGroupsOnly,
                         const CommonModelPtr& model) {
    // A parent is visible if at least one child is, and modified if at least one child is. With
    // children that are hidden and unmodified, and visible and modified, it becomes both visible
    // and modified; without children it would become neither.
    bool anyVisible = false;
    bool anyModified = false;
    for (const TreeItemPtr& child : parent->Children()) {
        anyVisible = anyVisible || child->IsVisible();
        anyModified = anyModified || child->IsModified();
    }
    // The restriction to named groups concerns visibility alone: with it, an object row keeps its
    // own visible state but still takes its modified state from its children.
    if ((mask & TreeItemCache::RefreshVisible) &&
        (!namedGroupsOnly || parent->ObjectType() == DataTypePropertyGroup) &&
        parent->IsVisible() != anyVisible) {
        parent->SetVisible(anyVisible);
        Post(model, parent, DataFieldRowVisible, anyVisible);
    }
    // Here the notification carries the row itself, whereas the one for visibility carries the
    // plain boolean, so a receiver has to unpack the two differently.
    if ((mask & TreeItemCache::RefreshModified) && parent->IsModified() != anyModified) {
        parent->SetModified(anyModified);
        Post(model, parent, DataFieldRowModified, QVariant::fromValue(parent));
    }
}

} // namespace

TreeItemCache::TreeItemCache() : m_d(new Private) {
    m_d->byId.insert(m_d->root->ObjectID(), m_d->root);
}

TreeItemCache::~TreeItemCache() = default;

void TreeItemCache::Clear() {
    // The root object survives with its id, so pointers to it that others hold still name the
    // tree's root after clearing.
    m_d->root->ClearChildren();
    m_d->byId.clear();
    m_d->byKey.clear();
    m_d->byAddress.clear();
    m_d->byId.insert(m_d->root->ObjectID(), m_d->root);
}

// Files item and its whole subtree. The ids are checked in full before the first entry is made, so
// a duplicate throws with the indexes and the rows untouched.
void TreeItemCache::Insert(DataType type, const QVariant& object, const TreeItemPtr& item, int mask) {
    std::vector<const TreeItemPtr*> rows;
    CollectSubtree(item, rows);
    std::vector<kcore::KtID> ids;
    ids.reserve(rows.size());
    for (const TreeItemPtr* row : rows) {
        if (m_d->byId.contains((*row)->ObjectID()))
            throw std::domain_error("item already cached");
        ids.push_back((*row)->ObjectID());
    }
    // Sorting brings equal ids together, so a duplicate inside the new subtree shows up as two
    // neighbours: b, a, b becomes a, b, b.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        throw std::domain_error("item already cached");

    OwnerText owner;
    PropertyStates states(type, object);
    // The rows come parents first, which KeyTextOf relies on: by the time a group is reached, its
    // parent already holds its cache key.
    for (const TreeItemPtr* entry : rows) {
        const TreeItemPtr& row = *entry;
        const QString key = KeyTextOf(row, owner);
        for (const QString& extra : ExtraKeysOf(row))
            m_d->byKey.insert(extra, row);
        // Property rows get their states from the object. Rows above them are derived from these
        // values afterwards, so this has to be done for the whole subtree before the refresh at
        // the end.
        if (row->ObjectType() == DataTypePropertyRow) {
            row->SetVisible(states.Enabled(row->Key()));
            row->SetModified(states.Modified(row->Key()));
        }
        if (!key.isEmpty()) {
            row->SetCacheKey(key);
            m_d->byKey.insert(key, row);
        }
        ForEachAddressOf(row, [&](RowAddress address) { m_d->byAddress.insert(std::move(address), row); });
        m_d->byId.insert(row->ObjectID(), row);
    }
    // The parent of item serves as the stop, so item and the rows below it are brought up to date
    // while the rows above are left to the caller.
    RefreshSubtreeStates(item, mask, item->Parent().lock(), nullptr);
}

// Takes the subtree out of the indexes but leaves it linked to its parent; unlinking is up to the
// caller. The first walk only checks, so that a row that is not cached, or whose id belongs to a
// different row, throws before an entry is removed.
void TreeItemCache::Remove(const TreeItemPtr& item) {
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        if (m_d->byId.value(row->ObjectID()) != row)
            throw std::domain_error("item not cached");
    });
    // Only this subtree's own entries go: another row filed under the same text stays findable.
    ForEachInSubtree(item, [&](const TreeItemPtr& row) {
        for (const QString& extra : ExtraKeysOf(row))
            m_d->byKey.remove(extra, row);
        // The stored key is used instead of a newly made one, so a group that was renamed since
        // its entry is still found under its old text.
        if (!row->CacheKey().isEmpty())
            m_d->byKey.remove(row->CacheKey(), row);
        ForEachAddressOf(row, [&](const RowAddress& address) { m_d->byAddress.remove(address, row); });
        m_d->byId.remove(row->ObjectID());
    });
}

// Moves a row below the target, into the first row there that has the same object type as its old
// parent. Item throws for an unknown row or target, before the tree is changed, and the failures
// after detaching put the row back at its old index.
void TreeItemCache::MoveItem(const kcore::KtID& id, const kcore::KtID& parentId, qsizetype index,
                             const kcore::KtID& ownerId) {
    const TreeItemPtr row = Item(id);
    const TreeItemPtr target = parentId == m_d->root->ObjectID() ? m_d->root : Item(parentId);
    const TreeItemPtr oldParent = row->Parent().lock();
    if (!oldParent)
        throw std::domain_error("group item does not exist");
    // Detached first, so that the search never finds the row's own subtree.
    const int oldIndex = row->Row();
    oldParent->RemoveChild(row);
    const TreeItemPtr group = FindItemOfDataType(target, oldParent->ObjectType());
    if (!group) {
        oldParent->InsertChild(oldIndex, row);
        throw std::domain_error("group item does not exist");
    }
    try {
        // The index is brought into range instead of being refused: with three children, 7 appends
        // at 3 and -2 inserts at 0.
        group->InsertChild(int(std::clamp<qsizetype>(index, 0, group->Children().size())), row);
    } catch (...) {
        oldParent->InsertChild(oldIndex, row);
        throw;
    }
    // A row's address holds its owner: it is filed again under the new one, so that its removal
    // finds it.
    ForEachAddressOf(row, [&](const RowAddress& address) { m_d->byAddress.remove(address, row); });
    // Both walks read the owner from the row at the time they run, so the change has to sit
    // exactly between removing the old addresses and adding the new ones.
    row->SetOwnerID(ownerId);
    ForEachAddressOf(row, [&](RowAddress address) { m_d->byAddress.insert(std::move(address), row); });
}

const TreeItemPtr& TreeItemCache::RootItem() const {
    return m_d->root;
}

bool TreeItemCache::Contains(const kcore::KtID& id) const {
    return m_d->byId.contains(id);
}

// Throws for an unknown id. Callers that cannot be sure of the id ask Contains first, as
// CachedItem of the model does.
TreeItemPtr TreeItemCache::Item(const kcore::KtID& id) const {
    const auto it = m_d->byId.constFind(id);
    if (it == m_d->byId.constEnd())
        throw std::domain_error("item id not cached");
    return *it;
}

// Of several rows under one text the last one entered is answered, and a null pointer if there is
// none.
TreeItemPtr TreeItemCache::ItemByKey(const QString& key) const {
    return m_d->byKey.value(key);
}

QList<TreeItemPtr> TreeItemCache::ItemsByKey(const QString& key) const {
    return m_d->byKey.values(key);
}

// Answers the root when nothing is filed, so callers get a row they can use but must compare it
// with the root to notice a miss.
TreeItemPtr TreeItemCache::FieldItem(const kcore::KtID& id, int field) const {
    const TreeItemPtr item = m_d->CachedAt(FieldAddress(id, field));
    return item ? item : m_d->root;
}

QList<TreeItemPtr> TreeItemCache::FieldItems(const kcore::KtID& id, int field) const {
    const QList<TreeItemPtr> items = m_d->byAddress.values(FieldAddress(id, field));
    return items.isEmpty() ? QList<TreeItemPtr>{m_d->root} : items;
}

TreeItemPtr TreeItemCache::PropertyItem(const kcore::KtID& id, const std::string& key) const {
    const TreeItemPtr item = m_d->CachedAt(PropertyAddress(id, key));
    return item ? item : m_d->root;
}

// A miss gives an empty list here, unlike FieldItems, which answers a list holding the root.
// RefreshPropertyModified can thus loop over the result without touching the root.
QList<TreeItemPtr> TreeItemCache::PropertyItems(const kcore::KtID& id, const std::string& key) const {
    return m_d->byAddress.values(PropertyAddress(id, key));
}

// Works the state out once and gives it to each row filed under the property. Throws if the object
// itself has no row in the cache.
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
    // Contains comes first because Item would throw for an owner without a row. The stop moves up
    // only if the row directly above the owner's row is a free particle system.
    if (stop->ObjectType() == DataTypeEmitterSystem && Contains(objectRow->OwnerID()))
        if (const TreeItemPtr parent = Item(objectRow->OwnerID())->Parent().lock();
            parent && parent->ObjectType() == DataTypeFreeParticleSystem)
            stop = parent;
    for (const TreeItemPtr& row : PropertyItems(id, key)) {
        // A row already in the right state is skipped together with its ancestors, which saves the
        // climb for repeated notifications of an unchanged state.
        if (row->ObjectType() == DataTypeNone || row->IsModified() == modified)
            continue;
        row->SetModified(modified);
        Post(model, row, DataFieldRowModified, QVariant::fromValue(row));
        PropagateStatesUp(row, RefreshModified, stop, model);
    }
}

// Changes only the last row entered for the property and does nothing if there is none. The
// notification is sent even if the state was the same before, and the ancestors are not refreshed.
void TreeItemCache::SetPropertyVisible(const kcore::KtID& id, const std::string& key, bool visible,
                                       const CommonModelPtr& model) {
    if (const TreeItemPtr row = m_d->CachedAt(PropertyAddress(id, key))) {
        row->SetVisible(visible);
        Post(model, row, DataFieldRowVisible, visible);
    }
}

void TreeItemCache::SetFieldVisible(const kcore::KtID& id, int field, bool visible,
                                    const CommonModelPtr& model) {
    if (const TreeItemPtr row = m_d->CachedAt(FieldAddress(id, field))) {
        row->SetVisible(visible);
        Post(model, row, DataFieldRowVisible, visible);
    }
}

void TreeItemCache::SetGroupVisible(const kcore::KtID& id, const QString& suffix, bool visible,
                                    const CommonModelPtr& model) {
    // The suffix carries its own slash, as in /Material, because the text must equal the key the
    // group was filed under at its entry.
    if (const TreeItemPtr row = m_d->CachedAt(DataUtilities::NamedItemIdentifier(id, suffix))) {
        row->SetVisible(visible);
        Post(model, row, DataFieldRowVisible, visible);
    }
}

// Property rows are filed by key and not by name, so a new name leaves the indexes valid.
void TreeItemCache::SetPropertyName(const kcore::KtID& id, const std::string& key, const QString& name,
                                    const CommonModelPtr& model) {
    if (const TreeItemPtr row = m_d->CachedAt(PropertyAddress(id, key))) {
        row->SetName(name);
        Post(model, row, DataFieldRowName, name);
    }
}

void TreeItemCache::SetPropertyControlMode(const kcore::KtID& id, const std::string& key, int mode,
                                           const CommonModelPtr& model) {
    if (const TreeItemPtr row = m_d->CachedAt(PropertyAddress(id, key))) {
        row->SetControlMode(mode);
        Post(model, row, DataFieldRowControlMode, mode);
    }
}

void TreeItemCache::PropagateRowFlags(const TreeItemPtr& row, int options, const TreeItemPtr& ownerRow,
                                      const CommonModelPtr& model) {
    PropagateStatesUp(row, options, ownerRow, model);
}

namespace {

constexpr int kControls2D = 1000;
constexpr int kControls3D = 1001;

// The rules that show a layer's rows, bound to one layer and one model.
struct LayerRows {
    // The cache and the model are held by reference, so an object of this type is meant for the
    // length of one call and must not be stored.
    TreeItemCache& cache;
    kcore::KtID id;
    const CommonModelPtr& model;

    // Keys without a row are passed over by the cache, so a list may name properties that a given
    // layer does not show.
    void Show(std::initializer_list<const char*> keys, bool visible) const {
        for (const char* key : keys)
            cache.SetPropertyVisible(id, key, visible, model);
    }
    void Field(int field, bool visible) const { cache.SetFieldVisible(id, field, visible, model); }
    // A flat layer shows a single rotation, so its label needs no axis; turned in space it stands
    // beside the X and Y rows and has to name its own.
    void RotationLabel(bool threeD) const {
        cache.SetPropertyName(id, project::keys::kRotationZ,
                              threeD ? QCoreApplication::translate("TreeItemCache", "Rotation (Z)")
                                     : QCoreApplication::translate("TreeItemCache", "Rotation"),
                              model);
    }
    void Controls(bool threeD) const {
        for (const char* key : {project::keys::kAnchorPoint, project::keys::kPosition, project::keys::kScale})
            cache.SetPropertyControlMode(id, key, threeD ? kControls3D : kControls2D, model);
    }
    // The transform of a flat layer, or of one turned in space.
    void Transform(bool threeD, bool opacity) const {
        // Opacity has a switch of its own because an unrolled asset layer shows the spatial rows
        // without it.
        Show({project::keys::kOpacity}, opacity);
        Show({project::keys::kAnchorPoint, project::keys::kPosition, project::keys::kScale}, true);
        Show({project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY}, threeD);
        Show({project::keys::kRotationZ}, true);
        RotationLabel(threeD);
        Controls(threeD);
    }
    void Material(bool material, bool billboard) const {
        // The group heading is switched separately from its properties, since setting a property
        // row visible or hidden does not reach its parent.
        cache.SetGroupVisible(id, QStringLiteral("/Material"), material, model);
        Show({project::keys::kIlluminated, project::keys::kReceiveShadows, project::keys::kCastShadows,
              project::keys::kCastShadowsIfLayerDisabled},
             material);
        Show({project::keys::kBillboardedShadows, project::keys::kBillboardedLights}, billboard);
        Show({project::keys::kMatAmbient, project::keys::kMatDiffuse, project::keys::kMatSpecular,
              project::keys::kMatShininess, project::keys::kMatEmissiveColor},
             material);
    }
};

} // namespace

// Applies the visibility, label and control rules of the layer's type to its rows. It has to run
// again after a change of dimensions, orientation, light type or source, as it reads them once.
// Later calls override earlier ones for the same row, so their order matters.
void TreeItemCache::UpdateLayerItems(const std::shared_ptr<project::AbstractLayer>& layer,
                                     const CommonModelPtr& model) {
    using project::LayerDimensions;
    const LayerRows rows{*this, layer->ID(), model};
    const LayerDimensions d = layer->Dimensions();
    switch (layer->Type()) {
    case project::LayerType::AssetLayer: {
        const auto& asset = static_cast<const project::AssetLayer&>(*layer);
        const bool video = asset.AssetHadVideo();
        rows.Field(DataFieldLayerVisible, video);
        rows.Field(DataFieldLayerMuted, asset.AssetHadAudio());
        if (video) {
            rows.Field(DataFieldLayerBlendMode, d != LayerDimensions::Unrolled3D);
            rows.Field(DataFieldAssetLayerAlignment, d == LayerDimensions::Plane3D);
            if (asset.AssetType() == project::AssetType::CompositionAsset)
                rows.Field(DataFieldAssetLayerPromoteLights, d == LayerDimensions::Unrolled3D);
            // A flat layer gets the flat transform with opacity, a plane the spatial one with
            // opacity, and an unrolled layer the spatial one without it.
            if (d == LayerDimensions::Dimensions2D)
                rows.Transform(false, true);
            else
                rows.Transform(true, d == LayerDimensions::Plane3D);
        } else {
            rows.Field(DataFieldLayerBlendMode, false);
            rows.Field(DataFieldAssetLayerAlignment, false);
            rows.Field(DataFieldAssetLayerPromoteLights, false);
        }
        // Material needs both video and a plane in space; the billboard rows also need one of the
        // three orientations that face the camera or the target.
        const bool material = video && d == LayerDimensions::Plane3D;
        const project::AutoOrient orient = asset.AutoOrientation();
        rows.Material(material, material && (orient == project::AutoOrient::TowardsActiveCamera ||
                                             orient == project::AutoOrient::TowardsActiveCameraToo ||
                                             orient == project::AutoOrient::TowardsTarget));
        break;
    }
    case project::LayerType::CameraLayer:
        rows.Show({project::keys::kTarget},
                  static_cast<const project::CameraLayer&>(*layer).AutoOrientation() ==
                      project::AutoOrient::TowardsTarget);
        break;
    case project::LayerType::LightLayer: {
        const auto t = static_cast<const project::LightLayer&>(*layer).LightSourceType();
        // The three calls narrow each other down and must keep this order. For a directional light
        // the first shows all eleven rows, the second keeps the target, and the third hides the
        // orientation and rotations again. For an ambient light the three calls hide their rows.
        rows.Show({project::keys::kPosition, project::keys::kTarget, project::keys::kOrientation,
                   project::keys::kRotationX, project::keys::kRotationY, project::keys::kRotationZ,
                   project::keys::kShadowOpacity, project::keys::kShadowDiffusion,
                   project::keys::kCastShadows, project::keys::kReach, project::keys::kFalloff},
                  t != project::LightLayer::Ambient);
        rows.Show({project::keys::kTarget},
                  t == project::LightLayer::Spot || t == project::LightLayer::Directional);
        rows.Show({project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY,
                   project::keys::kRotationZ, project::keys::kSpotlightAngle,
                   project::keys::kSpotlightFeather},
                  t == project::LightLayer::Spot);
        break;
    }
    case project::LayerType::GradeLayer:
        // With other dimensions the transform rows stay as they were.
        if (d == LayerDimensions::Dimensions2D || d == LayerDimensions::Plane3D)
            rows.Transform(d == LayerDimensions::Plane3D, true);
        break;
    case project::LayerType::PointLayer:
        if (d == LayerDimensions::Dimensions2D || d == LayerDimensions::Plane3D) {
            const bool threeD = d == LayerDimensions::Plane3D;
            rows.Show({project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY},
                      threeD);
            rows.RotationLabel(threeD);
            rows.Controls(threeD);
        }
        break;
    case project::LayerType::TextLayer: {
        if (d == LayerDimensions::Dimensions2D || d == LayerDimensions::Plane3D)
            rows.Transform(d == LayerDimensions::Plane3D, true);
        // Called for each kind of dimensions, so that the material rows are hidden again when the
        // layer leaves the plane. The billboard rows stay hidden for text.
        rows.Material(d == LayerDimensions::Plane3D, false);
        break;
    }
    case project::LayerType::Effect3DLayer:
        break;
    }
}

// Looks up the property manager on each call; for many rows of one object a shared PropertyStates,
// as in Insert, does that once.
bool IsPropertyModified(DataType type, const QVariant& object, const std::string& key) {
    return PropertyStates(type, object).Modified(key);
}

bool IsPropertyEnabled(DataType type, const QVariant& object, const std::string& key) {
    return PropertyStates(type, object).Enabled(key);
}

// Searches depth first, beginning with root itself, so a match deep below the first child wins
// over the second child. Answers null for a null root or no match.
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

// The row itself counts as the first candidate, before its parents.
TreeItemPtr FindAncestorOfType(const TreeItemPtr& row, DataType type) {
    for (TreeItemPtr r = row; r; r = r->Parent().lock())
        if (r->ObjectType() == type)
            return r;
    return {};
}

// The root is never an answer: null means that item was null or that it and the rows between it
// and the root are hidden.
TreeItemPtr FirstVisibleAncestorOrSelf(const TreeItemPtr& item) {
    for (TreeItemPtr row = item; row && row->ItemKind() != TreeItem::KindRoot; row = row->Parent().lock())
        if (row->IsVisible())
            return row;
    return {};
}

// Goes down to the leaves first and lets each row refresh its parent, so a parent is worked out
// once per child and is final after the last one. Until then it may rest on older states of later
// children, and a model can hear of a change that is taken back. The states of stop itself are not
// touched.
void RefreshSubtreeStates(const TreeItemPtr& row, int mask, const TreeItemPtr& stop,
                          const CommonModelPtr& model) {
    for (const TreeItemPtr& child : row->Children())
        RefreshSubtreeStates(child, mask, stop, model);
    const TreeItemPtr parent = row->Parent().lock();
    if (!parent || parent == stop)
        return;
    RefreshFromChildren(parent, mask, true, model);
}

void PropagateStatesUp(const TreeItemPtr& row, int mask, const TreeItemPtr& stop,
                       const CommonModelPtr& model) {
    // The climb includes stop and ends before its parent. In Root, Layer, Group, Property with
    // Layer as stop, Group and then Layer are refreshed. The topmost row, which has no parent, is
    // left out in any case, so a null stop means climbing to just below it.
    const TreeItemPtr stopParent = stop ? stop->Parent().lock() : TreeItemPtr();
    for (TreeItemPtr r = row->Parent().lock(); r && r != stopParent && r->Parent().lock();
         r = r->Parent().lock())
        RefreshFromChildren(r, mask, false, model);
}

// Numbers the rows in the order they appear when fully expanded, with 0 for row: with children A,
// holding A1, and B, these get 1, 2 and 3. The numbers are not kept up to date, so call it again
// after rows were added, removed or moved.
void NumberRows(const TreeItemPtr& row) {
    int counter = 0;
    const std::function<void(const TreeItemPtr&)> number = [&](const TreeItemPtr& r) {
        r->SetTreeOrder(counter++);
        for (const TreeItemPtr& child : r->Children())
            number(child);
    };
    number(row);
}

void SetVisibleRecursive(const TreeItemPtr& row, bool visible, const CommonModelPtr& model) {
    ForEachInSubtree(row, [&](const TreeItemPtr& r) {
        // Leaves only this row out; its children are still visited, since they may differ from it.
        if (r->IsVisible() == visible)
            return;
        r->SetVisible(visible);
        Post(model, r, DataFieldRowVisible, visible);
    });
}

TreeItemCacheModel::TreeItemCacheModel() = default;

TreeItemCacheModel::~TreeItemCacheModel() = default;

TreeItemPtr TreeItemCacheModel::RootItem() const {
    return m_items.RootItem();
}

// Turns the exception for an unknown id into a null pointer, which callers have to check.
TreeItemPtr TreeItemCacheModel::CachedItem(const kcore::KtID& id) const {
    return m_items.Contains(id) ? m_items.Item(id) : TreeItemPtr();
}

TreeItemPtr TreeItemCacheModel::ItemByKey(const QString& key) const {
    return m_items.ItemByKey(key);
}

QList<TreeItemPtr> TreeItemCacheModel::ItemsByKey(const QString& key) const {
    return m_items.ItemsByKey(key);
}

// As in the cache, a miss answers the root and not null.
TreeItemPtr TreeItemCacheModel::FieldItem(const kcore::KtID& id, int field) const {
    return m_items.FieldItem(id, field);
}

QList<TreeItemPtr> TreeItemCacheModel::FieldItems(const kcore::KtID& id, int field) const {
    return m_items.FieldItems(id, field);
}

TreeItemPtr TreeItemCacheModel::PropertyItem(const kcore::KtID& id, const std::string& key) const {
    return m_items.PropertyItem(id, key);
}

QList<TreeItemPtr> TreeItemCacheModel::PropertyItems(const kcore::KtID& id, const std::string& key) const {
    return m_items.PropertyItems(id, key);
}

} // namespace oxel::ui::common

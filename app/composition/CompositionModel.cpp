/*
 * Keeps a tree of rows, per-type object caches and a key-frame time index in step with one
 * composition, by reacting to notifications about inserted, removed and changed objects. An
 * inserted object enters its cache in BeforeInserted, and AfterInserted then posts its key frames
 * and children, so one post for a layer walks down its whole subtree. Removal mirrors this:
 * BeforeRemoved posts the children first, and AfterRemoved drops the row and cache entry once they
 * are gone. Change hooks move rows, follow key-frame times and adjust the selection before handing
 * the change to an observer. The hooks share the state in Private, which is filled by Initialize;
 * until that enables the model, SetSelection does nothing.
 */
#include <composition/CompositionModel.h>

#include <composition/CompositionActions.h>
#include <composition/CompositionObjectIndex.h>
#include <composition/CompositionObservers.h>
#include <composition/CompositionPluginInstanceData.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/FieldIdentifiers.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/ParticleMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/Effect3DLayer.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>
#include <pyrel/Particle3DEffect.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace oxel::ui::composition {

using common::DataTypeNone;
using kcore::KtID;

// --- key-frame row index ------------------------------------------------------------------------

void KeyFrameRowIndex::Insert(const QString& key, const KtID& keyFrame, int time) {
    // A key frame counts at one time at most, so an earlier position is withdrawn before the new
    // one is recorded. Inserting the same key frame at 10 and then at 25 would otherwise leave a
    // count at 10, and Contains would go on reporting a key frame there.
    if (const auto it = m_keyFrameTimes.constFind(keyFrame); it != m_keyFrameTimes.constEnd())
        Remove(key, keyFrame, *it);
    m_keyFrameTimes.insert(keyFrame, time);
    // The count is per row and time, not per key frame: two key frames of one row at time 10 give
    // 2, and time 10 stays occupied until both are gone. operator[] creates a missing row or a
    // missing count of 0 first.
    ++m_times[key][time];
}

void KeyFrameRowIndex::Remove(const QString& key, const KtID& keyFrame, int time) {
    const auto keyIt = m_times.find(key);
    // A row that never had an insertion is left alone, and so is the key frame's remembered time.
    if (keyIt == m_times.end())
        return;
    m_keyFrameTimes.remove(keyFrame);
    const auto timeIt = keyIt->find(time);
    // The entry is erased when its count reaches zero because Contains tests for the entry, not
    // for its value. With a count of 2 the first removal leaves 1 and the time stays listed; the
    // second erases it. The row itself remains with an empty map until Clear, and Move depends on
    // that.
    if (timeIt != keyIt->end() && --*timeIt <= 0)
        keyIt->erase(timeIt);
}

void KeyFrameRowIndex::Move(const QString& key, const KtID& keyFrame, int newTime) {
    // Only rows that have had an insertion accept a move. For a row whose single key frame goes
    // from 10 to 20, Remove empties the inner map but keeps the row, and the count is then added
    // at 20.
    if (!m_times.contains(key))
        return;
    // Remove erases the very entry the iterator points at; this works because the time is passed
    // by value and the iterator is not used again.
    if (const auto it = m_keyFrameTimes.constFind(keyFrame); it != m_keyFrameTimes.constEnd())
        Remove(key, keyFrame, *it);
    m_keyFrameTimes.insert(keyFrame, newTime);
    ++m_times[key][newTime];
}

bool KeyFrameRowIndex::Contains(const QString& key, int time) const {
    const auto it = m_times.constFind(key);
    // A lookup by find rather than operator[], so asking about an unknown row or time never
    // creates an entry that would then count as present.
    return it != m_times.constEnd() && it->contains(time);
}

void KeyFrameRowIndex::Clear() {
    m_times.clear();
    m_keyFrameTimes.clear();
}

bool KeyFrameRowIndex::TimeOf(const KtID& keyFrame, int* time) const {
    const auto it = m_keyFrameTimes.constFind(keyFrame);
    if (it == m_keyFrameTimes.constEnd())
        return false;
    // The time is optional for the caller: a null pointer turns this into a plain test for whether
    // the key frame is known. On a false result the output is left untouched.
    if (time)
        *time = *it;
    return true;
}

// --- private state ------------------------------------------------------------------------------

namespace {

// Guards that give a flag or counter back on every exit.
struct FlagScope {
    // Restores the value found on entry rather than a fixed false, so nested scopes on one flag
    // unwind correctly: an inner scope ending does not clear what an outer scope set.
    bool& flag;
    bool previous;
    FlagScope(bool& f, bool value) : flag(f), previous(f) { flag = value; }
    ~FlagScope() { flag = previous; }
};

// Counts nesting instead of storing a flag, since the hooks re-enter themselves while they post
// child objects. The count falls back by one on an exception too, so a failed child post does not
// leave later insertions looking nested.
struct DepthScope {
    unsigned& depth;
    explicit DepthScope(unsigned& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

// Works through the model's accessor pair, so the state before the scope comes back even when
// hooks were already suppressed by a caller.
struct HooksSuppressedScope {
    CompositionModel& model;
    bool previous;
    explicit HooksSuppressedScope(CompositionModel& m) : model(m), previous(m.AreHooksSuppressed()) {
        model.SetHooksSuppressed(true);
    }
    ~HooksSuppressedScope() { model.SetHooksSuppressed(previous); }
};

} // namespace

// Adds the session state to the object index that the base class holds. The model's public lookups
// forward here, and the hooks use the inherited caches and rows directly.
struct CompositionModel::Private : CompositionObjectIndex {
    Private(CompositionModel& model, common::TreeItemCache& rows) : CompositionObjectIndex(model, rows) {}

    project::CompositionAssetPtr composition;
    common::OxelDocumentPtr document;
    // Assigned in the constructor body of the model, not here, so ClearCaches must not be called
    // before that assignment.
    CompositionModel* owner = nullptr;

    int toolMode = 0;
    // The top-level row above the focused object, as last worked out by SetSelection; empty when
    // nothing single is in focus.
    TreeItemPtr currentItem;
    // The selection that modified selections are merged with. SetSelection replaces it unless the
    // caller passes SelectionKeepAnchor, so a run of such calls is measured against one fixed
    // starting point.
    SelectionByType anchor;
    // Null until Initialize creates it, which is why the hooks test it before use.
    std::shared_ptr<CompositionPluginInstanceData> pluginData;
    std::shared_ptr<TransactionObserver> transactionObserver;
    std::shared_ptr<ChangeObserver> changeObserver;
    KeyFrameRowIndex keyFrameIndex;
    // Supplied from outside through SetActions and possibly null. Without it a moved object still
    // has its row moved, but its layer is not selected.
    std::shared_ptr<CompositionActions> actions;
    bool building = false;
    // Set while a failed insertion is withdrawn: removals skip what never entered.
    bool withdrawing = false;
    // Zero outside AfterInserted. Children posted from within that hook see a higher value, which
    // is how the object that started an insertion is told apart from those that came along with
    // it.
    unsigned insertionDepth = 0;

    void ClearCaches() {
        // The path point selection, the current row and the anchor refer to objects by id or row,
        // so they are dropped together with the caches; otherwise they would name entries that a
        // rebuild has replaced.
        Clear();
        owner->SelectedPathPoints().clear();
        keyFrameIndex.Clear();
        currentItem.reset();
        anchor.clear();
    }
};

// --- construction -------------------------------------------------------------------------------

CompositionModel::CompositionModel(const common::OxelDocumentPtr& document,
                                   const project::CompositionAssetPtr& composition)
    : m_d(new Private(*this, Items())) {
    // Meta-types come first because the members created below work with objects wrapped in
    // QVariant.
    RegisterCompositionMetaTypes();
    m_d->composition = composition;
    m_d->document = document;
    m_d->owner = this;
    // Both observers are created here and not replaced in this code, so their getters can return
    // references without a null test.
    m_d->transactionObserver = std::make_shared<TransactionObserver>(*this);
    m_d->changeObserver = std::make_shared<ChangeObserver>(*this);
    // The model starts disabled, and SetSelection returns at once in that state. Filling it waits
    // for Initialize, since shared_from_this and weak_from_this give nothing usable until a
    // shared_ptr owns the model.
    SetEnabled(false);
}

// Defined after Private is complete, because destroying the object behind m_d needs the full type.
CompositionModel::~CompositionModel() = default;

void CompositionModel::Initialize() {
    // Declared before the transaction guard and so destroyed after it: IsBuilding still returns
    // true while the transaction end is being announced.
    FlagScope building(m_d->building, true);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    // Initialization may run inside a transaction that someone else opened. Begin and end are then
    // both skipped, as ending it here would close the caller's transaction early.
    const bool outer = processor.IsInTransaction();
    struct TransactionScope {
        common::CommandProcessor& processor;
        bool outer;
        ~TransactionScope() {
            if (!outer)
                processor.NotifyTransactionEnd();
        }
    } transactionScope{processor, outer};
    if (!outer)
        processor.NotifyTransactionBegin();

    // Enabling has to precede the SetSelection call below, which is ignored on a disabled model.
    // Clearing before the layers are posted lets Initialize run again on a filled model without
    // meeting the old entries.
    SetEnabled(true);
    m_d->ClearCaches();
    // Holds the model weakly, so the plugin data, itself owned by the model, does not form an
    // ownership cycle that would keep both alive.
    m_d->pluginData = std::make_shared<CompositionPluginInstanceData>(weak_from_this());
    SetSelection(DataRecord());
    SetToolMode(kToolModeSelection);
    // Only layers are posted here. Their masks, effects, trackers and particle objects follow from
    // AfterInserted, which posts the children of whatever has just entered.
    for (const project::LayerPtr& layer : m_d->composition->Layers())
        PostInserted(Notification{common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())),
                                  layer->ID(),
                                  Hold(layer),
                                  common::DataFieldNone,
                                  {},
                                  KtID(),
                                  1});
    const KtID shot = m_d->composition->ID();
    // These announcements carry an empty value, so a listener has to read the current setting from
    // the composition. They come after the layers, when the rows they may concern exist.
    for (DataField field : {common::DataFieldCompositionSnapMode, common::DataFieldCompositionTimeFormat,
                            common::DataFieldCompositionFrameRate, common::DataFieldCompositionDuration,
                            common::DataFieldCompositionCti, common::DataFieldCompositionInPoint,
                            common::DataFieldCompositionOutPoint})
        NotifyDataChanged(common::DataTypeCompositionAsset, shot, field, 1, QVariant());
}

void CompositionModel::WithdrawFailedInsertion(const Notification& n) {
    // An object without a row has nothing to take back. For one that has a row, the usual removal
    // runs with the withdrawing flag set, so BeforeRemoved passes over children whose insertion
    // was never reached.
    if (!m_d->items.Contains(n.id))
        return;
    FlagScope withdrawing(m_d->withdrawing, true);
    PostRemoved(n);
}

// --- accessors ----------------------------------------------------------------------------------

project::CompositionAssetPtr CompositionModel::Composition() const {
    return m_d->composition;
}
project::ProjectPtr CompositionModel::Project() const {
    // A model without a document yields a null project; callers in the hooks test for that before
    // they ask for assets.
    return m_d->document ? m_d->document->GetProject() : project::ProjectPtr();
}
common::OxelDocumentPtr CompositionModel::Document() const {
    return m_d->document;
}
common::TreeItemCache& CompositionModel::ObjectIndex() {
    return Items();
}
const common::TreeItemCache& CompositionModel::ObjectIndex() const {
    return Items();
}
TreeItemPtr CompositionModel::FindObjectInfo(const KtID& id) const {
    return CachedItem(id);
}

// This and the typed lookups after it forward to the object index and do not touch the document.
// An object is found between its insertion and removal hooks, so a hook that needs it on removal
// must look it up before CacheTake.
project::LayerPtr CompositionModel::GetLayer(const KtID& id) const {
    return m_d->GetLayer(id);
}
project::TrackerPtr CompositionModel::GetTracker(const KtID& id) const {
    return m_d->GetTracker(id);
}
project::TrackingPointPtr CompositionModel::GetTrackingPoint(const KtID& id) const {
    return m_d->GetTrackingPoint(id);
}
project::MaskPtr CompositionModel::GetMask(const KtID& id) const {
    return m_d->GetMask(id);
}
project::PathPointPtr CompositionModel::GetPathPoint(const KtID& id) const {
    return m_d->GetPathPoint(id);
}
project::EffectInstancePtr CompositionModel::GetEffectInstance(const KtID& id) const {
    return m_d->GetEffectInstance(id);
}
project::Effect3DPtr CompositionModel::GetEffect3D(const KtID& id) const {
    return m_d->GetEffect3D(id);
}
pyrel::EmitterSystemPtr CompositionModel::GetEmitterSystem(const KtID& id) const {
    return m_d->GetEmitterSystem(id);
}
pyrel::EmitterShapePtr CompositionModel::GetEmitterShape(const KtID& id) const {
    return m_d->GetEmitterShape(id);
}
pyrel::DirectionStrategyPtr CompositionModel::GetDirectionStrategy(const KtID& id) const {
    return m_d->GetDirectionStrategy(id);
}
pyrel::ParticleSystemPtr CompositionModel::GetParticleSystem(const KtID& id) const {
    return m_d->GetParticleSystem(id);
}
pyrel::DeflectorPtr CompositionModel::GetDeflector(const KtID& id) const {
    return m_d->GetDeflector(id);
}
pyrel::ColliderPtr CompositionModel::GetCollider(const KtID& id) const {
    return m_d->GetCollider(id);
}
pyrel::ForcePtr CompositionModel::GetForce(const KtID& id) const {
    return m_d->GetForce(id);
}
pyrel::ForceStrategyPtr CompositionModel::GetForceStrategy(const KtID& id) const {
    return m_d->GetForceStrategy(id);
}

bool CompositionModel::HasPathPoint(const KtID& id) const {
    return m_d->HasPathPoint(id);
}
KtID CompositionModel::MaskIdOfPath(const KtID& path) const {
    return m_d->MaskIdOfPath(path);
}
bool CompositionModel::HasMotionPath(const KtID& path) const {
    return m_d->HasMotionPath(path);
}

QVariant CompositionModel::ObjectAsVariant(const KtID& id) const {
    return m_d->ObjectAsVariant(id);
}
project::LayerPtr CompositionModel::OwnerLayer(DataType type, const QVariant& object) const {
    return m_d->OwnerLayer(type, object);
}

int CompositionModel::ToolMode() const {
    return m_d->toolMode;
}
void CompositionModel::SetToolMode(int mode) {
    // The mode is stored before the notification, so a listener that calls ToolMode sees the new
    // value. Setting the same mode again still notifies, which Initialize uses to announce the
    // starting mode.
    m_d->toolMode = mode;
    NotifyDataChanged(common::DataTypeCompositionAsset, m_d->composition->ID(), common::DataFieldToolMode, 1,
                      QVariant());
}
TreeItemPtr CompositionModel::CurrentLayerItem() const {
    return m_d->currentItem;
}
KeyFrameRowIndex& CompositionModel::KeyFrameIndex() {
    return m_d->keyFrameIndex;
}
const KeyFrameRowIndex& CompositionModel::KeyFrameIndex() const {
    return m_d->keyFrameIndex;
}
bool CompositionModel::IsBuilding() const {
    return m_d->building;
}
std::shared_ptr<CompositionActions> CompositionModel::Actions() const {
    return m_d->actions;
}
void CompositionModel::SetActions(const std::shared_ptr<CompositionActions>& actions) {
    m_d->actions = actions;
}
std::shared_ptr<CompositionPluginInstanceData> CompositionModel::PluginInstanceData() const {
    return m_d->pluginData;
}
TransactionObserver& CompositionModel::GetTransactionObserver() const {
    return *m_d->transactionObserver;
}
ChangeObserver& CompositionModel::GetChangeObserver() const {
    return *m_d->changeObserver;
}

void CompositionModel::ExpandToObject(const KtID& id) {
    const TreeItemPtr row = FindObjectInfo(id);
    // An id without a row is ignored, so callers may pass objects that are not shown.
    if (!row)
        return;
    // Collected from the nearest parent upwards, leaving out the root and the row itself. For an
    // effect's child inside a layer the list is effect, layer.
    QList<TreeItemPtr> ancestors;
    for (TreeItemPtr parent = row->Parent().lock();
         parent && parent->ItemKind() != common::TreeItem::KindRoot; parent = parent->Parent().lock())
        ancestors.append(parent);
    // Walked backwards so that the outermost row opens first: in that example the layer, then the
    // effect. Rows that were already expanded are announced again.
    for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
        (*it)->SetExpanded(true);
        NotifyDataChanged((*it)->ObjectType(), (*it)->ObjectID(), common::DataFieldRowExpanded, 1, true);
    }
}

void CompositionModel::NotifyKeyFrameInserted(DataType type, const KtID& id, const std::string& key,
                                              const KtID& keyFrame) {
    // Posted without a time. BeforeKeyFrameInserted then looks it up in the object's key-frame
    // list, so the key frame must already be in that list when this is called.
    PostKeyFrameInserted(Notification{type, id, QVariant(), common::DataFieldNone, key, keyFrame, 1});
}

void CompositionModel::NotifyKeyFrameRemoved(DataType type, const KtID& id, const std::string& key,
                                             const KtID& keyFrame) {
    // Also without a time, as the key frame may have left its list by now; BeforeKeyFrameRemoved
    // asks the key-frame index instead.
    PostKeyFrameRemoved(Notification{type, id, QVariant(), common::DataFieldNone, key, keyFrame, 1});
}

void CompositionModel::AnnounceKeyFrames(const Notification& object,
                                         const project::PropertyManager& manager) {
    // Posts one insertion per key frame of each property, under the object's type and id. The time
    // travels in the value, which spares the hook a search of the list. An object with no key
    // frames posts nothing.
    for (const std::string& key : manager.PropertyNames())
        manager.KeyFrames(key.c_str()).ForEach([&](const project::KeyFrame& keyFrame) {
            PostKeyFrameInserted(Notification{object.type, object.id, keyFrame.Time(), common::DataFieldNone,
                                              key, keyFrame.ID(), 1});
        });
}

void CompositionModel::WithdrawKeyFrames(const Notification& object,
                                         const project::PropertyManager& manager) {
    // The counterpart of AnnounceKeyFrames, called while the object and its rows still exist,
    // because the removal hooks find the property row through the object's id.
    for (const std::string& key : manager.PropertyNames())
        manager.KeyFrames(key.c_str()).ForEach([&](const project::KeyFrame& keyFrame) {
            PostKeyFrameRemoved(Notification{object.type, object.id, keyFrame.Time(), common::DataFieldNone,
                                             key, keyFrame.ID(), 1});
        });
}

// --- insertion and removal ----------------------------------------------------------------------

namespace {

void UnlinkAssetInstance(const project::ProjectPtr& project,
                         const std::shared_ptr<project::AssetLayer>& layer) {
    // Both a missing project and an asset that cannot be resolved end in the exception below, so
    // removing an asset layer requires its asset to be still in the project.
    const project::AssetPtr asset = project ? layer->Asset(project->Assets()) : project::AssetPtr();
    if (!asset)
        throw std::domain_error("Instance's asset point is null");
    const project::AssetInstanceList& instances = asset->Instances();
    // The list holds weak references, so expired entries are passed over. The search stops at the
    // first match because removing an entry shifts those behind it; if the layer is not listed,
    // the asset is left unchanged.
    for (std::size_t i = 0; i < instances.Count(); ++i)
        if (const auto alive = instances.At(i).lock(); alive && alive->ID() == layer->ID()) {
            asset->RemoveInstanceAt(i);
            return;
        }
}

} // namespace

void CompositionModel::BeforeInserted(const Notification& n) {
    CommonModel::BeforeInserted(n);
    // Several notification types stand for layers, so they are tested as a group before the
    // switch. Here the object only enters the caches and rows; its children wait for
    // AfterInserted, by which time they can find their parent by id.
    if (IsLayerType(n.type)) {
        m_d->EnterLayer(n);
        return;
    }
    switch (n.type) {
    case common::DataTypeMask:
        m_d->EnterMask(n);
        break;
    case common::DataTypePathPoint:
        // Path points go straight into their cache, without an Enter step of their own;
        // AfterPropertyChanged likewise leaves them out when it refreshes rows.
        CacheInsert(m_d->pathPoints, n.id, ObjectOf<project::PathPoint>(n.value), true);
        break;
    case common::DataTypeEffect3D:
        m_d->EnterEffect3D(n);
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        m_d->EnterEffectInstance(n);
        break;
    case common::DataTypeTracker:
        m_d->EnterTracker(n);
        break;
    case common::DataTypeTrackingPoint:
        m_d->EnterTrackingPoint(n);
        break;
    case common::DataTypeEmitterSystem:
        m_d->EnterEmitterSystem(n);
        break;
    case common::DataTypeEmitterShape:
        m_d->EnterEmitterShape(n);
        break;
    case common::DataTypeDirectionStrategy:
        m_d->EnterDirectionStrategy(n);
        break;
    case common::DataTypeParticleSystem:
    case common::DataTypeFreeParticleSystem:
        m_d->EnterParticleSystem(n);
        break;
    case common::DataTypeDeflector:
        m_d->EnterDeflector(n);
        break;
    case common::DataTypeForce:
        m_d->EnterForce(n);
        break;
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        m_d->EnterCollider(n);
        break;
    case common::DataTypeForceStrategy:
        m_d->EnterForceStrategy(n);
        break;
    default:
        break;
    }
}

void CompositionModel::AfterInserted(const Notification& n) {
    CommonModel::AfterInserted(n);
    Private& d = *m_d;
    if (n.type == common::DataTypeParticleTexture)
        return;
    // Only the object that began the insertion is noted. For a 3D layer the layer's hook sees
    // depth 0, the effect posted from it sees 1, and an emitter system posted from that sees 2, so
    // the observer gets the layer alone. The test must come before DepthScope raises the count.
    if (d.insertionDepth == 0)
        d.transactionObserver->NoteInsertion(n, TreeItemPtr());
    DepthScope depth(d.insertionDepth);
    const auto post = [this](DataType type, const QVariant& object) {
        PostInserted(Notification{type,
                                  common::DataUtilities::GetObjectId(type, object),
                                  object,
                                  common::DataFieldNone,
                                  {},
                                  KtID(),
                                  1});
    };
    const DataType type = n.type;
    if (IsLayerType(type)) {
        const auto layer = ObjectOf<project::AbstractLayer>(n.value);
        AnnounceKeyFrames(n, layer->Animation());
        const project::LayerType kind = layer->Type();
        if (kind == project::LayerType::AssetLayer) {
            for (const project::TrackerPtr& tracker : common::DataUtilities::GetLayerTrackers(layer)) {
                // The parent reference is set before posting, so the hooks that run for the child
                // can already trace it back to this layer. The masks and effects below follow the
                // same rule.
                tracker->SetParentLayerID(layer->ID());
                post(common::DataTypeTracker, Hold(tracker));
            }
        }
        if (kind == project::LayerType::AssetLayer || kind == project::LayerType::GradeLayer ||
            kind == project::LayerType::TextLayer) {
            for (const project::MaskPtr& mask : common::DataUtilities::GetLayerMasks(layer)) {
                mask->SetParentLayerID(layer->ID());
                post(common::DataTypeMask, Hold(mask));
            }
            for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer)) {
                effect->SetParent(layer->ID(), layer->ParentCompositionID());
                // The same effect class serves picture and sound, so the notification type is
                // derived from the plugin's type. BeforeRemoved derives it the same way, which
                // keeps both ends on matching types.
                post(common::DataUtilities::SequenceEffectObjectType(std::uint32_t(effect->Plugin()->Type())),
                     Hold(effect));
            }
        } else if (kind == project::LayerType::Effect3DLayer) {
            if (const project::Effect3DPtr effect =
                    std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect())
                post(common::DataTypeEffect3D, Hold(effect));
        }
        return;
    }
    switch (type) {
    case common::DataTypeMask:
        AnnounceKeyFrames(n, ObjectOf<project::Mask>(n.value)->Animation());
        break;
    case common::DataTypePathPoint:
        // A newly inserted path point becomes the sole selected one, replacing any earlier path
        // point selection.
        SelectedPathPoints() = {n.id};
        break;
    case common::DataTypeEffect3D: {
        const auto effect = ObjectOf<project::Abstract3DEffect>(n.value);
        AnnounceKeyFrames(
            Notification{
                common::DataTypeEffect3D, effect->ID(), n.value, common::DataFieldNone, {}, KtID(), 1},
            effect->Animation());
        // Only particle effects have children to post; for another 3D effect the walk ends with
        // its key frames.
        if (const auto particles = AsParticleEffect(effect)) {
            for (const pyrel::EmitterSystemPtr& system : particles->EmitterSystems())
                post(common::DataTypeEmitterSystem, Hold(system));
            for (const pyrel::DeflectorPtr& deflector : particles->Deflectors())
                post(common::DataTypeDeflector, Hold(deflector));
            for (const pyrel::ForcePtr& force : particles->Forces())
                post(common::DataTypeForce, Hold(force));
        }
        break;
    }
    case common::DataTypeEmitterSystem: {
        const auto system = ObjectOf<pyrel::EmitterSystem>(n.value);
        AnnounceKeyFrames(n, system->Animation());
        post(common::DataTypeEmitterShape, Hold(system->Shape()));
        post(common::DataTypeDirectionStrategy, Hold(system->DirectionStrategy()));
        for (const pyrel::ParticleSystemPtr& particles : system->ParticleSystems())
            post(common::DataTypeParticleSystem, Hold(particles));
        for (const pyrel::ParticleSystemPtr& particles : system->FreeEmitters())
            post(common::DataTypeFreeParticleSystem, Hold(particles));
        break;
    }
    case common::DataTypeEmitterShape:
        AnnounceKeyFrames(n, ObjectOf<pyrel::EmitterShape>(n.value)->Animation());
        break;
    case common::DataTypeDirectionStrategy:
        AnnounceKeyFrames(n, ObjectOf<pyrel::DirectionStrategy>(n.value)->Animation());
        break;
    case common::DataTypeParticleSystem:
        AnnounceKeyFrames(n, ObjectOf<pyrel::ParticleSystem>(n.value)->Animation());
        break;
    case common::DataTypeDeflector: {
        const auto deflector = ObjectOf<pyrel::Deflector>(n.value);
        AnnounceKeyFrames(n, deflector->Animation());
        post(common::DataTypeDeflectorCollider, Hold(deflector->Shape()));
        break;
    }
    case common::DataTypeForce: {
        const auto force = ObjectOf<pyrel::Force>(n.value);
        AnnounceKeyFrames(n, force->Animation());
        post(common::DataTypeForceCollider, Hold(force->Shape()));
        post(common::DataTypeForceStrategy, Hold(force->Strategy()));
        break;
    }
    case common::DataTypeFreeParticleSystem: {
        const auto particles = ObjectOf<pyrel::ParticleSystem>(n.value);
        AnnounceKeyFrames(n, particles->Animation());
        // Emitter systems and free particle systems can contain each other, so the posts recurse
        // through both cases. A free particle system without an emitter system of its own ends
        // that recursion.
        if (particles->FreeEmitterSystem())
            post(common::DataTypeEmitterSystem, Hold(particles->FreeEmitterSystem()));
        break;
    }
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        AnnounceKeyFrames(n, ObjectOf<pyrel::Collider>(n.value)->Animation());
        break;
    case common::DataTypeForceStrategy:
        AnnounceKeyFrames(n, ObjectOf<pyrel::ForceStrategy>(n.value)->Animation());
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        AnnounceKeyFrames(n, ObjectOf<project::EffectInstance>(n.value)->Animation());
        break;
    case common::DataTypeTrackingPoint:
        AnnounceKeyFrames(n, ObjectOf<project::TrackingPoint>(n.value)->Animation());
        break;
    case common::DataTypeTracker: {
        const auto tracker = ObjectOf<project::Tracker>(n.value);
        post(common::DataTypeTrackingPoint, Hold(tracker->PrimaryTrackingPoint()));
        post(common::DataTypeTrackingPoint, Hold(tracker->SecondaryTrackingPoint()));
        break;
    }
    default:
        break;
    }
}

void CompositionModel::BeforeRemoved(const Notification& posted) {
    // Masks, 2D effects, forces and deflectors are withdrawn without their object: the cache has it.
    Notification filled = posted;
    // The value is filled in only when the object has a row, as the lookup is by id. The completed
    // copy is used from here on, including by the base class, since the code below unwraps the
    // object from it.
    if (!posted.value.isValid() && m_d->items.Contains(posted.id))
        filled.value = ObjectAsVariant(posted.id);
    const Notification& n = filled;
    CommonModel::BeforeRemoved(n);
    const auto post = [this](DataType type, const QVariant& object) {
        const KtID id = common::DataUtilities::GetObjectId(type, object);
        // During a withdrawal the insertion may have stopped halfway, for example after the first
        // of three masks. The other two have no row, and posting their removal would look for
        // entries that were never made. In an ordinary removal the check is bypassed.
        if (m_d->withdrawing && !m_d->items.Contains(id))
            return;
        PostRemoved(Notification{type, id, object, common::DataFieldNone, {}, KtID(), 1});
    };
    const auto reversed = [](const auto& list) {
        // Makes a separate, reversed copy, so hooks that change the owner's list cannot disturb
        // the loop. Children A, B, C are removed as C, B, A, so taking one away does not shift the
        // position of those still waiting.
        std::vector<std::decay_t<decltype(*list.begin())>> items(list.begin(), list.end());
        std::reverse(items.begin(), items.end());
        return items;
    };
    const DataType type = n.type;
    if (IsLayerType(type)) {
        const auto layer = ObjectOf<project::AbstractLayer>(n.value);
        WithdrawKeyFrames(n, layer->Animation());
        const project::LayerType kind = layer->Type();
        if (kind == project::LayerType::AssetLayer)
            for (const project::TrackerPtr& tracker :
                 reversed(common::DataUtilities::GetLayerTrackers(layer)))
                post(common::DataTypeTracker, Hold(tracker));
        if (kind == project::LayerType::AssetLayer || kind == project::LayerType::GradeLayer ||
            kind == project::LayerType::TextLayer) {
            for (const project::MaskPtr& mask : reversed(common::DataUtilities::GetLayerMasks(layer)))
                post(common::DataTypeMask, Hold(mask));
            for (const project::EffectInstancePtr& effect :
                 reversed(common::DataUtilities::GetLayerEffects(layer)))
                post(common::DataUtilities::SequenceEffectObjectType(std::uint32_t(effect->Plugin()->Type())),
                     Hold(effect));
        } else if (kind == project::LayerType::Effect3DLayer) {
            if (const project::Effect3DPtr effect =
                    std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect())
                post(common::DataTypeEffect3D, Hold(effect));
        }
    } else {
        switch (type) {
        case common::DataTypeMask:
            WithdrawKeyFrames(n, ObjectOf<project::Mask>(n.value)->Animation());
            break;
        case common::DataTypeEmitterShape:
            WithdrawKeyFrames(n, ObjectOf<pyrel::EmitterShape>(n.value)->Animation());
            break;
        case common::DataTypeDirectionStrategy:
            WithdrawKeyFrames(n, ObjectOf<pyrel::DirectionStrategy>(n.value)->Animation());
            break;
        case common::DataTypeParticleSystem:
            WithdrawKeyFrames(n, ObjectOf<pyrel::ParticleSystem>(n.value)->Animation());
            break;
        case common::DataTypeDeflectorCollider:
        case common::DataTypeForceCollider:
            WithdrawKeyFrames(n, ObjectOf<pyrel::Collider>(n.value)->Animation());
            break;
        case common::DataTypeForceStrategy:
            WithdrawKeyFrames(n, ObjectOf<pyrel::ForceStrategy>(n.value)->Animation());
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            WithdrawKeyFrames(n, ObjectOf<project::EffectInstance>(n.value)->Animation());
            break;
        case common::DataTypeTrackingPoint:
            WithdrawKeyFrames(n, ObjectOf<project::TrackingPoint>(n.value)->Animation());
            break;
        case common::DataTypeTracker: {
            const auto tracker = ObjectOf<project::Tracker>(n.value);
            // Taken in the opposite order to insertion, where the primary point was posted first.
            post(common::DataTypeTrackingPoint, Hold(tracker->SecondaryTrackingPoint()));
            post(common::DataTypeTrackingPoint, Hold(tracker->PrimaryTrackingPoint()));
            break;
        }
        case common::DataTypeEffect3D: {
            const auto effect = ObjectOf<project::Abstract3DEffect>(n.value);
            WithdrawKeyFrames(n, effect->Animation());
            if (const auto particles = AsParticleEffect(effect)) {
                for (const pyrel::EmitterSystemPtr& system : reversed(particles->EmitterSystems()))
                    post(common::DataTypeEmitterSystem, Hold(system));
                for (const pyrel::ForcePtr& force : reversed(particles->Forces()))
                    post(common::DataTypeForce, Hold(force));
                for (const pyrel::DeflectorPtr& deflector : reversed(particles->Deflectors()))
                    post(common::DataTypeDeflector, Hold(deflector));
            }
            break;
        }
        case common::DataTypeEmitterSystem: {
            const auto system = ObjectOf<pyrel::EmitterSystem>(n.value);
            WithdrawKeyFrames(n, system->Animation());
            post(common::DataTypeEmitterShape, Hold(system->Shape()));
            post(common::DataTypeDirectionStrategy, Hold(system->DirectionStrategy()));
            for (const pyrel::ParticleSystemPtr& particles : reversed(system->ParticleSystems()))
                post(common::DataTypeParticleSystem, Hold(particles));
            for (const pyrel::ParticleSystemPtr& particles : reversed(system->FreeEmitters()))
                post(common::DataTypeFreeParticleSystem, Hold(particles));
            break;
        }
        case common::DataTypeDeflector: {
            const auto deflector = ObjectOf<pyrel::Deflector>(n.value);
            WithdrawKeyFrames(n, deflector->Animation());
            post(common::DataTypeDeflectorCollider, Hold(deflector->Shape()));
            break;
        }
        case common::DataTypeForce: {
            const auto force = ObjectOf<pyrel::Force>(n.value);
            WithdrawKeyFrames(n, force->Animation());
            post(common::DataTypeForceCollider, Hold(force->Shape()));
            post(common::DataTypeForceStrategy, Hold(force->Strategy()));
            break;
        }
        case common::DataTypeFreeParticleSystem: {
            const auto particles = ObjectOf<pyrel::ParticleSystem>(n.value);
            WithdrawKeyFrames(n, particles->Animation());
            if (particles->FreeEmitterSystem())
                post(common::DataTypeEmitterSystem, Hold(particles->FreeEmitterSystem()));
            break;
        }
        default:
            break;
        }
    }
    // Clears the selection so that it cannot go on naming the object being removed. Nested child
    // removals do this as well. Path points are exempt: their selection is a separate list, which
    // AfterRemoved updates by taking out just the one id.
    if (type != common::DataTypePathPoint)
        SetSelection(DataRecord());
}

void CompositionModel::AfterRemoved(const Notification& n) {
    CommonModel::AfterRemoved(n);
    Private& d = *m_d;
    const DataType type = n.type;
    if (IsLayerType(type)) {
        // The children are already gone, as BeforeRemoved posted them. The asset link is cut
        // between dropping the row and dropping the cache entry, because GetLayer needs the layer
        // to be still cached.
        d.RemoveItem(n.id);
        if (type == common::DataTypeAssetLayer)
            UnlinkAssetInstance(Project(), std::static_pointer_cast<project::AssetLayer>(GetLayer(n.id)));
        CacheTake(d.layers, n.id, true);
        return;
    }
    switch (type) {
    case common::DataTypeMask: {
        // The mask is fetched first because its points and path id are needed to clean up entries
        // that had no removal notification of their own. The mask's own cache entry therefore goes
        // last.
        const project::MaskPtr mask = GetMask(n.id);
        for (const project::PathPointPtr& point : mask->PathPoints())
            CacheTake(d.pathPoints, point->ID(), false);
        CacheTake(d.motionPaths, mask->Path().ID(), true);
        d.RemoveItem(n.id);
        CacheTake(d.masks, n.id, true);
        break;
    }
    case common::DataTypePathPoint:
        CacheTake(d.pathPoints, n.id, true);
        SelectedPathPoints().removeAll(n.id);
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        d.RemoveItem(n.id);
        CacheTake(d.effectInstances, n.id, true);
        // A value stored for the plugin's interface is keyed by the effect's id and would
        // otherwise outlive the effect.
        if (d.pluginData)
            d.pluginData->RemoveStoredValue(n.id);
        break;
    case common::DataTypeEffect3D:
        d.RemoveItem(n.id);
        CacheTake(d.effects3D, n.id, true);
        break;
    case common::DataTypeEmitterSystem:
        d.RemoveItem(n.id);
        CacheTake(d.emitterSystems, n.id, true);
        break;
    case common::DataTypeEmitterShape:
        d.RemoveItem(n.id);
        CacheTake(d.emitterShapes, n.id, true);
        break;
    case common::DataTypeDirectionStrategy:
        d.RemoveItem(n.id);
        CacheTake(d.directionStrategies, n.id, true);
        break;
    case common::DataTypeParticleSystem:
    case common::DataTypeFreeParticleSystem:
        d.RemoveItem(n.id);
        CacheTake(d.particleSystems, n.id, true);
        break;
    case common::DataTypeDeflector:
        d.RemoveItem(n.id);
        CacheTake(d.deflectors, n.id, true);
        break;
    case common::DataTypeForce:
        d.RemoveItem(n.id);
        CacheTake(d.forces, n.id, true);
        break;
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        d.RemoveItem(n.id);
        CacheTake(d.colliders, n.id, true);
        break;
    case common::DataTypeForceStrategy:
        d.RemoveItem(n.id);
        CacheTake(d.forceStrategies, n.id, true);
        break;
    case common::DataTypeTracker:
        d.RemoveItem(n.id);
        CacheTake(d.trackers, n.id, true);
        break;
    case common::DataTypeTrackingPoint:
        d.RemoveItem(n.id);
        CacheTake(d.trackingPoints, n.id, true);
        break;
    default:
        break;
    }
}

// --- value changes ------------------------------------------------------------------------------

void CompositionModel::BeforeDataChanged(const Notification& n) {
    CommonModel::BeforeDataChanged(n);
    Private& d = *m_d;
    const DataField field = n.field;
    if (field == common::DataFieldIgnored)
        return;
    switch (field) {
    case common::DataFieldLayerDimensions:
    case common::DataFieldAssetLayerAlignment:
    case common::DataFieldCameraAlignment:
    case common::DataFieldLightType:
        // These fields can change which property rows a layer offers, so its rows are brought up
        // to date before observers hear of the change.
        d.items.UpdateLayerItems(GetLayer(n.id), shared_from_this());
        break;
    case common::DataFieldAsset:
    case common::DataFieldCompositionDuration:
    case common::DataFieldCompositionFrameRate:
    case common::DataFieldMediaFrameRate:
        // Applies to changes of an asset itself. The notifications sent on below carry the type of
        // a layer row, so they do not pass this test and the fan-out stops after one level.
        if (n.type == common::DataTypeMediaAsset || n.type == common::DataTypeImageAsset ||
            n.type == common::DataTypeCompositionAsset) {
            const project::ProjectPtr project = Project();
            const project::AssetPtr asset = project ? project->Assets().GetByID(n.id) : project::AssetPtr();
            if (asset) {
                // A local list rather than a reference to the asset's own, because the
                // notifications sent from the loop can run code that alters the asset's instances.
                const project::AssetInstanceList instances = asset->Instances();
                for (const auto& weak : instances) {
                    const auto instance = weak.lock();
                    if (!instance ||
                        instance->AssetInstanceType() != project::AbstractAssetInstance::AssetLayerInstance)
                        continue;
                    // An asset may be used in other compositions too. Instances without a row in
                    // this model are skipped, and each of the rest is told about the same field
                    // with an empty value.
                    if (const TreeItemPtr row = FindObjectInfo(instance->ID()))
                        NotifyDataChanged(row->ObjectType(), row->ObjectID(), field, 1, QVariant());
                }
            }
        }
        break;
    default:
        break;
    }

    // Index changes move the object's row; the moved object's layer gets selected.
    std::optional<KtID> movedLayer;
    // An empty or non-numeric value converts to 0. That is harmless for other fields, as only the
    // index cases below read it.
    const int index = n.value.toInt();
    switch (field) {
    case common::DataFieldLayerIndex:
        d.items.MoveItem(n.id, d.items.RootItem()->ObjectID(), index, n.id);
        movedLayer = n.id;
        break;
    case common::DataFieldMaskIndex: {
        // The mask keeps its layer's id, so the move stays within that layer: the parent passed to
        // MoveItem is the layer, and the layer is also what gets selected.
        const KtID layer = GetMask(n.id)->ParentLayerID();
        d.items.MoveItem(n.id, layer, index, layer);
        movedLayer = layer;
        break;
    }
    case common::DataFieldEffectIndex: {
        const KtID layer = GetEffectInstance(n.id)->ParentID();
        d.items.MoveItem(n.id, layer, index, layer);
        movedLayer = layer;
        break;
    }
    case common::DataFieldEmitterSystemIndex:
    case common::DataFieldDeflectorIndex:
    case common::DataFieldForceIndex:
    case common::DataFieldParticleSystemIndex: {
        const TreeItemPtr row = d.items.Item(n.id);
        // A move between owners has already given the object its new parent reference.
        KtID owner = row->OwnerID();
        if (field == common::DataFieldParticleSystemIndex)
            owner = GetParticleSystem(n.id)->ParentID();
        else if (field == common::DataFieldEmitterSystemIndex)
            owner = GetEmitterSystem(n.id)->ParentID();
        else if (field == common::DataFieldForceIndex)
            owner = GetForce(n.id)->ParentID();
        else
            owner = GetDeflector(n.id)->ParentID();
        d.items.MoveItem(n.id, owner, index, owner);
        const project::LayerPtr layer = OwnerLayer(row->ObjectType(), ObjectAsVariant(n.id));
        // Reordering parts of a 3D effect changes the effect as a whole, so it is told that its
        // data changed.
        if (layer->Type() == project::LayerType::Effect3DLayer)
            if (const project::Effect3DPtr effect =
                    std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect())
                effect->DataChanged();
        // Moving an emitter system leaves the selection as it is; the other moves select the
        // owning layer.
        if (field != common::DataFieldEmitterSystemIndex)
            movedLayer = layer->ID();
        break;
    }
    default:
        break;
    }
    if (movedLayer && d.actions) {
        // The top-level row is selected, so the selection names the outermost owner. The move is
        // then noted with the transaction observer in the same way as an insertion, after the
        // selection has been set.
        const TreeItemPtr layerRow = d.items.Item(*movedLayer)->TopLevelItem().lock();
        DataRecord record;
        record.selection.insert(layerRow->ObjectType(), {layerRow->ObjectID()});
        SetSelection(record);
        d.transactionObserver->NoteInsertion(n, TreeItemPtr());
    }
    d.changeObserver->Coalesce(n);
}

void CompositionModel::AfterDataChanged(const Notification& n) {
    CommonModel::AfterDataChanged(n);
    if (n.field == common::DataFieldRowVisible) {
        const TreeItemPtr row = FindObjectInfo(n.id);
        // Acts only when a row has just been hidden and the selection has entries of that row's
        // type. The selection then passes to the nearest ancestor still visible, or becomes empty
        // if there is none.
        if (!row || row->IsVisible() || !CurrentSelection().selection.contains(row->ObjectType()))
            return;
        DataRecord record;
        if (const TreeItemPtr visible = common::FirstVisibleAncestorOrSelf(row))
            record.selection.insert(visible->ObjectType(), {visible->ObjectID()});
        SetSelection(record);
    } else if (n.field == common::DataFieldTrackerType && n.type == common::DataTypeTracker) {
        const project::TrackerPtr tracker = GetTracker(n.id);
        const project::TrackingPointPtr point = tracker->SecondaryTrackingPoint();
        // The second tracking point is shown for one tracker type alone. The point's own flag and
        // its row are two separate states, so both are updated.
        const bool visible = tracker->Type() == project::Tracker::TrackerType(1);
        {
            HooksSuppressedScope suppressed(*this);
            point->SetVisible(visible);
            NotifyDataChanged(common::DataTypeTrackingPoint, point->ID(),
                              common::DataFieldTrackingPointVisible, 1, Hold(point));
        }
        // Posted outside the suppressed scope, so the hook setting from before applies again.
        // Comparing first avoids a notification when the row already has the right visibility.
        if (const TreeItemPtr row = FindObjectInfo(point->ID()); row && row->IsVisible() != visible) {
            row->SetVisible(visible);
            NotifyDataChanged(row->ObjectType(), row->ObjectID(), common::DataFieldRowVisible, 1, visible);
        }
    }
}

void CompositionModel::BeforePropertyChanged(const Notification& n) {
    CommonModel::BeforePropertyChanged(n);
    Private& d = *m_d;
    // These changes concern the interface rather than the composition's content, so they do not
    // reach the change observer. The stored-value field must be listed here, because this method
    // posts it itself further down.
    if (n.type == common::DataTypeParticleSystemLifeTime || n.field == common::DataFieldRowExpanded ||
        n.field == common::DataFieldRowVisible || n.field == common::DataFieldPluginUIValue ||
        n.field == common::DataFieldPluginUIStoredValue)
        return;
    // Keeps the row's time index in step when a key frame is dragged. The value holds the new
    // time; the index knows the old one and releases it itself.
    if (n.field == common::DataFieldKeyFrameTime && n.value.isValid())
        d.keyFrameIndex.Move(common::DataUtilities::FieldIdentifier(n.id, n.key), n.keyFrame,
                             n.value.toInt());
    if (n.field == common::DataFieldPluginUIAnnounce && d.pluginData && d.pluginData->HasStoredValue(n.id)) {
        // A plugin interface that announces itself gets back the value stored for its effect,
        // posted as a stored-value change with hooks suppressed so that the replay does not count
        // as an edit.
        HooksSuppressedScope suppressed(*this);
        PostPropertyChanged(Notification{n.type, n.id, d.pluginData->StoredValue(n.id),
                                         common::DataFieldPluginUIStoredValue, n.key, KtID(), 1});
    }
    if ((n.type == common::DataTypeVisualEffect || n.type == common::DataTypeAudioEffect) && n.mode == 1)
        GetEffectInstance(n.id)->NotifyPropertyChanged(n.key.c_str());
    d.changeObserver->Coalesce(n);
}

void CompositionModel::AfterPropertyChanged(const Notification& n) {
    CommonModel::AfterPropertyChanged(n);
    if (n.type == common::DataTypePathPoint || n.type == common::DataTypeParticleSystemLifeTime ||
        n.field == common::DataFieldRowExpanded || n.field == common::DataFieldRowVisible ||
        n.field == common::DataFieldPluginUIValue || n.field == common::DataFieldPluginUIStoredValue)
        return;
    // Without a row there is no modified state to refresh. The check also protects the lookup by
    // id below, as a change can arrive for an object outside the tree.
    if (!m_d->items.Contains(n.id))
        return;
    m_d->items.RefreshPropertyModified(n.type, ObjectAsVariant(n.id), n.key, shared_from_this());
}

// --- key frames ---------------------------------------------------------------------------------

void CompositionModel::BeforeKeyFrameInserted(const Notification& n) {
    CommonModel::BeforeKeyFrameInserted(n);
    Private& d = *m_d;
    const TreeItemPtr row = PropertyItem(n.id, n.key);
    // A row of type DataTypeNone means the property is not tracked here. The four key-frame hooks
    // make this same test, so a key frame skipped on insertion is skipped on removal too.
    if (row->ObjectType() == DataTypeNone)
        return;
    int time = 0;
    // Two sources for the time: AnnounceKeyFrames sends it as the value, while
    // NotifyKeyFrameInserted leaves the value empty. If the list does not know the key frame
    // either, the time index gets no entry, though the cache entry is still made.
    bool known = n.value.isValid();
    if (known) {
        time = n.value.toInt();
    } else {
        // Posted without a time: read it from the list, which holds the key frame by now.
        const project::KeyFrameList& list =
            common::DataUtilities::GetKeyFrames(n.type, ObjectAsVariant(n.id), n.key);
        known = list.Exists(n.keyFrame, &time);
    }
    if (known)
        d.keyFrameIndex.Insert(common::DataUtilities::FieldIdentifier(n.id, n.key), n.keyFrame, time);
    // Maps the key frame to its property row, which SetSelection reads to select the row along
    // with the key frame.
    CacheInsert(d.keyFrames, n.keyFrame, row->ObjectID(), true);
}

void CompositionModel::AfterKeyFrameInserted(const Notification& n) {
    CommonModel::AfterKeyFrameInserted(n);
    const TreeItemPtr row = PropertyItem(n.id, n.key);
    if (row->ObjectType() == DataTypeNone)
        return;
    m_d->transactionObserver->NoteInsertion(n, row);
    // Refreshed after the insertion, when the property's modified state can take the new key frame
    // into account.
    if (m_d->items.Contains(n.id))
        m_d->items.RefreshPropertyModified(n.type, ObjectAsVariant(n.id), n.key, shared_from_this());
}

void CompositionModel::BeforeKeyFrameRemoved(const Notification& n) {
    CommonModel::BeforeKeyFrameRemoved(n);
    Private& d = *m_d;
    const TreeItemPtr row = PropertyItem(n.id, n.key);
    if (row->ObjectType() == DataTypeNone)
        return;
    int time = 0;
    // Posted without a time: the index remembers where the key frame stood.
    if (n.value.isValid() ? (time = n.value.toInt(), true) : d.keyFrameIndex.TimeOf(n.keyFrame, &time))
        d.keyFrameIndex.Remove(common::DataUtilities::FieldIdentifier(n.id, n.key), n.keyFrame, time);
    DataRecord selection = CurrentSelection();
    if (selection.selection.contains(common::DataTypeKeyFrame)) {
        QList<KtID>& keyFrames = selection.selection[common::DataTypeKeyFrame];
        // A selection that does not contain the key frame is left as it is. An emptied list is
        // removed with its type, because SetSelection counts types to find a single focused
        // object.
        if (keyFrames.removeAll(n.keyFrame) > 0) {
            if (keyFrames.isEmpty())
                selection.selection.remove(common::DataTypeKeyFrame);
            // Payload and modifiers belong to the user action that made the old selection.
            // SetSelection would apply them again: a leftover Control key, for instance, would
            // merge this reduced selection with the anchor instead of replacing it.
            selection.payload = QVariant();
            selection.modifiers = Qt::NoModifier;
            SetSelection(selection);
        }
    }
}

void CompositionModel::AfterKeyFrameRemoved(const Notification& n) {
    CommonModel::AfterKeyFrameRemoved(n);
    const TreeItemPtr row = PropertyItem(n.id, n.key);
    if (row->ObjectType() == DataTypeNone)
        return;
    // Dropped only now because BeforeKeyFrameRemoved sets a new selection, and SetSelection looks
    // up key frames in this cache.
    CacheTake(m_d->keyFrames, n.keyFrame, true);
    if (m_d->items.Contains(n.id))
        m_d->items.RefreshPropertyModified(n.type, ObjectAsVariant(n.id), n.key, shared_from_this());
}

// --- selection ----------------------------------------------------------------------------------

void CompositionModel::SetSelection(const DataRecord& record) {
    if (!IsEnabled())
        return;
    Private& d = *m_d;
    // A copy is worked on, so the caller's record stays as given. Modifiers, extension and key
    // frames change the copy, which the base class receives at the end.
    DataRecord completed = record;
    const int flags = record.payload.isValid() ? record.payload.toInt() : 0;
    // Normally the starting point is the selection as it stands. With SelectionKeepAnchor the
    // earlier anchor is kept, so repeated calls during one gesture merge with the same base
    // instead of piling up on each other's results.
    if (!(flags & SelectionKeepAnchor))
        d.anchor = CurrentSelection().selection;
    SelectionByType& s = completed.selection;
    if (record.modifiers & Qt::ControlModifier) {
        s = common::MergeSelection(d.anchor, s, !(flags & SelectionAdd));
    } else if (flags & SelectionExtend) {
        // An extension is merged only if its objects are all in the anchor already. With an anchor
        // of A and B, a request for A is merged, while one for A and C replaces the selection
        // because C is new. An empty request counts as contained.
        bool allInAnchor = true;
        for (auto it = s.constBegin(); it != s.constEnd() && allInAnchor; ++it)
            for (const KtID& id : it.value())
                allInAnchor = allInAnchor && d.anchor.value(it.key()).contains(id);
        if (allInAnchor)
            s = common::MergeSelection(d.anchor, s, false);
    } else if (!(flags & SelectionNoKeep) && (flags & SelectionClick) && s.size() == 1 &&
               s.constBegin().key() != common::DataTypeMask && s.constBegin().value().size() == 1 &&
               d.anchor.value(s.constBegin().key()).contains(s.constBegin().value().first())) {
        // Reached for a plain click on one object that is already part of the anchor, masks
        // excepted. Merging with the anchor here, instead of taking the single object, is what
        // SelectionNoKeep turns off.
        s = common::MergeSelection(d.anchor, s, false);
    }
    if (s.contains(common::DataTypeKeyFrame)) {
        // A copy of the list, because operator[] below may add the property-row type to the same
        // container while the loop runs.
        const QList<KtID> keyFrames = s.value(common::DataTypeKeyFrame);
        for (const KtID& keyFrame : keyFrames) {
            const KtID row = CacheGet(d.keyFrames, keyFrame, true);
            QList<KtID>& rows = s[common::DataTypePropertyRow];
            // Several key frames can share one property row; the row is added once.
            if (!rows.contains(row))
                rows.append(row);
        }
    }
    // An object named in the record takes precedence over the selection's content. Otherwise
    // exactly one object of one type must be selected. A lone key frame has its property row added
    // above, which makes two types, so it gives no focus by itself.
    std::optional<std::pair<DataType, KtID>> focus;
    if (record.type != DataTypeNone)
        focus = std::make_pair(record.type, record.id);
    else if (s.size() == 1 && s.constBegin().value().size() == 1)
        focus = std::make_pair(s.constBegin().key(), s.constBegin().value().first());
    // No focus clears the current row. A focused object that has no row leaves the previous
    // current row in place.
    if (!focus || focus->second.IsNull())
        d.currentItem.reset();
    else if (const TreeItemPtr row = FindObjectInfo(focus->second))
        d.currentItem = row->TopLevelItem().lock();
    // The finished selection becomes the anchor for the next call, unless the caller is keeping
    // the old one.
    if (!(flags & SelectionKeepAnchor))
        d.anchor = s;
    CommonModel::SetSelection(completed);
}

// --- guards and meta-types ----------------------------------------------------------------------

void RegisterCompositionMetaTypes() {
    // A static local runs its initializer once per process, even with several threads calling, so
    // each model's constructor can call this without registering the types again.
    static const bool registered = [] {
        common::RegisterDataMetaTypes();
        qRegisterMetaType<CompositionModelPtr>("oxel::ui::composition::CompositionModelPtr");
        return true;
    }();
    (void)registered;
}

} // namespace oxel::ui::composition

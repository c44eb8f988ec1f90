/*
 * Takes the objects of one composite shot in as they are announced and answers later questions
 * about them from typed hashes keyed by KtID. An insertion notification is unpacked, the object's
 * owner is looked up among those already entered, and the object is then cached and given a
 * property-tree row, so owners have to be entered before their children. Typed hashes and rows
 * describe the same objects and have to change together, which is why steps that can throw are
 * either run before a cache is touched or undone afterwards. Questions run the other way: a row's
 * kind selects the hash, and owner links lead back up to the layer.
 */
#include <composition/CompositionObjectIndex.h>

#include <composition/CompositionFactory.h>
#include <composition/CompositionPluginInstanceData.h>
#include <composition/Particle3DEffectGroupFactory.h>

#include <model/CodedObjects.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>

#include <algorithm>

namespace oxel::ui::composition {

using common::DataTypeNone;
using common::IsLayerType;
using kcore::KtID;

namespace {

// Makes the layer known to its asset at most once, so a layer that is announced again by a rebuild
// of the model does not leave a second entry in the asset's instance list.
void LinkAssetInstance(const project::ProjectPtr& project,
                       const std::shared_ptr<project::AssetLayer>& layer) {
    // Without a project the asset pointer stays empty, so that case ends in the same exception as
    // an asset that cannot be found, and EnterLayer then takes the layer out again.
    const project::AssetPtr asset = project ? layer->Asset(project->Assets()) : project::AssetPtr();
    if (!asset)
        throw std::domain_error("Instance's asset pointer is null");
    // Expired entries lock to null and are passed over. The match is by ID and not by pointer, so
    // a different object with the same ID already counts as linked.
    for (const auto& instance : asset->Instances())
        if (const auto alive = instance.lock(); alive && alive->ID() == layer->ID())
            return;
    // The asset receives only a weak pointer, so being listed there does not keep the layer alive.
    asset->AddInstance(std::weak_ptr<project::AbstractAssetInstance>(layer));
}

} // namespace

CompositionObjectIndex::CompositionObjectIndex(CompositionModel& model, common::TreeItemCache& rows)
    : items(rows), m_model(model) {}

// Typed caches and rows are emptied together. An entry left behind would make the next insertion
// of the same object fail as already cached, and Initialize announces the layers again right after
// discarding everything.
void CompositionObjectIndex::Clear() {
    layers.clear();
    trackers.clear();
    trackingPoints.clear();
    masks.clear();
    motionPaths.clear();
    pathPoints.clear();
    effectInstances.clear();
    effects3D.clear();
    keyFrames.clear();
    emitterSystems.clear();
    emitterShapes.clear();
    directionStrategies.clear();
    particleSystems.clear();
    deflectors.clear();
    forces.clear();
    colliders.clear();
    forceStrategies.clear();
    items.Clear();
}

// --- look-ups -----------------------------------------------------------------------------------

project::LayerPtr CompositionObjectIndex::GetLayer(const KtID& id) const {
    // Callers in this class use the result without a null check, as EnterMask does when it reads
    // the layer's ID, so they depend on a miss not coming back as an empty pointer.
    return CacheGet(layers, id, true);
}
project::TrackerPtr CompositionObjectIndex::GetTracker(const KtID& id) const {
    return CacheGet(trackers, id, true);
}
project::TrackingPointPtr CompositionObjectIndex::GetTrackingPoint(const KtID& id) const {
    return CacheGet(trackingPoints, id, true);
}
project::MaskPtr CompositionObjectIndex::GetMask(const KtID& id) const {
    return CacheGet(masks, id, true);
}
project::PathPointPtr CompositionObjectIndex::GetPathPoint(const KtID& id) const {
    return CacheGet(pathPoints, id, true);
}
project::EffectInstancePtr CompositionObjectIndex::GetEffectInstance(const KtID& id) const {
    return CacheGet(effectInstances, id, true);
}
project::Effect3DPtr CompositionObjectIndex::GetEffect3D(const KtID& id) const {
    return CacheGet(effects3D, id, true);
}
pyrel::EmitterSystemPtr CompositionObjectIndex::GetEmitterSystem(const KtID& id) const {
    return CacheGet(emitterSystems, id, true);
}
pyrel::EmitterShapePtr CompositionObjectIndex::GetEmitterShape(const KtID& id) const {
    return CacheGet(emitterShapes, id, true);
}
pyrel::DirectionStrategyPtr CompositionObjectIndex::GetDirectionStrategy(const KtID& id) const {
    return CacheGet(directionStrategies, id, true);
}
pyrel::ParticleSystemPtr CompositionObjectIndex::GetParticleSystem(const KtID& id) const {
    return CacheGet(particleSystems, id, true);
}
pyrel::DeflectorPtr CompositionObjectIndex::GetDeflector(const KtID& id) const {
    return CacheGet(deflectors, id, true);
}
pyrel::ColliderPtr CompositionObjectIndex::GetCollider(const KtID& id) const {
    return CacheGet(colliders, id, true);
}
pyrel::ForcePtr CompositionObjectIndex::GetForce(const KtID& id) const {
    return CacheGet(forces, id, true);
}
pyrel::ForceStrategyPtr CompositionObjectIndex::GetForceStrategy(const KtID& id) const {
    return CacheGet(forceStrategies, id, true);
}

bool CompositionObjectIndex::HasPathPoint(const KtID& id) const {
    // A plain membership test, for callers that cannot know whether the point has been entered and
    // do not want a miss handled as misuse.
    return pathPoints.contains(id);
}
KtID CompositionObjectIndex::MaskIdOfPath(const KtID& path) const {
    // The hash maps a path's ID to the ID of its mask, not to a path object. A path point knows
    // only its path, so this is the link that leads from a point to the mask.
    return CacheGet(motionPaths, path, true);
}
bool CompositionObjectIndex::HasMotionPath(const KtID& path) const {
    return motionPaths.contains(path);
}

QVariant CompositionObjectIndex::ObjectAsVariant(const KtID& id) const {
    // The ID alone does not tell which hash holds the object, so the kind is read from its row. An
    // ID without a row gets DataTypeNone, which has no case below. Path points have no case
    // either: EnterMask caches them without placing rows for them.
    const TreeItemPtr row = m_model.FindObjectInfo(id);
    const DataType type = row ? row->ObjectType() : DataTypeNone;
    if (IsLayerType(type))
        return Hold(GetLayer(id));
    switch (type) {
    case common::DataTypeMask:
        return Hold(GetMask(id));
    case common::DataTypeEffect3D:
        return Hold(GetEffect3D(id));
    case common::DataTypeEmitterSystem:
        return Hold(GetEmitterSystem(id));
    case common::DataTypeEmitterShape:
        return Hold(GetEmitterShape(id));
    case common::DataTypeDirectionStrategy:
        return Hold(GetDirectionStrategy(id));
    // The three particle system kinds share one hash and differ only in the kind kept by the row.
    // The two collider kinds below are handled the same way.
    case common::DataTypeParticleSystem:
    case common::DataTypeParticleSystemLifeTime:
    case common::DataTypeFreeParticleSystem:
        return Hold(GetParticleSystem(id));
    case common::DataTypeDeflector:
        return Hold(GetDeflector(id));
    case common::DataTypeForce:
        return Hold(GetForce(id));
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
        return Hold(GetCollider(id));
    case common::DataTypeForceStrategy:
        return Hold(GetForceStrategy(id));
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return Hold(GetEffectInstance(id));
    case common::DataTypeTracker:
        return Hold(GetTracker(id));
    case common::DataTypeTrackingPoint:
        return Hold(GetTrackingPoint(id));
    default:
        throw std::domain_error("Unknown object type");
    }
}

project::LayerPtr CompositionObjectIndex::OwnerLayer(DataType type, const QVariant& object) const {
    // A layer is its own owner. Other objects either store an ID that leads to the layer or, below
    // a particle effect, are traced through their rows, so those must already have been entered.
    if (IsLayerType(type))
        return ObjectOf<project::AbstractLayer>(object);
    const auto rowOf = [this](const KtID& id) { return items.Item(id); };
    const auto layerOfEffect = [this](const KtID& effect) {
        return GetLayer(GetEffect3D(effect)->ParentLayerID());
    };
    switch (type) {
    case common::DataTypeMask:
        return GetLayer(ObjectOf<project::Mask>(object)->ParentLayerID());
    // A point reaches its layer in steps: its path ID gives the mask ID, the mask is wrapped as a
    // variant, and the mask case above finishes the work. This needs the mask's row as well as its
    // cache entry.
    case common::DataTypePathPoint:
        return OwnerLayer(common::DataTypeMask, ObjectAsVariant(MaskIdOfPath(
                                                    ObjectOf<project::PathPoint>(object)->ParentPathID())));
    case common::DataTypeEffect3D:
        return GetLayer(ObjectOf<project::Abstract3DEffect>(object)->ParentLayerID());
    case common::DataTypeEmitterSystem:
    case common::DataTypeEmitterShape:
    case common::DataTypeDirectionStrategy:
    case common::DataTypeParticleSystem:
    case common::DataTypeParticleSystemLifeTime:
    // Emitter systems can nest, since one that is not a root hangs below a free particle system,
    // so the number of steps up to the layer is not fixed. The top-level row is used instead,
    // which is the layer's because EnterLayer places layers directly under the root item.
    case common::DataTypeFreeParticleSystem: {
        const TreeItemPtr row = rowOf(common::DataUtilities::GetObjectId(type, object));
        const TreeItemPtr top = row->TopLevelItem().lock();
        return GetLayer(top->ObjectID());
    }
    case common::DataTypeDeflector:
    case common::DataTypeForce:
        // The owner ID of a force or deflector row is that of its 3D effect, although the row
        // itself sits inside a group row.
        return layerOfEffect(rowOf(common::DataUtilities::GetObjectId(type, object))->OwnerID());
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
    // One owner step more than for a force or deflector. For a force's collider the path is
    // collider row, force row, effect row, and from the effect to its layer.
    case common::DataTypeForceStrategy: {
        const TreeItemPtr row = rowOf(common::DataUtilities::GetObjectId(type, object));
        const TreeItemPtr ownerRow = rowOf(row->OwnerID());
        const TreeItemPtr effectRow = rowOf(ownerRow->OwnerID());
        return layerOfEffect(effectRow->ObjectID());
    }
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return GetLayer(ObjectOf<project::EffectInstance>(object)->ParentID());
    case common::DataTypeTracker:
        return GetLayer(ObjectOf<project::Tracker>(object)->ParentLayerID());
    case common::DataTypeTrackingPoint:
        return GetLayer(
            GetTracker(ObjectOf<project::TrackingPoint>(object)->ParentTrackerID())->ParentLayerID());
    default:
        throw std::domain_error("Unknown object type");
    }
}

// --- rows ---------------------------------------------------------------------------------------

TreeItemPtr CompositionObjectIndex::GroupOf(const KtID& owner, DataType group) const {
    // The group row has to exist before its first member is entered. A missing one throws here,
    // before the callers place anything.
    const TreeItemPtr found = common::FindItemOfDataType(items.Item(owner), group);
    if (!found)
        throw std::domain_error("group item does not exist");
    return found;
}

TreeItemPtr CompositionObjectIndex::LayerGroupOf(const KtID& object, DataType group) const {
    // Unlike GroupOf, the search starts at the top-level row above the object, so the group need
    // not lie below the object's own row.
    const TreeItemPtr found = common::FindItemOfDataType(items.Item(object)->TopLevelItem().lock(), group);
    if (!found)
        throw std::domain_error("group item does not exist");
    return found;
}

// Enters a row in its parent and in the row cache as one step. When the cache refuses it, the row
// is taken out of the parent again, so callers have no half-placed row to clean up. An empty index
// appends.
void CompositionObjectIndex::PlaceRow(const TreeItemPtr& parent, std::optional<qsizetype> index,
                                      const TreeItemPtr& row, DataType type, const QVariant& object,
                                      int mask) {
    const qsizetype count = parent->Children().size();
    // The index comes from the owner's own list, which may be ahead of the rows entered so far,
    // hence the clamp. With 3 children, index 5 becomes 3, index 1 stays 1 and an empty index
    // becomes 3.
    parent->InsertChild(index ? std::clamp<qsizetype>(*index, 0, count) : count, row);
    try {
        items.Insert(type, object, row, mask);
    } catch (...) {
        parent->RemoveChild(row);
        throw;
    }
}
// Used for everything below a layer. Layer rows go through PlaceRow directly because they are
// entered without RefreshVisible.
void CompositionObjectIndex::PlaceObjectRow(const TreeItemPtr& parent, std::optional<qsizetype> index,
                                            const TreeItemPtr& row, DataType type, const QVariant& object) {
    PlaceRow(parent, index, row, type, object,
             common::TreeItemCache::RefreshVisible | common::TreeItemCache::RefreshModified);
}

// Takes out the row only; the typed cache entry is left for the caller to remove, as EnterLayer
// does.
void CompositionObjectIndex::RemoveItem(const KtID& id) {
    // Holding the row here keeps it alive between leaving its parent and leaving the row cache.
    const TreeItemPtr row = items.Item(id);
    if (const TreeItemPtr parent = row->Parent().lock())
        parent->RemoveChild(row);
    items.Remove(row);
}

// --- entering objects ---------------------------------------------------------------------------

void CompositionObjectIndex::EnterLayer(const Notification& n) {
    const DataType type = n.type;
    const auto layer = ObjectOf<project::AbstractLayer>(n.value);
    // Looked up before anything is stored, so a layer that is not in the composition throws with
    // the index unchanged.
    const qsizetype index = IndexOrThrow(m_model.Composition()->Layers(), layer, "index invalid");
    // Stands outside the try block on purpose of the rollback: a duplicate throws here, and the
    // handler below, which would remove the entry of the layer cached first, does not run.
    CacheInsert(layers, n.id, layer, true);
    try {
        const TreeItemPtr row = BuildPropertyGroups(layer);
        PlaceRow(items.RootItem(), index, row, type, n.value, common::TreeItemCache::RefreshModified);
        items.UpdateLayerItems(layer, nullptr);
        if (type == common::DataTypeAssetLayer)
            LinkAssetInstance(m_model.Project(), std::static_pointer_cast<project::AssetLayer>(layer));
    } catch (...) {
        // PlaceRow undoes its own failure, so a row is present only when a later step threw. If
        // the asset link fails, for example, both row and cache entry go; if building the groups
        // fails, there is only the cache entry to drop.
        if (items.Contains(n.id))
            RemoveItem(n.id);
        layers.remove(n.id);
        throw;
    }
}

void CompositionObjectIndex::EnterMask(const Notification& n) {
    const DataType type = n.type;
    const auto mask = ObjectOf<project::Mask>(n.value);
    const project::LayerPtr layer = GetLayer(mask->ParentLayerID());
    const qsizetype index = IndexOrThrow(common::DataUtilities::GetLayerMasks(layer), mask, "index invalid");
    // The points are tested before any change because the loop at the end has no rollback.
    // QHash::insert replaces an existing value, so a point ID already in use would silently be
    // taken over from another mask.
    for (const project::PathPointPtr& point : mask->PathPoints())
        if (pathPoints.contains(point->ID()))
            throw std::domain_error("item already cached");
    CacheInsert(masks, n.id, mask, true);
    try {
        CacheInsert(motionPaths, mask->Path().ID(), n.id, true);
        PlaceObjectRow(GroupOf(layer->ID(), common::DataTypeMasksGroup), index,
                       CompositionFactory::CreateMaskItem(mask), type, n.value);
    } catch (...) {
        masks.remove(n.id);
        // The insertion above may have failed because the path already belongs to another mask.
        // That mask's entry has to stay, so the path is dropped only when it maps to the mask
        // being entered.
        if (motionPaths.value(mask->Path().ID()) == n.id)
            motionPaths.remove(mask->Path().ID());
        throw;
    }
    // Done after the row is in place, so a mask that could not be entered leaves no points behind.
    for (const project::PathPointPtr& point : mask->PathPoints())
        pathPoints.insert(point->ID(), point);
}

void CompositionObjectIndex::EnterEffect3D(const Notification& n) {
    const DataType type = n.type;
    const auto effect = ObjectOf<project::Abstract3DEffect>(n.value);
    // Fetched before the effect is cached, so a lookup that throws leaves effects3D untouched.
    const TreeItemPtr layerRow = items.Item(effect->ParentLayerID());
    CacheInsertWhile(effects3D, n.id, effect, [&] {
        const TreeItemPtr row = CompositionFactory::CreateEffect3DItem(effect);
        row->SetExpanded(true);
        // The effect's row goes last among the children of the layer's row. It has neither a group
        // nor a position taken from a list, unlike masks, trackers and effect instances.
        PlaceObjectRow(layerRow, std::nullopt, row, type, n.value);
    });
}

void CompositionObjectIndex::EnterEffectInstance(const Notification& n) {
    const DataType type = n.type;
    const auto effect = ObjectOf<project::EffectInstance>(n.value);
    const project::LayerPtr layer = GetLayer(effect->ParentID());
    const qsizetype index =
        IndexOrThrow(common::DataUtilities::GetLayerEffects(layer), effect, "index invalid");
    CacheInsertWhile(effectInstances, n.id, effect, [&] {
        // Set before the row is created, so the callback data is in place for anything the factory
        // asks of the effect. The raw pointer passes no ownership, so the model's plug-in data has
        // to live as long as the effect uses it.
        effect->SetHostInstanceData(static_cast<common::PluginHostServices::InstanceCallbackData*>(
            m_model.PluginInstanceData().get()));
        PlaceObjectRow(GroupOf(layer->ID(), common::DataTypeEffectsGroup), index,
                       CompositionFactory::CreateEffectInstanceItem(effect), type, n.value);
    });
}

void CompositionObjectIndex::EnterTracker(const Notification& n) {
    const DataType type = n.type;
    const auto tracker = ObjectOf<project::Tracker>(n.value);
    const project::LayerPtr layer = GetLayer(tracker->ParentLayerID());
    // The position in the layer's tracker list also becomes the row's position inside the tracks
    // group.
    const qsizetype index =
        IndexOrThrow(common::DataUtilities::GetLayerTrackers(layer), tracker, "index invalid");
    CacheInsertWhile(trackers, n.id, tracker, [&] {
        PlaceObjectRow(GroupOf(layer->ID(), common::DataTypeTracksGroup), index,
                       CompositionFactory::CreateTrackerItem(tracker), type, n.value);
    });
}

void CompositionObjectIndex::EnterTrackingPoint(const Notification& n) {
    const DataType type = n.type;
    const auto point = ObjectOf<project::TrackingPoint>(n.value);
    // The tracker must be entered first: its cache entry is needed here and its row on the next
    // line.
    const project::TrackerPtr tracker = GetTracker(point->ParentTrackerID());
    const TreeItemPtr trackerRow = items.Item(tracker->ID());
    CacheInsertWhile(trackingPoints, point->ID(), point, [&] {
        const TreeItemPtr row = TrackingPointFactory::CreateTrackingPointItem(point, tracker->ID());
        // The name follows the point's role and not the order of arrival. Since rows are appended,
        // a secondary point announced first would stand above the primary one and still be called
        // Tracking Point 2.
        row->SetName(tracker->PrimaryTrackingPoint() == point ? tr("Tracking Point 1")
                                                              : tr("Tracking Point 2"));
        PlaceObjectRow(trackerRow, std::nullopt, row, type, n.value);
        // Comes after the placement so that the point's own flag has the last word over any
        // visibility refresh made there.
        row->SetVisible(point->IsVisible());
    });
}

void CompositionObjectIndex::EnterEmitterSystem(const Notification& n) {
    const DataType type = n.type;
    const auto system = ObjectOf<pyrel::EmitterSystem>(n.value);
    TreeItemPtr parent;
    // The row of the object that holds the system: the effect, or the free particle system.
    TreeItemPtr holder;
    // The starting value serves nested systems, which are not looked up in a list and go first
    // below their free particle system. A root system replaces it with its position in the
    // effect's list.
    std::optional<qsizetype> index = 0;
    if (system->IsRootEmitter()) {
        // The parent ID of a root system names a 3D effect. If that is not a particle effect, the
        // failure is reported just like a system missing from the effect's list.
        const auto effect = AsParticleEffect(GetEffect3D(system->ParentID()));
        if (!effect)
            throw std::logic_error("Index invalid");
        index = IndexOrThrow(effect->EmitterSystems(), system, "Index invalid");
        parent = GroupOf(effect->ID(), common::DataTypeEmittersGroup);
        holder = items.Item(effect->ID());
    } else {
        // Here the parent ID names a free particle system, whose row is both parent and holder, so
        // that system must already have its row.
        parent = items.Item(system->ParentID());
        holder = parent;
    }
    CacheInsertWhile(emitterSystems, system->ID(), system, [&] {
        PlaceObjectRow(parent, index, Particle3DEffectGroupFactory::CreateEmitterSystemItem(holder, system),
                       type, n.value);
    });
}

void CompositionObjectIndex::EnterEmitterShape(const Notification& n) {
    const DataType type = n.type;
    const auto shape = ObjectOf<pyrel::EmitterShape>(n.value);
    const pyrel::EmitterSystemPtr system = GetEmitterSystem(shape->ParentID());
    // The duplicate test comes first and the cache entry last, so nothing has to be undone when
    // placing the row throws. In return, GetEmitterShape cannot find the shape while its row is
    // being placed.
    if (emitterShapes.contains(shape->ID()))
        throw std::domain_error("item already cached");
    PlaceObjectRow(
        items.Item(system->ID()), 0,
        Particle3DEffectGroupFactory::CreateEmitterShapeItem(system, shape, !system->IsRootEmitter()), type,
        n.value);
    emitterShapes.insert(shape->ID(), shape);
}

void CompositionObjectIndex::EnterDirectionStrategy(const Notification& n) {
    const DataType type = n.type;
    const auto strategy = ObjectOf<pyrel::DirectionStrategy>(n.value);
    const pyrel::EmitterSystemPtr system = GetEmitterSystem(strategy->ParentID());
    if (directionStrategies.contains(n.id))
        throw std::domain_error("item already cached");
    // Position 1 is directly behind the shape, which goes to 0, provided the shape is entered
    // first. In a row that already holds two groups, a strategy entered first would land between
    // them, and the shape would then go in front of all three.
    PlaceObjectRow(items.Item(system->ID()), 1,
                   Particle3DEffectGroupFactory::CreateDirectionStrategyItem(system, strategy), type,
                   n.value);
    directionStrategies.insert(n.id, strategy);
}

void CompositionObjectIndex::EnterParticleSystem(const Notification& n) {
    const DataType type = n.type;
    const auto particles = ObjectOf<pyrel::ParticleSystem>(n.value);
    const pyrel::EmitterSystemPtr system = GetEmitterSystem(particles->ParentID());
    const bool free = type == common::DataTypeFreeParticleSystem;
    // Free and ordinary particle systems are kept in separate lists and separate groups, so the
    // position has to be counted in the list that matches the notification's kind.
    const qsizetype index =
        IndexOrThrow(free ? system->FreeEmitters() : system->ParticleSystems(), particles, "Index invalid");
    CacheInsertWhile(particleSystems, particles->ID(), particles, [&] {
        // EnterEmitterSystem finds the row for a nested system through its parent ID, so the ID
        // must name this particle system before the nested system is entered.
        if (free && particles->FreeEmitterSystem())
            particles->FreeEmitterSystem()->SetParentID(particles->ID());
        PlaceObjectRow(GroupOf(system->ID(), free ? common::DataTypeMobileEmittersGroup
                                                  : common::DataTypeParticleSystemsGroup),
                       index, Particle3DEffectGroupFactory::CreateParticleSystemItem(system, particles), type,
                       n.value);
    });
}

void CompositionObjectIndex::EnterForce(const Notification& n) {
    const auto force = ObjectOf<pyrel::Force>(n.value);
    const auto effect = AsParticleEffect(GetEffect3D(force->ParentID()));
    // An effect that is not a particle effect yields an empty list, so the lookup throws. Past
    // this line the effect pointer is therefore not null, and the row factory can be given it.
    // EnterDeflector relies on the same step.
    const qsizetype index =
        IndexOrThrow(effect ? effect->Forces() : pyrel::ForcePtrList(), force, "index invalid");
    const TreeItemPtr group = LayerGroupOf(force->ParentID(), common::DataTypeForcesGroup);
    CacheInsertWhile(forces, force->ID(), force, [&] {
        PlaceObjectRow(group, index, Particle3DEffectGroupFactory::CreateForceItem(effect, force), n.type,
                       n.value);
    });
}

void CompositionObjectIndex::EnterDeflector(const Notification& n) {
    const auto deflector = ObjectOf<pyrel::Deflector>(n.value);
    const auto effect = AsParticleEffect(GetEffect3D(deflector->ParentID()));
    const qsizetype index =
        IndexOrThrow(effect ? effect->Deflectors() : pyrel::DeflectorPtrList(), deflector, "Index invalid");
    // Found before the deflector is cached, so a missing group leaves the deflector cache as it
    // was.
    const TreeItemPtr group = LayerGroupOf(deflector->ParentID(), common::DataTypeDeflectorsGroup);
    CacheInsertWhile(deflectors, deflector->ID(), deflector, [&] {
        PlaceObjectRow(group, index, Particle3DEffectGroupFactory::CreateDeflectorItem(effect, deflector),
                       n.type, n.value);
    });
}

void CompositionObjectIndex::EnterCollider(const Notification& n) {
    const DataType type = n.type;
    const auto collider = ObjectOf<pyrel::Collider>(n.value);
    // The parent ID names a deflector or a force. Both are reached through the row cache, so this
    // line need not tell them apart.
    const TreeItemPtr ownerRow = items.Item(collider->ParentID());
    CacheInsertWhile(colliders, collider->ID(), collider, [&] {
        // A deflector's collider is appended. A force's collider goes to position 1, ahead of the
        // force strategy, which is meant for position 2.
        PlaceObjectRow(ownerRow,
                       type == common::DataTypeDeflectorCollider ? std::nullopt : std::optional<qsizetype>(1),
                       Particle3DEffectGroupFactory::CreateColliderItem(type, collider->ParentID(), collider),
                       type, n.value);
    });
}

void CompositionObjectIndex::EnterForceStrategy(const Notification& n) {
    const DataType type = n.type;
    const auto strategy = ObjectOf<pyrel::ForceStrategy>(n.value);
    const pyrel::ForcePtr force = GetForce(strategy->ParentID());
    CacheInsertWhile(forceStrategies, strategy->ID(), strategy, [&] {
        // The clamp in PlaceRow keeps the order right even when the strategy precedes the
        // collider. In a force row with one child, 2 becomes 1, and the collider inserted later at
        // 1 pushes the strategy to 2.
        PlaceObjectRow(items.Item(force->ID()), 2,
                       Particle3DEffectGroupFactory::CreateForceStrategyItem(strategy, force), type, n.value);
    });
}

} // namespace oxel::ui::composition

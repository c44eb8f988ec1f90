#pragma once
// The object index of a composite shot, kept by CompositionModel: the typed caches of the shot's
// objects by KtID beside the rows of its property tree, the steps that enter each kind of object into
// both, and the look-ups of the two. Private to the composition wing.

#include <composition/CompositionModel.h>

#include <pyrel/EffectGUID.h>
#include <pyrel/Particle3DEffect.h>

#include <QCoreApplication>
#include <QHash>

#include <optional>
#include <stdexcept>

namespace oxel::ui::composition {

// The cache and notice helpers that the model and its index share.

template <typename V>
void CacheInsert(QHash<kcore::KtID, V>& cache, const kcore::KtID& key, const V& value, bool strict) {
    if (strict && cache.contains(key))
        throw std::domain_error("item already cached");
    cache.insert(key, value);
}

// Enters an object into its cache and runs what places its row; when that throws, the cache is as it
// was, so that a notice the model could not take leaves no half-entered object behind.
template <typename V, typename Place>
void CacheInsertWhile(QHash<kcore::KtID, V>& cache, const kcore::KtID& key, const V& value, Place&& place) {
    CacheInsert(cache, key, value, true);
    try {
        place();
    } catch (...) {
        cache.remove(key);
        throw;
    }
}

template <typename V> V CacheTake(QHash<kcore::KtID, V>& cache, const kcore::KtID& key, bool strict) {
    const auto it = cache.find(key);
    if (it == cache.end()) {
        if (strict)
            throw std::domain_error("item not cached");
        return V();
    }
    V value = *it;
    cache.erase(it);
    return value;
}

template <typename V> V CacheGet(const QHash<kcore::KtID, V>& cache, const kcore::KtID& key, bool strict) {
    const auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        if (strict)
            throw std::domain_error("item id not cached");
        return V();
    }
    return *it;
}

template <typename T> QVariant Hold(const std::shared_ptr<T>& object) {
    return QVariant::fromValue(object);
}

// The typed pointer a notification carries; a value of another type is a poster's error.
template <typename T> std::shared_ptr<T> ObjectOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<std::shared_ptr<T>>())
        throw std::domain_error("Unknown object type");
    std::shared_ptr<T> object = value.value<std::shared_ptr<T>>();
    if (!object)
        throw std::domain_error("Unknown object type");
    return object;
}

template <typename List, typename Ptr> std::optional<qsizetype> IndexIn(const List& list, const Ptr& object) {
    qsizetype index = 0;
    for (const auto& element : list) {
        if (element == object)
            return index;
        ++index;
    }
    return std::nullopt;
}

template <typename List, typename Ptr>
qsizetype IndexOrThrow(const List& list, const Ptr& object, const char* text) {
    const std::optional<qsizetype> index = IndexIn(list, object);
    if (!index)
        throw std::logic_error(text);
    return *index;
}

inline std::shared_ptr<pyrel::Particle3DEffect> AsParticleEffect(const project::Effect3DPtr& effect) {
    if (!effect || effect->EffectID() != pyrel::EffectGUID::Particle3DEffect)
        return {};
    return std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
}

class CompositionObjectIndex {
    // Its texts keep the model's translation context.
    Q_DECLARE_TR_FUNCTIONS(CompositionModel)

public:
    using Notification = CommonModel::Notification;

    // rows is the model's own row cache.
    CompositionObjectIndex(CompositionModel& model, common::TreeItemCache& rows);

    // Empties the caches and the rows.
    void Clear();

    project::LayerPtr GetLayer(const kcore::KtID& id) const;
    project::TrackerPtr GetTracker(const kcore::KtID& id) const;
    project::TrackingPointPtr GetTrackingPoint(const kcore::KtID& id) const;
    project::MaskPtr GetMask(const kcore::KtID& id) const;
    project::PathPointPtr GetPathPoint(const kcore::KtID& id) const;
    project::EffectInstancePtr GetEffectInstance(const kcore::KtID& id) const;
    project::Effect3DPtr GetEffect3D(const kcore::KtID& id) const;
    pyrel::EmitterSystemPtr GetEmitterSystem(const kcore::KtID& id) const;
    pyrel::EmitterShapePtr GetEmitterShape(const kcore::KtID& id) const;
    pyrel::DirectionStrategyPtr GetDirectionStrategy(const kcore::KtID& id) const;
    pyrel::ParticleSystemPtr GetParticleSystem(const kcore::KtID& id) const;
    pyrel::DeflectorPtr GetDeflector(const kcore::KtID& id) const;
    pyrel::ColliderPtr GetCollider(const kcore::KtID& id) const;
    pyrel::ForcePtr GetForce(const kcore::KtID& id) const;
    pyrel::ForceStrategyPtr GetForceStrategy(const kcore::KtID& id) const;

    bool HasPathPoint(const kcore::KtID& id) const;
    kcore::KtID MaskIdOfPath(const kcore::KtID& path) const;
    bool HasMotionPath(const kcore::KtID& path) const;

    // The object of a row as the QVariant of its typed pointer.
    QVariant ObjectAsVariant(const kcore::KtID& id) const;
    project::LayerPtr OwnerLayer(DataType type, const QVariant& object) const;

    // The group row of kind group below the row of owner.
    TreeItemPtr GroupOf(const kcore::KtID& owner, DataType group) const;
    // The group row of kind group below the layer row that holds the row of object.
    TreeItemPtr LayerGroupOf(const kcore::KtID& object, DataType group) const;
    // Hooks row under parent (at index, or last) and enters it; a refused row is taken out again.
    void PlaceRow(const TreeItemPtr& parent, std::optional<qsizetype> index, const TreeItemPtr& row,
                  DataType type, const QVariant& object, int mask);
    void PlaceObjectRow(const TreeItemPtr& parent, std::optional<qsizetype> index, const TreeItemPtr& row,
                        DataType type, const QVariant& object);
    void RemoveItem(const kcore::KtID& id);

    // The steps of the model's BeforeInserted, one per kind of object: each enters the object into
    // its cache and its row into the tree, and leaves neither behind when it fails.
    void EnterLayer(const Notification& n);
    void EnterMask(const Notification& n);
    void EnterEffect3D(const Notification& n);
    void EnterEffectInstance(const Notification& n);
    void EnterTracker(const Notification& n);
    void EnterTrackingPoint(const Notification& n);
    void EnterEmitterSystem(const Notification& n);
    void EnterEmitterShape(const Notification& n);
    void EnterDirectionStrategy(const Notification& n);
    void EnterParticleSystem(const Notification& n);
    void EnterForce(const Notification& n);
    void EnterDeflector(const Notification& n);
    void EnterCollider(const Notification& n);
    void EnterForceStrategy(const Notification& n);

    // The model fills and empties the caches on its notices.
    QHash<kcore::KtID, project::LayerPtr> layers;
    QHash<kcore::KtID, project::TrackerPtr> trackers;
    QHash<kcore::KtID, project::TrackingPointPtr> trackingPoints;
    QHash<kcore::KtID, project::MaskPtr> masks;
    QHash<kcore::KtID, kcore::KtID> motionPaths;
    QHash<kcore::KtID, project::PathPointPtr> pathPoints;
    QHash<kcore::KtID, project::EffectInstancePtr> effectInstances;
    QHash<kcore::KtID, project::Effect3DPtr> effects3D;
    QHash<kcore::KtID, kcore::KtID> keyFrames;
    QHash<kcore::KtID, pyrel::EmitterSystemPtr> emitterSystems;
    QHash<kcore::KtID, pyrel::EmitterShapePtr> emitterShapes;
    QHash<kcore::KtID, pyrel::DirectionStrategyPtr> directionStrategies;
    QHash<kcore::KtID, pyrel::ParticleSystemPtr> particleSystems;
    QHash<kcore::KtID, pyrel::DeflectorPtr> deflectors;
    QHash<kcore::KtID, pyrel::ForcePtr> forces;
    QHash<kcore::KtID, pyrel::ColliderPtr> colliders;
    QHash<kcore::KtID, pyrel::ForceStrategyPtr> forceStrategies;

    common::TreeItemCache& items;

private:
    CompositionModel& m_model;
};

} // namespace oxel::ui::composition

// Coded objects: identifiers, property managers, key frames and the lists of a layer.

#include <model/CodedObjects.h>
#include <model/DataUtilitiesPrivate.h>
#include <model/KtIDMetaType.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/GradeLayer.h>
#include <project/TextLayer.h>

#include <stdexcept>
#include <utility>

namespace oxel::ui::common::DataUtilities {

using detail::Fail;
using detail::LayerOf;
using detail::ObjectOf;

namespace {

// Calls visit with the object of a code that stands for one animated project object, as its own
// class; any other code is refused.
template <typename Visit> decltype(auto) VisitObject(DataType type, const QVariant& object, Visit&& visit) {
    // Layer codes are taken out first, so the switch deals with the remaining kinds. The return
    // type is deduced from all the branches together, so visit must return exactly the same type
    // for each class; visitors whose members might differ in this spell their return type out.
    if (IsLayerType(type))
        return visit(LayerOf(type, object));
    switch (type) {
    case DataTypeVisualObject:
        return visit(ObjectOf<project::VisualObject>(object));
    case DataTypeAudioObject:
        return visit(ObjectOf<project::AudioObject>(object));
    case DataTypeTransition:
        return visit(ObjectOf<project::Transition>(object));
    case DataTypeMask:
        return visit(ObjectOf<project::Mask>(object));
    case DataTypePathPoint:
        return visit(ObjectOf<project::PathPoint>(object));
    case DataTypeEffect3D:
        return visit(ObjectOf<project::Abstract3DEffect>(object));
    case DataTypeEmitterSystem:
        return visit(ObjectOf<pyrel::EmitterSystem>(object));
    case DataTypeEmitterShape:
        return visit(ObjectOf<pyrel::EmitterShape>(object));
    case DataTypeDirectionStrategy:
        return visit(ObjectOf<pyrel::DirectionStrategy>(object));
    // These three codes stand for the same class and differ only as codes, as do the two collider
    // codes and the two effect codes below.
    case DataTypeParticleSystem:
    case DataTypeParticleSystemLifeTime:
    case DataTypeFreeParticleSystem:
        return visit(ObjectOf<pyrel::ParticleSystem>(object));
    case DataTypeDeflector:
        return visit(ObjectOf<pyrel::Deflector>(object));
    case DataTypeForce:
        return visit(ObjectOf<pyrel::Force>(object));
    case DataTypeDeflectorCollider:
    case DataTypeForceCollider:
        return visit(ObjectOf<pyrel::Collider>(object));
    case DataTypeForceStrategy:
        return visit(ObjectOf<pyrel::ForceStrategy>(object));
    case DataTypeVisualEffect:
    case DataTypeAudioEffect:
        return visit(ObjectOf<project::EffectInstance>(object));
    case DataTypeTracker:
        return visit(ObjectOf<project::Tracker>(object));
    case DataTypeTrackingPoint:
        return visit(ObjectOf<project::TrackingPoint>(object));
    default:
        Fail("Unknown object type");
    }
}

// Clips name their animated properties Properties, everything else Animation.
project::PropertyManager& AnimationOf(const project::VisualObjectPtr& clip) {
    // For a clip pointer this overload wins over the template below, because a non-template
    // function is preferred when both match equally well. The audio overload works the same way.
    return clip->Properties();
}
project::PropertyManager& AnimationOf(const project::AudioObjectPtr& clip) {
    return clip->Properties();
}
template <typename Object> project::PropertyManager& AnimationOf(const std::shared_ptr<Object>& object) {
    // Compiled for each class that VisitObject can pass on, so a new case there needs an Animation
    // member in its class or an overload of its own here.
    return object->Animation();
}
// A tracker keeps its animated values in its tracking points.
project::PropertyManager& AnimationOf(const project::TrackerPtr&) {
    // The overload is needed for VisitObject to compile with trackers. A tracker's identifier can
    // therefore be asked for, while asking for its property manager is refused.
    Fail("Unknown object type");
}

} // namespace

kcore::KtID GetObjectId(DataType type, const QVariant& object) {
    // The stated return type yields a value whatever form ID returns in, and keeps the type equal
    // across all branches.
    return VisitObject(type, object, [](const auto& typed) -> kcore::KtID { return typed->ID(); });
}

project::PropertyManager& GetPropertyManager(DataType type, const QVariant& object) {
    // Without the stated reference type the lambda would return a copy of the manager, and edits
    // would not reach the object. The reference points into the object, so it must not be used
    // after the object is gone.
    return VisitObject(type, object,
                       [](const auto& typed) -> project::PropertyManager& { return AnimationOf(typed); });
}

namespace {

const project::KeyFrameList& ExistingKeyFrames(DataType type, const QVariant& object,
                                               const std::string& key) {
    // Going through the checked lookup means the key frames are asked for only under a key that
    // the manager has.
    const project::PropertyManager& manager = GetPropertyManagerWithKey(type, object, key);
    return manager.KeyFrames(key.c_str());
}

} // namespace

project::PropertyManager& GetPropertyManagerWithKey(DataType type, const QVariant& object,
                                                    const std::string& key) {
    // An unknown object code is refused in this call, before the key is looked at, so the two
    // failures carry different messages.
    project::PropertyManager& manager = GetPropertyManager(type, object);
    if (!manager.HasProperty(key.c_str()))
        Fail("Property key does not exist");
    return manager;
}

const project::KeyFrameList& GetKeyFrames(DataType type, const QVariant& object, const std::string& key) {
    return ExistingKeyFrames(type, object, key);
}

const project::KeyFrame& GetKeyFrameAtTime(DataType type, const QVariant& object, const std::string& key,
                                           std::int32_t time) {
    const project::KeyFrameList& keys = ExistingKeyFrames(type, object, key);
    // Checked beforehand so that a missing time is reported with this message rather than left to
    // At. The time must be that of an existing key frame; nothing is interpolated or rounded to a
    // neighbour.
    if (!keys.Exists(time))
        Fail("Keyframe does not exist at time");
    return keys.At(time);
}

const project::KeyFrame& GetKeyFrameByID(DataType type, const QVariant& object, const std::string& key,
                                         const kcore::KtID& keyFrame) {
    const project::KeyFrameList& keys = ExistingKeyFrames(type, object, key);
    // The same check by identifier, which picks the other overload of Exists. The search covers
    // the key frames of this one property, so an identifier from another property of the same
    // object is refused.
    if (!keys.Exists(keyFrame))
        Fail("Keyframe does not exist");
    return keys.GetByID(keyFrame);
}

namespace {

const project::LayerPtr& LiveLayer(const project::LayerPtr& layer) {
    // Returns its argument, so callers can check and dereference in one expression. It must come
    // before the first use of the layer, as the type tests below read through the pointer.
    if (!layer)
        Fail("Invalid object");
    return layer;
}

project::AssetLayer& TrackingLayer(const project::LayerPtr& layer) {
    // The static cast is valid only because of this test. Grade and text layers are refused here,
    // though they are accepted for effects and masks.
    if (LiveLayer(layer)->Type() == project::LayerType::AssetLayer)
        return static_cast<project::AssetLayer&>(*layer);
    Fail("Invalid layer type");
}

} // namespace

const project::TrackerList& GetLayerTrackers(const project::LayerPtr& layer) {
    return TrackingLayer(layer).Trackers();
}

void InsertLayerTracker(const project::LayerPtr& layer, std::size_t index,
                        const project::TrackerPtr& tracker) {
    project::AssetLayer& owner = TrackingLayer(layer);
    // An index equal to the count is allowed and means append. With two trackers, 0 and 1 insert
    // before an existing one, 2 appends, and 3 throws.
    if (index > owner.Trackers().Count())
        throw std::out_of_range("index out of range");
    if (index == owner.Trackers().Count()) {
        owner.AddTracker(tracker);
        return;
    }
    // An insertion before the end is made in a copy of the list, which then replaces the layer's
    // list as a whole; until SetTrackers runs the layer is unchanged.
    project::TrackerList trackers = owner.Trackers();
    trackers.Insert(index, tracker);
    owner.SetTrackers(trackers);
}

project::TrackerPtr RemoveLayerTrackerAt(const project::LayerPtr& layer, std::size_t index) {
    // The layer's type is checked before the index is passed on, so a wrong layer is reported as
    // such whatever the index.
    return TrackingLayer(layer).RemoveTrackerAt(index);
}

namespace {

// A list that asset, grade and text layers each keep (get picks it from the layer's own class).
template <typename Get> decltype(auto) ListOfLayer(const project::LayerPtr& layer, Get&& get) {
    // The null check comes first, then the type picks the cast. The visitor is compiled for all
    // three classes, so whatever member it calls must exist in each of them with the same return
    // type.
    switch (LiveLayer(layer)->Type()) {
    case project::LayerType::AssetLayer:
        return get(static_cast<project::AssetLayer&>(*layer));
    case project::LayerType::GradeLayer:
        return get(static_cast<project::GradeLayer&>(*layer));
    case project::LayerType::TextLayer:
        return get(static_cast<project::TextLayer&>(*layer));
    default:
        Fail("Invalid layer type");
    }
}

} // namespace

const project::EffectInstanceList& GetLayerEffects(const project::LayerPtr& layer) {
    // The stated reference type matters: a plain lambda would return the list by value, and this
    // function would then hand out a reference to a temporary.
    return ListOfLayer(layer,
                       [](auto& typed) -> const project::EffectInstanceList& { return typed.Effects(); });
}

void InsertLayerEffect(const project::LayerPtr& layer, std::size_t index,
                       const project::EffectInstancePtr& effect) {
    // The index goes to the layer as given; unlike the tracker insertion above, there is no range
    // test or separate append here.
    ListOfLayer(layer, [&](auto& typed) { typed.InsertEffect(index, effect); });
}

bool RemoveLayerEffect(const project::LayerPtr& layer, const project::EffectInstancePtr& effect) {
    // Removal by pointer passes back the layer's own answer, while the variant by index below
    // passes back an effect.
    return ListOfLayer(layer, [&](auto& typed) { return typed.RemoveEffect(effect); });
}

project::EffectInstancePtr RemoveLayerEffectAt(const project::LayerPtr& layer, std::size_t index) {
    return ListOfLayer(layer, [&](auto& typed) { return typed.RemoveEffectAt(index); });
}

const project::MaskList& GetLayerMasks(const project::LayerPtr& layer) {
    // Returns the layer's own list, not a copy, so later insertions and removals show through the
    // reference.
    return ListOfLayer(layer, [](auto& typed) -> const project::MaskList& { return typed.Masks(); });
}

void InsertLayerMask(const project::LayerPtr& layer, std::size_t index, const project::MaskPtr& mask) {
    ListOfLayer(layer, [&](auto& typed) { typed.InsertMask(index, mask); });
}

bool RemoveLayerMask(const project::LayerPtr& layer, const project::MaskPtr& mask) {
    return ListOfLayer(layer, [&](auto& typed) { return typed.RemoveMask(mask); });
}

project::MaskPtr RemoveLayerMaskAt(const project::LayerPtr& layer, std::size_t index) {
    // Masks take the same route as effects, so a null layer and a layer of another type fail with
    // the same two messages.
    return ListOfLayer(layer, [&](auto& typed) { return typed.RemoveMaskAt(index); });
}

} // namespace oxel::ui::common::DataUtilities

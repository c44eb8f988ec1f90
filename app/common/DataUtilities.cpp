// Object types and access: kinds to codes, names, identifiers, property managers, key frames and
// the lists of a layer.

#include <common/DataUtilities.h>
#include <common/DataUtilitiesPrivate.h>

#include <project/GradeLayer.h>
#include <project/TextLayer.h>

#include <QObject>

#include <array>
#include <utility>

namespace oxel::ui::common::DataUtilities {

using detail::Fail;
using detail::LayerOf;
using detail::ObjectOf;

// Maps by offset: asset types 0 to 3 become DataTypeMediaAsset plus the number, so type 2 gives
// DataTypeMediaAsset + 2. This holds only while the four codes are consecutive and in the order of
// the asset types. A negative number converted to the unsigned parameter becomes huge and fails
// the range test.
DataType AssetObjectType(std::uint32_t assetType) {
    if (assetType > 3)
        Fail("Unknown asset type");
    return DataType(DataTypeMediaAsset + static_cast<std::int32_t>(assetType));
}

// Same offset scheme as AssetObjectType, for layer types 0 to 6 counted from DataTypeAssetLayer.
// Inserting a code among the seven layer codes, or reordering them, would silently shift the
// result.
DataType LayerObjectType(std::uint32_t layerType) {
    if (layerType > 6)
        Fail("Unknown layer type");
    return DataType(DataTypeAssetLayer + static_cast<std::int32_t>(layerType));
}

// The parameter is signed, so the test names the two accepted values instead of an upper bound; -1
// fails like 2 does.
DataType TrackObjectType(std::int32_t trackType) {
    if (trackType != 0 && trackType != 1)
        Fail("Unknown track type");
    return trackType == 0 ? DataTypeVideoTrack : DataTypeAudioTrack;
}

// Tells visual from audio objects only; transitions get their code from SequenceEffectObjectType.
DataType SequenceObjectType(std::int32_t objectType) {
    if (objectType != 0 && objectType != 1)
        Fail("Unknown object type");
    return objectType == 0 ? DataTypeVisualObject : DataTypeAudioObject;
}

// Plug-in types 2 and 3 share one code, so the plug-in type cannot be recovered from the result.
DataType SequenceEffectObjectType(std::uint32_t pluginType) {
    switch (pluginType) {
    case 0:
        return DataTypeVisualEffect;
    case 1:
        return DataTypeAudioEffect;
    case 2:
    case 3:
        return DataTypeTransition;
    default:
        // No return follows, here or after the other final Fail calls: the functions rely on Fail
        // never returning.
        Fail("Unknown object type");
    }
}

// Searches the table from the front and translates the name it finds. DataTypeMediaAsset has no
// entry, so asking for its name ends in Fail.
QString ObjectTypeName(DataType type) {
    // The table holds the untranslated names; QT_TRANSLATE_NOOP only marks them for the
    // translation tools. The size must grow with each new entry, because too many entries do not
    // compile and too few leave an element with a null name.
    static const std::array<std::pair<DataType, const char*>, 31> names = {{
        {DataTypeSequence, QT_TRANSLATE_NOOP("QObject", "Sequence")},
        {DataTypeVideoTrack, QT_TRANSLATE_NOOP("QObject", "VideoTrack")},
        {DataTypeAudioTrack, QT_TRANSLATE_NOOP("QObject", "AudioTrack")},
        {DataTypeVisualObject, QT_TRANSLATE_NOOP("QObject", "VisualObject")},
        {DataTypeAudioObject, QT_TRANSLATE_NOOP("QObject", "AudioObject")},
        {DataTypeTransition, QT_TRANSLATE_NOOP("QObject", "TransitionObject")},
        {DataTypeAssetLayer, QT_TRANSLATE_NOOP("QObject", "AssetLayer")},
        {DataType3DEffectLayer, QT_TRANSLATE_NOOP("QObject", "3DEffectLayer")},
        {DataTypeCameraLayer, QT_TRANSLATE_NOOP("QObject", "CameraLayer")},
        {DataTypeLightLayer, QT_TRANSLATE_NOOP("QObject", "LightLayer")},
        {DataTypeGradeLayer, QT_TRANSLATE_NOOP("QObject", "GradeLayer")},
        {DataTypePointLayer, QT_TRANSLATE_NOOP("QObject", "PointLayer")},
        {DataTypeTextLayer, QT_TRANSLATE_NOOP("QObject", "TextLayer")},
        {DataTypeMask, QT_TRANSLATE_NOOP("QObject", "Mask")},
        {DataTypePathPoint, QT_TRANSLATE_NOOP("QObject", "PathPoint")},
        {DataTypeEffect3D, QT_TRANSLATE_NOOP("QObject", "Effect3D")},
        {DataTypeEmitterSystem, QT_TRANSLATE_NOOP("QObject", "EmitterSystem")},
        {DataTypeEmitterShape, QT_TRANSLATE_NOOP("QObject", "EmitterShape")},
        {DataTypeDirectionStrategy, QT_TRANSLATE_NOOP("QObject", "DirectionStrategy")},
        {DataTypeParticleSystem, QT_TRANSLATE_NOOP("QObject", "ParticleSystem")},
        {DataTypeParticleSystemLifeTime, QT_TRANSLATE_NOOP("QObject", "ParticleSystemLifeTime")},
        {DataTypeDeflector, QT_TRANSLATE_NOOP("QObject", "Deflector")},
        {DataTypeForce, QT_TRANSLATE_NOOP("QObject", "Force")},
        {DataTypeFreeParticleSystem, QT_TRANSLATE_NOOP("QObject", "FreeParticleSystem")},
        {DataTypeDeflectorCollider, QT_TRANSLATE_NOOP("QObject", "DeflectorCollider")},
        {DataTypeForceCollider, QT_TRANSLATE_NOOP("QObject", "ForceCollider")},
        {DataTypeForceStrategy, QT_TRANSLATE_NOOP("QObject", "ForceStrategy")},
        {DataTypeVisualEffect, QT_TRANSLATE_NOOP("QObject", "VisualEffect")},
        {DataTypeAudioEffect, QT_TRANSLATE_NOOP("QObject", "AudioEffect")},
        {DataTypeTracker, QT_TRANSLATE_NOOP("QObject", "Tracker")},
        {DataTypeTrackingPoint, QT_TRANSLATE_NOOP("QObject", "TrackingPoint")},
    }};
    for (const auto& [code, name] : names)
        if (code == type)
            return QObject::tr(name);
    Fail("Unknown object type");
}

// The code chooses the class as which the variant is unpacked, so type must be the code of the
// object that the variant really holds. Several codes may lead to one class.
kcore::KtID GetObjectId(DataType type, const QVariant& object) {
    switch (type) {
    case DataTypeVisualObject:
        return ObjectOf<project::VisualObject>(object)->ID();
    case DataTypeAudioObject:
        return ObjectOf<project::AudioObject>(object)->ID();
    case DataTypeTransition:
        return ObjectOf<project::Transition>(object)->ID();
    case DataTypeAssetLayer:
    case DataType3DEffectLayer:
    case DataTypeCameraLayer:
    case DataTypeLightLayer:
    case DataTypeGradeLayer:
    case DataTypePointLayer:
    case DataTypeTextLayer:
        return LayerOf(type, object)->ID();
    case DataTypeMask:
        return ObjectOf<project::Mask>(object)->ID();
    case DataTypePathPoint:
        return ObjectOf<project::PathPoint>(object)->ID();
    case DataTypeEffect3D:
        return ObjectOf<project::Abstract3DEffect>(object)->ID();
    case DataTypeEmitterSystem:
        return ObjectOf<pyrel::EmitterSystem>(object)->ID();
    case DataTypeEmitterShape:
        return ObjectOf<pyrel::EmitterShape>(object)->ID();
    case DataTypeDirectionStrategy:
        return ObjectOf<pyrel::DirectionStrategy>(object)->ID();
    // Three roles of the same class: the identifier is the same whichever of these codes the
    // caller uses.
    case DataTypeParticleSystem:
    case DataTypeParticleSystemLifeTime:
    case DataTypeFreeParticleSystem:
        return ObjectOf<pyrel::ParticleSystem>(object)->ID();
    case DataTypeDeflector:
        return ObjectOf<pyrel::Deflector>(object)->ID();
    case DataTypeForce:
        return ObjectOf<pyrel::Force>(object)->ID();
    case DataTypeDeflectorCollider:
    case DataTypeForceCollider:
        return ObjectOf<pyrel::Collider>(object)->ID();
    case DataTypeForceStrategy:
        return ObjectOf<pyrel::ForceStrategy>(object)->ID();
    case DataTypeVisualEffect:
    case DataTypeAudioEffect:
        return ObjectOf<project::EffectInstance>(object)->ID();
    case DataTypeTracker:
        return ObjectOf<project::Tracker>(object)->ID();
    case DataTypeTrackingPoint:
        return ObjectOf<project::TrackingPoint>(object)->ID();
    // Sequences and tracks end here: ObjectTypeName can name them, but this function has no case
    // for them.
    default:
        Fail("Unknown object type");
    }
}

// Unpacks the object as GetObjectId does and hands out a reference to its manager. The caller does
// not own it, and the object must stay alive while the reference is used. A new kind of object
// with properties needs a case in both switches.
project::PropertyManager& GetPropertyManager(DataType type, const QVariant& object) {
    switch (type) {
    case DataTypeVisualObject:
        return ObjectOf<project::VisualObject>(object)->Properties();
    case DataTypeAudioObject:
        return ObjectOf<project::AudioObject>(object)->Properties();
    case DataTypeTransition:
        // Visual and audio objects reach their manager through Properties(); from here on it is
        // Animation().
        return ObjectOf<project::Transition>(object)->Animation();
    case DataTypeAssetLayer:
    case DataType3DEffectLayer:
    case DataTypeCameraLayer:
    case DataTypeLightLayer:
    case DataTypeGradeLayer:
    case DataTypePointLayer:
    case DataTypeTextLayer:
        return LayerOf(type, object)->Animation();
    case DataTypeMask:
        return ObjectOf<project::Mask>(object)->Animation();
    case DataTypePathPoint:
        return ObjectOf<project::PathPoint>(object)->Animation();
    case DataTypeEffect3D:
        return ObjectOf<project::Abstract3DEffect>(object)->Animation();
    case DataTypeEmitterSystem:
        return ObjectOf<pyrel::EmitterSystem>(object)->Animation();
    case DataTypeEmitterShape:
        return ObjectOf<pyrel::EmitterShape>(object)->Animation();
    case DataTypeDirectionStrategy:
        return ObjectOf<pyrel::DirectionStrategy>(object)->Animation();
    case DataTypeParticleSystem:
    case DataTypeParticleSystemLifeTime:
    case DataTypeFreeParticleSystem:
        return ObjectOf<pyrel::ParticleSystem>(object)->Animation();
    case DataTypeDeflector:
        return ObjectOf<pyrel::Deflector>(object)->Animation();
    case DataTypeForce:
        return ObjectOf<pyrel::Force>(object)->Animation();
    case DataTypeDeflectorCollider:
    case DataTypeForceCollider:
        return ObjectOf<pyrel::Collider>(object)->Animation();
    case DataTypeForceStrategy:
        return ObjectOf<pyrel::ForceStrategy>(object)->Animation();
    case DataTypeVisualEffect:
    case DataTypeAudioEffect:
        return ObjectOf<project::EffectInstance>(object)->Animation();
    case DataTypeTrackingPoint:
        return ObjectOf<project::TrackingPoint>(object)->Animation();
    // Trackers fail here although GetObjectId accepts them; their tracking points do have a
    // manager.
    default:
        Fail("Unknown object type");
    }
}

namespace {

// Common entry of the three key-frame getters below. It asks HasProperty first, so an unknown key
// fails with a clear message before KeyFrames is called with it.
project::KeyFrameList& ExistingKeyFrames(DataType type, const QVariant& object, const std::string& key) {
    project::PropertyManager& manager = GetPropertyManager(type, object);
    if (!manager.HasProperty(key.c_str()))
        Fail("Property key does not exist");
    return manager.KeyFrames(key.c_str());
}

} // namespace

project::KeyFrameList& GetKeyFrames(DataType type, const QVariant& object, const std::string& key) {
    return ExistingKeyFrames(type, object, key);
}

// Finds the key frame by its time. It neither creates nor interpolates one: a time without a key
// frame fails. The result is not const, so the caller can change the key frame in place.
project::KeyFrame& GetKeyFrameAtTime(DataType type, const QVariant& object, const std::string& key,
                                     std::int32_t time) {
    project::KeyFrameList& keys = ExistingKeyFrames(type, object, key);
    if (!keys.Exists(time))
        Fail("Keyframe does not exist at time");
    return keys.At(time);
}

// Finds the key frame by its identifier, for callers that do not know its time. Unlike
// GetKeyFrameAtTime, the result is read-only.
const project::KeyFrame& GetKeyFrameByID(DataType type, const QVariant& object, const std::string& key,
                                         const kcore::KtID& keyFrame) {
    project::KeyFrameList& keys = ExistingKeyFrames(type, object, key);
    if (!keys.Exists(keyFrame))
        Fail("Keyframe does not exist");
    return keys.GetByID(keyFrame);
}

namespace {

// Passes the pointer through after the null test, so that the getters below can test a layer and
// ask its type in one expression. It returns the caller's own reference and takes no share in
// ownership.
const project::LayerPtr& LiveLayer(const project::LayerPtr& layer) {
    if (!layer)
        Fail("Invalid object");
    return layer;
}

} // namespace

project::TrackerList& GetLayerTrackers(const project::LayerPtr& layer) {
    if (LiveLayer(layer)->Type() == project::LayerType::AssetLayer)
        return static_cast<project::AssetLayer&>(*layer).Trackers();
    Fail("Invalid layer type");
}

// Layers without effects fail instead of giving an empty list, so callers must know the layer's
// type before they ask. Each class has its own accessor, hence one cast per case.
project::EffectInstanceList& GetLayerEffects(const project::LayerPtr& layer) {
    switch (LiveLayer(layer)->Type()) {
    case project::LayerType::AssetLayer:
        return static_cast<project::AssetLayer&>(*layer).Effects();
    case project::LayerType::GradeLayer:
        return static_cast<project::GradeLayer&>(*layer).Effects();
    case project::LayerType::TextLayer:
        return static_cast<project::TextLayer&>(*layer).Effects();
    default:
        Fail("Invalid layer type");
    }
}

// Accepts the same three layer types as GetLayerEffects. A new layer type that has both lists
// needs a case in each.
project::MaskList& GetLayerMasks(const project::LayerPtr& layer) {
    switch (LiveLayer(layer)->Type()) {
    case project::LayerType::AssetLayer:
        return static_cast<project::AssetLayer&>(*layer).Masks();
    case project::LayerType::GradeLayer:
        return static_cast<project::GradeLayer&>(*layer).Masks();
    case project::LayerType::TextLayer:
        return static_cast<project::TextLayer&>(*layer).Masks();
    default:
        Fail("Invalid layer type");
    }
}

QString FieldIdentifier(const kcore::KtID& id, const std::string& key) {
    // Both parts go into one arg call, which replaces the markers in a single pass. A key that
    // contains "%1" is therefore kept as it is, where chained calls could replace it.
    return QStringLiteral("%1_%2").arg(QString::fromStdString(id.ToStdString()), QString::fromStdString(key));
}

// The numeric form, for plain fields: identifier text "abc" and field 1000 give "abc_1000". The
// key "1000" would give the same text through the other overload, so keys must not look like field
// numbers where both are used together.
QString FieldIdentifier(const kcore::KtID& id, std::int32_t field) {
    return QStringLiteral("%1_%2").arg(QString::fromStdString(id.ToStdString())).arg(field);
}

// Joins without a separator: "abc" and "Pos" give "abcPos", where FieldIdentifier gives "abc_Pos".
// The two kinds of identifier are not interchangeable.
QString NamedItemIdentifier(const kcore::KtID& id, const QString& name) {
    return QStringLiteral("%1%2").arg(QString::fromStdString(id.ToStdString()), name);
}

} // namespace oxel::ui::common::DataUtilities

// Document kinds to the codes under which the user interface holds them, and the kinds' names.

#include <model/DataUtilitiesPrivate.h>
#include <model/ObjectTypeCodes.h>

#include <QObject>

#include <array>
#include <utility>

namespace oxel::ui::common::DataUtilities {

using detail::Fail;

DataType AssetObjectType(std::uint32_t assetType) {
    if (assetType > 3)
        Fail("Unknown asset type");
    return DataType(DataTypeMediaAsset + static_cast<std::int32_t>(assetType));
}

DataType LayerObjectType(std::uint32_t layerType) {
    if (layerType > 6)
        Fail("Unknown layer type");
    return DataType(DataTypeAssetLayer + static_cast<std::int32_t>(layerType));
}

DataType TrackObjectType(std::int32_t trackType) {
    if (trackType != 0 && trackType != 1)
        Fail("Unknown track type");
    return trackType == 0 ? DataTypeVideoTrack : DataTypeAudioTrack;
}

DataType SequenceObjectType(std::int32_t objectType) {
    if (objectType != 0 && objectType != 1)
        Fail("Unknown object type");
    return objectType == 0 ? DataTypeVisualObject : DataTypeAudioObject;
}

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
        Fail("Unknown object type");
    }
}

QString ObjectTypeName(DataType type) {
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

} // namespace oxel::ui::common::DataUtilities

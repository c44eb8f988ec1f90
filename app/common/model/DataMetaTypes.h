#pragma once
// The Qt meta-types under which project objects and property values travel in QVariants, queued
// signals and tree rows. Each object crosses the user interface as a DataType code with a QVariant
// holding a shared pointer to it; the names registered here are the ones receivers look types up
// by (QMetaType::fromName), while QMetaType::name() keeps Qt's canonical spelling.

#include <common/model/DataType.h>
#include <common/model/KtIDMetaType.h>
#include <common/model/Scale3DLinked.h>
#include <common/model/TreeItem.h>
#include <common/settings/LorvexAppApi.h>

#include <kcore/KtColor.h>
#include <kcore/matl/KtPoint.h>
#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/AudioObject.h>
#include <project/AudioVideoSettings.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyValue.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/ParticleSystem.h>

#include <QMetaType>

namespace oxel::ui::common {

// Registers every name below once; later calls do nothing. Called when the application object is
// made, before any queued connection or name look-up needs them.
LORVEX_APP_API void RegisterDataMetaTypes();

// The enumeration value a QVariant holds; 0 for a QVariant of any other type (an int included),
// so that a number never passes for a value of the enumeration by conversion.
template <class Enum> std::int32_t EnumFromVariant(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<Enum>())
        return 0;
    return std::int32_t(value.value<Enum>());
}

// The key-frame type a QVariant holds, as EnumFromVariant reads it.
LORVEX_APP_API std::int32_t KeyFrameTypeFromVariant(const QVariant& value);

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::project::ProjectPtr)
Q_DECLARE_METATYPE(oxel::project::EditorSequencePtr)
Q_DECLARE_METATYPE(oxel::project::VideoTrackPtr)
Q_DECLARE_METATYPE(oxel::project::AudioTrackPtr)
Q_DECLARE_METATYPE(oxel::project::SequenceTrackPtr)
Q_DECLARE_METATYPE(oxel::project::SequenceObjectPtr)
Q_DECLARE_METATYPE(oxel::project::VisualObjectPtr)
Q_DECLARE_METATYPE(oxel::project::AudioObjectPtr)
Q_DECLARE_METATYPE(oxel::project::TransitionPtr)
Q_DECLARE_METATYPE(oxel::project::BinFolderPtr)
Q_DECLARE_METATYPE(oxel::project::MediaAssetPtr)
Q_DECLARE_METATYPE(oxel::project::ImageAssetPtr)
Q_DECLARE_METATYPE(oxel::project::SolidAssetPtr)
Q_DECLARE_METATYPE(oxel::project::CompositionAssetPtr)
Q_DECLARE_METATYPE(oxel::project::LayerPtr)
Q_DECLARE_METATYPE(oxel::project::MaskPtr)
Q_DECLARE_METATYPE(oxel::project::PathPointPtr)
Q_DECLARE_METATYPE(oxel::project::Effect3DPtr)
Q_DECLARE_METATYPE(oxel::project::EffectInstancePtr)
Q_DECLARE_METATYPE(oxel::project::TrackerPtr)
Q_DECLARE_METATYPE(oxel::project::TrackingPointPtr)
Q_DECLARE_METATYPE(oxel::pyrel::EmitterSystemPtr)
Q_DECLARE_METATYPE(oxel::pyrel::EmitterShapePtr)
Q_DECLARE_METATYPE(oxel::pyrel::DirectionStrategyPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ParticleSystemPtr)
Q_DECLARE_METATYPE(oxel::pyrel::DeflectorPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ForcePtr)
Q_DECLARE_METATYPE(oxel::pyrel::ColliderPtr)
Q_DECLARE_METATYPE(oxel::pyrel::ForceStrategyPtr)

Q_DECLARE_METATYPE(oxel::project::KeyFrame::KeyFrameType)
Q_DECLARE_METATYPE(oxel::project::LayerType)
Q_DECLARE_METATYPE(oxel::ui::common::CompositionToolMode)
Q_DECLARE_METATYPE(oxel::project::BPC)
Q_DECLARE_METATYPE(oxel::project::PAR)
Q_DECLARE_METATYPE(oxel::project::AudioSamplingRate)
Q_DECLARE_METATYPE(oxel::project::CompositionRenderSettings::FalloffType)
Q_DECLARE_METATYPE(oxel::project::Scale3D)
Q_DECLARE_METATYPE(oxel::project::Orientation3D)
Q_DECLARE_METATYPE(kcore::KtColorRGBA_32f)
Q_DECLARE_METATYPE(kcore::matl::KtPoint2_32f)
Q_DECLARE_METATYPE(kcore::matl::KtPoint3_32f)
Q_DECLARE_METATYPE(kcore::matl::KtVector2_32f)
Q_DECLARE_METATYPE(kcore::matl::KtVector3_32f)

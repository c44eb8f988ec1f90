#include <model/DataMetaTypes.h>

#include <model/AssetMetaTypes.h>
#include <model/ColorGradientValue.h>
#include <model/DataType.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/Scale3DLinked.h>
#include <model/SequenceMetaTypes.h>
#include <model/SettingsMetaTypes.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <QVariant>

#include <cstdint>

namespace oxel::ui::common {

void RegisterDataMetaTypes() {
    static const bool registered = [] {
        qRegisterMetaType<DataType>("oxel::ui::common::DataType");
        qRegisterMetaType<Scale3DLinked>("oxel::ui::common::Scale3DLinked");
        qRegisterMetaType<kcore::KtID>("kcore::KtID");

        qRegisterMetaType<project::ProjectPtr>("oxel::project::ProjectPtr");
        qRegisterMetaType<project::EditorSequencePtr>("oxel::project::EditorSequencePtr");
        qRegisterMetaType<project::VideoTrackPtr>("oxel::project::VideoTrackPtr");
        qRegisterMetaType<project::AudioTrackPtr>("oxel::project::AudioTrackPtr");
        qRegisterMetaType<project::SequenceTrackPtr>("oxel::project::SequenceTrackPtr");
        qRegisterMetaType<project::SequenceObjectPtr>("oxel::project::SequenceObjectPtr");
        qRegisterMetaType<project::VisualObjectPtr>("oxel::project::VisualObjectPtr");
        qRegisterMetaType<project::AudioObjectPtr>("oxel::project::AudioObjectPtr");
        qRegisterMetaType<project::TransitionPtr>("oxel::project::TransitionPtr");
        qRegisterMetaType<project::BinFolderPtr>("oxel::project::BinFolderPtr");
        qRegisterMetaType<project::MediaAssetPtr>("oxel::project::MediaAssetPtr");
        qRegisterMetaType<project::ImageAssetPtr>("oxel::project::ImageAssetPtr");
        qRegisterMetaType<project::SolidAssetPtr>("oxel::project::SolidAssetPtr");
        qRegisterMetaType<project::CompositionAssetPtr>("oxel::project::CompositionAssetPtr");
        qRegisterMetaType<project::LayerPtr>("oxel::project::LayerPtr");
        qRegisterMetaType<project::MaskPtr>("oxel::project::MaskPtr");
        qRegisterMetaType<project::PathPointPtr>("oxel::project::PathPointPtr");
        qRegisterMetaType<project::Effect3DPtr>("oxel::project::Effect3DPtr");
        qRegisterMetaType<project::EffectInstancePtr>("oxel::project::EffectInstancePtr");
        qRegisterMetaType<project::TrackerPtr>("oxel::project::TrackerPtr");
        qRegisterMetaType<project::TrackingPointPtr>("oxel::project::TrackingPointPtr");
        qRegisterMetaType<pyrel::EmitterSystemPtr>("oxel::pyrel::EmitterSystemPtr");
        qRegisterMetaType<pyrel::EmitterShapePtr>("oxel::pyrel::EmitterShapePtr");
        qRegisterMetaType<pyrel::DirectionStrategyPtr>("oxel::pyrel::DirectionStrategyPtr");
        qRegisterMetaType<pyrel::ParticleSystemPtr>("oxel::pyrel::ParticleSystemPtr");
        qRegisterMetaType<pyrel::DeflectorPtr>("oxel::pyrel::DeflectorPtr");
        qRegisterMetaType<pyrel::ForcePtr>("oxel::pyrel::ForcePtr");
        qRegisterMetaType<pyrel::ColliderPtr>("oxel::pyrel::ColliderPtr");
        qRegisterMetaType<pyrel::ForceStrategyPtr>("oxel::pyrel::ForceStrategyPtr");

        qRegisterMetaType<project::BPC>("oxel::project::BPC");
        qRegisterMetaType<project::PAR>("oxel::project::PAR");
        qRegisterMetaType<project::AudioSamplingRate>("oxel::project::AudioSamplingRate");
        qRegisterMetaType<project::CompositionRenderSettings::FalloffType>(
            "oxel::project::CompositionRenderSettings::FalloffType");
        qRegisterMetaType<project::Scale3D>("oxel::project::Scale3D");
        qRegisterMetaType<project::Orientation3D>("oxel::project::Orientation3D");
        qRegisterMetaType<kcore::KtColorRGBA_32f>("oxel::project::OxelColor");
        qRegisterMetaType<kcore::matl::KtPoint2_32f>("kcore::matl::KtPoint2_32f");
        qRegisterMetaType<kcore::matl::KtPoint3_32f>("kcore::matl::KtPoint3_32f");
        qRegisterMetaType<kcore::matl::KtVector2_32f>("kcore::matl::KtVector2_32f");
        qRegisterMetaType<kcore::matl::KtVector3_32f>("kcore::matl::KtVector3_32f");
        qRegisterMetaType<project::KeyFrame::KeyFrameType>("oxel::project::KeyFrame::KeyFrameType");
        qRegisterMetaType<project::LayerType>("oxel::project::LayerType");
        qRegisterMetaType<CompositionToolMode>("oxel::ui::common::CompositionToolMode");
        qRegisterMetaType<TreeItemPtr>("oxel::ui::common::TreeItemPtr");
        qRegisterMetaType<ColorGradientValue>("oxel::ui::common::ColorGradientValue");
        return true;
    }();
    (void)registered;
}

std::int32_t KeyFrameTypeFromVariant(const QVariant& value) {
    return EnumFromVariant<project::KeyFrame::KeyFrameType>(value);
}

} // namespace oxel::ui::common

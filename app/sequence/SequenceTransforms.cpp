// Fitting clips of the editor sequence into its frame and centring them.

#include <sequence/SequenceTools.h>

#include <sequence/DataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/Scale3DLinked.h>
#include <model/SequenceMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <kcore/matl/KtPoint.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using common::TreeItem;

project::AssetPtr AssetOf(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip) {
    const project::ProjectPtr project = model->GetProject();
    return project ? clip->Asset(project->Assets()) : nullptr;
}

bool IsOfflineFile(const project::AssetPtr& asset) {
    const auto kind = asset->Type();
    return (kind == project::AssetType::MediaAsset || kind == project::AssetType::ImageAsset) &&
           asset->IsOffline();
}

// The asset's pixel aspect ratio; false for an offline file, which has none to go by.
bool PixelAspect(const project::AssetPtr& asset, double& ratio) {
    if (IsOfflineFile(asset))
        return false;
    ratio = 1.0;
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
        if (const auto video = media->VideoStream())
            ratio = project::AudioVideoSettings::PARValue(video->AspectRatio());
    } else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset)) {
        ratio = project::AudioVideoSettings::PARValue(image->PixelAspectRatio());
    } else if (const auto solid = std::dynamic_pointer_cast<project::SolidAsset>(asset)) {
        ratio = project::AudioVideoSettings::PARValue(solid->PixelAspectRatio());
    } else if (const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(asset)) {
        ratio = shot->Settings().PixelAspectRatioValue();
    }
    return true;
}

void SetProperty(const SequenceModelPtr& model, const project::VisualObjectPtr& clip,
                 TreeItem::Control control, const char* key, const QVariant& value) {
    common::CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
        model, common::DataTypeVisualObject, QVariant::fromValue(clip), int(control), key, value));
}

QVariant Origin() {
    return QVariant::fromValue(kcore::matl::KtPoint2_32f(0.0f, 0.0f));
}

} // namespace

void FitObjectToFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip, int mode) {
    const project::AssetPtr asset = AssetOf(model, clip);
    double ratio = 1.0;
    if (!asset || !PixelAspect(asset, ratio))
        return;
    const project::AudioVideoSettings& settings = model->GetEditorSequence()->Settings();
    const int frameWidth = int(settings.Width() * settings.PixelAspectRatioValue());
    const int frameHeight = settings.Height();
    const int assetWidth = int(asset->Width() * ratio);
    const int assetHeight = asset->Height();
    // An asset that reports no size has nothing to scale by.
    if (assetWidth <= 0 || assetHeight <= 0)
        return;
    const double sx = double(frameWidth) / assetWidth * 100.0;
    const double sy = double(frameHeight) / assetHeight * 100.0;
    common::Scale3DLinked scale;
    scale.scale = project::Scale3D{100.0, 100.0, 100.0};
    scale.linked = true;
    switch (mode) {
    case FitFrame:
        scale.scale = project::Scale3D{sx, sy, 0.0};
        scale.linked = false;
        break;
    case FitWidth:
        scale.scale = project::Scale3D{sx, sx, 0.0};
        break;
    case FitHeight:
        scale.scale = project::Scale3D{sy, sy, 0.0};
        break;
    default:
        break;
    }
    CenterObjectInFrame(model, clip);
    SetProperty(model, clip, TreeItem::ControlScaleLinked, project::keys::kScale, QVariant::fromValue(scale));
    SetProperty(model, clip, TreeItem::ControlSwitch, project::keys::kScaleLinked, scale.linked);
    SetProperty(model, clip, TreeItem::ControlAngle, project::keys::kRotationZ, 0.0f);
    SetProperty(model, clip, TreeItem::ControlPoint2D, project::keys::kAnchorPoint, Origin());
}

void CenterObjectInFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip) {
    const project::AssetPtr asset = AssetOf(model, clip);
    if (asset && IsOfflineFile(asset))
        return;
    SetProperty(model, clip, TreeItem::ControlPoint2D, project::keys::kPosition, Origin());
}

bool AllObjectsOffline(const project::ProjectPtr& project, const Clips& clips) {
    for (const project::SequenceObjectPtr& clip : clips) {
        const project::AssetPtr asset = project ? clip->Asset(project->Assets()) : nullptr;
        if (!asset || !IsOfflineFile(asset))
            return false;
    }
    return true;
}

} // namespace oxel::ui::sequence::SequenceTools

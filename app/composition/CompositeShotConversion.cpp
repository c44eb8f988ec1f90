/*
 * Replaces layers of a composition with one layer that shows a new composite shot holding copies
 * of them. ConvertLayersToComposition first creates the shot and lets
 * ApplyNewCompositeShotSettings choose its picture format, length and rendering settings. It then
 * pushes commands within one transaction: insert the shot, detach child layers, insert a camera if
 * needed, remove the originals, insert the copies and finally the shot's layer. FrameRateRatio
 * supplies the factor for frame counts when the shot takes the rate of a layer's footage, and
 * MoveLayerAttributes and ResetLayerAttributes shift effects, masks and animation from the copy to
 * the outer layer.
 */
#include <composition/CompositeShotConversion.h>

#include <composition/CompositionClipboard.h>
#include <composition/LayerCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>

#include <model/CommandProcessor.h>
#include <model/LayerMakers.h>

#include <project/AssetLayer.h>
#include <project/CompositionRenderSettings.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QCoreApplication>

#include <cmath>
#include <map>
#include <stdexcept>

namespace oxel::ui::composition {

using kcore::KtID;
using project::AudioVideoSettings;

namespace {

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

std::string Text(const KtID& id) {
    return id.ToStdString();
}

// Null for a null layer, for a layer that is not an asset layer and for a model without a project.
// The functions below rely on this to handle several layers, where no single layer is passed.
project::AssetPtr AssetOf(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    const project::ProjectPtr project = model->Project();
    if (!project || !layer || layer->Type() != project::LayerType::AssetLayer)
        return nullptr;
    return static_cast<const project::AssetLayer&>(*layer).Asset(project->Assets());
}

// Null for media that has sound only, so callers can tell footage with a frame rate of its own
// from the rest.
project::MediaVideoStreamPtr VideoOf(const project::AssetPtr& asset) {
    if (!asset || asset->Type() != project::AssetType::MediaAsset || !asset->HasVideo())
        return nullptr;
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    return media ? media->VideoStream() : nullptr;
}

void SetSpan(const project::LayerPtr& layer, int start, int end) {
    layer->SetStartFrame(start);
    layer->SetEndFrame(end);
}

void CopyRendering(const project::CompositionRenderSettings& from, project::CompositionRenderSettings& to) {
    to.SetFogEnabled(from.FogEnabled());
    to.SetFogNearDistance(from.FogNearDistance());
    to.SetFogFarDistance(from.FogFarDistance());
    to.SetFogDensity(from.FogDensity());
    to.SetFogFalloff(from.FogFalloff());
    to.SetFogColor(from.FogColor());
    to.SetMotionBlurEnabled(from.MotionBlurEnabled());
    to.SetShutterAngle(from.ShutterAngle());
    to.SetShutterPhase(from.ShutterPhase());
}

// The length and out point of a shot whose frames run at another rate than the model's shot.
void ScaleFrameCount(AudioVideoSettings& to, project::CompositionAsset& shot, double ratio) {
    const int frames = RoundHalfAway(to.FrameCount() * ratio);
    to.SetFrameCount(frames);
    shot.SetOutPoint(frames);
}

} // namespace

// Several layers give a numbered name: with three composite shots in the project it is "Composite
// Shot 4". One layer lends its own name, so its id must be known to the model.
QString ProposedCompositeShotName(const CompositionModelPtr& model, const QList<KtID>& layers) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("CompositionActions", text); };
    if (layers.size() > 1) {
        const project::ProjectPtr project = model->Project();
        const std::size_t shots =
            project ? project->Assets().GetByType(project::AssetType::CompositionAsset).Count() : 0;
        return QStringLiteral("%1 %2").arg(tr("Composite Shot")).arg(shots + 1);
    }
    if (layers.isEmpty())
        return tr("Composite Shot");
    return tr("%1 Composite Shot").arg(QString::fromStdWString(model->GetLayer(layers.first())->Name()));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value) {
    return int(std::lround(value));
}

// Frames of the layer's footage per frame of the current shot: 50 fps video in a 25 fps shot gives
// 2. Layers without a rate of their own, such as images and solids, give 1, and so does a current
// rate that is not positive, which would spoil the division.
double FrameRateRatio(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    const double current = model->Composition()->Settings().FrameRate();
    const project::AssetPtr asset = AssetOf(model, layer);
    if (!asset || current <= 0.0)
        return 1.0;
    if (const project::MediaVideoStreamPtr video = VideoOf(asset))
        return video->FrameRate() / current;
    if (asset->Type() == project::AssetType::CompositionAsset)
        return std::static_pointer_cast<project::CompositionAsset>(asset)->Settings().FrameRate() / current;
    return 1.0;
}

// Fills in a shot that was created with its length already set. Without an asset, as for a null
// layer, or with an asset type not handled here, a request for the layer's settings leaves the
// shot as it was created.
void ApplyNewCompositeShotSettings(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                   const project::CompositionAssetPtr& shot, int source) {
    const project::CompositionAssetPtr current = model->Composition();
    const AudioVideoSettings& from = current->Settings();
    AudioVideoSettings& to = shot->Settings();
    const auto takeShotPicture = [&](const AudioVideoSettings& settings) {
        to.SetWidth(settings.Width());
        to.SetHeight(settings.Height());
        to.SetFrameRate(settings.FrameRate());
        to.SetPixelAspectRatio(settings.PixelAspectRatio());
        to.SetCustomPixelAspectRatio(settings.PixelAspectRatioValue());
        to.SetAudioSampleRate(settings.AudioSampleRate());
    };
    // The frame count is left alone here: the shot runs at the current rate, so the length given
    // at its creation still fits.
    if (source != ConvertSettingsFromLayer) {
        takeShotPicture(from);
        CopyRendering(current->RenderSettings(), shot->RenderSettings());
        return;
    }
    const project::AssetPtr asset = AssetOf(model, layer);
    if (!asset)
        return;
    // For assets that bring only a size and a pixel aspect ratio; the frame rate and audio rate
    // come from the current shot.
    const auto takeSizeAndRatio = [&](int width, int height, project::PAR par) {
        to.SetWidth(width);
        to.SetHeight(height);
        to.SetFrameRate(from.FrameRate());
        to.SetPixelAspectRatio(par);
        to.SetAudioSampleRate(from.AudioSampleRate());
    };
    switch (asset->Type()) {
    case project::AssetType::MediaAsset:
        if (const project::MediaVideoStreamPtr video = VideoOf(asset)) {
            const double ratio = FrameRateRatio(model, layer);
            takeSizeAndRatio(asset->Width(), asset->Height(), video->AspectRatio());
            // Overrides the current shot's rate that takeSizeAndRatio has just set. The length has
            // to be rescaled along with it, so that the shot lasts as long as the layer did.
            to.SetFrameRate(video->FrameRate());
            ScaleFrameCount(to, *shot, ratio);
        } else {
            takeShotPicture(from);
        }
        break;
    case project::AssetType::ImageAsset:
        takeSizeAndRatio(asset->Width(), asset->Height(),
                         std::static_pointer_cast<project::ImageAsset>(asset)->PixelAspectRatio());
        break;
    case project::AssetType::SolidAsset:
        takeSizeAndRatio(asset->Width(), asset->Height(),
                         std::static_pointer_cast<project::SolidAsset>(asset)->PixelAspectRatio());
        break;
    case project::AssetType::CompositionAsset: {
        const auto nested = std::static_pointer_cast<project::CompositionAsset>(asset);
        const double ratio = FrameRateRatio(model, layer);
        takeShotPicture(nested->Settings());
        ScaleFrameCount(to, *shot, ratio);
        CopyRendering(nested->RenderSettings(), shot->RenderSettings());
        break;
    }
    default:
        break;
    }
}

// Works on the layers directly, not through commands, so shotLayer must not be in the composition
// yet. Does nothing unless both are asset layers.
void MoveLayerAttributes(const project::LayerPtr& converted, const project::LayerPtr& shotLayer) {
    if (converted->Type() != project::LayerType::AssetLayer ||
        shotLayer->Type() != project::LayerType::AssetLayer)
        return;
    auto& from = static_cast<project::AssetLayer&>(*converted);
    auto& to = static_cast<project::AssetLayer&>(*shotLayer);
    to.SetDimensions(from.Dimensions());
    // Copies: the converted layer keeps its own lists, which its removal's undo gives back.
    const CopyEffectInstanceInto copyEffect(shotLayer);
    for (const project::EffectInstancePtr& effect : from.Effects())
        copyEffect(effect);
    const CopyMaskInto copyMask(shotLayer);
    for (const project::MaskPtr& mask : from.Masks())
        copyMask(mask);
    // The copied effects and masks have to name the shot's layer as their parent. The composition
    // is the one that held the converted layer, since the shot's layer takes its place there.
    for (const project::EffectInstancePtr& effect : to.Effects())
        effect->SetParent(to.ID(), from.ParentCompositionID());
    for (const project::MaskPtr& mask : to.Masks())
        mask->SetParentLayerID(to.ID());
    to.Animation().TakeCopyOf(from.Animation());
}

// Counterpart of MoveLayerAttributes, applied to the copy inside the shot. Without it the effects,
// masks and animation would act twice, once inside the shot and again on its layer.
void ResetLayerAttributes(const project::LayerPtr& layer) {
    if (layer->Type() != project::LayerType::AssetLayer)
        return;
    auto& asset = static_cast<project::AssetLayer&>(*layer);
    asset.SetDimensions(project::LayerDimensions::Dimensions2D);
    asset.SetEffects({});
    asset.SetMasks({});
    asset.Animation().Reset();
}

project::CompositionAssetPtr ConvertLayersToComposition(const CompositionModelPtr& model,
                                                        const project::CompositionAssetPtr& composition,
                                                        const QList<KtID>& layers, const QString& name,
                                                        int source, int attributes) {
    // Keyed by position, so the copies keep the order of the layers whatever the order of the ids,
    // and an id given twice counts once. Ids at positions 5 and 2 are handled as 2, then 5.
    std::map<std::size_t, project::LayerPtr> converted;
    for (const KtID& id : layers) {
        const project::LayerPtr layer = model->GetLayer(id);
        std::size_t position = 0;
        // Thrown before a command is pushed, so a layer from another composition leaves this one
        // unchanged.
        if (!composition->Layers().IndexOf(layer, position))
            throw std::logic_error("Index invalid");
        converted[position] = layer;
    }
    if (converted.empty())
        return nullptr;
    // The lowest position stays valid after the removals, since no removed layer lies before it:
    // with layers 2 and 5 converted, the shot's layer goes to 2.
    const std::size_t insertion = converted.begin()->first;
    const bool several = converted.size() > 1;
    // Null for several layers. The steps that pass on children, rescale frames or move attributes
    // depend on it and apply to a single layer only.
    const project::LayerPtr single = several ? nullptr : converted.begin()->second;
    const int shotFrames = composition->Settings().FrameCount();

    const project::CompositionAssetPtr shot = project::CompositionAsset::Create(
        name.toStdWString(), AudioVideoSettings::Preset_None, several ? shotFrames : single->Length());
    ApplyNewCompositeShotSettings(model, single, shot, source);

    common::ScopedTransaction transaction(
        QCoreApplication::translate("CompositionActions", "Make Composite Shot"));
    // Comes first because the later insertions address the shot by its ID.
    Push(new InsertAssetCmd(model, shot));

    // Collected before detaching, since the parent link is what finds them and the list is needed
    // again at the end. They are detached so that none refers to the layer when it is removed.
    QList<project::LayerPtr> children;
    if (single)
        for (const project::LayerPtr& layer : composition->Layers())
            if (layer->ParentLayerID() == single->ID())
                children << layer;
    for (const project::LayerPtr& child : children)
        Push(new SetParentLayerCmd(model, child, nullptr));

    const project::AssetLayerPtr shotLayer = project::AssetLayer::Create(shot);
    // A shot at the current rate runs the layer's frames as they are; only the layer's own footage
    // rate rescales them.
    double ratio = 1.0;
    if (several) {
        SetSpan(shotLayer, 0, shotFrames);
    } else {
        SetSpan(shotLayer, single->StartFrame(), single->EndFrame());
        if (source == ConvertSettingsFromLayer)
            ratio = FrameRateRatio(model, single);
    }

    // An asset layer in 3D counts only if its attributes go into the shot; any other 3D layer and
    // each 3D effect layer counts regardless.
    bool needsCamera = false;
    for (const auto& [position, layer] : converted) {
        const bool is3D = layer->Dimensions() != project::LayerDimensions::Dimensions2D;
        if (layer->Type() == project::LayerType::Effect3DLayer ||
            (layer->Type() != project::LayerType::AssetLayer && is3D) ||
            (layer->Type() == project::LayerType::AssetLayer && is3D &&
             attributes == ConvertMovingAttributes))
            needsCamera = true;
    }
    int next = 0;
    if (needsCamera) {
        // Looked up while the original layers are still in place, as the active camera may be one
        // of them.
        project::LayerPtr camera = composition->ActiveCameraLayer(composition->CurrentTimeIndicator());
        if (!camera) {
            camera = common::CreateNewCameraLayer(shot, 17.72f, 100.0f);
        } else {
            camera = camera->Clone(KtID());
            SetSpan(camera, 0, several ? shotFrames : RoundHalfAway(single->Length() * ratio));
        }
        Push(new InsertLayerCmdEx(model, camera, shot->ID(), 0));
        // The camera takes index 0 of the shot, so the copies start behind it.
        next = 1;
    }

    // The copies are made in a first pass and relinked in a second, because a layer may refer to
    // one that is cloned after it. The map has to be complete before references are changed.
    project::LayerRedirectionMap redirections;
    project::LayerValidSet copied;
    QList<project::LayerPtr> copies;
    for (const auto& [position, layer] : converted) {
        const project::LayerPtr copy = layer->Clone(KtID());
        redirections[Text(layer->ID())] = Text(copy->ID());
        copied[Text(copy->ID())] = true;
        if (single) {
            // Inside the shot the layer starts at 0. With a ratio of 2, 100 frames run from 0 to
            // 200, and an asset start of 30 becomes 60 so that the same footage is shown.
            SetSpan(copy, 0, RoundHalfAway(layer->Length() * ratio));
            if (copy->Type() == project::LayerType::AssetLayer) {
                auto& asset = static_cast<project::AssetLayer&>(*copy);
                asset.SetAssetInstanceStart(RoundHalfAway(asset.AssetInstanceStart() * ratio));
            }
            if (attributes == ConvertLeavingAttributes) {
                // Reads from the original, so it does not matter that the copy is emptied right
                // after it.
                MoveLayerAttributes(layer, shotLayer);
                ResetLayerAttributes(copy);
            }
        }
        copies << copy;
    }
    for (const auto& [position, layer] : converted)
        Push(new RemoveLayerCmd(model, layer->ID(), {}));
    for (const project::LayerPtr& copy : copies) {
        // Redirect first, then clear: the valid set holds the ids of the copies, so references
        // still naming the originals would not be found in it.
        copy->ChangeLayerReferences(redirections);
        copy->ClearInvalidLayerReferences(copied);
        Push(new InsertLayerCmdEx(model, copy, shot->ID(), next++));
    }
    Push(new InsertLayerCmd(model, shotLayer, unsigned(insertion)));
    // Only now is the shot's layer in the composition, so the children can follow it as they
    // followed the converted layer.
    for (const project::LayerPtr& child : children)
        Push(new SetParentLayerCmd(model, child, shotLayer));
    return shot;
}

} // namespace oxel::ui::composition

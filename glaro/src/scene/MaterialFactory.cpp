/*
 * Turns a layer or an asset into the material that draws it at one frame. Create works out frame
 * numbers, times and masks, builds text and grade materials itself and hands asset layers to
 * CreateAssetMaterial, which can also be called directly for a picture that has no layer. Both
 * choose by type and return null where there is nothing to draw, so callers have to test the
 * result. No state is kept between calls.
 */
#include <materials/GradeLayerMaterial.h>
#include <materials/ImageLayerMaterial.h>
#include <materials/SolidLayerMaterial.h>
#include <materials/TextLayerMaterial.h>
#include <materials/VideoLayerMaterial.h>
#include <passes/masks/MaterialHelper.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/MaterialFactory.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

namespace oxel::glaro::lib {

using namespace oxel::project;

namespace {

float PixelAspectOf(PAR par) {
    return static_cast<float>(AudioVideoSettings::PARValue(par));
}

// One mask record per mask of a text or grade layer, in mask order, at the layer's size.
MaskDataList LayerMaskData(const MaskList& layerMasks, std::int32_t width, std::int32_t height,
                           std::int32_t time) {
    MaskDataList out;
    for (const MaskPtr& mask : layerMasks)
        out.Append(std::make_shared<MaskData>(mask, width, height, time));
    return out;
}

} // namespace

std::int32_t MaterialFactory::FramesToMilliseconds(std::int32_t frames, double rate) {
    // The product is truncated, not the length of one frame, so the error does not add up: 10
    // frames at 30 fps give 333 ms, not 10 x 33 = 330. Negative frames go toward zero, -1 giving
    // -33.
    return static_cast<std::int32_t>(static_cast<double>(frames) * AudioVideoSettings::MsPerFrame(rate));
}

std::int32_t MaterialFactory::GlobalFrameToTime(std::int32_t frame, const LayerPtr& layer,
                                                const ProjectPtr& project) {
    // The rate is that of the composition holding the layer, looked up on each call, not one the
    // caller passes.
    return FramesToMilliseconds(frame, layer->ParentComposition(project->Assets())->Settings().FrameRate());
}

AbstractMaterialPtr MaterialFactory::Create(const LayerPtr& layer, const ProjectPtr& project,
                                            double frameRate, std::int32_t frame, Blend blend,
                                            const std::shared_ptr<RenderSettings>& renderSettings,
                                            std::int32_t cacheMode) {
    // Computed before the type is looked at, so even a layer that ends in the default case has its
    // parent composition looked up.
    const std::int32_t globalTime = GlobalFrameToTime(frame, layer, project);
    const AssetList& assets = project->Assets();
    // A layer starting at frame 10 has layerFrame 2 at frame 12 and a negative one before its
    // start; the range is not checked here.
    const std::int32_t layerFrame = frame - layer->StartFrame();
    const std::int32_t layerLength = layer->EndFrame() - layer->StartFrame();
    const auto blendWord = static_cast<std::int32_t>(blend);

    switch (layer->Type()) {
    case LayerType::AssetLayer: {
        const auto assetLayer = std::static_pointer_cast<AssetLayer>(layer);
        const std::int32_t layerTime = layer->GlobalFrameToRelativeTime(frame, assets);
        MaskDataList masks;
        // For asset layers this layerTime serves the masks only; CreateAssetMaterial works out its
        // own from layerFrame and frameRate.
        MaterialHelper::CreateMaskData(assetLayer, assets, layerTime, masks);
        const AssetPtr asset = assets.GetByID(assetLayer->AssetID());
        // The source frame adds the point in the asset where the layer begins: layerFrame 2 with
        // an instance start of 5 shows frame 7 of the asset.
        return CreateAssetMaterial(layer->ID(), asset, project, frameRate, frame, layerFrame,
                                   layerFrame + assetLayer->AssetInstanceStart(), layerLength, blend,
                                   renderSettings, masks, assetLayer->Effects(), cacheMode);
    }
    case LayerType::TextLayer: {
        const auto text = std::static_pointer_cast<TextLayer>(layer);
        const std::int32_t layerTime = layer->GlobalFrameToRelativeTime(frame, assets);
        const MaskDataList masks = LayerMaskData(text->Masks(), static_cast<std::int32_t>(text->Width()),
                                                 static_cast<std::int32_t>(text->Height()), layerTime);
        return std::make_shared<TextLayerMaterial>(text, globalTime, layerTime, frame, layerFrame,
                                                   layerLength, blendWord, masks, text->Effects(), cacheMode);
    }
    case LayerType::GradeLayer: {
        const auto grade = std::static_pointer_cast<GradeLayer>(layer);
        const std::int32_t layerTime = layer->GlobalFrameToRelativeTime(frame, assets);
        const MaskDataList masks = LayerMaskData(grade->Masks(), grade->Width(), grade->Height(), layerTime);
        return std::make_shared<GradeLayerMaterial>(grade, globalTime, layerTime, frame, layerFrame,
                                                    layerLength, blendWord, masks, grade->Effects(),
                                                    cacheMode);
    }
    default:
        return nullptr;
    }
}

AbstractMaterialPtr MaterialFactory::CreateAssetMaterial(
    const kcore::KtID& layerId, const AssetPtr& asset, const ProjectPtr& project, double frameRate,
    std::int32_t frame, std::int32_t layerFrame, std::int32_t sourceFrame, std::int32_t layerLength,
    Blend blend, const std::shared_ptr<RenderSettings>& renderSettings, const MaskDataList& masks,
    const EffectInstanceList& effects, std::int32_t cacheMode) {
    // This test has to come first, since the lines below read the asset's type.
    if (!asset)
        return nullptr;
    // The type is tested before the cast because static_pointer_cast checks nothing at run time.
    if (asset->Type() == AssetType::ImageAsset && std::static_pointer_cast<ImageAsset>(asset)->Status() != 0)
        return nullptr;
    if (asset->Type() == AssetType::MediaAsset &&
        std::static_pointer_cast<MediaAsset>(asset)->MediaFileStatus() != 0)
        return nullptr;
    const std::int32_t globalTime = FramesToMilliseconds(frame, frameRate);
    const std::int32_t layerTime = FramesToMilliseconds(layerFrame, frameRate);
    const auto blendWord = static_cast<std::int32_t>(blend);

    switch (asset->Type()) {
    case AssetType::ImageAsset: {
        const auto image = std::static_pointer_cast<ImageAsset>(asset);
        return std::make_shared<ImageLayerMaterial>(
            image, image->Width(), image->Height(), PixelAspectOf(image->PixelAspectRatio()), globalTime,
            layerTime, frame, layerFrame, layerLength, blendWord, masks, effects, cacheMode);
    }
    case AssetType::SolidAsset: {
        const auto solid = std::static_pointer_cast<SolidAsset>(asset);
        return std::make_shared<SolidLayerMaterial>(solid, PixelAspectOf(solid->PixelAspectRatio()),
                                                    globalTime, layerTime, frame, layerFrame, layerLength,
                                                    blendWord, masks, effects, cacheMode);
    }
    case AssetType::MediaAsset: {
        const auto media = std::static_pointer_cast<MediaAsset>(asset);
        // Media without video gives null, and so does media that reports video but hands out no
        // stream.
        if (!media->HasVideo())
            return nullptr;
        const MediaVideoStreamPtr stream = media->VideoStream();
        if (!stream)
            return nullptr;
        // sourceFrame goes in unscaled, together with the timeline's frameRate; only compositions
        // are converted to their own rate in this switch.
        return std::make_shared<VideoLayerMaterial>(
            layerId, StreamFrameSource(stream), PixelAspectOf(stream->AspectRatio()), frameRate, sourceFrame,
            frame, globalTime, layerTime, frame, layerFrame, layerLength, blendWord, masks, effects,
            cacheMode);
    }
    case AssetType::CompositionAsset: {
        const auto composition = std::static_pointer_cast<CompositionAsset>(asset);
        const double compositionRate = composition->Settings().FrameRate();
        // Converts a frame counted on the timeline to the composition's own count: source frame 7
        // at 30 fps is 7 x 0.8 = 5.6 in a 24 fps composition, so frame 5. sourceFrame is a
        // by-value parameter, so the caller's number is untouched, and layerFrame and both times
        // stay on the timeline's rate.
        if (compositionRate != frameRate)
            sourceFrame =
                static_cast<std::int32_t>(static_cast<double>(sourceFrame) * (compositionRate / frameRate));
        return std::make_shared<CompositionLayerMaterial>(
            composition, project, sourceFrame, globalTime, layerTime, frame, layerFrame, layerLength,
            blendWord, renderSettings, masks, effects, cacheMode);
    }
    default:
        return nullptr;
    }
}

} // namespace oxel::glaro::lib

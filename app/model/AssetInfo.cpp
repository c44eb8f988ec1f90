/*
 * Compares dialog records with the current values of their assets, so that an unchanged record can
 * be told from an edit. Each Matches is one chain of comparisons in which a single difference is
 * enough to answer false.
 */
#include <model/AssetInfo.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/SolidAsset.h>

#include <QtNumeric>

namespace oxel::ui::common {

bool CompositionAssetInfo::Matches(const project::CompositionAsset& asset) const {
    // The record's id and assetType take no part. qFuzzyCompare is relative, so 29.97 and
    // 30000/1001 count as different rates, and a fog distance of 0 matches nothing but 0.
    const project::AudioVideoSettings& settings = asset.Settings();
    const project::CompositionRenderSettings& render = asset.RenderSettings();
    return name == asset.Name() && duration == settings.FrameCount() && width == asset.Width() &&
           height == asset.Height() && qFuzzyCompare(frameRate, settings.FrameRate()) &&
           pixelAspectRatio == settings.PixelAspectRatio() &&
           pixelAspectValue == settings.PixelAspectRatioValue() && fogEnabled == render.FogEnabled() &&
           qFuzzyCompare(fogNearDistance, render.FogNearDistance()) &&
           qFuzzyCompare(fogFarDistance, render.FogFarDistance()) &&
           qFuzzyCompare(fogDensity, render.FogDensity()) && fogFalloff == render.FogFalloff() &&
           fogColor == render.FogColor() && motionBlurEnabled == render.MotionBlurEnabled() &&
           shutterAngle == render.ShutterAngle() && shutterPhase == render.ShutterPhase();
}

bool SolidAssetInfo::Matches(const project::SolidAsset& asset) const {
    return name == asset.Name() && color == asset.Color() && width == asset.Width() &&
           height == asset.Height() && pixelAspectRatio == asset.PixelAspectRatio();
}

bool ImageAssetInfo::Matches(const project::ImageAsset& asset) const {
    return name == asset.Name() && pixelAspectRatio == asset.PixelAspectRatio();
}

bool MediaAssetInfo::Matches(const project::MediaAsset& asset) const {
    const bool hasVideo = asset.HasVideo();
    // Stays 0 when the asset has neither stream or the stream pointer is null. The relative
    // comparison below then accepts only a record rate of exactly 0, so a record left at its
    // default of 30 does not match.
    double rate = 0.0;
    if (hasVideo) {
        if (const project::MediaVideoStreamPtr video = asset.VideoStream())
            rate = video->FrameRate();
    } else if (asset.HasAudio()) {
        if (const project::MediaAudioStreamPtr audio = asset.AudioStream())
            rate = audio->FrameRate();
    }
    if (name != asset.Name() || !qFuzzyCompare(frameRate, rate) ||
        overrideFrameRate != asset.Override().OverrideFrameRate.load())
        return false;
    if (!hasVideo)
        return true;
    const project::MediaVideoStreamPtr video = asset.VideoStream();
    // HasVideo can be true while the stream pointer is null; square pixels stand in for the aspect
    // then.
    const project::PAR aspect = video ? video->AspectRatio() : project::PAR_Square;
    return pixelAspectRatio == aspect && overridePixelAspectRatio == asset.Override().OverridePAR.load();
}

} // namespace oxel::ui::common

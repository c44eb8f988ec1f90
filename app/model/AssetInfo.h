#pragma once
// The records that the asset settings dialogs hand back by value: one per asset kind whose
// settings the user edits (composite shot, plane, image, media). The hub carries them from the
// dialogs to the media model, which compares them with the asset (Matches) and turns what differs
// into one undoable edit.

#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionRenderSettings.h>

#include <QMetaType>

#include <cstdint>
#include <string>

namespace oxel::project {
class CompositionAsset;
class SolidAsset;
class ImageAsset;
class MediaAsset;
} // namespace oxel::project

namespace oxel::ui::common {

struct CompositionAssetInfo {
    kcore::KtID id; // not filled by the dialog: the asset's identifier travels beside the record
    std::int32_t assetType = 3;
    std::wstring name;
    std::int32_t duration = 0; // frames at the record's rate
    std::int32_t width = 0;
    std::int32_t height = 0;
    double frameRate = 30.0;
    project::PAR pixelAspectRatio = project::PAR_Square;
    double pixelAspectValue = 1.0; // meaningful for PAR_Custom
    bool fogEnabled = true;
    float fogNearDistance = 0.0f;
    float fogFarDistance = 1.0f;
    float fogDensity = 1.0f;
    project::CompositionRenderSettings::FalloffType fogFalloff = project::CompositionRenderSettings::Linear;
    kcore::KtColorRGBA_32f fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool motionBlurEnabled = false;
    float shutterAngle = 180.0f;
    float shutterPhase = -90.0f;

    // Whether the record equals the composite shot's current values: rates and fog distances
    // within the relative tolerance of their precision, everything else exactly.
    LORVEX_APP_API bool Matches(const project::CompositionAsset& asset) const;
};

struct SolidAssetInfo {
    std::int32_t assetType = 2;
    std::wstring name;
    kcore::KtColorRGBA_32f color;
    std::int32_t width = 0;
    std::int32_t height = 0;
    project::PAR pixelAspectRatio = project::PAR_Square;

    LORVEX_APP_API bool Matches(const project::SolidAsset& asset) const;
};

struct ImageAssetInfo {
    std::int32_t assetType = 1;
    std::wstring name;
    bool overridePixelAspectRatio = false;
    project::PAR pixelAspectRatio = project::PAR_Square;

    LORVEX_APP_API bool Matches(const project::ImageAsset& asset) const;
};

struct MediaAssetInfo {
    std::int32_t assetType = 0;
    std::wstring name;
    bool overrideFrameRate = false;
    double frameRate = 30.0;
    bool overridePixelAspectRatio = false;
    project::PAR pixelAspectRatio = project::PAR_Square;

    // The rate compared is the video stream's, else the audio stream's, else 0; the aspect and
    // its override count only when the asset has video.
    LORVEX_APP_API bool Matches(const project::MediaAsset& asset) const;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::CompositionAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::SolidAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::ImageAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::MediaAssetInfo)

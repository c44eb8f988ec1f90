#pragma once
// New layers with the program's defaults, shared by the layer actions, paste, the text tool and
// the drop handlers. The start frame of a new layer stays 0: the caller places it.

#include <settings/LorvexAppApi.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/MediaAsset.h>
#include <project/PointLayer.h>
#include <project/TextLayer.h>

#include <QString>

namespace oxel::ui::common {

// "New Camera" with the 35 mm lens's zoom for the composite shot, focused at that distance, ending
// with the composite shot.
LORVEX_APP_API project::CameraLayerPtr CreateNewCameraLayer(const project::CompositionAssetPtr& composition,
                                                            float aperture, float blur);
// With one paragraph of the given justification.
LORVEX_APP_API project::TextLayerPtr CreateTextLayer(const QString& name, int justification, int width,
                                                     int height);
LORVEX_APP_API project::PointLayerPtr CreatePointLayer(const QString& name);
LORVEX_APP_API project::LightLayerPtr CreateLightLayer(const QString& name,
                                                       project::LightLayer::LightType type);
LORVEX_APP_API project::GradeLayerPtr CreateGradeLayer(const QString& name, int width, int height);
// A layer over asset that lasts as long as the asset in the composite shot's frames: media by its
// video stream (else its audio stream), and with useTrimmer only between the asset's trimmer marks;
// a composite shot by its own length, images and solids by the target's length.
LORVEX_APP_API project::AssetLayerPtr CreateAssetLayer(const project::AssetPtr& asset,
                                                       const project::CompositionAssetPtr& composition,
                                                       bool useTrimmer);

// How many frames at targetRate the media lasts (with useTrimmer, between its trimmer marks), and
// the asset frame the layer starts at. Media whose stream has no positive rate or length lasts 0.
struct MediaSpan {
    int start = 0;
    int length = 0;
};
LORVEX_APP_API MediaSpan MediaSpanAt(const project::MediaAsset& media, double targetRate, bool useTrimmer);

} // namespace oxel::ui::common

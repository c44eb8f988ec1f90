#pragma once
// Chooses and builds the material of a composition layer, or of an asset placed on a timeline, for
// one frame. Runs while the scene is built, possibly on several threads at once: it makes no GL
// call and evaluates no expression. It sits with the scene's builders, above the materials it
// chooses from, because the material of a nested composition is a scene of its own.

#include <materials/AbstractMaterial.h>
#include <passes/masks/MaskData.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/Project.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

struct RenderSettings;

class MaterialFactory {
public:
    // The material of the layer at the frame (counted at frameRate, the parent composition's):
    // asset layers by their asset, text and grade layers with their masks; empty for layers without
    // a picture (3D effect, camera, light, point) and for an asset layer whose asset is gone.
    // Property reads pass boost::bad_get through; nothing half-built is returned.
    static AbstractMaterialPtr Create(const oxel::project::LayerPtr& layer,
                                      const std::shared_ptr<oxel::project::Project>& project,
                                      double frameRate, std::int32_t frame, oxel::project::Blend blend,
                                      const std::shared_ptr<RenderSettings>& renderSettings,
                                      std::int32_t cacheMode);

    // The material of an asset on a timeline: image, solid, media with video or composition. Empty
    // when the asset gives no picture: no asset, an image or media file that is not usable, media
    // without video, or another kind. A composition running at another rate than the timeline is
    // shown at sourceFrame x (its rate / frameRate), truncated.
    static AbstractMaterialPtr
    CreateAssetMaterial(const kcore::KtID& layerId, const oxel::project::AssetPtr& asset,
                        const std::shared_ptr<oxel::project::Project>& project, double frameRate,
                        std::int32_t frame, std::int32_t layerFrame, std::int32_t sourceFrame,
                        std::int32_t layerLength, oxel::project::Blend blend,
                        const std::shared_ptr<RenderSettings>& renderSettings, const MaskDataList& masks,
                        const oxel::project::EffectInstanceList& effects, std::int32_t cacheMode);

    // The frame's time in ms at the rate of the layer's composition: trunc(frame x 1000 / rate). A
    // layer outside the project's compositions passes the project's failure on.
    static std::int32_t GlobalFrameToTime(std::int32_t frame, const oxel::project::LayerPtr& layer,
                                          const std::shared_ptr<oxel::project::Project>& project);

    // trunc(frames x 1000 / rate), in double precision.
    static std::int32_t FramesToMilliseconds(std::int32_t frames, double rate);
};

} // namespace oxel::glaro::lib

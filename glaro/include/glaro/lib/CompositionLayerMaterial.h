#pragma once
// A nested composition: its picture is the composition rendered at its own frame.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>

#include <project/CompositionAsset.h>
#include <project/Project.h>

namespace oxel::glaro::lib {

struct RenderSettings;

class GLARO_API CompositionLayerMaterial : public AbstractMaterial {
public:
    // Kind 0 at the composition's size and pixel aspect; sourceFrame is the composition's own frame.
    CompositionLayerMaterial(const oxel::project::CompositionAssetPtr& composition,
                             const std::shared_ptr<oxel::project::Project>& project, std::int32_t sourceFrame,
                             std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                             std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                             const std::shared_ptr<RenderSettings>& renderSettings, const MaskDataList& masks,
                             const oxel::project::EffectInstanceList& effects, std::int32_t cacheResult);

    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;

    oxel::project::CompositionAssetPtr composition;
    std::shared_ptr<oxel::project::Project> project;
    std::int32_t sourceFrame;
    std::shared_ptr<RenderSettings> renderSettings;
};

} // namespace oxel::glaro::lib

#pragma once
// The ground grid of 3D views: drawn by a pass of its own, it has no picture and no masks.

#include <glaro/GlaroApi.h>
#include <glaro/lib/AbstractMaterial.h>

namespace oxel::glaro::lib {

class GLARO_API WorldGridMaterial : public AbstractMaterial {
public:
    // Kind 10 at the size asked for, truncated.
    WorldGridMaterial(float width, float height);

    // Nothing to draw: 0.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, Renderer& renderer, int downsample, float scale,
                               const LightList& lights, AlphaShadowMapCache* shadowMaps) override;
    bool RenderMasks(Renderer& renderer, int downsample) override;
};

} // namespace oxel::glaro::lib

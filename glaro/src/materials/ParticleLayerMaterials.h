#pragma once
// The two materials of particles: both show the renderer's particle sprite, bound as the
// ping-pong's source, and keep their result. The preview material draws its particles as points.

#include <materials/AbstractMaterial.h>

namespace oxel::glaro::lib {

class DefaultParticleLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Kind 1, 32 x 32.
    explicit DefaultParticleLayerMaterial(std::int32_t blend);

    // Binds the sprite sized for the material; makes no framebuffer call.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
};

class PreviewParticleLayerMaterial : public AbstractMaterial {
public:
    // Kind 2, 4 x 4.
    explicit PreviewParticleLayerMaterial(std::int32_t blend);

    // As the default particle material: the sprite's used part is 4 x 4 texels.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;

    // Draws one white point of the material's height in pixels at the centre of each list's quad of
    // the range, through the camera, with table program ColorRGBA into `target` (into the
    // multisample buffer when one is given). The pass is started and finished for an empty range
    // too. The point size is 1 again afterwards and no program is in use.
    std::int32_t Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                           const TriangleListVector& lists, const ListRange& range,
                           const GlaroCameraPtr& camera, RenderContext& context, int downsample, float scale,
                           const LightList& lights, AlphaShadowMapCache* shadowMaps,
                           const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead) override;
};

} // namespace oxel::glaro::lib

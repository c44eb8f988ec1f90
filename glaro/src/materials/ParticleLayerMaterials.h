#pragma once
// The two materials of particles: both show the renderer's particle sprite, bound as the
// ping-pong's source, and keep their result. The preview particles are drawn as points.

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

    // Drawn as points through the camera (frame/KindDraws.h).
    MaterialDraws Draws() const override { return MaterialDraws::ParticlePoints; }
};

} // namespace oxel::glaro::lib

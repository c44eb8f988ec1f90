#pragma once
// The draw dispatch of the kinds that composite in a way of their own: a grade blends the picture
// beneath through the grade compositor, preview particles are points through the camera, and the
// world grid's planes and axis lines go through its own programs. Every other draw is the shared one.

#include <frame/LayerDraws.h>
#include <materials/GradeLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <materials/WorldGridMaterial.h>

namespace oxel::glaro::lib {

class GradeDraws : public LayerDraws {
public:
    explicit GradeDraws(GradeLayerMaterial& drawn) : LayerDraws(drawn), grade(drawn) {}

    // Blends the graded picture (the ping-pong's current source) over `picture` through the
    // renderer's grade compositor with the list at range.first, the material's masks and blend;
    // the result is in the ping-pong's target. 0 when drawn, 1 (nothing drawn) for a range outside
    // the lists or without a picture.
    std::int32_t Composite(const CanvasPtr& picture, std::shared_ptr<DepthMap>& depthMap,
                           const TriangleListVector& lists, const ListRange& range,
                           const GlaroCameraPtr& camera, RenderContext& context, int downsample, float scale,
                           const LightList& lights, AlphaShadowMapCache* shadowMaps,
                           const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead) override;

private:
    GradeLayerMaterial& grade;
};

class ParticlePointDraws : public LayerDraws {
public:
    explicit ParticlePointDraws(PreviewParticleLayerMaterial& drawn) : LayerDraws(drawn) {}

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

class WorldGridDraws : public LayerDraws {
public:
    explicit WorldGridDraws(WorldGridMaterial& drawn) : LayerDraws(drawn), gridMaterial(drawn) {}

    // Draws the lists of the range into `target` with the kind's program, blended over what is there
    // (premultiplied), faded with the distance from the camera. The pass is started and finished
    // even when nothing is drawn: a plane seen edge-on (the camera within 0.1 of it), an x or z axis
    // line seen from off its vertical plane, an empty range, no camera. Afterwards blending is off
    // with (GL_ONE, GL_ONE), no program is in use and the bound 2D texture wraps with GL_CLAMP.
    std::int32_t Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                           const TriangleListVector& lists, const ListRange& range,
                           const GlaroCameraPtr& camera, RenderContext& context, int downsample, float scale,
                           const LightList& lights, AlphaShadowMapCache* shadowMaps,
                           const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead) override;

private:
    WorldGridMaterial& gridMaterial;
};

} // namespace oxel::glaro::lib

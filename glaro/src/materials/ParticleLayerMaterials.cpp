/*
 * Both constructors fix the material's size and pass no masks or effects to the base, and both
 * RenderContent methods go through one helper that wraps the context's dot texture in a canvas of
 * that size. No picture is drawn, so the result depends on neither the lists, the camera nor the
 * lights.
 */
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <materials/ParticleLayerMaterials.h>

namespace oxel::glaro::lib {

namespace {

std::int32_t BindSprite(const AbstractMaterial& material, RenderContext& context) {
    // A new canvas for each call keeps the 32 x 32 and 4 x 4 sizes apart although both wrap one
    // texture.
    const auto canvas = std::make_shared<Canvas>(context.dotTexture);
    // Full quality (3) is fixed here; the caller's downsample is ignored.
    canvas->SetDimensions(material.width, material.height, 3);
    context.pingPong->BindTexture(canvas);
    return 0;
}

} // namespace

DefaultParticleLayerMaterial::DefaultParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(DefaultParticleMaterialKind, 32, 32, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend,
                       {}, {}, MaterialCacheResult) {}

std::int32_t DefaultParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, RenderContext& context, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, context);
}

PreviewParticleLayerMaterial::PreviewParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(PreviewParticleMaterialKind, 4, 4, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend, {},
                       {}, MaterialCacheResult) {}

std::int32_t PreviewParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, RenderContext& context, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, context);
}

} // namespace oxel::glaro::lib

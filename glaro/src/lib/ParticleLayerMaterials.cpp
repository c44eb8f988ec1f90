/*
 * Two particle materials that differ in kind and size, 32x32 and 4x4, and share one way of
 * rendering: RenderContent binds the renderer's dot texture as the current picture through
 * BindSprite and draws nothing itself.
 */
#include <glaro/lib/ParticleLayerMaterials.h>
#include <glaro/lib/Renderer.h>

namespace oxel::glaro::lib {

namespace {

std::int32_t BindSprite(const AbstractMaterial& material, Renderer& renderer) {
    // A new Canvas is wrapped around the shared dot texture on each call. Its size comes from the
    // material, and the third argument is always 3, whatever downsample RenderContent was given.
    const auto canvas = std::make_shared<Canvas>(renderer.dotTexture);
    canvas->SetDimensions(material.width, material.height, 3);
    renderer.pingPong->BindTexture(canvas);
    return 0;
}

} // namespace

// Only the blend varies between instances; all times are 0, and there are no masks or effects.
DefaultParticleLayerMaterial::DefaultParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(DefaultParticleMaterialKind, 32, 32, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend,
                       {}, {}, MaterialCacheResult) {}

std::int32_t DefaultParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, Renderer& renderer, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, renderer);
}

PreviewParticleLayerMaterial::PreviewParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(PreviewParticleMaterialKind, 4, 4, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend, {},
                       {}, MaterialCacheResult) {}

std::int32_t PreviewParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, Renderer& renderer, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, renderer);
}

} // namespace oxel::glaro::lib

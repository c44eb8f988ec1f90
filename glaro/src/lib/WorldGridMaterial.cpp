/*
 * A material that draws no content or masks itself; the base class holds its size, with no effects
 * and no kept result.
 */
#include <glaro/lib/WorldGridMaterial.h>

namespace oxel::glaro::lib {

// The casts drop any fraction, so a width of 1920.7 is stored as 1920.
WorldGridMaterial::WorldGridMaterial(float width_, float height_)
    : AbstractMaterial(WorldGridMaterialKind, static_cast<std::int32_t>(width_),
                       static_cast<std::int32_t>(height_), 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, 0, {}, {},
                       MaterialCacheNone) {}

std::int32_t WorldGridMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&, const GlaroCameraPtr&,
                                              Renderer&, int, float, const LightList&, AlphaShadowMapCache*) {
    // Zero reports a picture, so Render carries on instead of returning early.
    return 0;
}

bool WorldGridMaterial::RenderMasks(Renderer&, int) {
    return false;
}

} // namespace oxel::glaro::lib

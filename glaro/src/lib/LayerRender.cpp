#include <glaro/lib/LayerRender.h>

#include <glaro/lib/Renderer.h>

namespace oxel::glaro::lib {

// Layers are looked up in the scene bound to the renderer (its root material). No scene builder
// binds one yet, so every lookup finds nothing and both renders answer "not found".

std::int32_t RenderLayerStandalone(Renderer&, const kcore::KtID&, bool, std::int32_t, std::int32_t,
                                   tagOxelTexture&) {
    return -3;
}

std::int32_t RenderLayerToTarget(Renderer&, const kcore::KtID&, bool, std::int32_t, std::int32_t,
                                 std::int32_t, const kcore::KtID&, tagOxelTexture&) {
    return -7;
}

} // namespace oxel::glaro::lib

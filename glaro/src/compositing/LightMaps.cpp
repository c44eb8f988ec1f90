/*
 * Draws the lights that do not fit the final draw into a texture, and later returns that texture
 * to the cache. The first function partitions the lights, takes a texture, makes it the
 * ping-pong's target, clears it and runs the passes. The second belongs after the final draw has
 * read the light map.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/LightMaps.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>

#include <algorithm>
#include <utility>

namespace oxel::glaro::lib {

using namespace kcore::gl;

std::int32_t AccumulateIntoLightMap(AbstractCompositor& compositor, std::int32_t lightsPerDraw,
                                    const CanvasPtr& picture, RenderContext& context, int downsample,
                                    const LightList& lights, CanvasPtr& lightMap, std::int32_t& firstLight,
                                    const LightPassDrawer& drawPasses) {
    firstLight = 0;
    const std::int32_t count = std::int32_t(lights.Count());
    LightRanges ranges(std::size_t(std::max(count, 0)));
    const std::int32_t passes = compositor.PartitionLights(count, std::max(lightsPerDraw, 1), ranges);
    if (passes <= 0)
        return 0;
    // Ranges 0 to passes - 1 are accumulated, so the entry at index passes is the final draw's
    // own.
    firstLight = ranges.at(std::size_t(passes)).first;

    PingPong& pingPong = *context.pingPong;
    pingPong.Detach();
    KtTexturePtr texture;
    try {
        texture = context.resourceCaches->TakeLightMap(std::int32_t(picture->RenderedWidth()),
                                                       std::int32_t(picture->RenderedHeight()),
                                                       GlInternalFormatForBPC(pingPong.BitsPerChannel()));
    } catch (...) {
        pingPong.Reattach();
        throw;
    }
    lightMap = std::make_shared<Canvas>(texture);
    pingPong.Reattach();
    lightMap->SetDimensions(picture->RequestedWidth(), picture->RequestedHeight(), downsample);

    pingPong.AttachTarget(lightMap);
    pingPong.Clear(*context.shaderManager);
    try {
        drawPasses(ranges, passes);
    } catch (...) {
        // The passes may leave another target attached, so it is set again before the exception
        // goes on.
        pingPong.AttachTarget(lightMap);
        throw;
    }
    pingPong.AttachTarget(lightMap);
    return passes;
}

void KeepLightMap(RenderContext& context, CanvasPtr& lightMap) {
    if (!lightMap)
        return;
    // The local pointer keeps the texture alive while the canvas is dropped, before the cache
    // takes it over.
    KtTexturePtr texture = lightMap->Texture();
    lightMap.reset();
    context.resourceCaches->KeepLightMap(std::move(texture));
}

} // namespace oxel::glaro::lib

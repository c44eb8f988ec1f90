#pragma once
// The light map of a lit draw that has more lights than one draw of its compositor takes: the
// surplus lights are drawn first, group by group, into a texture of the picture's size, which the
// final draw then reads as the light of the earlier passes. The lit runs and the lit text content
// share it.

#include <compositing/Compositor.h>
#include <core/Canvas.h>
#include <records/Lights.h>

#include <cstdint>
#include <functional>

namespace oxel::glaro::lib {

struct RenderContext;

// The light-map side of every lit draw. Splits the lights for a final draw of `lightsPerDraw`
// (below 1 taken as 1); when some do not fit, makes a light map of the picture's used size, clears
// it as the ping-pong's target and hands `drawPasses` the ranges and the number of accumulation
// passes (ranges 0 to passes - 1) with the light map attached. `firstLight` becomes the first light
// of the final draw (0 when all fit, and the light map is then left as it was). The light map is the
// ping-pong's target afterwards, also when `drawPasses` throws. Returns the number of passes.
using LightPassDrawer = std::function<void(const LightRanges& ranges, std::int32_t passes)>;
std::int32_t AccumulateIntoLightMap(AbstractCompositor& compositor, std::int32_t lightsPerDraw,
                                    const CanvasPtr& picture, RenderContext& context, int downsample,
                                    const LightList& lights, CanvasPtr& lightMap, std::int32_t& firstLight,
                                    const LightPassDrawer& drawPasses);

// Gives the light map's texture back to the renderer for the next lit draw (ResourceCacheManager::
// KeepLightMap) and empties `lightMap`.
void KeepLightMap(RenderContext& context, CanvasPtr& lightMap);

} // namespace oxel::glaro::lib

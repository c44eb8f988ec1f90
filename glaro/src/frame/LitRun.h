#pragma once
// The draw shared by the lit run of 3D planes and the lit batch: lights decided, the surplus
// lights accumulated into a light map, the picture prepared as a layer-quad draw, every list of the
// range emitted into one stream and drawn by one lit draw, the picture finished.

#include <frame/LitBatch.h>

#include <functional>

namespace oxel::glaro::lib {

// Appends one list's vertices: lit (24 floats per vertex) when `useLights`, else unlit (11).
using LitListEmitter =
    std::function<int(TriangleList& list, bool useLights, float maxS, float maxT, std::vector<float>& out)>;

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

void DrawLitRun(const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                const GlaroCameraPtr& camera, std::int32_t key, RenderContext& context, int downsample,
                const LightList& lights, AlphaShadowMapCache* shadowMaps,
                const kcore::gl::KtRenderBufferPtr& multisample, bool keepBoundSource,
                std::size_t floatsPerList, const LitListEmitter& emitList);

} // namespace oxel::glaro::lib

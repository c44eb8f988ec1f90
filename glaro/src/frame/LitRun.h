#pragma once
// The draw shared by the lit run of 3D planes and the lit batch: lights decided, the surplus
// lights accumulated into a light map, the picture prepared as a layer-quad draw, every list of the
// range emitted into one stream and drawn by one lit draw, the picture finished.

#include <compositing/LightMaps.h>
#include <frame/LitBatch.h>

#include <functional>

namespace oxel::glaro::lib {

// Appends one list's vertices: lit (24 floats per vertex) when `useLights`, else unlit (11).
using LitListEmitter =
    std::function<int(TriangleList& list, bool useLights, float maxS, float maxT, std::vector<float>& out)>;

void DrawLitRun(const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                const GlaroCameraPtr& camera, std::int32_t key, RenderContext& context, int downsample,
                const LightList& lights, AlphaShadowMapCache* shadowMaps,
                const kcore::gl::KtRenderBufferPtr& multisample, bool keepBoundSource,
                std::size_t floatsPerList, const LitListEmitter& emitList);

} // namespace oxel::glaro::lib

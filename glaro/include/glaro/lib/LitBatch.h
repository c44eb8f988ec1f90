#pragma once
// The lit batch: the lists of a range, with every transformation instance, written into one
// vertex stream and drawn by the compositor's lit draw with the lights, shadow maps and camera.
// Particle lists drawn with motion blur take this path from the draw dispatch.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/TriangleList.h>

#include <cstdint>

namespace oxel::glaro::lib {

GLARO_API void DrawLitBatch(std::int32_t width, std::int32_t height, const CanvasPtr& picture,
                            const TriangleListVector& lists, const ListRange& range,
                            const GlaroCameraPtr& camera, std::int32_t key, Renderer& renderer,
                            int downsample, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                            const kcore::gl::KtRenderBufferPtr& multisample, bool keepBoundSource);

} // namespace oxel::glaro::lib

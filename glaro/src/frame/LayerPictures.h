#pragma once
// A layer's finished picture drawn flat where the draw needs the layer's material: its quad at the
// material's post-filtered size, the planar vertices of its lists, and the transparent solid
// material of the frame's internal quads. The draws themselves are compositing's
// (compositing/CompositePicture.h); these read the material's sizes for them.

#include <compositing/CompositePicture.h>
#include <core/Canvas.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <materials/SolidLayerMaterial.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;

// The whole sequence for the ping-pong's current source: a quad of the destination's requested
// size (or of the list material's post-filtered size, shifted back by its post-filter offset, with
// usePostFilterQuad), emitted with the texture environment and drawn by the renderer's planar
// compositor with the blend of `key`, multisampled into `multisample` when one is given. The
// composite is in the ping-pong's target afterwards.
void CompositePictureIntoCanvas(const CanvasPtr& destination, const TriangleList& list,
                                const TextureEnvModePtr& textureEnv, std::int32_t key, RenderContext& context,
                                int downsample, float scale, const kcore::gl::KtRenderBufferPtr& multisample,
                                bool usePostFilterQuad);

// EmitPlanarTriangles with the list's material's post-filtered size and, when asked, the list's
// texture environment.
int EmitPlanarVertices(const TriangleList& list, const float projection[16], std::uint32_t width,
                       std::uint32_t height, bool withTextureEnvironment, float maxS, float maxT,
                       std::vector<float>& out, bool wholeUntransformedQuads = false);

// A transparent solid material of that size, kind 7, without effects or masks: the material of
// internal quads.
std::shared_ptr<SolidLayerMaterial> CreateCompositingMaterial(std::int32_t width, std::int32_t height,
                                                              float pixelAspect);

} // namespace oxel::glaro::lib

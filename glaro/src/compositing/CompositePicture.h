#pragma once
// Compositing a finished picture (the ping-pong's current source) into a destination canvas with a
// layer blend. The compositor draws the blend; these operations prepare the destination around
// that draw and put the texture units back afterwards:
//   - a blend done by GL blending draws straight into the destination, which becomes the
//     ping-pong's target (PingPong::AttachTarget);
//   - a blend done in its program draws into the ping-pong's target, first filled with a copy of
//     the destination, and reads the destination itself on texture unit 1 (baseMap).
// Either way the composite ends up in the ping-pong's target canvas.
//
// DrawLayerQuadIntoTarget and FinishLayerQuadDraw are the opening and closing halves of
// CompositePictureIntoCanvas; the material runs call them around draws of their own.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <core/VertexStream.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>
#include <materials/SolidLayerMaterial.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class AbstractCompositor;
struct RenderContext;
class ShaderManager;

// Sizes `canvas` for width x height at the downsample index and draws the quad (DrawTexturedQuad)
// through table program `program` (its sampler on unit 0) in the canvas's used area, with the canvas
// texture's target enabled around the draw. No program is in use afterwards.
void DrawCanvasQuad(Canvas& canvas, const TexturedQuad& quad, std::uint32_t width, std::uint32_t height,
                    int downsample, const kcore::gl::KtShaderProgramTable& programs, int program);

// Prepares the draw of a layer picture into `destination` with the blend of `key`: in place (the
// destination attached as the ping-pong's target, unit 0 active) or through a copy (the ping-pong's
// target filled with the destination unless skipCopy, the destination bound and enabled on unit 1,
// which stays active). An extra texture goes on unit 2 (unit 1 when in place) with nearest
// filtering. `tableProgram` is the copy's table program (3).
void DrawLayerQuadIntoTarget(PingPong& pingPong, std::int32_t key, const CanvasPtr& destination,
                             std::uint32_t width, std::uint32_t height, int downsample,
                             ShaderManager& manager, int tableProgram, const AbstractCompositor& compositor,
                             bool skipCopy, const kcore::gl::KtTexturePtr& extraTexture);

// The closing half: the multisample buffer resolved into the ping-pong's target when asked, a
// bound source dropped (unless kept) with canvas A bound again, the destination and the extra
// texture unbound from their units; unit 0 active.
void FinishLayerQuadDraw(PingPong& pingPong, std::int32_t key, const AbstractCompositor& compositor,
                         const CanvasPtr& destination, bool resolveMultisample,
                         const kcore::gl::KtTexturePtr& extraTexture, bool keepBoundSource);

// The whole sequence for the ping-pong's current source: a quad of the destination's requested
// size (or of the list material's post-filtered size, shifted back by its post-filter offset, with
// usePostFilterQuad), emitted with the texture environment and drawn by the renderer's planar
// compositor with the blend of `key`, multisampled into `multisample` when one is given. The
// composite is in the ping-pong's target afterwards.
void CompositePictureIntoCanvas(const CanvasPtr& destination, const TriangleList& list,
                                const TextureEnvModePtr& textureEnv, std::int32_t key, RenderContext& context,
                                int downsample, float scale, const kcore::gl::KtRenderBufferPtr& multisample,
                                bool usePostFilterQuad);

// Whether a quad of the list is drawn other than at its own pixels: false only when its source size
// is postWidth x postHeight and its model matrix centres that size on a canvasWidth x canvasHeight
// canvas at scale 1 (elements equal within 1e-5 x max(|a| + 1, |b| + 1)) with its corner on a whole
// pixel: centred half a pixel off the grid, its texels fall between the canvas's pixels.
bool IsTransformed(const TriangleList& list, float postWidth, float postHeight, float canvasWidth,
                   float canvasHeight);
bool MatricesApproxEqual(const kcore::matl::KtMatrix44_32f& a, const kcore::matl::KtMatrix44_32f& b);

// Appends the strip triangles of the list's geometry in the flat 2D layout (position 2, texture
// coordinate 2 scaled by maxS and maxT, texture function and filter, tint 4), subdivided for the
// width x height viewport of `projection` (column-major, as uploaded). The filter is 0 (nearest)
// for a quad drawn at its own pixels, else 1. Without a texture environment the function is 0 and
// the tint transparent black. With wholeUntransformedQuads, a four-corner quad drawn at its own
// pixels is not subdivided: its two triangles draw the same picture. Returns the vertices appended;
// 0 for fewer than 3 corners.
int EmitPlanarTriangles(const TriangleList& list, const float projection[16], std::uint32_t width,
                        std::uint32_t height, float postWidth, float postHeight,
                        const TextureEnvModePtr& textureEnv, float maxS, float maxT, std::vector<float>& out,
                        bool wholeUntransformedQuads = false);
// EmitPlanarTriangles with the list's material's post-filtered size and, when asked, the list's
// texture environment.
int EmitPlanarVertices(const TriangleList& list, const float projection[16], std::uint32_t width,
                       std::uint32_t height, bool withTextureEnvironment, float maxS, float maxT,
                       std::vector<float>& out, bool wholeUntransformedQuads = false);

// Draws the emitted flat vertices into `target` with the compositor's planar draw: the target
// sized for width x height, the projection of its used area with the pixel aspect `scale`, the
// target texture's target enabled around the draw. Sizes are (width, height) pairs.
void DrawThroughCompositor(Canvas& target, RenderContext& context, ShaderManager& manager,
                           const float* vertices, std::int32_t count, std::uint32_t width,
                           std::uint32_t height, const float targetSize[2], const float targetTextureSize[2],
                           const float sourceSize[2], const float sourceTextureSize[2], int downsample,
                           float scale, AbstractCompositor& compositor, std::int32_t key, bool multisample);

// A transparent solid material of that size, kind 7, without effects or masks: the material of
// internal quads.
std::shared_ptr<SolidLayerMaterial> CreateCompositingMaterial(std::int32_t width, std::int32_t height,
                                                              float pixelAspect);

} // namespace oxel::glaro::lib

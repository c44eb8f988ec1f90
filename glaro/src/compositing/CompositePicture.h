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
// DrawLayerQuadIntoTarget and FinishLayerQuadDraw are the opening and closing halves of every
// flat draw of a picture (DrawFlatRun); the frame's runs call them around draws of their own.
//
// Nothing here reads a material: the sizes of a layer's picture come in as numbers, so that the
// frame's draws (frame/LayerPictures.h) read them off the material and hand them down.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <core/VertexStream.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oxel::glaro::lib {

class AbstractCompositor;
struct RunLeftForBlend;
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

// Emits the flat vertices of a run for the projection of a width x height viewport (column-major),
// sampling the source up to maxS and maxT; returns the number of vertices appended.
using FlatVertexEmitter =
    std::function<int(const float projection[16], std::uint32_t width, std::uint32_t height, float maxS,
                      float maxT, std::vector<float>& out)>;

// The one flat draw of a picture (the ping-pong's current source) into `destination` with the blend
// of `key`: the layer-quad draw prepared, the multisample buffer attached when one is given, the
// vertices emitted for the projection at `projectionAspect` (room for `reserve` floats made first)
// and drawn by the renderer's planar compositor at `drawAspect`, the draw finished (the buffer
// resolved). The composite is in the ping-pong's target afterwards. A run of pixel stages left
// undrawn into the picture (RunLeftInto) is drawn by the composite's program from its input where the
// draw reads the picture texel for texel; where a blend program would fill the run's input with the
// destination, the picture's unwritten texture takes the target's place if it is the target's like
// (the ping-pong's canvases exchanged: the source then holds the run's input, not the picture), and
// the run's own pass is drawn first if not.
void DrawFlatRun(const CanvasPtr& destination, std::int32_t key, RenderContext& context, int downsample,
                 float projectionAspect, float drawAspect, const kcore::gl::KtRenderBufferPtr& multisample,
                 std::size_t reserve, const FlatVertexEmitter& emitVertices);

// Where a picture's quad lies: its size and the shift of its corner (a layer's post-filtered size,
// shifted back by its post-filter offset).
struct PictureQuad {
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// The whole sequence for the ping-pong's current source: a quad of the destination's requested
// size (or `quad` when given), emitted with the texture environment and drawn by DrawFlatRun with
// the blend of `key` at the pixel aspect `scale`, multisampled into `multisample` when one is given.
void CompositePictureQuad(const CanvasPtr& destination, const std::optional<PictureQuad>& quad,
                          const TextureEnvModePtr& textureEnv, std::int32_t key, RenderContext& context,
                          int downsample, float scale, const kcore::gl::KtRenderBufferPtr& multisample);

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
// Draws the emitted flat vertices into `target` with the compositor's planar draw: the target
// sized for width x height, the projection of its used area with the pixel aspect `scale`, the
// target texture's target enabled around the draw. Sizes are (width, height) pairs. With a run, the
// renderer's planar compositor draws the picture from the run's input (bound on unit 0) through the
// run's stages (PlanarCompositor::DrawFlatWithRun); false, with nothing drawn, when that program does
// not build. With `overwrite` the planar compositor writes the draw with GL blending off.
bool DrawThroughCompositor(Canvas& target, RenderContext& context, ShaderManager& manager,
                           const float* vertices, std::int32_t count, std::uint32_t width,
                           std::uint32_t height, const float targetSize[2], const float targetTextureSize[2],
                           const float sourceSize[2], const float sourceTextureSize[2], int downsample,
                           float scale, AbstractCompositor& compositor, std::int32_t key, bool overwrite,
                           const RunLeftForBlend* run = nullptr);

} // namespace oxel::glaro::lib

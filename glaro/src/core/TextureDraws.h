#pragma once
// Drawing one texture into another through a table program: the conversion of uploaded pictures
// (premultiplying, channel picks) and the copy of decoded video frames into the ping-pong.

#include <core/Canvas.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtTexture.h>

#include <cstdint>

namespace oxel::glaro::lib {

class ShaderManager;

// Draws the whole source texture stretched over the width x height rectangle at (0, 0) of the target
// texture, through table program `program` sampling unit 0 (made the active unit), rows
// reversed when flip is set. The rectangle is first filled with the program's background: the
// colour with alpha 1 for program 2, with alpha 0 for program 3, (r, r, r, 0), (g, g, g, 0) and
// (b, b, b, 0) for programs 8, 9 and 10, transparent black for the others. When the given colour is
// not all zero the picture is blended over the background (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), else it
// replaces it. Leaves blending off with (GL_ONE, GL_ONE), no program, texture 0 bound, the target
// detached, framebuffer 0 bound, the clear colour transparent black and the viewport width x height.
void CopyTextureThroughProgram(std::int32_t width, std::int32_t height, const kcore::gl::KtTexturePtr& target,
                               const kcore::gl::KtTexturePtr& source,
                               const kcore::gl::KtFrameBufferPtr& frameBuffer, ShaderManager& shaders,
                               int program, const float colour[4], bool flip);

// Sizes the destination canvas for width x height at the downsample index and draws the source
// canvas's used area over its used area through table program `program`, after clearing the
// destination to the clear colour; rows reversed when flip is set, blended (GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA) only when the clear colour is not all zero. Leaves blending off with
// (GL_ONE, GL_ONE), no program, texture 0 bound on unit 0, the destination detached, framebuffer 0
// bound and the clear colour transparent black.
void DrawTextureIntoCanvas(std::int32_t width, std::int32_t height, int downsample,
                           const CanvasPtr& destination, const CanvasPtr& source,
                           const kcore::gl::KtFrameBufferPtr& frameBuffer, ShaderManager& shaders,
                           int program, const float clearColour[4], bool flip);

} // namespace oxel::glaro::lib

#pragma once
// The pieces of the viewer, layer and export renders that are worth testing on their own: where
// the finished frame lies, the clear colour of a channel program, and the placement of a source
// picture in an export frame.

#include <glaro/Glaro.h>
#include <glaro/lib/PingPong.h>

#include <array>
#include <cstdint>

namespace oxel::glaro {

namespace lib {
class AbstractMaterial;
class Renderer;
} // namespace lib

// The canvas that holds the picture after DrawScene: every material leaves its finished picture as
// the ping-pong's current source (a bound source or canvas A).
const lib::CanvasPtr& FinishedFrameCanvas(const lib::PingPong& pingPong);

// The colour a view canvas is cleared to before a picture is drawn through the program: the
// background with alpha 1 for straight colour (2), alpha 0 for premultiplied colour (3), one
// channel repeated for the channel programs (8, 9, 10), transparent black for the rest.
std::array<float, 4> ClearColourForProgram(int program, const float background[4]);

// Where an export frame puts the source: the quad is u x v source pixels, mapped by p -> s p + t
// into the width x height output (y down the picture: row 0 of the output is its top).
struct OutputPlacement {
    float u = 0.0f;
    float v = 0.0f;
    float s = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};
OutputPlacement ComputeOutputPlacement(ScaleMode scaleMode, AspectMode aspectMode, std::int32_t sourceWidth,
                                       std::int32_t sourceHeight, double pixelAspect, std::int32_t width,
                                       std::int32_t height);

// Renders the material's scene into the renderer's ping-pong at the downsample index, leaving the
// finished frame in FinishedFrameCanvas and framebuffer 0 bound. Returns the content's status.
std::int32_t DrawScene(const std::shared_ptr<lib::AbstractMaterial>& root, lib::Renderer& renderer,
                       int downsample);

} // namespace oxel::glaro

#pragma once
// The pieces of the viewer, layer and export renders behind the engine's entry points: where the
// finished frame lies, the clear colour of a channel program, the placement of a source picture in
// an export frame, and the draws into view and output canvases.

#include <core/PingPong.h>
#include <facade/GlaroReadBack.h>
#include <glaro/Glaro.h>

#include <media/KtMediaTypes.h>
#include <pluginapi/OxelTexture.h>

#include <array>
#include <cstdint>

namespace oxel::project {
class AbstractLayer;
class Project;
} // namespace oxel::project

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

// Clears the canvas's whole texture to transparent black through the ping-pong framebuffer.
void ClearViewCanvas(lib::Renderer& renderer, const lib::CanvasPtr& canvas);

// A scene of width or height 0, which no render draws.
bool IsEmptyScene(const lib::AbstractMaterial& material);

// The picture size of a single-layer render: an asset layer's asset size; text and grade layers
// come out of the stage render at their composition's size; any other layer has no picture.
void LayerPictureSize(const project::AbstractLayer& layer, const project::Project& project,
                      const std::shared_ptr<lib::AbstractMaterial>& root, std::int32_t& width,
                      std::int32_t& height);

// The twin of the viewer's frame copy for a single-layer result, which it takes by texture name:
// only the picture area is cleared and drawn. A result without a texture leaves the area filled
// with the background.
void DrawLayerIntoViewCanvas(std::int32_t width, std::int32_t height, const lib::CanvasPtr& viewCanvas,
                             int downsample, const tagOxelTexture* result, lib::Renderer& renderer,
                             int program, const float background[4]);

// Sends the read-back of the frame render made while it lives into the ring instead of the
// caller's buffer: the engine's entry points do not nest, so one frame render at a time on the
// context's thread sees it.
// With planes, the frame is read back as the planes of that format.
class StartedReadBack {
public:
    explicit StartedReadBack(FrameReadBack::Impl& ring, const YuvPlanes* planes = nullptr);
    ~StartedReadBack();
    StartedReadBack(const StartedReadBack&) = delete;
    StartedReadBack& operator=(const StartedReadBack&) = delete;

    static FrameReadBack::Impl* Ring();
    static const YuvPlanes* Planes();
    static void MarkStarted();
    // Whether the render reached its read-back (an empty scene or output does not).
    bool Started() const;
};

// Draws the finished frame of the current material into a new output canvas of width x height and
// reads it back, top row first (or starts its read-back into the ring of a StartedReadBack).
void RenderToOutputFrame(lib::Renderer& renderer, int downsample, std::int32_t bpc,
                         kstw::media::KtChannelOrder order, ScaleMode scaleMode, AspectMode aspectMode,
                         int width, int height, std::uint32_t size, void* buffer);

} // namespace oxel::glaro

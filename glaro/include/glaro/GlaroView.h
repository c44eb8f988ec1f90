#pragma once
// What the engine needs to render one viewer pane: the canvas the picture lands in, an optional
// camera, the pane's downsample and a copy of the pane's render options.

#include <glaro/GlaroApi.h>
#include <glaro/GlaroCamera.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <project/PanelRenderState.h>

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::glaro {

class GlaroView;
using GlaroViewPtr = std::shared_ptr<GlaroView>;

class GLARO_API GlaroView {
public:
    // A view whose canvas is GlaroCanvas::Create(width, height, downsample, bpc). Throws what the
    // canvas throws; the viewer catches.
    static GlaroViewPtr Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                               std::int32_t bpc);
    static GlaroViewPtr Create(const GlaroCameraPtr& camera, std::uint32_t width, std::uint32_t height,
                               Downsample downsample, std::int32_t bpc);
    // A view of a width x height picture that a pane shows at shownWidth x shownHeight: where
    // that is smaller than the picture the downsample renders, the canvas texture is only as large
    // as the shown size needs, and renders into it are drawn at that size (as a picture larger than
    // the canvases is). A shown size of 0 x 0, or one as large, gives the view Create gives above.
    static GlaroViewPtr Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                               std::int32_t bpc, std::uint32_t shownWidth, std::uint32_t shownHeight);
    // The canvas texture that Create gives for these sizes, as {width, height}.
    static std::array<std::uint32_t, 2> CanvasTextureSize(std::uint32_t width, std::uint32_t height,
                                                          Downsample downsample, std::uint32_t shownWidth,
                                                          std::uint32_t shownHeight);
    ~GlaroView();
    GlaroView(const GlaroView&) = delete;
    GlaroView& operator=(const GlaroView&) = delete;

    const GlaroCanvasPtr& Canvas() const { return canvas_; }
    const GlaroCameraPtr& ViewCamera() const { return camera_; }
    void SetViewCamera(const GlaroCameraPtr& camera) { camera_ = camera; }
    Downsample DownsampleValue() const { return downsample_; }
    // Whether a render of the view draws its whole scene at the canvas texture's size, its clips
    // decoded to that size, rather than at the engine's preview size with only the last copy at
    // the canvas's: for a view whose canvas is smaller (GlaroView::Create with a shown size) over
    // a scene that draws alike at any scale, which the caller knows. Off by default.
    bool SceneAtCanvasSize() const { return sceneAtCanvasSize_; }
    void SetSceneAtCanvasSize(bool atCanvasSize) { sceneAtCanvasSize_ = atCanvasSize; }
    project::PanelRenderState::RenderOptions& Options() { return options_; }
    const project::PanelRenderState::RenderOptions& Options() const { return options_; }

    // The table program that shows the channel mode: with alpha, colour straight, alpha, or one
    // channel; any unknown mode shows straight colour with alpha.
    kcore::gl::KtShaderProgramTable::Program RenderedChannelsShaderType(bool withAlpha) const;
    static kcore::gl::KtShaderProgramTable::Program ChannelsShaderType(std::int32_t channels, bool withAlpha);

private:
    GlaroView(const GlaroCameraPtr& camera, GlaroCanvasPtr canvas, Downsample downsample);

    // Released in this order: the camera, then the canvas.
    GlaroCanvasPtr canvas_;
    GlaroCameraPtr camera_;
    Downsample downsample_;
    bool sceneAtCanvasSize_ = false;
    project::PanelRenderState::RenderOptions options_;
};

} // namespace oxel::glaro

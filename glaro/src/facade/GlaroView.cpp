/*
 * Joins a canvas, an optional camera and a downsample into a view, and maps the view's channel
 * option to a shader program. The Create overloads differ in how the canvas gets its size: from
 * the picture size directly, or through CanvasTextureSize, which gives a smaller texture when the
 * picture is shown small. In the second case the canvas is created from the texture size first and
 * learns the picture size from Update.
 */
#include <core/RenderHelpers.h>
#include <glaro/GlaroView.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro {

// The camera may be null, as two of the Create overloads pass it; picking then turns to the
// composition's camera.
GlaroView::GlaroView(const GlaroCameraPtr& camera, GlaroCanvasPtr canvas, Downsample downsample)
    : canvas_(std::move(canvas)), camera_(camera), downsample_(downsample) {}

GlaroView::~GlaroView() {
    camera_.reset();
    canvas_.reset();
}

GlaroViewPtr GlaroView::Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                               std::int32_t bpc) {
    return Create(nullptr, width, height, downsample, bpc);
}

GlaroViewPtr GlaroView::Create(const GlaroCameraPtr& camera, std::uint32_t width, std::uint32_t height,
                               Downsample downsample, std::int32_t bpc) {
    GlaroCanvasPtr canvas = GlaroCanvas::Create(width, height, downsample, bpc);
    return GlaroViewPtr(new GlaroView(camera, std::move(canvas), downsample));
}

std::array<std::uint32_t, 2> GlaroView::CanvasTextureSize(std::uint32_t width, std::uint32_t height,
                                                          Downsample downsample, std::uint32_t shownWidth,
                                                          std::uint32_t shownHeight) {
    const float factor = lib::DownsampleFactor(downsample);
    // Rounds up, so a fractional size keeps its last partial pixel and a non-zero size does not
    // shrink to 0: 1921 at a factor of 0.5 gives 961.
    const auto scaled = [](std::uint32_t size, float by) {
        return static_cast<std::uint32_t>(std::ceil(static_cast<float>(size) * by));
    };
    const std::array<std::uint32_t, 2> own = {scaled(width, factor), scaled(height, factor)};
    // A shown size with a zero side sets no limit, so the texture keeps the full downsampled size.
    if (shownWidth == 0 || shownHeight == 0)
        return own;
    // A canvas renders its texture's share of the picture times the factor again (Canvas::
    // SetDimensions): the texture that renders the shown size is the shown size over the factor.
    const std::array<std::uint32_t, 2> needed = {scaled(shownWidth, 1.0f / factor),
                                                 scaled(shownHeight, 1.0f / factor)};
    if (needed[0] >= own[0] && needed[1] >= own[1])
        return own;
    // Each axis is capped by itself, so the texture never exceeds its own size. For a 1920 x 1080
    // picture at factor 0.5, own is 960 x 540; shown at 240 x 135 it needs 480 x 270, which is
    // returned.
    return {std::min(needed[0], own[0]), std::min(needed[1], own[1])};
}

GlaroViewPtr GlaroView::Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                               std::int32_t bpc, std::uint32_t shownWidth, std::uint32_t shownHeight) {
    const std::array<std::uint32_t, 2> size =
        CanvasTextureSize(width, height, downsample, shownWidth, shownHeight);
    GlaroCanvasPtr canvas = GlaroCanvas::Create(size[0], size[1], bpc);
    // The texture may be smaller than the downsampled picture, so the canvas has to be given the
    // real picture size and the downsample separately, before the view is handed out.
    canvas->Update(width, height, downsample);
    return GlaroViewPtr(new GlaroView(nullptr, std::move(canvas), downsample));
}

kcore::gl::KtShaderProgramTable::Program GlaroView::RenderedChannelsShaderType(bool withAlpha) const {
    return ChannelsShaderType(options_.channels, withAlpha);
}

// withAlpha matters only for channels 1, 3, 4 and 5. Values outside 0 to 5 fall back to straight
// colour with alpha, even when withAlpha is false.
kcore::gl::KtShaderProgramTable::Program GlaroView::ChannelsShaderType(std::int32_t channels,
                                                                       bool withAlpha) {
    using T = kcore::gl::KtShaderProgramTable;
    switch (channels) {
    case 0:
        return T::TextureRGBA;
    case 1:
        return withAlpha ? T::TextureRGBStraightA : T::TextureRGBStraight;
    case 2:
        return T::TextureAAAA;
    case 3:
        return withAlpha ? T::TextureRRRA : T::TextureRRR1;
    case 4:
        return withAlpha ? T::TextureGGGA : T::TextureGGG1;
    case 5:
        return withAlpha ? T::TextureBlueA : T::TextureBBB1;
    default:
        return T::TextureRGBStraightA;
    }
}

} // namespace oxel::glaro

#include <glaro/GlaroView.h>

namespace oxel::glaro {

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

kcore::gl::KtShaderProgramTable::Program GlaroView::RenderedChannelsShaderType(bool withAlpha) const {
    return ChannelsShaderType(options_.channels, withAlpha);
}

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

#include <core/Renderer.h>
#include <glaro/gl/GlApi.h>
#include <materials/InvalidLayerMaterial.h>

namespace oxel::glaro::lib {

InvalidLayerMaterial::InvalidLayerMaterial(std::int32_t mode_, std::int32_t width_, std::int32_t height_)
    : AbstractMaterial(InvalidMaterialKind, width_, height_, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, 0, {},
                       {}, MaterialCacheResult),
      mode(mode_) {}

std::int32_t InvalidLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                 const GlaroCameraPtr&, Renderer& renderer, int, float,
                                                 const LightList&, AlphaShadowMapCache*) {
    PingPong& pingPong = *renderer.pingPong;
    pingPong.Detach();
    kcore::gl::Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    kcore::gl::KtTexturePtr picture;
    try {
        picture = renderer.PlaceholderPicture(mode);
    } catch (...) {
        pingPong.Bind();
        throw;
    }
    const auto canvas = std::make_shared<Canvas>(picture);
    canvas->SetDimensions(picture->Width(), picture->Height(), 3);
    pingPong.Bind();
    pingPong.BindTexture(canvas);
    return 0;
}

} // namespace oxel::glaro::lib

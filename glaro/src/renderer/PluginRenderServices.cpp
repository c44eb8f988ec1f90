#include <caches/ResourceCacheManager.h>
#include <core/Renderer.h>
#include <frame/LayerRender.h>
#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtTexture.h>

#include <memory>

namespace oxel::glaro {

PluginRenderServices::PluginRenderServices(lib::RenderContext& context) : context_(context) {}

PluginRenderServices::PluginRenderServices(lib::Renderer& renderer) : context_(renderer.context) {}

bool PluginRenderServices::GivenUp() {
    if (!givenUp_ && context_.givenUp && (*context_.givenUp)())
        givenUp_ = true;
    return givenUp_;
}

PluginRenderServices::LentTexture PluginRenderServices::LendTexture(std::int32_t width, std::int32_t height,
                                                                    std::int32_t internalFormat,
                                                                    std::int32_t option, std::uint32_t format,
                                                                    std::uint32_t type, const void* pixels) {
    // A module calls in from the middle of its render, after GL calls of its own.
    kcore::gl::GlStateRecord::Forget();
    // Always exactly as large, which also serves a request for at least as large: a module's reads
    // past its picture's edge (a blur) then find the texture's edge, never the margin of whichever
    // larger free texture the cache held, which made a frame depend on what was drawn before it.
    static_cast<void>(option);
    const kcore::gl::KtTexturePtr texture =
        context_.resourceCaches->CreateTexture(width, height, internalFormat, 1, format, type, pixels, 0);
    return {texture->Id(), texture->Width(), texture->Height()};
}

bool PluginRenderServices::ReturnTexture(std::uint32_t name) {
    kcore::gl::GlStateRecord::Forget();
    return context_.resourceCaches->ReleaseTexture(name) == 1;
}

std::vector<std::uint32_t> PluginRenderServices::LentTextures() const {
    return context_.resourceCaches->RegisteredTextureNames();
}

std::int32_t PluginRenderServices::RenderLayer(const kcore::KtID& layer, bool flag, std::int32_t downsample,
                                               std::int32_t renderSteps, tagOxelTexture& result) {
    return lib::RenderLayerStandalone(context_, layer, flag, downsample, renderSteps, result);
}

std::int32_t PluginRenderServices::RenderLayerAtFrame(const kcore::KtID& layer, bool flag,
                                                      std::int32_t layerFrame, std::int32_t downsample,
                                                      std::int32_t renderSteps, const kcore::KtID& stopAt,
                                                      tagOxelTexture& result) {
    return lib::RenderLayerToTarget(context_, layer, flag, layerFrame, downsample, renderSteps, stopAt,
                                    result);
}

namespace lib {

namespace {

// The published services, as the draw that hands them to a module holds them for the call.
class HeldPluginServices final : public PluginCallServices {
public:
    explicit HeldPluginServices(RenderContext& context) : services_(context) {}
    project::PluginRenderHandle* Handle() override { return &services_; }
    bool AnsweredGivenUp() const override { return services_.AnsweredGivenUp(); }

private:
    PluginRenderServices services_;
};

} // namespace

std::unique_ptr<PluginCallServices> Renderer::PluginServices(RenderContext& context) {
    return std::make_unique<HeldPluginServices>(context);
}

} // namespace lib

} // namespace oxel::glaro

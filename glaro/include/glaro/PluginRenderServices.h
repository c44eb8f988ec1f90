#pragma once
// What the plug-in host needs of the engine while an effect module renders: textures lent to the
// module and given back, and single-layer renders of the scene being rendered. The engine passes a
// plug-in's Render a handle to the services of the renderer running the render; the host turns the
// handle back into these services. A handle is valid for that Render call only, and every operation
// runs on the thread that owns the engine's context, with that context current.

#include <glaro/GlaroApi.h>
#include <glaro/RenderSteps.h>

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>
#include <project/AbstractPlugin.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro {

namespace lib {
class Renderer;
struct RenderContext;
} // namespace lib

class GLARO_API PluginRenderServices final : public project::PluginRenderHandle {
public:
    // A texture lent to a module: its GL name and the size of its storage.
    struct LentTexture {
        std::uint32_t name = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    GLARO_HIDDEN explicit PluginRenderServices(lib::RenderContext& context);
    // For a host that drives plug-ins on a bare renderer (the plug-in suites and benchmarks).
    GLARO_HIDDEN explicit PluginRenderServices(lib::Renderer& renderer);
    PluginRenderServices(const PluginRenderServices&) = delete;
    PluginRenderServices& operator=(const PluginRenderServices&) = delete;

    // The services behind a handle the engine passed; null for a null handle.
    static PluginRenderServices* FromHandle(project::PluginRenderHandle* handle) {
        return static_cast<PluginRenderServices*>(handle);
    }

    // A texture from the renderer's texture cache (option 0: at least as large, 1: exactly as large;
    // it is always exactly as large) with the pixels, when given, in its lower-left width x height corner. It
    // stays lent until given back. Throws KtGLexception when GL cannot make it. Leaves framebuffer 0 bound.
    LentTexture LendTexture(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                            std::int32_t option, std::uint32_t format, std::uint32_t type,
                            const void* pixels);
    // False when no texture of that name is lent.
    bool ReturnTexture(std::uint32_t name);
    // The names of the textures lent now, in no particular order.
    std::vector<std::uint32_t> LentTextures() const;

    // A layer of the scene being rendered, by itself, with the render steps (RenderStep bits) at the
    // downsample setting (0 quarter, 1 half, 2 full size); the picture lands in a lent texture that
    // `result` describes. 0, or -3 when the layer is not in the scene or cannot be rendered (`result`
    // is then not written).
    std::int32_t RenderLayer(const kcore::KtID& layer, bool flag, std::int32_t downsample,
                             std::int32_t renderSteps, tagOxelTexture& result);
    // The same at a frame counted from the layer's first, with the effect chain stopped before the
    // effect stopAt (the null identifier runs every effect). 0; -6 when the layer's source has no
    // picture at that frame; -7 when the layer is not in the scene or cannot be rendered.
    std::int32_t RenderLayerAtFrame(const kcore::KtID& layer, bool flag, std::int32_t layerFrame,
                                    std::int32_t downsample, std::int32_t renderSteps,
                                    const kcore::KtID& stopAt, tagOxelTexture& result);

    // Whether whoever asked for the render under way has given it up, asked between a module's
    // passes: false outside a render that may be given up (an export). Once it answered true it
    // answers true again without asking, and the engine stops the render when the module returns.
    bool GivenUp();
    // True once GivenUp answered true.
    bool AnsweredGivenUp() const { return givenUp_; }

    // The render context of the renderer behind the services.
    GLARO_HIDDEN lib::RenderContext& Engine() const { return context_; }

private:
    lib::RenderContext& context_;
    bool givenUp_ = false;
};

} // namespace oxel::glaro

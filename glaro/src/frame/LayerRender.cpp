#include <core/RenderContext.h>
#include <frame/LayerRender.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/AbstractMaterial.h>

#include <iostream>

namespace oxel::glaro::lib {

namespace {

// Runs the stage render on the ping-pong framebuffer and gives the caller its framebuffer binding
// back: a module asking for a layer may have bound one of its own, round the state record, which
// therefore reads the state back first. Exceptions become `failure`, since these renders are
// answered across the module boundary.
template <typename Render>
std::int32_t OnPingPong(RenderContext& context, std::int32_t failure, const char* name, Render&& render) {
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    kcore::gl::GlStateRecord::Forget();
    const GLuint previous = kcore::gl::GlStateRecord::DrawFramebuffer();
    const GLuint own = context.pingPong->FrameBuffer()->Id();
    if (previous != own)
        context.pingPong->Bind();
    std::int32_t status = failure;
    try {
        status = render();
    } catch (const std::exception& error) {
        std::cerr << name << ": the layer could not be rendered: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << name << ": the layer could not be rendered" << std::endl;
    }
    if (previous != own)
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, previous);
    return status;
}

} // namespace

std::int32_t RenderLayerStandalone(RenderContext& context, const kcore::KtID& layer, bool flag,
                                   std::int32_t downsample, std::int32_t renderSteps,
                                   tagOxelTexture& result) {
    TriangleListPtr found;
    TriangleListPtr containing;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GlaroCameraPtr camera;
    try {
        if (!context.services.FindLayerInScene(layer, found, width, height, containing, camera) || !found ||
            !MaterialOf(*found))
            return -3;
    } catch (const std::exception& error) {
        std::cerr << "RenderLayerStandalone: " << error.what() << std::endl;
        return -3;
    }
    return OnPingPong(context, -3, "RenderLayerStandalone", [&] {
        const std::int32_t status = context.services.RenderLayerStages(
            layer, flag ? 1 : 0, found, containing, camera, downsample,
            static_cast<std::uint32_t>(renderSteps), kcore::KtID(), result);
        return status == 0 ? 0 : -3;
    });
}

std::int32_t RenderLayerToTarget(RenderContext& context, const kcore::KtID& layer, bool flag,
                                 std::int32_t layerFrame, std::int32_t downsample, std::int32_t renderSteps,
                                 const kcore::KtID& stopAt, tagOxelTexture& result) {
    TriangleListPtr list;
    TriangleListPtr compositionList;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t globalFrame = 0;
    double frameRate = 0.0;
    GlaroCameraPtr camera;
    try {
        if (!context.services.PrepareObjectScene(layer, layerFrame, list, width, height, globalFrame,
                                                 frameRate, compositionList, camera))
            // A list written without a picture is a source that has none at that frame.
            return list && MaterialOf(*list) && MaterialOf(*list)->kind == InvalidMaterialKind ? -6 : -7;
    } catch (const std::exception& error) {
        std::cerr << "RenderLayerToTarget: " << error.what() << std::endl;
        return -7;
    }
    return OnPingPong(context, -7, "RenderLayerToTarget", [&] {
        const std::int32_t status =
            context.services.RenderLayerStages(layer, flag ? 1 : 0, list, compositionList, camera, downsample,
                                               static_cast<std::uint32_t>(renderSteps), stopAt, result);
        // The content has nothing to show: a video past its end or an image without pixels.
        return status == 0 ? 0 : -6;
    });
}

} // namespace oxel::glaro::lib

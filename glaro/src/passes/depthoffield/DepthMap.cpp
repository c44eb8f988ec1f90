/*
 * Fills a depth texture by borrowing the ping-pong's framebuffer instead of owning one. A write
 * takes the target texture off colour attachment 0, attaches the depth and colour canvases, draws
 * with GL_ALWAYS and colour masked, then puts the target texture back so that the ping-pong can
 * carry on. A copy works differently: the ping-pong is detached while the depth canvas copies from
 * another canvas. The draws don't bind the framebuffer themselves, so it must be bound when they
 * start.
 */
#include <caches/ResourceCacheManager.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/Subdivision.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>

#include <algorithm>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// What a depth-map draw writes while it lives: depth alone, every fragment's kept.
struct DepthWrites {
    ScopedColourMask noColour{GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    // OpenGL writes no depth while the depth test is disabled, so keeping every fragment takes
    // GL_ALWAYS with the test on.
    ScopedDepthTest everyFragment{GL_ALWAYS, GL_TRUE};
};

// Texture size and canvas size are separate: the texture may be larger than the image drawn in it.
// No pixel data is passed, so the content has to come from a later clear, copy or draw.
CanvasPtr MapCanvas(ResourceCacheManager& caches, std::uint32_t textureWidth, std::uint32_t textureHeight,
                    std::int32_t internalFormat, std::uint32_t format, std::int32_t width,
                    std::int32_t height, int downsample) {
    const CanvasPtr canvas = std::make_shared<Canvas>(
        caches.CreateTexture(std::int32_t(textureWidth), std::int32_t(textureHeight), internalFormat, 1,
                             format, GL_UNSIGNED_BYTE, nullptr, 1));
    canvas->SetDimensions(width, height, downsample);
    return canvas;
}

} // namespace

DepthMap::DepthMap(RenderContext& context, std::uint32_t textureWidth, std::uint32_t textureHeight,
                   std::int32_t width, std::int32_t height, int downsample) {
    const PingPongPtr pingPong = context.pingPong;
    ResourceCacheManager& caches = *context.resourceCaches;
    depthCanvas = MapCanvas(caches, textureWidth, textureHeight, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT,
                            width, height, downsample);
    previousDepthCanvas = MapCanvas(caches, textureWidth, textureHeight, GL_DEPTH_COMPONENT24,
                                    GL_DEPTH_COMPONENT, width, height, downsample);
    colourCanvas =
        MapCanvas(caches, textureWidth, textureHeight, pingPong->Target()->Texture()->InternalFormat(),
                  GL_RGBA, width, height, downsample);
    // ClearDepth swaps textures on the ping-pong's framebuffer and puts the target texture back,
    // so the ping-pong is attached first and detached once the clear is done. The clear reaches
    // depthCanvas only.
    pingPong->Reattach();
    ClearDepth(pingPong);
    pingPong->Detach();
}

void DepthMap::ClearDepth(const PingPongPtr& target) {
    const GlApi& gl = Gl();
    const KtFrameBufferPtr& frameBuffer = target->FrameBuffer();
    const KtTexturePtr kept = target->Target()->Texture();
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    frameBuffer->AttachTexture(depthCanvas->Texture(), GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->AttachTexture(colourCanvas->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    {
        // glClear obeys the depth mask and the colour mask, so depth writes must be on here for
        // the clear to have an effect.
        const DepthWrites writes;
        const ScopedClearDepth farthest(1.0);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
    }
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    frameBuffer->AttachTexture(kept, GL_COLOR_ATTACHMENT0_EXT);
}

void DepthMap::ExchangeDepthCanvases() {
    // The canvases trade contents while both pointers stay as they are, so a holder of either
    // CanvasPtr sees the exchange.
    depthCanvas->Swap(*previousDepthCanvas);
}

void DepthMap::CopyDepthFrom(const CanvasPtr& source, RenderContext& context) {
    PingPong& pingPong = *context.pingPong;
    const GlApi& gl = Gl();
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    depthCanvas->CopyDepthFrom(*context.resourceCaches, source, pingPong.MultisampleFrameBuffer());
    // Bound before Reattach, because OpenGL attaches textures to whichever framebuffer is bound.
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, pingPong.FrameBuffer()->Id());
    pingPong.Reattach();
}

KtTexturePtr DepthMap::Begin(RenderContext& context) {
    PingPong& pingPong = *context.pingPong;
    const KtFrameBufferPtr& frameBuffer = pingPong.FrameBuffer();
    KtTexturePtr kept = pingPong.Target()->Texture();
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    frameBuffer->AttachTexture(depthCanvas->Texture(), GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->AttachTexture(colourCanvas->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    return kept;
}

void DepthMap::Finish(RenderContext& context, const KtTexturePtr& kept) {
    const KtFrameBufferPtr& frameBuffer = context.pingPong->FrameBuffer();
    frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    frameBuffer->AttachTexture(kept, GL_COLOR_ATTACHMENT0_EXT);
}

void DepthMap::WriteListDepth(RenderContext& context, const TriangleListPtr& list,
                              const GlaroCameraPtr& camera) {
    const GlApi& gl = Gl();
    const KtTexturePtr kept = Begin(context);
    {
        // Ends with the inner scope, so the masks and the depth test are released before Finish
        // brings the target texture back.
        const DepthWrites writes;
        std::vector<float> positions;
        // Stays 0 without a list or a usable camera; the canvas then keeps the depth it had.
        int count = 0;
        if (list && camera && camera->RenderCamera())
            count =
                EmitTriangles(list->geometry, *camera->RenderCamera(), 1.0f, positions, false, 0.0f, 0.0f);
        gl.Viewport(0, 0, GLsizei(depthCanvas->RenderedWidth()), GLsizei(depthCanvas->RenderedHeight()));
        if (count > 0) {
            // Transposed because OpenGL reads matrices column by column. The draw uses three
            // floats per vertex, as EmitTriangles was asked for no texture coordinates.
            const kcore::matl::KtMatrix44_32f matrix = camera->ClipEyeMatrix().Transposed();
            ShaderManager& shaders = *context.shaderManager;
            shaders.UseTableProgram(KtShaderProgramTable::Default, matrix.Data(), GL_TEXTURE0, 0.0f, 0.0f);
            DrawClientVertices(PositionLayout(3), positions.data(), count, GL_TRIANGLES);
            shaders.Unbind();
        }
    }
    Finish(context, kept);
}

void DepthMap::WriteCutOutDepth(RenderContext& context, const TriangleListPtr& list,
                                const std::vector<ClipPlanePtr>& clipPlanes, const GlaroCameraPtr& camera) {
    const KtTexturePtr kept = Begin(context);
    {
        // DrawCutOut3D also shades colour, and this mask keeps that out of the colour canvas.
        const DepthWrites writes;
        context.depthOfFieldRenderer->DrawCutOut3D(
            *context.shaderManager, std::int32_t(depthCanvas->RenderedWidth()),
            std::int32_t(depthCanvas->RenderedHeight()), list, clipPlanes, camera, 1.0f, 1);
    }
    Finish(context, kept);
}

} // namespace oxel::glaro::lib

#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/BatchRender.h>
#include <glaro/lib/Camera.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/Compositor.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/RenderSettings.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ResourceCacheManager.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/VertexStream.h>

#include <glaro/lib/BatchScreenBox.h>

#include <algorithm>
#include <optional>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// How a multisampled batch uses its buffer, when the material's own draw is one whose geometry is
// known here.
struct BufferUse {
    // The draw fills the buffer itself before it draws (the sample draws of layers through a camera),
    // so the batch's fill and copy of the target would never be read.
    bool refilled = false;
    // The pixels of the target the batch can change: the flat draw of a layer or particle list, or
    // the lit draw of a particle list through the camera. Outside them its resolves would only write
    // back the copy of the target the buffer started with, so nothing outside needs filling, copying
    // or resolving. std::nullopt (the whole target) for every other draw: blend programs, which
    // resolve into a canvas that is not the target; motion samples and depth of field, which draw
    // into work canvases first; materials with a draw of their own.
    std::optional<PixelRect> box;
};

BufferUse MultisampleBufferUse(const TriangleList& first, const TriangleListVector& group,
                               const ListRange& range, const GlaroCameraPtr& camera, const Canvas& target,
                               Renderer& renderer, bool motionBlur, bool depthOfField, float pixelAspect) {
    const AbstractMaterial& material = *first.material;
    const bool motionBlurActive = renderer.motionBlurRenderer && renderer.motionBlurRenderer->active;
    if (!material.DrawsWithTheSharedPaths() || motionBlur || depthOfField ||
        (first.perInstance && motionBlurActive))
        return {};
    const bool particle = first.kind == TriangleList::ParticleKind;
    const std::int32_t key = material.geometryWord;
    const std::int32_t viewportWidth = std::int32_t(target.RenderedWidth());
    const std::int32_t viewportHeight = std::int32_t(target.RenderedHeight());
    if (first.mode != 0 && camera) {
        const Camera* lens = camera->RenderCamera().get();
        const RenderSettings& settings = *renderer.renderSettings;
        if (first.mode != 1 || (lens && lens->depthOfField && settings.depthOfField))
            return {};
        if (!particle)
            return {true, std::nullopt};
        // Without a lens the lit draw returns before it takes the target; the batch's last resolve
        // then copies the whole target into the ping-pong.
        if (!lens || lens->depthOfField ||
            !renderer.CompositorForKind(first.kind)->TargetState(key).drawsInPlace)
            return {};
        return {false, ProjectedCornersBox(group, range, camera->ClipMatrix() * camera->EyeMatrixView(),
                                           viewportWidth, viewportHeight)};
    }
    if (!renderer.planarCompositor->TargetState(key).drawsInPlace)
        return {};
    const KtMatrix44_32f projection =
        OrthographicProjection(std::uint32_t(std::max(target.RequestedWidth(), 0)),
                               std::uint32_t(std::max(target.RequestedHeight(), 0)), pixelAspect);
    return {false, ProjectedCornersBox(group, range, projection, viewportWidth, viewportHeight)};
}

// Empties the work resources however the batch ends.
struct WorkResourcesGuard {
    WorkResources& resources;
    bool active = false;
    ~WorkResourcesGuard() {
        if (active)
            ClearWorkResources(resources);
    }
};

// Binds the multisample framebuffer with the buffer at colour attachment 0.
void AttachBuffer(PingPong& pingPong, const KtRenderBufferPtr& buffer) {
    Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    KtFrameBuffer& frameBuffer = *pingPong.MultisampleFrameBuffer();
    frameBuffer.Bind();
    frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    frameBuffer.AttachRenderBuffer(buffer, GL_COLOR_ATTACHMENT0_EXT);
}

// Draws the canvas's used area as a quad of its requested size into the bound render buffer, in a
// width x height space shown over usedWidth x usedHeight; then binds the ping-pong framebuffer again
// with the buffer detached.
void CopyIntoBuffer(PingPong& pingPong, ShaderManager& manager, const Canvas& canvas, std::int32_t width,
                    std::int32_t height, std::uint32_t usedWidth, std::uint32_t usedHeight) {
    const GlApi& gl = Gl();
    const float w = float(canvas.RequestedWidth()), h = float(canvas.RequestedHeight());
    const float s = canvas.MaxS(), t = canvas.MaxT();
    const TexturedQuad strip{0, 0, w, h, 0, 0, s, t};
    gl.ActiveTexture(GL_TEXTURE0);
    canvas.BindTexture();
    float projection[16];
    SetOrthographicViewport(std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0)),
                            std::int32_t(usedWidth), std::int32_t(usedHeight), 1.0f, projection);
    manager.UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0, 0);
    DrawTexturedQuad(strip);
    manager.ReleaseProgram();
    canvas.UnbindTexture();
    pingPong.MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    pingPong.FrameBuffer()->Bind();
}

} // namespace

void CopyCanvasIntoBuffer(PingPong& pingPong, ShaderManager& shaders, const KtRenderBufferPtr& buffer,
                          const Canvas& canvas, std::int32_t width, std::int32_t height, int downsample) {
    AttachBuffer(pingPong, buffer);
    std::uint32_t usedWidth = 0, usedHeight = 0;
    Canvas::UsedSize(width, height, buffer->Width(), buffer->Height(), downsample, usedWidth, usedHeight);
    CopyIntoBuffer(pingPong, shaders, canvas, width, height, usedWidth, usedHeight);
}

void AppendWorkCanvases(std::vector<CanvasPtr>& canvases, ResourceCacheManager& caches, std::int32_t width,
                        std::int32_t height, std::int32_t internalFormat, int downsample,
                        std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        // Unregistered: the canvas is the batch's own and goes back to the cache after it.
        auto canvas = std::make_shared<Canvas>(
            caches.CreateTexture(width, height, internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
        canvases.push_back(canvas);
        canvas->SetDimensions(width, height, downsample);
    }
}

void AppendWorkRenderBuffers(std::vector<KtRenderBufferPtr>& buffers, ResourceCacheManager& caches,
                             std::int32_t samples, std::int32_t internalFormat, std::int32_t width,
                             std::int32_t height, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        buffers.push_back(caches.CreateRenderBuffer(samples, internalFormat, width, height));
}

void ClearWorkResources(WorkResources& resources) {
    resources.canvases.clear();
    resources.renderBuffers.clear();
    resources.bufferAwaitsCopy = false;
}

void RenderBatch(const AbstractMaterial& composition, const CanvasPtr& target,
                 const TriangleListVector& group, const ListRange& range, const GlaroCameraPtr& camera,
                 const LightList& lights, bool motionBlur, bool depthOfField, bool multisample,
                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                 std::shared_ptr<DepthMap>& depthMap, Renderer& renderer, int downsample,
                 std::uint8_t lookAhead) {
    const TriangleList& first = *group.at(std::size_t(range.first));
    PingPong& pingPong = *renderer.pingPong;
    const RenderSettings& settings = *renderer.renderSettings;
    const GlApi& gl = Gl();
    const std::int32_t limitWidth = std::min(settings.MaxWidth(), width);
    const std::int32_t limitHeight = std::min(settings.MaxHeight(), height);
    const bool layerList = first.kind == TriangleList::LayerKind;

    const bool unbindSource = multisample || depthOfField || (motionBlur && layerList);
    const CanvasPtr source = pingPong.Source();
    if (unbindSource)
        gl.BindTexture(source->Texture()->Target(), 0);

    WorkResourcesGuard guard{renderer.workResources};
    KtRenderBufferPtr buffer;
    BufferUse use;
    if (multisample && target && settings.boundedMultisampleBatches)
        use = MultisampleBufferUse(first, group, range, camera, *target, renderer, motionBlur, depthOfField,
                                   float(composition.pixelAspect));
    if (multisample) {
        guard.active = true;
        const KtTexturePtr& formatOf = target ? target->Texture() : pingPong.Target()->Texture();
        AppendWorkRenderBuffers(renderer.workResources.renderBuffers, *renderer.resourceCaches,
                                settings.SampleCount(), formatOf->InternalFormat(), limitWidth, limitHeight,
                                1);
        buffer = renderer.workResources.renderBuffers.front();
        AttachBuffer(pingPong, buffer);
        const ScissorScope scissor(use.box);
        std::uint32_t usedWidth = 0, usedHeight = 0;
        Canvas::UsedSize(width, height, buffer->Width(), buffer->Height(), downsample, usedWidth, usedHeight);
        // Where the fill stays within the used area (the box, or the whole buffer when the target
        // uses all of it) the copy of the target writes every sample the fill would, unless the GL
        // state lets the fill show through.
        const PixelRect filled = use.box ? *use.box : PixelRect{0, 0, buffer->Width(), buffer->Height()};
        const bool copyCovers = settings.boundedMultisampleBatches && target && filled.x >= 0 &&
                                filled.y >= 0 && filled.x + filled.width <= std::int32_t(usedWidth) &&
                                filled.y + filled.height <= std::int32_t(usedHeight) &&
                                kcore::gl::GlStateRecord::DrawOverwrites();
        if (!use.refilled && !copyCovers)
            FillTransparent(buffer->Width(), buffer->Height(), *renderer.shaderManager, std::nullopt);
        // A material whose draw writes what it covers without reading the buffer decides itself
        // whether the copy is needed at all.
        const bool drawCopies = settings.boundedMultisampleBatches && target && !use.refilled &&
                                first.material->CompositeCopiesTargetIntoBuffer();
        renderer.workResources.bufferAwaitsCopy = drawCopies;
        if (target && !use.refilled && !drawCopies) {
            CopyIntoBuffer(pingPong, *renderer.shaderManager, *target, width, height, usedWidth, usedHeight);
        } else {
            pingPong.MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
            pingPong.FrameBuffer()->Bind();
        }
    }
    if (depthOfField || (layerList && (motionBlur || multisample))) {
        guard.active = true;
        AppendWorkCanvases(renderer.workResources.canvases, *renderer.resourceCaches, limitWidth, limitHeight,
                           GlInternalFormatForBPC(pingPong.BitsPerChannel()), downsample, 2);
    }
    if (unbindSource)
        source->BindTexture();

    const ResolveRegionScope region(pingPong, use.box);
    const std::uint64_t resolves = pingPong.ResolveCount();
    CanvasPtr picture = target;
    first.material->Composite(picture, depthMap, group, range, camera, renderer, downsample,
                              float(composition.pixelAspect), lights, shadowMaps, buffer, lookAhead);
    ClearWorkResources(renderer.workResources);
    guard.active = false;

    if (multisample && first.kind == TriangleList::ParticleKind) {
        // The shared draws end with their resolve and draw nothing after it: when that resolve
        // went into the same texture, the buffer and the texture already agree over the box.
        const bool repeat = use.box && pingPong.ResolveCount() > resolves &&
                            pingPong.LastResolveTexture() == pingPong.Target()->Texture()->Id();
        if (!repeat) {
            AttachBuffer(pingPong, buffer);
            pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
        }
    }
}

bool DepthOfFieldApplies(const Renderer& renderer, const GlaroCameraPtr& camera) {
    const RenderSettings& settings = *renderer.renderSettings;
    return camera && camera->RenderCamera() && camera->RenderCamera()->depthOfField &&
           settings.depthOfField && settings.viewKind == NoViewerCamera;
}

void PrepareDepthOfFieldBatch(Renderer& renderer, PingPong& pingPong, int downsample,
                              const TriangleListVector& group, const ListRange& range,
                              const GlaroCameraPtr& camera, const CanvasPtr& source,
                              const DepthOfFieldBatchSteps& steps, const CanvasPtr& colour,
                              const KtRenderBufferPtr& renderBuffer) {
    if (!DepthOfFieldApplies(renderer, camera))
        return;
    pingPong.AttachTarget(colour);
    if (steps.render)
        steps.render(renderer, pingPong, downsample, colour, source, group, range, camera);
    if (renderBuffer) {
        AttachBuffer(pingPong, renderBuffer);
        const Canvas& target = *pingPong.Target();
        const KtTexturePtr& texture = target.Texture();
        FillTransparent(texture->Width(), texture->Height(), *renderer.shaderManager, std::nullopt);
        CopyIntoBuffer(pingPong, *renderer.shaderManager, target, target.RequestedWidth(),
                       target.RequestedHeight(), target.RenderedWidth(), target.RenderedHeight());
        Gl().ActiveTexture(GL_TEXTURE0);
        pingPong.Source()->BindTexture();
    }
    if (steps.updateDepthMap)
        steps.updateDepthMap(pingPong);
}

void RenderBatchWithDepthOfField(const AbstractMaterial& composition, const CanvasPtr& target,
                                 const TriangleListVector& group, const ListRange& range,
                                 const GlaroCameraPtr& camera, const LightList& lights, bool multisample,
                                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                                 std::shared_ptr<DepthMap>& depthMap, const DepthOfFieldBatchSteps& steps,
                                 Renderer& renderer, int downsample) {
    const TriangleList& first = *group.at(std::size_t(range.first));
    PingPong& pingPong = *renderer.pingPong;
    const RenderSettings& settings = *renderer.renderSettings;
    ResourceCacheManager& caches = *renderer.resourceCaches;
    const GlApi& gl = Gl();
    const std::int32_t limitWidth = std::min(settings.MaxWidth(), width);
    const std::int32_t limitHeight = std::min(settings.MaxHeight(), height);
    const std::int32_t internalFormat = GlInternalFormatForBPC(pingPong.BitsPerChannel());

    gl.BindTexture(pingPong.Source()->Texture()->Target(), 0);
    const auto colour = std::make_shared<Canvas>(caches.CreateTexture(
        limitWidth, limitHeight, internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    colour->SetDimensions(width, height, downsample);

    WorkResourcesGuard guard{renderer.workResources, true};
    WorkResources& work = renderer.workResources;
    AppendWorkCanvases(work.canvases, caches, colour->RequestedWidth(), colour->RequestedHeight(),
                       colour->Texture()->InternalFormat(), downsample, 2);
    const CanvasPtr batchCanvas = work.canvases.at(1);
    batchCanvas->SetDimensions(width, height, downsample);
    KtRenderBufferPtr buffer;
    if (multisample) {
        AppendWorkRenderBuffers(work.renderBuffers, caches, settings.SampleCount(),
                                pingPong.Target()->Texture()->InternalFormat(), limitWidth, limitHeight, 1);
        buffer = work.renderBuffers.front();
    }
    gl.ClearColor(0, 0, 0, 0);
    if (buffer) {
        AttachBuffer(pingPong, buffer);
        FillTransparent(buffer->Width(), buffer->Height(), *renderer.shaderManager, std::nullopt);
        pingPong.MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        pingPong.FrameBuffer()->Bind();
    }
    pingPong.Clear(*renderer.shaderManager, ClearArea::Whole(), batchCanvas);

    const CanvasPtr source = pingPong.Source();
    if (pingPong.HasBoundSource())
        pingPong.RebindSource(source);
    else
        pingPong.BindTexture(source);

    CanvasPtr picture = batchCanvas;
    first.material->Composite(picture, depthMap, group, range, camera, renderer, downsample,
                              float(composition.pixelAspect), lights, shadowMaps, buffer, 0);
    PrepareDepthOfFieldBatch(renderer, pingPong, downsample, group, range, camera, source, steps, colour,
                             buffer);
    pingPong.Swap();
    gl.ClearColor(0, 0, 0, 0);
    CompositePictureIntoCanvas(target, first,
                               std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f),
                               first.material->geometryWord, renderer, downsample, 1.0f, nullptr, false);
}

} // namespace oxel::glaro::lib

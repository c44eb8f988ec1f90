#include <caches/ResourceCacheManager.h>
#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <frame/BatchRender.h>
#include <frame/CompositionRender.h>
#include <frame/LayerDraws.h>
#include <frame/LayerPictures.h>
#include <geometry/Camera.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <compositing/BatchScreenBox.h>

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
    // into work canvases first; materials with a draw of their own, unless they say where it can change
    // the target.
    std::optional<PixelRect> box;
    // The box is its kind's draws' own answer for its flat composite (FlatCompositeBox), which draws
    // over the whole buffer: the scissor keeps that draw, and the resolve that ends it, to the box.
    bool scissored = false;
};

BufferUse MultisampleBufferUse(const TriangleList& first, const TriangleListVector& group,
                               const ListRange& range, const GlaroCameraPtr& camera, const CanvasPtr& target,
                               RenderContext& context, bool motionBlur, bool depthOfField, float pixelAspect,
                               int downsample) {
    const AbstractMaterial& material = *MaterialOf(first);
    const bool motionBlurActive = context.motionBlurRenderer && context.motionBlurRenderer->active;
    if (motionBlur || depthOfField || (first.perInstance && motionBlurActive))
        return {};
    if (!material.DrawsWithTheSharedPaths()) {
        // The flat composite of a batch's one list (Draw2D) is the only own draw that says where it
        // can change the target.
        if (first.kind != TriangleList::LayerKind || first.mode != 0 || range.first != range.last)
            return {};
        const std::optional<PixelRect> box =
            DrawsFor(*MaterialOf(first))
                ->FlatCompositeBox(target, first, material.geometryWord, context, downsample);
        return {false, box, box.has_value()};
    }
    const bool particle = first.kind == TriangleList::ParticleKind;
    const std::int32_t key = material.geometryWord;
    const std::int32_t viewportWidth = std::int32_t(target->RenderedWidth());
    const std::int32_t viewportHeight = std::int32_t(target->RenderedHeight());
    if (first.mode != 0 && camera) {
        const Camera* lens = camera->RenderCamera().get();
        const RenderSettings& settings = *context.renderSettings;
        if (first.mode != 1 || (lens && lens->depthOfField && settings.depthOfField))
            return {};
        if (!particle)
            return {true, std::nullopt};
        // Without a lens the lit draw returns before it takes the target; the batch's last resolve
        // then copies the whole target into the ping-pong.
        if (!lens || lens->depthOfField ||
            !context.services.CompositorForKind(first.kind)->TargetState(key).drawsInPlace)
            return {};
        return {false, ProjectedCornersBox(group, range, camera->ClipMatrix() * camera->EyeMatrixView(),
                                           viewportWidth, viewportHeight)};
    }
    if (!context.planarCompositor->TargetState(key).drawsInPlace)
        return {};
    const KtMatrix44_32f projection =
        OrthographicProjection(std::uint32_t(std::max(target->RequestedWidth(), 0)),
                               std::uint32_t(std::max(target->RequestedHeight(), 0)), pixelAspect);
    return {false, ProjectedCornersBox(group, range, projection, viewportWidth, viewportHeight)};
}

// Whether the batch starting at `first` can share a run's buffer: a draw that resolves in place and
// stays inside a box of the target (the box cases of MultisampleBufferUse): the flat draw of a layer
// list, or the particle lit draw through a lens in one light pass (so no light map is drawn). Between
// two batches only their materials' pictures are drawn, into the ping-pong's work canvases.
bool JoinsMultisampleRun(const TriangleList& first, const GlaroCameraPtr& camera, RenderContext& context,
                         std::int32_t lightCount, bool motionBlur, bool depthOfField) {
    if (!MaterialOf(first))
        return false;
    const AbstractMaterial& material = *MaterialOf(first);
    const bool motionBlurActive = context.motionBlurRenderer && context.motionBlurRenderer->active;
    if (!material.DrawsWithTheSharedPaths() || depthOfField ||
        (first.perInstance && (motionBlur || motionBlurActive)))
        return false;
    const std::int32_t key = material.geometryWord;
    if (first.kind == TriangleList::LayerKind && first.mode == 0)
        return context.planarCompositor->TargetState(key).drawsInPlace;
    if (first.kind != TriangleList::ParticleKind || first.mode != 1 || !camera)
        return false;
    const Camera* lens = camera->RenderCamera().get();
    if (!lens || lens->depthOfField)
        return false;
    AbstractCompositor& compositor = *context.services.CompositorForKind(first.kind);
    return compositor.TargetState(key).drawsInPlace &&
           compositor.LightsPerPass(LightProgramIndex(lightCount), key) >= lightCount;
}

// Where a batch that joins a run can draw on the target (as MultisampleBufferUse finds it).
std::optional<PixelRect> RunBatchBox(const TriangleList& first, const TriangleListVector& group,
                                     const ListRange& range, const GlaroCameraPtr& camera,
                                     const Canvas& target, float pixelAspect) {
    const std::int32_t viewportWidth = std::int32_t(target.RenderedWidth());
    const std::int32_t viewportHeight = std::int32_t(target.RenderedHeight());
    if (first.kind == TriangleList::ParticleKind)
        return ProjectedCornersBox(group, range, camera->ClipMatrix() * camera->EyeMatrixView(),
                                   viewportWidth, viewportHeight);
    const KtMatrix44_32f projection =
        OrthographicProjection(std::uint32_t(std::max(target.RequestedWidth(), 0)),
                               std::uint32_t(std::max(target.RequestedHeight(), 0)), pixelAspect);
    return ProjectedCornersBox(group, range, projection, viewportWidth, viewportHeight);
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
    pingPong.AttachMultisample(buffer, GL_COLOR_ATTACHMENT0_EXT);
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

namespace {

// The test both whole-pixel rules share once the batch's first list is known to draw flat by the
// shared paths: every list at its own pixels, and their rectangles on pixel edges.
bool ListsOnWholePixels(float pixelAspect, const Canvas& target, const TriangleListVector& group,
                        const ListRange& range, PixelRect* covered) {
    const KtMatrix44_32f projection =
        OrthographicProjection(std::uint32_t(std::max(target.RequestedWidth(), 0)),
                               std::uint32_t(std::max(target.RequestedHeight(), 0)), pixelAspect);
    // Only a picture drawn at its own pixels is sampled texel for texel (nearest): a filtered one reads
    // its texture at each sample's place.
    for (std::int32_t i = range.first; i <= range.last; ++i) {
        const TriangleList* list = group.at(std::size_t(i)).get();
        if (list && MaterialOf(*list) &&
            IsTransformed(*list, float(MaterialOf(*list)->PostFilteredWidth()),
                          float(MaterialOf(*list)->PostFilteredHeight()), float(target.RenderedWidth()),
                          float(target.RenderedHeight())))
            return false;
    }
    return CoversWholePixels(group, range, projection, std::int32_t(target.RenderedWidth()),
                             std::int32_t(target.RenderedHeight()), covered);
}

} // namespace

bool DrawsOnWholePixels(float pixelAspect, const Canvas& target, const TriangleListVector& group,
                        const ListRange& range, RenderContext& context, bool motionBlur, bool depthOfField,
                        PixelRect* covered) {
    const TriangleList* first = group.at(std::size_t(range.first)).get();
    if (!context.renderSettings->boundedMultisampleBatches || !first ||
        first->kind != TriangleList::LayerKind ||
        !JoinsMultisampleRun(*first, nullptr, context, 0, motionBlur, depthOfField))
        return false;
    return ListsOnWholePixels(pixelAspect, target, group, range, covered);
}

bool BlendsOnWholePixels(float pixelAspect, const Canvas& target, const TriangleListVector& group,
                         const ListRange& range, RenderContext& context, bool motionBlur, bool depthOfField) {
    const TriangleList* first = group.at(std::size_t(range.first)).get();
    if (!context.renderSettings->boundedMultisampleBatches ||
        !context.renderSettings->wholePixelBlendPrograms || !first ||
        first->kind != TriangleList::LayerKind || first->mode != 0 || !MaterialOf(*first))
        return false;
    // What keeps an in-place draw multisampled keeps this one so too: a draw of its own, motion
    // samples, depth of field.
    const AbstractMaterial& material = *MaterialOf(*first);
    const bool motionBlurActive = context.motionBlurRenderer && context.motionBlurRenderer->active;
    if (!material.DrawsWithTheSharedPaths() || depthOfField ||
        (first->perInstance && (motionBlur || motionBlurActive)) ||
        context.planarCompositor->TargetState(material.geometryWord).drawsInPlace)
        return false;
    return ListsOnWholePixels(pixelAspect, target, group, range, nullptr);
}

namespace {

// A flat list (drawn at its first placement alone) whose picture is its own content (no masks or
// effects to read beyond it, no motion samples), composited with the normal blend.
bool PlainFlatPicture(const TriangleList* list, bool solidOrImage) {
    if (!list || !MaterialOf(*list) || list->kind != TriangleList::LayerKind || list->mode != 0 ||
        list->perInstance)
        return false;
    const AbstractMaterial& material = *MaterialOf(*list);
    const bool kind = material.kind == SolidMaterialKind || material.kind == ImageMaterialKind ||
                      (!solidOrImage && material.kind == VideoMaterialKind);
    return kind && material.geometryWord == 0 && material.masks.IsEmpty() && material.effects.Count() == 0;
}

// Whether the texture environment leaves the picture's texels as they are.
bool FullOpacity(const TriangleList& list) {
    const TextureEnvMode* env = list.textureEnv.get();
    if (!env || env->mode == 0)
        return true;
    return env->mode == 3 && env->color[0] == 1.0f && env->color[1] == 1.0f && env->color[2] == 1.0f &&
           env->color[3] == 1.0f;
}

// The pixels a plain list writes, when it is drawn single-sampled on whole pixels.
std::optional<PixelRect> WholePixelsWritten(const AbstractMaterial& composition, const Canvas& target,
                                            const TriangleListVector& group, const ListRange& range,
                                            RenderContext& context, bool depthOfField) {
    PixelRect covered;
    if (!DrawsOnWholePixels(float(composition.pixelAspect), target, group, range, context, false,
                            depthOfField, &covered))
        return std::nullopt;
    return covered;
}

} // namespace

bool CoveredByLaterSolid(const AbstractMaterial& composition, const Canvas& target,
                         const TriangleListVector& group, const ListRange& range, RenderContext& context,
                         bool depthOfField) {
    if (!context.renderSettings->skipCoveredLists || range.first < 0 || range.last < range.first ||
        std::size_t(range.last) >= group.size())
        return false;
    for (std::int32_t i = range.first; i <= range.last; ++i)
        if (!PlainFlatPicture(group[std::size_t(i)].get(), true))
            return false;
    const std::optional<PixelRect> written =
        WholePixelsWritten(composition, target, group, range, context, depthOfField);
    if (!written)
        return false;
    // A list between that is drawn single-sampled on whole pixels with the normal blend reads the
    // target at its own pixels alone: outside the solid's pixels it sees nothing the skipped lists wrote.
    for (std::size_t k = std::size_t(range.last) + 1; k < group.size(); ++k) {
        const TriangleList* list = group[k].get();
        const std::int32_t index = std::int32_t(k);
        const std::optional<PixelRect> pixels =
            PlainFlatPicture(list, false) ? WholePixelsWritten(composition, target, group,
                                                               ListRange{index, index}, context, depthOfField)
                                          : std::nullopt;
        if (!pixels)
            return false;
        // The solid's content is drawn opaque over the whole of its used area; through a blend of
        // (1, 1 - source alpha) with alpha exactly 1 it writes its own colour whatever lies beneath.
        const auto* solid = dynamic_cast<const SolidLayerMaterial*>(MaterialOf(*list));
        if (solid && list->visible && !list->culled && FullOpacity(*list) && solid->Color().A == 1.0f &&
            pixels->Contains(*written))
            return true;
    }
    return false;
}

void PlanMultisampleRun(MultisampleRun& run, RenderContext& context, const TriangleListVector& group,
                        std::int32_t start, std::int32_t lightCount, const GlaroCameraPtr& camera,
                        const Canvas& target, float pixelAspect, bool motionBlur, bool depthOfField) {
    run = MultisampleRun{};
    const bool bounded = context.renderSettings->boundedMultisampleBatches;
    const auto count = std::int32_t(group.size());
    std::optional<PixelRect> box = PixelRect{};
    std::int32_t batches = 0, last = -1;
    for (std::int32_t b = start; b >= 0 && b < count;) {
        const TriangleList* first = group[std::size_t(b)].get();
        if (!first || !JoinsMultisampleRun(*first, camera, context, lightCount, motionBlur, depthOfField))
            break;
        const std::int32_t end =
            FindBatchEnd(context, lightCount, *context.services.CompositorForKind(first->kind), group, b);
        const std::optional<PixelRect> batchBox =
            bounded ? RunBatchBox(*first, group, ListRange{b, end}, camera, target, pixelAspect)
                    : std::nullopt;
        box = box && batchBox ? std::optional<PixelRect>(box->Union(*batchBox)) : std::nullopt;
        ++batches;
        last = end;
        b = end + 1;
    }
    if (batches < 2)
        return;
    run.end = last;
    run.box = box;
}

void CloseMultisampleRun(PingPong& pingPong, MultisampleRun& run) {
    if (run.buffer && run.texture) {
        // The run's target may no longer be the ping-pong's: it is attached for the resolve alone.
        const KtTexturePtr current = pingPong.Target()->Texture();
        const bool elsewhere = current != run.texture;
        const PixelRect whole{0, 0, std::int32_t(run.texture->Width()), std::int32_t(run.texture->Height())};
        const ResolveRegionScope region(pingPong, run.box ? run.box->Intersection(whole) : whole);
        if (elsewhere) {
            pingPong.FrameBuffer()->Bind();
            pingPong.FrameBuffer()->AttachTexture(run.texture, GL_COLOR_ATTACHMENT0_EXT);
        }
        AttachBuffer(pingPong, run.buffer);
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
        if (elsewhere)
            pingPong.FrameBuffer()->AttachTexture(current, GL_COLOR_ATTACHMENT0_EXT);
    }
    run = MultisampleRun{};
}

void RenderBatch(const AbstractMaterial& composition, const CanvasPtr& target,
                 const TriangleListVector& group, const ListRange& range, const GlaroCameraPtr& camera,
                 const LightList& lights, bool motionBlur, bool depthOfField, bool multisample,
                 std::int32_t width, std::int32_t height, AlphaShadowMapCache* shadowMaps,
                 std::shared_ptr<DepthMap>& depthMap, RenderContext& context, int downsample,
                 std::uint8_t lookAhead, MultisampleRun* run, LayerComposite composite) {
    const TriangleList& first = *group.at(std::size_t(range.first));
    PingPong& pingPong = *context.pingPong;
    const RenderSettings& settings = *context.renderSettings;
    const GlApi& gl = Gl();
    const std::int32_t limitWidth = std::min(settings.MaxWidth(), width);
    const std::int32_t limitHeight = std::min(settings.MaxHeight(), height);
    const bool layerList = first.kind == TriangleList::LayerKind;

    const bool unbindSource = multisample || depthOfField || (motionBlur && layerList);
    const CanvasPtr source = pingPong.Source();
    if (unbindSource)
        gl.BindTexture(source->Texture()->Target(), 0);

    WorkResourcesGuard guard{context.workResources};
    KtRenderBufferPtr buffer;
    BufferUse use;
    if (multisample && target && settings.boundedMultisampleBatches)
        use = MultisampleBufferUse(first, group, range, camera, target, context, motionBlur, depthOfField,
                                   float(composition.pixelAspect), downsample);
    // A batch of an open run draws into the samples its first batch copied, as long as they are still
    // a copy of this target; with another target the run ends and the batch starts afresh.
    const bool joined = multisample && run && target && run->end >= range.last;
    const bool continued = joined && run->buffer && run->texture == target->Texture();
    if (joined && run->buffer && !continued)
        CloseMultisampleRun(pingPong, *run);
    const bool inRun = joined && run->end >= range.last;
    const bool opensRun = inRun && !continued;
    // The run's batches leave their samples unresolved until its last one resolves the run's box.
    const bool closesRun = inRun && run->end <= range.last;
    if (multisample && continued) {
        guard.active = true;
        context.workResources.renderBuffers.push_back(run->buffer);
        buffer = run->buffer;
    } else if (multisample) {
        guard.active = true;
        const KtTexturePtr& formatOf = target ? target->Texture() : pingPong.Target()->Texture();
        AppendWorkRenderBuffers(context.workResources.renderBuffers, *context.resourceCaches,
                                settings.SampleCount(), formatOf->InternalFormat(), limitWidth, limitHeight,
                                1);
        buffer = context.workResources.renderBuffers.front();
        AttachBuffer(pingPong, buffer);
        const std::optional<PixelRect> copied = opensRun ? run->box : use.box;
        const ScissorScope scissor(copied);
        std::uint32_t usedWidth = 0, usedHeight = 0;
        Canvas::UsedSize(width, height, buffer->Width(), buffer->Height(), downsample, usedWidth, usedHeight);
        // Where the fill stays within the used area (the box, or the whole buffer when the target
        // uses all of it) the copy of the target writes every sample the fill would, unless the GL
        // state lets the fill show through.
        const PixelRect filled = copied ? *copied : PixelRect{0, 0, buffer->Width(), buffer->Height()};
        const bool copyCovers = settings.boundedMultisampleBatches && target && filled.x >= 0 &&
                                filled.y >= 0 && filled.x + filled.width <= std::int32_t(usedWidth) &&
                                filled.y + filled.height <= std::int32_t(usedHeight) &&
                                kcore::gl::GlStateRecord::DrawOverwrites();
        if (!use.refilled && !copyCovers)
            FillTransparent(buffer->Width(), buffer->Height(), *context.shaderManager, std::nullopt);
        // A material whose draw writes what it covers without reading the buffer decides itself
        // whether the copy is needed at all.
        const bool drawCopies = settings.boundedMultisampleBatches && target && !use.refilled &&
                                MaterialOf(first)->CompositeCopiesTargetIntoBuffer();
        context.workResources.bufferAwaitsCopy = drawCopies;
        if (target && !use.refilled && !drawCopies) {
            CopyIntoBuffer(pingPong, *context.shaderManager, *target, width, height, usedWidth, usedHeight);
        } else {
            pingPong.MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            pingPong.FrameBuffer()->Bind();
        }
        if (opensRun) {
            run->buffer = buffer;
            run->texture = target->Texture();
        }
    }
    if (depthOfField || (layerList && (motionBlur || multisample))) {
        guard.active = true;
        AppendWorkCanvases(context.workResources.canvases, *context.resourceCaches, limitWidth, limitHeight,
                           GlInternalFormatForBPC(pingPong.BitsPerChannel()), downsample, 2);
    }
    if (unbindSource)
        source->BindTexture();

    const ResolveRegionScope region(pingPong, !inRun      ? use.box
                                              : closesRun ? run->box
                                                          : std::optional<PixelRect>(PixelRect{}));
    const std::uint64_t resolves = pingPong.ResolveCount();
    CanvasPtr picture = target;
    {
        const ScissorScope scissor(use.scissored ? use.box : std::nullopt);
        composite(*MaterialOf(first), picture, depthMap, group, range, camera, context, downsample,
                  float(composition.pixelAspect), lights, shadowMaps, buffer, lookAhead);
    }
    ClearWorkResources(context.workResources);
    guard.active = false;
    if (closesRun)
        *run = MultisampleRun{};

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

bool DepthOfFieldApplies(const RenderContext& context, const GlaroCameraPtr& camera) {
    const RenderSettings& settings = *context.renderSettings;
    return camera && camera->RenderCamera() && camera->RenderCamera()->depthOfField &&
           settings.depthOfField && settings.viewKind == NoViewerCamera;
}

void PrepareDepthOfFieldBatch(RenderContext& context, PingPong& pingPong, int downsample,
                              const TriangleListVector& group, const ListRange& range,
                              const GlaroCameraPtr& camera, const CanvasPtr& source,
                              const DepthOfFieldBatchSteps& steps, const CanvasPtr& colour,
                              const KtRenderBufferPtr& renderBuffer) {
    if (!DepthOfFieldApplies(context, camera))
        return;
    pingPong.AttachTarget(colour);
    if (steps.render)
        steps.render(context, pingPong, downsample, colour, source, group, range, camera);
    if (renderBuffer) {
        AttachBuffer(pingPong, renderBuffer);
        const Canvas& target = *pingPong.Target();
        const KtTexturePtr& texture = target.Texture();
        FillTransparent(texture->Width(), texture->Height(), *context.shaderManager, std::nullopt);
        CopyIntoBuffer(pingPong, *context.shaderManager, target, target.RequestedWidth(),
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
                                 RenderContext& context, int downsample, LayerComposite composite) {
    const TriangleList& first = *group.at(std::size_t(range.first));
    PingPong& pingPong = *context.pingPong;
    const RenderSettings& settings = *context.renderSettings;
    ResourceCacheManager& caches = *context.resourceCaches;
    const GlApi& gl = Gl();
    const std::int32_t limitWidth = std::min(settings.MaxWidth(), width);
    const std::int32_t limitHeight = std::min(settings.MaxHeight(), height);
    const std::int32_t internalFormat = GlInternalFormatForBPC(pingPong.BitsPerChannel());

    gl.BindTexture(pingPong.Source()->Texture()->Target(), 0);
    const auto colour = std::make_shared<Canvas>(caches.CreateTexture(
        limitWidth, limitHeight, internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    colour->SetDimensions(width, height, downsample);

    WorkResourcesGuard guard{context.workResources, true};
    WorkResources& work = context.workResources;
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
    if (buffer) {
        AttachBuffer(pingPong, buffer);
        FillTransparent(buffer->Width(), buffer->Height(), *context.shaderManager, std::nullopt);
        pingPong.MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        pingPong.FrameBuffer()->Bind();
    }
    pingPong.Clear(*context.shaderManager, ClearArea::Whole(), batchCanvas);

    const CanvasPtr source = pingPong.Source();
    if (pingPong.HasBoundSource())
        pingPong.RebindSource(source);
    else
        pingPong.BindTexture(source);

    CanvasPtr picture = batchCanvas;
    composite(*MaterialOf(first), picture, depthMap, group, range, camera, context, downsample,
              float(composition.pixelAspect), lights, shadowMaps, buffer, 0);
    PrepareDepthOfFieldBatch(context, pingPong, downsample, group, range, camera, source, steps, colour,
                             buffer);
    pingPong.Swap();
    CompositePictureIntoCanvas(target, first,
                               std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f),
                               MaterialOf(first)->geometryWord, context, downsample, 1.0f, nullptr, false);
}

} // namespace oxel::glaro::lib

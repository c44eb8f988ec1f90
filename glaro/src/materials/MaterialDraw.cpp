/*
 * Draws a run of triangle lists onto a target canvas. Composite picks the route from the first
 * list, the camera, depth of field, motion blur and multisampling. Plain cases are drawn directly,
 * while Composite2D and Composite3D take the lists one by one: they build a sampled copy, have
 * DrawSample render it into a work canvas, and composite that canvas over the target. All routes
 * share the renderer's ping-pong, so its source and target have to be put back between lists.
 * RenderUnlitRun does the flat drawing for Draw2D and for samples without a camera.
 */
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/BatchRender.h>
#include <glaro/lib/CameraFacing.h>
#include <glaro/lib/CompositePicture.h>
#include <glaro/lib/CompositeRecord.h>
#include <glaro/lib/Compositor.h>
#include <glaro/lib/DepthMap.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/LitBatch.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/ParticleGeometryPass.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ResourceCacheManager.h>
#include <glaro/lib/ShaderManager.h>

#include <glaro/lib/BatchScreenBox.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The two working canvases of the depth-of-field and motion-sample paths: the work canvases the
// batch path made for this batch, or else the renderer's kept ones; none when neither has two.
const std::vector<CanvasPtr>* WorkingCanvases(const Renderer& renderer) {
    // Only the first two canvases count and both must exist; further ones are ignored.
    const auto usable = [](const std::vector<CanvasPtr>& canvases) {
        return canvases.size() >= 2 && canvases[0] && canvases[1];
    };
    if (usable(renderer.workResources.canvases))
        return &renderer.workResources.canvases;
    if (renderer.canvasCache && usable(renderer.canvasCache->working))
        return &renderer.canvasCache->working;
    // Both callers take null as a reason to return 0 without drawing.
    return nullptr;
}

// A range that starts inside the lists and does not end before it starts. A last index past the
// lists is cut to the last list.
bool UsableRange(const TriangleListVector& lists, const ListRange& range, ListRange& out) {
    // With five lists, 3 to 9 becomes 3 to 4, while 5 to 6 is refused because it starts past the
    // end. A refused range leaves `out` as it was.
    if (range.first < 0 || std::size_t(range.first) >= lists.size() || range.last < range.first)
        return false;
    out.first = range.first;
    out.last = std::min<std::int64_t>(range.last, std::int64_t(lists.size()) - 1);
    return true;
}

// The entry's quad with one model matrix per motion sample for the camera, as a new "3D Plane"
// list of the entry's material; none when the entry has no material or no sample.
TriangleListPtr SampledList(const TriangleList& entry, const GlaroCameraPtr& camera) {
    if (!entry.material)
        return nullptr;
    std::vector<ViewFrustumPtr> views;
    std::vector<KtMatrix44_32f> quads;
    std::vector<KtPoint3_32f> corners;
    for (std::size_t j = 0; j < entry.geometry.modelMatrices.size(); ++j) {
        // One view is added per round, so at sample j the vector holds j + 1 of them and view j
        // belongs to matrix j. Without a camera the views are null.
        views.push_back(camera ? camera->Frustum() : nullptr);
        std::array<KtPoint3_32f, 4> sampleCorners = entry.material->BuildLayerQuad(corners);
        quads.push_back(BuildQuadGeometryClipped(entry, views, j, sampleCorners));
    }
    if (quads.empty())
        return nullptr;
    // The returned corners are dropped; this call is made for `corners`, which the layer geometry
    // below is built from.
    entry.material->BuildLayerQuad(corners);
    const LayerGeometry geometry = BuildLayerGeometry(entry.geometry.stamp, corners, entry.geometry.matrix,
                                                      quads, entry.geometry.rotation);
    // The clip planes are left empty in the copy. The cut-out steps of Composite2D and Composite3D
    // take them from the original entry's attachments.
    return std::make_shared<TriangleList>(TriangleList::LayerKind, geometry, 1, entry.textureEnv,
                                          entry.material, entry.ownerID, entry.properties, entry.perInstance,
                                          entry.flagB, entry.flagC, entry.orientUpright, entry.orientMode,
                                          entry.flagE, nullptr, std::vector<ClipPlanePtr>{});
}

// Where a multisampled sample draw of the list built[0] can reach the canvas it resolves into: the
// lit draw through the camera, resolved in place, stays inside its corners. Motion samples
// accumulate from the whole canvas and keep it whole, as does every other draw.
std::optional<PixelRect> SampleBounds(const AbstractMaterial& material, const TriangleListVector& built,
                                      const GlaroCameraPtr& camera, Renderer& renderer,
                                      const Canvas& canvas) {
    const TriangleList& sampled = *built.at(0);
    const bool motionBlurActive = renderer.motionBlurRenderer && renderer.motionBlurRenderer->active;
    // The compositor is asked about blend 0 because that is the blend DrawSample passes to Draw3D;
    // the two have to stay the same. An empty result makes the callers work on the whole canvas.
    if (!BoundedMultisampleBatches() || !DrawsWithTheSharedPaths(material) || sampled.mode != 1 || !camera ||
        !camera->RenderCamera() || (sampled.perInstance && motionBlurActive) ||
        !renderer.CompositorForKind(sampled.kind)->TargetState(0).drawsInPlace)
        return std::nullopt;
    // The box is in rendered pixels, after downsampling, and not in the canvas's requested size.
    return ProjectedCornersBox(built, ListRange{0, 0}, camera->ClipMatrix() * camera->EyeMatrixView(),
                               std::int32_t(canvas.RenderedWidth()), std::int32_t(canvas.RenderedHeight()));
}

} // namespace

// The first list of the range decides the route for the whole run, so lists that need different
// routes must come in separate ranges. A range that cannot be used draws nothing and returns 0.
std::int32_t AbstractMaterial::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                         const TriangleListVector& lists, const ListRange& range,
                                         const GlaroCameraPtr& camera, Renderer& renderer, int downsample,
                                         float scale, const LightList& lights,
                                         AlphaShadowMapCache* shadowMaps,
                                         const KtRenderBufferPtr& multisample, std::uint8_t lookAhead) {
    if (!target || lists.empty()) {
        // No scene: the current picture as one full quad, rows flipped.
        PingPong& pingPong = *renderer.pingPong;
        const Canvas& source = *pingPong.Source();
        // The picture may cover only part of its texture, so s1 and t1 are the ends of the used
        // part. Each vertex is x, y, s, t: y = 0 reads row t1 and y = h reads row 0.
        const float s1 = source.MaxS();
        const float t1 = source.MaxT();
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const float vertices[16] = {0, 0, 0, t1, w, 0, s1, t1, 0, h, 0, 0, w, h, s1, 0};
        // The strip below gets the program table itself and not the shader manager, so the manager
        // lets go of its current program first.
        renderer.shaderManager->ReleaseProgram();
        DrawCanvasStrip(*pingPong.Target(), vertices, 4, GL_TRIANGLE_STRIP, std::uint32_t(std::max(width, 0)),
                        std::uint32_t(std::max(height, 0)), downsample,
                        *renderer.shaderManager->ProgramTable(), KtShaderProgramTable::TextureRGBA);
        return 0;
    }
    ListRange usable;
    // A null first list ends the call even when later lists of the range exist, since there is no
    // entry to choose a route from.
    if (!UsableRange(lists, range, usable) || !lists[std::size_t(usable.first)])
        return 0;
    const TriangleList& entry = *lists[std::size_t(usable.first)];
    const bool particle = entry.kind == TriangleList::ParticleKind;
    const RenderSettings* settings = renderer.renderSettings.get();
    const bool motionBlurActive = renderer.motionBlurRenderer && renderer.motionBlurRenderer->active;

    if (entry.mode != 0 && camera) {
        // With a camera, a mode other than 0 and 1 draws nothing. Without one, any mode goes on to
        // the flat routes at the end.
        if (entry.mode != 1)
            return 0;
        const Camera* lens = camera->RenderCamera().get();
        // Depth of field is tested first and so wins over motion blur and multisampling. A camera
        // without a render camera has no lens and skips it, as do particles.
        if (settings && settings->depthOfField && lens && lens->depthOfField && !particle)
            return Composite2D(target, depthMap, lists, usable, camera, renderer, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        // The view kind matters only on this camera route; the flat route at the end goes by
        // perInstance and the active motion blur alone.
        const bool sampled = motionBlurActive && entry.perInstance && settings && settings->viewKind == 7;
        CanvasPtr drawTarget = target;
        // A multisample buffer alone is enough to take this route, without any motion blur.
        // Composite3D takes its target as a non-const reference, hence the local copy.
        if ((sampled || multisample) && !particle)
            return Composite3D(drawTarget, lists, usable, camera, renderer, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        // Sampled particles go to the lit batch as one whole range instead of list by list.
        // Particles that are not sampled fall through to Draw3D.
        if (sampled && particle) {
            DrawLitBatch(width, height, target, lists, usable, camera, geometryWord, renderer, downsample,
                         lights, shadowMaps, multisample, lookAhead != 0);
            return 0;
        }
        return Draw3D(target, lists, usable, camera, geometryWord, renderer, downsample, multisample, lights,
                      shadowMaps);
    }
    // Draw2D takes a single index, so this route draws the first list of the range.
    if (!entry.perInstance || !motionBlurActive || particle)
        return Draw2D(target, lists, std::size_t(usable.first), geometryWord, renderer, downsample, scale,
                      multisample);
    // The empty camera makes SampledList use null frustums and makes DrawSample choose
    // RenderUnlitRun over Draw3D.
    CanvasPtr drawTarget = target;
    return Composite3D(drawTarget, lists, usable, GlaroCameraPtr(), renderer, downsample, scale, lights,
                       shadowMaps, multisample, lookAhead, width, height, geometryWord);
}

// The depth-of-field route, which Composite takes only with a camera. Each list is rendered alone
// into canvasA, handed to the depth-of-field renderer when there is a depth map, and then
// composited over the target with the layer's blend.
std::int32_t AbstractMaterial::Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                           const TriangleListVector& lists, const ListRange& range,
                                           const GlaroCameraPtr& camera, Renderer& renderer, int downsample,
                                           float scale, const LightList& lights,
                                           AlphaShadowMapCache* shadowMaps,
                                           const KtRenderBufferPtr& multisample, std::uint8_t,
                                           std::int32_t width_, std::int32_t height_, std::int32_t blend) {
    const PingPongPtr pingPong = renderer.pingPong;
    const CanvasCache* cache = renderer.canvasCache.get();
    const std::vector<CanvasPtr>* workCanvases = WorkingCanvases(renderer);
    // The canvas cache is required even when the work canvases come from the batch, because the
    // auxiliary canvas is taken from it.
    if (!target || !cache || !workCanvases)
        return 0;
    CanvasPtr auxiliary;
    if (multisample && !cache->auxiliary.empty())
        auxiliary = cache->auxiliary[0];
    const CanvasPtr canvasA = (*workCanvases)[0];
    const CanvasPtr canvasB = (*workCanvases)[1];
    // Both work canvases take the target's requested size and downsampling, so a sample covers the
    // same pixels as the target it is composited over.
    canvasA->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    canvasB->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    const CanvasPtr remembered = pingPong->Source();

    ListRange usable;
    if (!UsableRange(lists, range, usable))
        return 0;
    TriangleListVector working;
    for (std::int32_t i = usable.first; i <= usable.last; ++i) {
        const TriangleListPtr& entry = lists[std::size_t(i)];
        if (!entry)
            continue;
        const TriangleListPtr sampled = SampledList(*entry, camera);
        if (!sampled)
            continue;
        // The vector is refilled with one list each round, which is why the record's index stays
        // 0.
        working.assign(1, sampled);

        CompositeRecord record;
        record.lists = &working;
        record.index = 0;
        record.camera = camera;
        record.renderer = &renderer;
        record.downsample = downsample;
        record.value = scale;
        record.multisample = multisample;
        record.target = canvasA;
        record.width = width_;
        record.height = height_;
        record.base = canvasB;
        record.lights = &lights;
        record.shadowMaps = shadowMaps;
        record.auxiliary = auxiliary;
        DrawSample(record);

        if (depthMap) {
            // After the exchange and the copy, the current depth canvas starts from the previous
            // depth and gains this list's own. The depth-of-field renderer can so be given the
            // depth before and after the list; another order of these three calls would mix the
            // two up.
            depthMap->ExchangeDepthCanvases();
            depthMap->CopyDepthFrom(depthMap->previousDepthCanvas, renderer);
            depthMap->WriteListDepth(renderer, sampled, camera);
            renderer.depthOfFieldRenderer->Render(renderer, pingPong, downsample, *renderer.resourceCaches,
                                                  target, depthMap->previousDepthCanvas, canvasA,
                                                  depthMap->depthCanvas, sampled, entry->attachments, camera);
        }
        pingPong->BindTexture(canvasA);
        // Text brings the environment of its entry into the composite; other kinds use the plain
        // mode 0 environment with all four ones.
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (kind == TextMaterialKind)
            environment = entry->textureEnv;
        CompositePictureIntoCanvas(target, *entry, environment, blend, renderer, downsample, 1.0f, nullptr,
                                   false);
        if (depthMap) {
            depthMap->ExchangeDepthCanvases();
            // The cut-out depth is written from the original entry, because the sampled copy
            // carries no clip planes.
            depthMap->WriteCutOutDepth(renderer, entry, entry->attachments, camera);
        }
        // The next DrawSample reads the layer's picture from the ping-pong's source, which has
        // just been replaced by canvasA, so the remembered source and the target are put back.
        // After the last list this is left out, and a caller must not count on finding its old
        // source bound.
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

// The route for motion samples and multisampling, with or without a camera. It has the same shape
// as Composite2D but no depth map: sample into canvas0, apply the cut-outs, composite over the
// target.
std::int32_t AbstractMaterial::Composite3D(CanvasPtr& target, const TriangleListVector& lists,
                                           const ListRange& range, const GlaroCameraPtr& camera,
                                           Renderer& renderer, int downsample, float scale,
                                           const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                           const KtRenderBufferPtr& multisample, std::uint8_t,
                                           std::int32_t width_, std::int32_t height_, std::int32_t blend) {
    const PingPongPtr pingPong = renderer.pingPong;
    const std::vector<CanvasPtr>* workCanvases = WorkingCanvases(renderer);
    if (!target || !workCanvases)
        return 0;
    // The buffer passed in only switches multisampling on; the draw goes into the renderer's first
    // work buffer. When there is none, `buffer` stays null and DrawSample renders without
    // multisampling.
    KtRenderBufferPtr buffer;
    if (multisample && !renderer.workResources.renderBuffers.empty())
        buffer = renderer.workResources.renderBuffers[0];
    const CanvasPtr canvas0 = (*workCanvases)[0];
    const CanvasPtr canvas1 = (*workCanvases)[1];
    canvas0->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    canvas1->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    const CanvasPtr remembered = pingPong->Source();

    ListRange usable;
    if (!UsableRange(lists, range, usable))
        return 0;
    TriangleListVector built;
    for (std::int32_t i = usable.first; i <= usable.last; ++i) {
        const TriangleListPtr& item = lists.at(std::size_t(i));
        if (!item)
            continue;
        // An item without samples has nothing to place: it is skipped rather than drawn from an
        // empty matrix list.
        const TriangleListPtr sampled = SampledList(*item, camera);
        if (!sampled)
            continue;
        built.assign(1, sampled);

        CompositeRecord record;
        record.lists = &built;
        record.index = 0;
        record.camera = camera;
        record.renderer = &renderer;
        record.downsample = downsample;
        record.value = scale;
        record.multisample = buffer;
        record.target = canvas0;
        record.width = width_;
        record.height = height_;
        record.base = canvas1;
        record.lights = &lights;
        record.shadowMaps = shadowMaps;
        // The box is measured on canvas1, the record's base, because that is the canvas the
        // multisampled draw resolves into.
        if (buffer)
            record.bounds = SampleBounds(*this, built, camera, renderer, *canvas1);
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (kind == TextMaterialKind)
            environment = item->textureEnv;
        // Outside the bounds the sample canvas is transparent, with a transparent margin wider than
        // the composite's filter reaches: a GL blend over the target (each keeps the destination
        // under a transparent fragment) with the plain environment writes the target back as it
        // was there.
        const bool keepsOutside = record.bounds && environment->mode == 0 &&
                                  renderer.planarCompositor->TargetState(blend).drawsInPlace;
        // This lets DrawSample clear just a thin margin around the bounds, so the canvas may hold
        // old pixels further out. It holds only together with the scissor below, which keeps the
        // composite from reading them.
        record.readInsideBounds = keepsOutside;
        DrawSample(record);

        // Without a cutting plane the cut-out program discards every fragment.
        const bool cuts =
            !BoundedMultisampleBatches() || std::any_of(item->attachments.begin(), item->attachments.end(),
                                                        [](const ClipPlanePtr& p) { return bool(p); });
        // The cut is drawn into canvas0 before that is composited, so it takes away from this
        // sample and not from what the target already holds. The original item is asked for its
        // mode and planes, not the sampled copy.
        if (item->mode == 1 && renderer.depthOfFieldRenderer && cuts) {
            const std::int32_t usedWidth = std::int32_t(canvas0->RenderedWidth());
            const std::int32_t usedHeight = std::int32_t(canvas0->RenderedHeight());
            pingPong->AttachTarget(canvas0);
            renderer.depthOfFieldRenderer->DrawCutOut3D(*renderer.shaderManager, usedWidth, usedHeight,
                                                        sampled, item->attachments, camera, 10.0f, 0);
            pingPong->AttachTarget(canvas0);
        }
        pingPong->BindTexture(canvas0);
        {
            // The scissor ends with these braces. If it lasted longer, it would also clip the
            // clears and draws of the next list.
            const ScissorScope scissor(keepsOutside ? record.bounds : std::nullopt);
            CompositePictureIntoCanvas(target, *item, environment, blend, renderer, downsample, 1.0f, nullptr,
                                       false);
        }
        // As in Composite2D, the composite has replaced the source, and the next sample needs the
        // layer's own picture again.
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

// Renders the single list at record.index, with blend 0 in both branches: the canvases start out
// transparent, and the layer's real blend is applied when the caller composites the result.
std::int32_t AbstractMaterial::DrawSample(const CompositeRecord& record) {
    // The sample is drawn over `base` (cleared first) into `target`, which then takes the blur.
    const CanvasPtr result = record.target;
    if (!record.renderer || !record.lists || !result)
        return 0;
    Renderer& renderer = *record.renderer;
    const TriangleListVector& lists = *record.lists;
    // An index past the lists throws here, before any canvas is touched; a null list returns 0.
    const TriangleListPtr& first = lists.at(record.index);
    if (!first)
        return 0;
    const PingPongPtr pingPong = renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    // Without a base canvas the sample is drawn straight into the result.
    const CanvasPtr runTarget = record.base ? record.base : result;
    const std::int32_t index = static_cast<std::int32_t>(record.index);
    const ListRange range{index, index};

    if (!record.multisample) {
        pingPong->AttachTarget(runTarget);
        pingPong->ClearTarget(shaders);
        pingPong->AttachTarget(runTarget);
    } else {
        const GlApi& gl = Gl();
        // The multisample buffer is filled in its own framebuffer, within the bounds if there are
        // any and otherwise whole. The ordinary framebuffer is then bound again for the
        // AttachTarget calls that follow.
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        pingPong->MultisampleFrameBuffer()->Bind();
        pingPong->MultisampleFrameBuffer()->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        pingPong->AttachMultisample(record.multisample, GL_COLOR_ATTACHMENT0_EXT);
        FillTransparent(record.multisample->Width(), record.multisample->Height(), shaders, record.bounds);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        pingPong->FrameBuffer()->Bind();
        if (record.bounds) {
            // The resolve writes only the bounds; the rest of the canvas is the buffer's transparent
            // fill, cleared here at a fraction of the multisampled cost: only next to the bounds when
            // nothing reads further out.
            pingPong->AttachTarget(runTarget);
            if (record.readInsideBounds) {
                const KtTexturePtr& texture = pingPong->Target()->Texture();
                const PixelRect& b = *record.bounds;
                // One pixel more on each side, for filters that read just across the edge: bounds
                // at 100, 50 of 200 x 80 are cleared as 99, 49 of 202 x 82.
                FillTransparent(std::int32_t(texture->Width()), std::int32_t(texture->Height()), shaders,
                                PixelRect{b.x - 1, b.y - 1, b.width + 2, b.height + 2});
            } else {
                // Here the composite may read the whole canvas, so all of it has to be
                // transparent.
                pingPong->ClearTarget(shaders);
            }
            pingPong->AttachTarget(runTarget);
        }
    }

    pingPong->AttachTarget(result);
    // A bounded sample resolves into the base canvas, which ends up as the result; the texture
    // cleared here ends up in the base canvas, which nothing reads after the draw.
    if (!record.bounds || !record.multisample || !record.base)
        pingPong->ClearTarget(shaders);
    // Draw3D takes its lights by reference, so a record without lights needs an empty list that
    // outlives the call.
    static const LightList noLights;
    {
        // The limit on the resolve lasts only for this block, so the motion blur step after it is
        // not held to the bounds.
        const ResolveRegionScope region(*pingPong, record.multisample ? record.bounds : std::nullopt);
        // A mode 1 list without a camera is drawn flat, which is how Composite3D handles the call
        // that passes an empty camera.
        if (first->mode == 1 && record.camera)
            Draw3D(runTarget, lists, range, record.camera, 0, renderer, record.downsample, record.multisample,
                   record.lights ? *record.lights : noLights, record.shadowMaps);
        else
            RenderUnlitRun(runTarget, lists, range, 0, renderer, record.downsample, record.value,
                           record.multisample);
    }
    // The draw above worked on runTarget, while the motion samples are gathered in the result, so
    // that canvas is attached again first.
    pingPong->AttachTarget(result);

    // SampleBounds gives no box for such a list, so the samples accumulated here come from a fully
    // cleared and resolved canvas.
    if (first->perInstance && renderer.motionBlurRenderer && renderer.motionBlurRenderer->active)
        renderer.motionBlurRenderer->AccumulateSample(renderer, *pingPong, record.downsample, record.value,
                                                      *renderer.resourceCaches, lists, range, result);
    return 0;
}

std::int32_t AbstractMaterial::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists,
                                      std::size_t index, std::int32_t key, Renderer& renderer, int downsample,
                                      float scale, const KtRenderBufferPtr& multisample) {
    if (!picture)
        return 0;
    // The returned list is not needed: the call is there to throw std::out_of_range on a bad index
    // before anything is drawn.
    lists.at(index);
    const std::int32_t i = static_cast<std::int32_t>(index);
    RenderUnlitRun(picture, lists, ListRange{i, i}, key, renderer, downsample, scale, multisample);
    return 0;
}

// Draws all lists of the range in one call, with the ping-pong's source as their shared picture.
// Their vertices are collected in one vector first, so they share one blend, one projection and
// one set of sizes.
void AbstractMaterial::RenderUnlitRun(const CanvasPtr& target, const TriangleListVector& lists,
                                      const ListRange& range, std::int32_t blend, Renderer& renderer,
                                      int downsample, float aspect, const KtRenderBufferPtr& multisample) {
    const PingPongPtr pingPong = renderer.pingPong;
    AbstractCompositor& compositor = *renderer.planarCompositor;
    ShaderManager& shaders = *renderer.shaderManager;
    const std::uint32_t width = std::uint32_t(std::max(target->RequestedWidth(), 0));
    const std::uint32_t height = std::uint32_t(std::max(target->RequestedHeight(), 0));
    const bool multisampled = static_cast<bool>(multisample);

    DrawLayerQuadIntoTarget(*pingPong, blend, target, width, height, downsample, shaders,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    // The setup above is told only that the draw is multisampled. The buffer itself is attached
    // here, before the first vertex is drawn.
    if (multisampled)
        pingPong->AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    // In place means GL blends straight into the attached canvas. Otherwise the program reads the
    // destination as a texture and writes to the canvas attached now, which need not be `target`;
    // the viewport then follows `drawn` and the shader sizes follow `base`.
    const bool inPlace = compositor.TargetState(blend).drawsInPlace != 0;
    const Canvas& drawn = *pingPong->Target();
    // A blend program reads the destination itself, so its sizes describe the destination.
    const Canvas& base = inPlace ? drawn : *target;
    const Canvas& source = *pingPong->Source();
    // The used size and the allocated texture size are passed separately because they can differ:
    // a 960 x 540 picture may sit in a 1920 x 1088 texture.
    const float targetSize[2] = {float(base.RenderedWidth()), float(base.RenderedHeight())};
    const float targetTextureSize[2] = {float(base.Texture()->Width()), float(base.Texture()->Height())};
    const float sourceSize[2] = {float(source.RenderedWidth()), float(source.RenderedHeight())};
    const float sourceTextureSize[2] = {float(source.Texture()->Width()), float(source.Texture()->Height())};

    std::vector<float> vertices;
    float projection[16];
    SetOrthographicViewport(width, height, std::int32_t(drawn.RenderedWidth()),
                            std::int32_t(drawn.RenderedHeight()), aspect, projection);
    int count = 0;
    if (range.first >= 0 && range.last >= range.first) {
        // This only sets memory aside; the vector still grows if a list emits more. The range
        // check before it keeps the factor at 1 or more, since a last index below the first would
        // wrap to a huge unsigned value.
        vertices.reserve(66 * std::size_t(range.last - range.first + 1));
        for (std::int32_t i = range.first; i <= range.last; ++i) {
            const TriangleListPtr& list = lists.at(std::size_t(i));
            // A list without a placement has nothing to draw; the run goes on with the next one.
            if (!list || list->geometry.modelMatrices.empty())
                continue;
            // The count adds up over the lists, while skipped ones add nothing. It must match the
            // vertices appended, because the draw below takes its length from it.
            count += EmitPlanarVertices(*list, projection, drawn.RenderedWidth(), drawn.RenderedHeight(),
                                        true, source.MaxS(), source.MaxT(), vertices);
        }
    }
    if (count != 0)
        DrawThroughCompositor(*pingPong->Target(), renderer, shaders, vertices.data(), count, width, height,
                              targetSize, targetTextureSize, sourceSize, sourceTextureSize, downsample,
                              aspect, compositor, blend, multisampled);
    // This runs even when no vertex was emitted, because the setup at the start has already
    // prepared the ping-pong and has to be completed.
    FinishLayerQuadDraw(*pingPong, blend, compositor, target, multisampled, nullptr, false);
}

} // namespace oxel::glaro::lib

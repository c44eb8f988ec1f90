/*
 * Draws a composition's layers into the ping-pong's target, batch by batch. Triangle lists are
 * collected per tree node, cut off at an optional stop layer, given shadow maps where they receive
 * them, then composited in list order. Between batches the picture so far rests in the ping-pong's
 * target; a batch usually exchanges it into a work canvas, lets its material draw, and composites
 * back into the target. The ping-pong, fog and motion blur belong to the renderer and are shared
 * by nested renders, hence the repeated updates and the restoring guards. Cameras come before
 * lists, and shadow maps before the render loop.
 */
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/AlphaShadowMapCache.h>
#include <glaro/lib/BatchRender.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/CompositionRender.h>
#include <glaro/lib/Compositor.h>
#include <glaro/lib/DepthMap.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/InvalidLayerMaterial.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ResourceCacheManager.h>
#include <glaro/lib/ShaderManager.h>

#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionRenderSettings.h>
#include <project/ImageAsset.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using namespace oxel::project;

namespace {

// `group` is an index shared by the tree's nodes, their lights and the collected primitive groups.
// An index past the light table gives an empty list, which the callers take as no lights and so no
// shadows.
LightList GroupLights(const PrimitiveTree& tree, std::size_t group) {
    LightList lights;
    if (group < tree.nodeLights.size())
        for (const LightDataPtr& light : tree.nodeLights[group])
            lights.Append(light);
    return lights;
}

// A canvas without a texture counts as not float. The render loop also uses this test to tell
// whether the accumulation canvas currently stands in as the ping-pong's target.
bool IsFloatTexture(const Canvas& canvas) {
    return canvas.Texture() && canvas.Texture()->InternalFormat() == GL_RGBA16F_ARB;
}

// Puts the GL state every operation expects between passes back after a failure: the ping-pong
// framebuffer bound with its target attached, blending off with the plain equation, no program,
// unit 0 active.
void RestoreRestingState(Renderer& renderer) {
    const GlApi& gl = Gl();
    renderer.shaderManager->ReleaseProgram();
    gl.Disable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    gl.ActiveTexture(GL_TEXTURE0);
    renderer.pingPong->Bind();
}

// Runs `onFailure` when the scope is left by an exception.
template <typename F> class FailureGuard {
public:
    // The number of exceptions in flight is remembered, so a guard made while another exception is
    // already unwinding does not take that one for its own failure.
    explicit FailureGuard(F onFailure)
        : onFailure_(std::move(onFailure)), exceptions_(std::uncaught_exceptions()) {}
    // Runs `onFailure_` only when more exceptions are in flight than at construction; on a normal
    // exit nothing happens.
    ~FailureGuard() {
        if (std::uncaught_exceptions() > exceptions_) {
            // A second exception leaving a destructor during unwinding would end the program
            // through std::terminate, so it is swallowed here.
            try {
                onFailure_();
            } catch (...) {
                // The first failure is the one the caller must see.
            }
        }
    }
    // A copy would run the same failure action a second time.
    FailureGuard(const FailureGuard&) = delete;
    FailureGuard& operator=(const FailureGuard&) = delete;

private:
    F onFailure_;
    int exceptions_;
};

// The picture drawn so far, in canvas `from`, copied into the ping-pong's target canvas.
void BlitIntoTarget(PingPong& pingPong, const CanvasPtr& from, int downsample) {
    // The copy is handed the ping-pong's own framebuffers to work with, so the ping-pong lets go
    // of its binding first and takes it back afterwards. `from` must not be the target itself:
    // callers exchange canvases before calling.
    pingPong.Unbind();
    pingPong.Target()->CopyFrom(from, pingPong.FrameBuffer(), pingPong.MultisampleFrameBuffer(), downsample,
                                false);
    pingPong.Bind();
}

// The depth-of-field step of a particle batch: the whole-frame pass over the batch's picture.
DepthOfFieldBatchSteps DepthOfFieldSteps() {
    DepthOfFieldBatchSteps steps;
    // The lambda captures nothing and takes the ping-pong and caches from the renderer it is
    // given; the ping-pong and canvas parameters without names are ignored.
    steps.render = [](Renderer& renderer, PingPong&, int downsample, const CanvasPtr&,
                      const CanvasPtr& source, const TriangleListVector& group, const ListRange& range,
                      const GlaroCameraPtr& camera) {
        renderer.depthOfFieldRenderer->Render(renderer, renderer.pingPong, downsample,
                                              *renderer.resourceCaches, source, group, range, camera);
    };
    return steps;
}

} // namespace

// --- batches -----------------------------------------------------------------------------------------

bool ReceivesShadowMaps(const TriangleList& list) {
    // A list without properties receives nothing, and the kind test leaves particles out whatever
    // their properties say.
    return list.mode == 1 && list.kind == TriangleList::LayerKind && list.properties &&
           list.properties->receiveShadows;
}

// Returns the inclusive index of the last list that can be drawn together with `start`, or `start`
// itself when the list must be drawn alone. The result is never below `start`, which is what keeps
// the render loop advancing.
std::int32_t FindBatchEnd(Renderer& renderer, std::int32_t lightCount, AbstractCompositor& compositor,
                          const TriangleListVector& group, std::int32_t start) {
    const TriangleList& first = *group.at(std::size_t(start));
    const std::int32_t key = first.material ? first.material->geometryWord : 0;
    // A blend that does not draw in place reads the destination, so overlapping lists have to be
    // composited one after the other. The key comes from the first material, which is enough
    // because a batch shares one material.
    if (compositor.TargetState(key).drawsInPlace == 0)
        return start;
    // Particles whose lights do not fit into one pass are not batched with their neighbours.
    if (first.kind == TriangleList::ParticleKind &&
        compositor.LightsPerPass(LightProgramIndex(lightCount), key) < lightCount)
        return start;

    // The limit counts the lists added after the first: with batchLimit 3 and start 4, `end` can
    // reach 7, four lists in all. Zero or a negative limit gives batches of one.
    const std::int32_t limit = std::max(renderer.renderSettings->batchLimit, 0);
    // One batch has one shadow map selection, so its receivers must share a geometry stamp. Lists
    // that receive nothing do not affect the key: receiver 5, non-receiver 9, receiver 5 stay
    // together, while a receiver with stamp 6 ends the batch.
    bool keyed = ReceivesShadowMaps(first);
    std::int32_t shadowKey = first.geometry.stamp;
    std::int32_t end = start;
    const auto count = std::int32_t(group.size());
    for (std::int32_t k = start + 1; k < count && end - start < limit; ++k) {
        const TriangleList& next = *group[std::size_t(k)];
        // Materials are compared by pointer, so two equal materials held as separate objects still
        // end the batch.
        if (next.material != first.material || next.kind != first.kind)
            break;
        if (ReceivesShadowMaps(next)) {
            if (keyed && next.geometry.stamp != shadowKey)
                break;
            keyed = true;
            shadowKey = next.geometry.stamp;
        }
        end = k;
    }
    return end;
}

// Searches nested compositions too. A null material or one of another kind gives false with both
// output pointers left as they were.
bool FindLayerListFunctor::operator()(const kcore::KtID& layer, const AbstractMaterialPtr& material,
                                      TriangleListPtr& containing, TriangleListPtr& found) const {
    if (!material || material->kind != CompositionMaterialKind)
        return false;
    auto* composition = dynamic_cast<CompositionLayerMaterial*>(material.get());
    return composition && composition->FindLayerList(layer, containing, found, true);
}

// --- frame set-up ------------------------------------------------------------------------------------

void Fog::Update(const CompositionRenderSettings& settings) {
    // When fog is off the other fields keep their previous values, so `enabled` has to be read
    // before them.
    enabled = settings.FogEnabled();
    if (!enabled)
        return;
    falloff = std::int32_t(settings.FogFalloff());
    const kcore::KtColorRGBA_32f& c = settings.FogColor();
    colour[0] = c.R;
    colour[1] = c.G;
    colour[2] = c.B;
    colour[3] = c.A;
    density = settings.FogDensity();
    nearDistance = settings.FogNearDistance();
    farDistance = settings.FogFarDistance();
}

// Overwrites state shared by the whole renderer. Motion blur needs both the render settings and
// the composition to ask for it. Whoever calls this with other settings must call it again with
// the composition's own before drawing goes on.
void Renderer::UpdateMotionBlurAndFog(const CompositionRenderSettings& settings) {
    if (motionBlurRenderer)
        motionBlurRenderer->active = renderSettings->motionBlur && settings.MotionBlurEnabled();
    if (fog)
        fog->Update(settings);
}

// Gives the active camera layer's camera at `globalFrame`, moved by `offset` milliseconds, or null
// when no camera layer is active there. Callers have to accept null.
GlaroCameraPtr CompositionLayerMaterial::CameraAt(const CompositionAssetPtr& composition,
                                                  const ProjectPtr& project, std::int32_t globalFrame,
                                                  std::int32_t offset) {
    const LayerPtr layer = composition->ActiveCameraLayer(globalFrame);
    // This type test is what makes the unchecked static_pointer_cast below valid.
    if (!layer || layer->Type() != LayerType::CameraLayer)
        return nullptr;
    // The offset is added in the layer's own time: a frame at 500 ms with offset 20 is sampled as
    // one frame lasting 520 ms.
    const std::int32_t time = layer->GlobalFrameToRelativeTime(globalFrame, project->Assets()) + offset;
    // The camera takes a frame and a frame duration; one "frame" of `time` ms gives the time exactly.
    return GlaroCamera::Create(
        static_cast<std::uint32_t>(composition->Width()), static_cast<std::uint32_t>(composition->Height()),
        static_cast<float>(composition->Settings().PixelAspectRatioValue()),
        std::static_pointer_cast<CameraLayer>(layer), project, 1, static_cast<double>(time));
}

// Without motion blur the list holds one camera, possibly null. With it, entry 0 is the camera at
// `centre`, entry 1 the one at `centre + span`, and the evenly stepped samples follow from entry
// 2; the order matters to readers of the list.
void CompositionLayerMaterial::BuildCameraList(Renderer& renderer, std::vector<GlaroCameraPtr>& cameras) {
    if (!renderer.motionBlurRenderer || !renderer.motionBlurRenderer->active) {
        cameras.push_back(CameraAt(composition, project, sourceFrame, 0));
        return;
    }
    // The shutter opens `phase` degrees of a frame after the frame's time and stays open for
    // `angle` degrees of it; the same times the scene's layers were sampled at.
    const CompositionRenderSettings& shot = composition->RenderSettings();
    const double frameMs = 1000.0 / composition->Settings().FrameRate();
    const float phase = shot.ShutterPhase() / 360.0f;
    const float angle = shot.ShutterAngle() / 360.0f;
    // The casts cut toward zero. At 25 frames per second a frame lasts 40 ms, so a phase of -90
    // degrees gives centre -10 and an angle of 180 degrees gives span 20; at 24 frames per second
    // the same angle gives 20.83, cut to 20.
    const auto centre = static_cast<std::int32_t>(static_cast<double>(phase) * frameMs);
    const auto span = static_cast<std::int32_t>(static_cast<double>(angle) * frameMs);
    // The sampled window is rounded outward to whole milliseconds: centre 10 and span 25 give an
    // end of ceil(22.5) = 23 and a start of floor(-2.5) = -3.
    const auto end =
        static_cast<std::int32_t>(std::ceil(static_cast<float>(centre) + static_cast<float>(span) * 0.5f));
    const auto start =
        static_cast<std::int32_t>(std::floor(static_cast<float>(centre) - static_cast<float>(span) * 0.5f));
    cameras.push_back(CameraAt(composition, project, sourceFrame, centre));
    cameras.push_back(CameraAt(composition, project, sourceFrame, centre + span));
    // Keeps the samples to 21 at most: a window of 50 ms gives a step of ceil(2.5) = 3 and 17
    // cameras, the last at 48 ms from the start. The lower bound of 1 matters for a closed
    // shutter, where a step of 0 would never leave the loop.
    const auto step = std::max<std::int32_t>(1, std::int32_t(std::ceil(double(end - start) / 20.0)));
    for (std::int32_t t = start; t <= end; t += step)
        cameras.push_back(CameraAt(composition, project, sourceFrame, t));
    // Replaces the composition's view camera with the one at `centre`. BuildRenderGroups reads
    // this member, so the camera list has to be built before the groups.
    if (renderer.renderSettings->viewKind == 7)
        camera = cameras.front();
}

// Collects the tree's lists for drawing as seen by the current camera. With no camera the view is
// null and the second argument becomes true regardless of `ownCamera`. The other methods pair
// group i with tree node i.
void CompositionLayerMaterial::BuildRenderGroups(std::uint8_t groupFlag, PrimitiveGroups& groups) const {
    const CameraPtr view = camera ? camera->RenderCamera() : nullptr;
    tree->CollectPrimitives(view, ownCamera || !view, groupFlag != 0, RenderPassType::Draw, groups);
}

// Copies the lists that come before the stop layer; a default id copies everything, and so does an
// id that is not found. With groups [A, B], [C, S, D], [E] and stop layer S the result is [A, B],
// [C], [].
void CompositionLayerMaterial::FillBatchList(const kcore::KtID& stopLayer, const PrimitiveGroups& groups,
                                             PrimitiveGroups& batchList) {
    const bool all = stopLayer == kcore::KtID();
    bool stopped = false;
    for (const TriangleListList& group : groups) {
        TriangleListList copy;
        for (const TriangleListPtr& list : group) {
            if (!all && !stopped && list && list->ownerID == stopLayer)
                stopped = true;
            if (stopped)
                break;
            copy.Append(list);
        }
        // A group left empty by the stop is still appended, because the position of a group is
        // also the index of its node and its lights.
        batchList.Append(std::move(copy));
    }
}

// Draws the shadow maps that RenderTree later selects by geometry stamp, so it must run before it.
// Maps of an earlier render are dropped first. `batchList` may be replaced, so references into it
// do not outlive this call.
void CompositionLayerMaterial::PrepareShadows(const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                                              Renderer& renderer, int downsample,
                                              PrimitiveGroups& batchList) {
    shadowMaps->Clear();
    const CompositionRenderSettings& own = composition->RenderSettings();
    // Whatever happens in a shadow pass, the composition's own motion blur and fog come back.
    struct Restore {
        Renderer& renderer;
        const CompositionRenderSettings& own;
        ~Restore() { renderer.UpdateMotionBlurAndFog(own); }
    } restore{renderer, own};

    const std::int32_t limit = std::max(renderer.renderSettings->batchLimit, 0);
    bool rebuild = false;
    for (std::size_t i = 0; i < batchList.Count(); ++i) {
        if (i >= tree->nodes.size() || tree->nodes[i]->IsEmpty())
            continue;
        // Shadow passes run with fog and motion blur off; the composition's settings are put back
        // after each group, and by `restore` if a pass throws.
        CompositionRenderSettings plain;
        plain.SetFogEnabled(false);
        plain.SetMotionBlurEnabled(false);
        renderer.UpdateMotionBlurAndFog(plain);

        const TriangleListVector& group = batchList[i].Items();
        const LightList lights = GroupLights(*tree, i);
        std::size_t j = 0;
        while (j < group.size()) {
            const TriangleList& first = *group[j];
            std::size_t end = j;
            // Runs are formed by geometry stamp alone, unlike the batches of FindBatchEnd, which
            // also compare material and kind. The limit again counts the lists after the first.
            while (end + 1 < group.size() && end - j < std::size_t(limit) &&
                   group[end + 1]->geometry.stamp == first.geometry.stamp)
                ++end;
            if (first.mode == 1) {
                // Noted for a mode 1 list even when it receives no shadows and its run is skipped
                // below.
                rebuild = rebuild || first.orientMode != 0;
                if (first.properties && first.properties->receiveShadows &&
                    first.kind != TriangleList::ParticleKind)
                    RenderShadowRun(groupFlag, renderer, downsample, group,
                                    ListRange{std::int32_t(j), std::int32_t(end)}, lights);
            }
            j = end + 1;
        }
        renderer.UpdateMotionBlurAndFog(own);
    }
    // The lists are collected afresh and cut at the same stop layer, so the render loop does not
    // draw the ones used during the shadow passes.
    if (rebuild) {
        batchList.Clear();
        PrimitiveGroups groups;
        BuildRenderGroups(groupFlag, groups);
        FillBatchList(stopLayer, groups, batchList);
    }
}

// Draws the maps for one run of lists, both ends of `run` included, under the geometry stamp they
// share. Without lights there is nothing to draw.
void CompositionLayerMaterial::RenderShadowRun(std::uint8_t groupFlag, Renderer& renderer, int downsample,
                                               const TriangleListVector& group, const ListRange& run,
                                               const LightList& lights) {
    if (lights.Count() == 0)
        return;
    // The receivers as plain triangles, three points each, from every list's strip.
    TriangleSoup receivers;
    for (std::int32_t k = run.first; k <= run.last; ++k) {
        const std::vector<kcore::matl::KtPoint3_32f>& points = Positions(*group[std::size_t(k)]);
        // Unrolls a strip: points p0 to p3 give p0 p1 p2 and p1 p2 p3, six points in all. Writing
        // the test as `t + 2 < size` avoids the unsigned wrap that `size - 2` would have on a list
        // of fewer than two points.
        for (std::size_t t = 0; t + 2 < points.size(); ++t)
            receivers.insert(receivers.end(), {points[t], points[t + 1], points[t + 2]});
    }
    shadowMaps->RenderShadowMaps(groupFlag != 0, renderer, downsample, float(pixelAspect),
                                 group[std::size_t(run.first)]->geometry.stamp, receivers, lights, *tree);
}

// --- the render loop ---------------------------------------------------------------------------------

void CompositionLayerMaterial::RenderTree(PrimitiveGroups& batchList, Renderer& renderer, int downsample,
                                          CanvasPtr& target, const GlaroCameraPtr& viewCamera,
                                          const std::vector<GlaroCameraPtr>& cameras) {
    if (!target)
        throw std::invalid_argument("CompositionLayerMaterial::RenderTree: no target canvas");
    const GlApi& gl = Gl();
    InvalidLayerMaterial fallback(1, ImageAsset::OfflineWidth(), ImageAsset::OfflineHeight());
    PingPong& pingPong = *renderer.pingPong;
    ShaderManager& shaders = *renderer.shaderManager;
    ResourceCacheManager& caches = *renderer.resourceCaches;
    const RenderSettings& settings = *renderer.renderSettings;
    MotionBlurRenderer* motionBlur = renderer.motionBlurRenderer.get();
    const std::int32_t W = width, H = height;
    // The composition may be larger than the textures may get: the textures are capped here, while
    // the canvases are still given the full W x H as their requested size.
    const std::int32_t limitWidth = std::min(W, settings.MaxWidth());
    const std::int32_t limitHeight = std::min(H, settings.MaxHeight());
    const bool eightBit = pingPong.BitsPerChannel() == 1000;
    const bool floatTargets = pingPong.BitsPerChannel() == 1001;

    // Multisampling is limited to downsample 3. The test inside the loop narrows this further for
    // each batch, because the accumulation can turn the target into a float texture midway.
    const bool wantMultisample = downsample == 3 && settings.SampleCount() > 0 &&
                                 !(floatTargets && !renderer.floatMultisampleSupported);
    const bool motionBlurActive = motionBlur && motionBlur->active && settings.viewKind == 7;

    if (target)
        pingPong.ClearCanvas(target, shaders);
    // Both canvases start cleared, since the first batch exchanges them and composites over
    // whichever held the target.
    pingPong.ClearTarget(shaders);

    std::shared_ptr<DepthMap> depthMap;
    if (viewCamera && viewCamera->RenderCamera() && viewCamera->RenderCamera()->depthOfField) {
        pingPong.Detach();
        depthMap = std::make_shared<DepthMap>(renderer, std::uint32_t(W), std::uint32_t(H), W, H, downsample);
        pingPong.Reattach();
    }
    CanvasPtr accumulation;
    // Stays null unless motion blur is drawn on eight-bit targets, so the later tests of
    // `accumulation` also ask whether this render accumulates at all.
    if (motionBlurActive && eightBit) {
        pingPong.Detach();
        accumulation = std::make_shared<Canvas>(caches.CreateTexture(
            limitWidth, limitHeight, GL_RGBA16F_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
        accumulation->SetDimensions(W, H, downsample);
        pingPong.Reattach();
    }
    // `target` is overwritten by value when it stands in for another canvas; this copy is what
    // gives it its own texture back.
    const auto saved = std::make_shared<Canvas>(*target);

    // The accumulation ends with the RGBA16F texture back in the accumulation canvas and the
    // picture copied into the ping-pong's own target.
    const auto closeAccumulation = [&] {
        // The exchange comes first: the ping-pong gets its own target back and `accumulation`
        // holds the float picture again, which can then be copied over.
        pingPong.AttachTarget(accumulation);
        if (target && target->Texture() == accumulation->Texture())
            *target = *saved;
        BlitIntoTarget(pingPong, accumulation, downsample);
    };
    // Whether the accumulation is open is read from the target's format, not kept in a flag. This
    // works because targets are otherwise not float when `eightBit` holds.
    const auto accumulationOpen = [&] { return eightBit && IsFloatTexture(*pingPong.Target()); };

    FailureGuard guard([&] {
        // Undone in this order so that the texture comparisons below see the canvases after the
        // exchange.
        if (accumulation && accumulationOpen())
            pingPong.AttachTarget(accumulation);
        if (target && (target->Texture() == pingPong.Target()->Texture() ||
                       (accumulation && target->Texture() == accumulation->Texture())))
            *target = *saved;
        ClearWorkResources(renderer.workResources);
        RestoreRestingState(renderer);
    });

    const DepthOfFieldBatchSteps dofSteps = DepthOfFieldSteps();
    std::int32_t batches = 0;
    for (std::size_t i = 0; i < batchList.Count(); ++i) {
        TriangleListVector& group = batchList[i].Items();
        const LightList lights = GroupLights(*tree, i);
        const auto count = std::int32_t(group.size());
        std::int32_t j = 0;
        while (j < count) {
            const TriangleList& item = *group[std::size_t(j)];
            AbstractMaterial& material = *item.material;
            AbstractCompositor& compositor = *renderer.CompositorForKind(item.kind);
            const std::int32_t end =
                FindBatchEnd(renderer, std::int32_t(lights.Count()), compositor, group, j);
            const ListRange range{j, end};
            // Repeated for each batch because another composition's RenderComposition writes its
            // own settings into the same renderer state.
            renderer.UpdateMotionBlurAndFog(composition->RenderSettings());

            const bool particle = item.kind == TriangleList::ParticleKind;
            const bool blurred = motionBlurActive && item.perInstance;
            if (blurred)
                motionBlur->SetCameras(cameras);
            const bool dofApplies = DepthOfFieldApplies(renderer, viewCamera);
            const bool dofPath = particle && material.kind != PreviewParticleMaterialKind && dofApplies;

            // Opens the accumulation for blurred particles unless it is still open from the batch
            // before.
            if (particle && material.kind != PreviewParticleMaterialKind && blurred && accumulation &&
                !IsFloatTexture(*pingPong.Target())) {
                accumulation->SetDimensions(pingPong.Target()->RequestedWidth(),
                                            pingPong.Target()->RequestedHeight(), downsample);
                // After this exchange `accumulation` holds the former target with the picture so
                // far, which the next call copies into the float target. The dimensions are set
                // beforehand because they are read from that former target.
                pingPong.AttachTarget(accumulation);
                BlitIntoTarget(pingPong, accumulation, downsample);
            }

            if (particle && material.cachedPicture && !dofPath) {
                *saved = *target;
                *target = *pingPong.Target();
            } else {
                // The exchange moves the picture so far into `target`, the batch's destination,
                // and leaves the work canvas as the ping-pong's target for the material to draw
                // in.
                pingPong.AttachTarget(target);
            }
            target->SetDimensions(W, H, downsample);

            // The batch sees the maps its first list receives, and none when it receives nothing.
            AlphaShadowMapCache* shadowList = nullptr;
            if (lights.Count() > 0 && ReceivesShadowMaps(item)) {
                // Selected by the first list's stamp, which is the key FindBatchEnd holds the
                // batch's receivers to.
                shadowMaps->SelectReceiver(item.geometry.stamp, lights);
                shadowList = shadowMaps.get();
            }

            if (material.kind != WorldGridMaterialKind) {
                const float aspect = float(pixelAspect);
                // The material is rendered once, through the batch's first list, since the batch
                // shares it. A result of 1 has the fallback picture drawn in its place.
                if (material.Render(target, group, std::size_t(j), viewCamera, renderer, downsample, aspect,
                                    lights, shadowList) == 1) {
                    fallback.Render(target, group, std::size_t(j), viewCamera, renderer, downsample, aspect,
                                    lights, shadowList);
                    // The whole batch, not just its first list, shows the fallback picture, so
                    // each of its lists gets the texture environment.
                    for (std::int32_t k = j; k <= end; ++k)
                        group[std::size_t(k)]->SetTextureEnvMode(
                            std::make_shared<TextureEnvMode>(3, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
                }
                const Canvas& pingPongTarget = *pingPong.Target();
                // Rendering the material can leave a smaller canvas as the ping-pong's target.
                // With limits of 1920 x 1080, a target 960 wide is exchanged for a full-size one,
                // so that the composite is not drawn into too small a texture.
                if (!material.cachedPicture &&
                    (std::int32_t(pingPongTarget.Texture()->Width()) < limitWidth ||
                     std::int32_t(pingPongTarget.Texture()->Height()) < limitHeight)) {
                    const CanvasPtr source = pingPong.Source();
                    source->UnbindTexture();
                    const std::int32_t format = target ? target->Texture()->InternalFormat()
                                                       : GlInternalFormatForBPC(pingPong.BitsPerChannel());
                    const auto grown = std::make_shared<Canvas>(caches.CreateTexture(
                        limitWidth, limitHeight, format, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
                    grown->SetDimensions(W, H, downsample);
                    pingPong.AttachTarget(grown);
                    source->BindTexture();
                }
            }

            const bool multisample =
                wantMultisample && (renderer.floatMultisampleSupported ||
                                    (!IsFloatTexture(*pingPong.Target()) && !IsFloatTexture(*target)));
            if (dofPath) {
                RenderBatchWithDepthOfField(*this, target, group, range, viewCamera, lights, multisample, W,
                                            H, shadowList, depthMap, dofSteps, renderer, downsample);
            } else {
                std::uint8_t lookAhead = 0;
                if (end + 1 < count) {
                    const TriangleList& next = *group[std::size_t(end + 1)];
                    lookAhead = next.kind == TriangleList::ParticleKind && next.material &&
                                next.material->cachedPicture;
                }
                RenderBatch(*this, target, group, range, viewCamera, lights, blurred, dofApplies, multisample,
                            W, H, shadowList, depthMap, renderer, downsample, lookAhead);
                // The accumulation stays open across neighbouring blurred particle batches and is
                // closed before a different one. For particles, particles, layer it opens at the
                // first and closes after the second.
                if (end + 1 < count && accumulation && accumulationOpen()) {
                    const TriangleList& next = *group[std::size_t(end + 1)];
                    const bool nextAccumulates = next.kind == TriangleList::ParticleKind && next.material &&
                                                 next.material->cachedPicture && next.perInstance &&
                                                 next.material->kind != PreviewParticleMaterialKind &&
                                                 motionBlur->active && settings.viewKind == 7;
                    if (!nextAccumulates)
                        closeAccumulation();
                }
            }
            if (target->Texture() == pingPong.Target()->Texture())
                *target = *saved;

            // The counter must exceed the limit: with batchLimit 3 the commands are flushed after
            // the fourth batch.
            if (++batches > settings.batchLimit) {
                gl.Flush();
                batches = 0;
            }
            j = end + 1;
        }
    }
    // Covers an accumulation still open after the last batch, where no following list was there to
    // close it.
    if (accumulation && accumulationOpen())
        closeAccumulation();

    shaders.ReleaseProgram();
    pingPong.Target()->SetDimensions(W, H, downsample);
}

// --- the composition render --------------------------------------------------------------------------

void CompositionLayerMaterial::RenderComposition(const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                                                 Renderer& renderer, int downsample, const CanvasPtr&,
                                                 const TriangleListPtr&, const LightList*,
                                                 AlphaShadowMapCache*) {
    // The finished picture is left in the ping-pong's target. Layers from `stopLayer` on are left
    // out; the parameters without names are not used here.
    PingPong& pingPong = *renderer.pingPong;
    ResourceCacheManager& caches = *renderer.resourceCaches;
    const RenderSettings& settings = *renderer.renderSettings;
    FailureGuard guard([&] { RestoreRestingState(renderer); });

    renderer.UpdateMotionBlurAndFog(composition->RenderSettings());
    std::vector<GlaroCameraPtr> cameras;
    // Comes before the groups are built because it may replace the view camera they are collected
    // for.
    BuildCameraList(renderer, cameras);
    PrimitiveGroups groups;
    BuildRenderGroups(groupFlag, groups);
    PrimitiveGroups batchList;
    batchList.Reserve(groups.Count());
    FillBatchList(stopLayer, groups, batchList);

    if (settings.shadows) {
        PrepareShadows(stopLayer, groupFlag, renderer, downsample, batchList);
        // The shadow passes use the same renderer, so both ping-pong canvases are set to the
        // composition's size again before drawing.
        pingPong.Source()->SetDimensions(width, height, downsample);
        pingPong.Target()->SetDimensions(width, height, downsample);
    }

    const std::int32_t needWidth = std::min(width, settings.MaxWidth());
    const std::int32_t needHeight = std::min(height, settings.MaxHeight());
    const std::int32_t format = GlInternalFormatForBPC(pingPong.BitsPerChannel());
    const KtTexturePtr& targetTexture = pingPong.Target()->Texture();
    // A target too small in either direction is exchanged for a new one; a larger one is kept and
    // only its used area is set.
    if (needWidth > std::int32_t(targetTexture->Width()) ||
        std::int32_t(targetTexture->Height()) < needHeight) {
        const CanvasPtr source = pingPong.Source();
        Gl().BindTexture(source->Texture()->Target(), 0);
        auto grown = std::make_shared<Canvas>(
            caches.CreateTexture(needWidth, needHeight, format, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
        grown->SetDimensions(width, height, downsample);
        pingPong.AttachTarget(grown);
        source->BindTexture();
    }

    pingPong.Detach();
    CanvasPtr work;
    {
        // The ping-pong must be attached again whether or not the texture could be made.
        struct Reattach {
            PingPong& pingPong;
            // Runs at the end of the block on both paths, so the ping-pong is attached before
            // RenderTree starts or before the outer guard binds it.
            ~Reattach() { pingPong.Reattach(); }
        } reattach{pingPong};
        // The work canvas trades places with the ping-pong's target during the loop, so it gets
        // the same capped size and format.
        work = std::make_shared<Canvas>(
            caches.CreateTexture(needWidth, needHeight, format, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    }
    work->SetDimensions(width, height, downsample);

    RenderTree(batchList, renderer, downsample, work, camera, cameras);
}

// Looks through the composition's own lists in every group before entering nested compositions, so
// a direct match wins over a nested one.
bool CompositionLayerMaterial::FindLayerList(const kcore::KtID& layer, TriangleListPtr& containing,
                                             TriangleListPtr& found, bool recurse) {
    PrimitiveGroups groups;
    BuildRenderGroups(1, groups);
    for (const TriangleListList& group : groups)
        for (const TriangleListPtr& list : group)
            if (list && list->ownerID == layer) {
                found = list;
                // A null `containing` tells the caller that the layer lies directly in this
                // composition.
                containing.reset();
                return true;
            }
    if (!recurse)
        return false;
    for (const TriangleListList& group : groups)
        for (const TriangleListPtr& list : group) {
            if (!list || !list->material || list->material->kind != CompositionMaterialKind)
                continue;
            auto* nested = dynamic_cast<CompositionLayerMaterial*>(list->material.get());
            // The comparison with `this` stops a composition from searching itself through its own
            // list.
            if (nested && nested != this && nested->FindLayerList(layer, containing, found, true)) {
                // Each level overwrites the result on the way out, so the caller gets the list in
                // its own composition. If the root holds C1, C1 holds C2 and C2 holds the layer,
                // `containing` ends as the root's list for C1, while `found` stays the layer's
                // list.
                containing = list;
                return true;
            }
        }
    return false;
}

// --- the grade backdrop ------------------------------------------------------------------------------

void Renderer::RenderGradeBackdrop(const kcore::KtID& gradeLayer, std::uint8_t groupFlag,
                                   const TriangleListPtr& parent, int downsample,
                                   const CanvasPtr& gradeCanvas) {
    // Without a parent list the grade layer lies in the root composition.
    const AbstractMaterialPtr material = parent ? parent->material : rootMaterial;
    auto* composition = material && material->kind == CompositionMaterialKind
                            ? dynamic_cast<CompositionLayerMaterial*>(material.get())
                            : nullptr;
    if (!composition) {
        // Only a composition can lie beneath a grade layer; anything else shows nothing through it.
        pingPong->ClearCanvas(gradeCanvas, *shaderManager);
        return;
    }
    const GlApi& gl = Gl();
    pingPong->Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, pingPong->FrameBuffer()->Id());
    pingPong->Reattach();

    // Makes the grade canvas the target of the nested render, so its picture ends up there without
    // an extra copy.
    pingPong->AttachTarget(gradeCanvas);
    {
        // The second exchange gives the ping-pong its own target back, also after a failure.
        struct Exchange {
            PingPong& pingPong;
            const CanvasPtr& canvas;
            ~Exchange() { pingPong.AttachTarget(canvas); }
        } exchange{*pingPong, gradeCanvas};
        // The grade layer is passed as the stop layer, so just the layers that come before it are
        // drawn. If this throws, the nested guard runs first and the exchange back follows.
        composition->RenderComposition(gradeLayer, groupFlag, *this, downsample);
    }
}

} // namespace oxel::glaro::lib

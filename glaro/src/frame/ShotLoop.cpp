#include <caches/ResourceCacheManager.h>
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/RunForBlend.h>
#include <core/ShaderManager.h>
#include <frame/BatchRender.h>
#include <frame/CompositionRender.h>
#include <frame/LayerPair.h>
#include <frame/ShotLoop.h>
#include <geometry/ParticleGeometryPass.h>
#include <geometry/TriangleListRoles.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/InvalidLayerMaterial.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <records/LightData.h>
#include <records/MaterialProperties.h>

#include <project/CompositionRenderSettings.h>
#include <project/ImageAsset.h>
#include <project/ProjectSettings.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using namespace oxel::project;

namespace {

LightList GroupLights(const PrimitiveTree& tree, std::size_t group) {
    LightList lights;
    if (group < tree.nodeLights.size())
        for (const LightDataPtr& light : tree.nodeLights[group])
            lights.Append(light);
    return lights;
}

bool IsFloatTexture(const Canvas& canvas) {
    return canvas.Texture() && canvas.Texture()->InternalFormat() == GL_RGBA16F_ARB;
}

// A flat grade's blend draws the axis-aligned quad of its picture at the target's own pixels; on
// whole pixels every sample of a pixel it touches is covered and shaded at the pixel's centre, so
// the resolve of a multisampled draw gives back what a single-sampled draw writes. Shown for 8-bit
// canvases only.
bool GradeBlendsOnWholePixels(const Canvas& target, const Canvas& pingPongTarget,
                              const TriangleListVector& group, const ListRange& range,
                              const RenderContext& context, bool motionBlur, bool depthOfField) {
    if (!context.renderSettings->wholePixelGrades || range.first != range.last || motionBlur || depthOfField)
        return false;
    const TriangleList* list = group.at(std::size_t(range.first)).get();
    if (!list || list->kind != TriangleList::LayerKind || list->mode != 0 || !MaterialOf(*list) ||
        MaterialOf(*list)->kind != GradeMaterialKind)
        return false;
    if (IsFloatTexture(target) || IsFloatTexture(pingPongTarget) || target.RequestedWidth() <= 0 ||
        target.RequestedHeight() <= 0 || target.RenderedWidth() != std::uint32_t(target.RequestedWidth()) ||
        target.RenderedHeight() != std::uint32_t(target.RequestedHeight()))
        return false;
    const AbstractMaterial::Point2 offset = MaterialOf(*list)->PostFilterOffset();
    return std::isfinite(offset.x) && std::isfinite(offset.y) && std::floor(offset.x) == offset.x &&
           std::floor(offset.y) == offset.y;
}

// Runs `onFailure` when the scope is left by an exception.
template <typename F> class FailureGuard {
public:
    explicit FailureGuard(F onFailure)
        : onFailure_(std::move(onFailure)), exceptions_(std::uncaught_exceptions()) {}
    ~FailureGuard() {
        if (std::uncaught_exceptions() > exceptions_) {
            try {
                onFailure_();
            } catch (...) {
                // The first failure is the one the caller must see.
            }
        }
    }
    FailureGuard(const FailureGuard&) = delete;
    FailureGuard& operator=(const FailureGuard&) = delete;

private:
    F onFailure_;
    int exceptions_;
};

// The picture drawn so far, in canvas `from`, copied into the ping-pong's target canvas.
void BlitIntoTarget(PingPong& pingPong, const CanvasPtr& from, int downsample) {
    pingPong.Unbind();
    pingPong.Target()->CopyFrom(from, pingPong.FrameBuffer(), pingPong.MultisampleFrameBuffer(), downsample,
                                false);
    pingPong.Bind();
}

// The depth-of-field step of a particle batch: the whole-frame pass over the batch's picture.
DepthOfFieldBatchSteps DepthOfFieldSteps() {
    DepthOfFieldBatchSteps steps;
    steps.render = [](RenderContext& context, PingPong&, int downsample, const CanvasPtr&,
                      const CanvasPtr& source, const TriangleListVector& group, const ListRange& range,
                      const GlaroCameraPtr& camera) {
        context.depthOfFieldRenderer->Render(context, context.pingPong, downsample, *context.resourceCaches,
                                             source, group, range, camera);
    };
    return steps;
}

// --- the shadow maps ----------------------------------------------------------------------------------

// Renders the alpha shadow maps of one run of shadow-receiving lists for the group's lights.
void RenderShadowRun(CompositionLayerMaterial& shot, std::uint8_t groupFlag, RenderContext& context,
                     int downsample, const TriangleListVector& group, const ListRange& run,
                     const LightList& lights) {
    if (lights.Count() == 0)
        return;
    // The receivers as plain triangles, three points each, from every list's strip.
    TriangleSoup receivers;
    for (std::int32_t k = run.first; k <= run.last; ++k) {
        const std::vector<kcore::matl::KtPoint3_32f>& points = Positions(*group[std::size_t(k)]);
        for (std::size_t t = 0; t + 2 < points.size(); ++t)
            receivers.insert(receivers.end(), {points[t], points[t + 1], points[t + 2]});
    }
    shot.shadowMaps->RenderShadowMaps(groupFlag != 0, context, downsample, float(shot.pixelAspect),
                                      group[std::size_t(run.first)]->geometry.stamp, receivers, lights,
                                      *shot.tree);
}

// Renders the alpha shadow maps of the batch list's shadow-receiving runs into the scene's
// shadow-map set, with motion blur and fog off meanwhile. When a run's first list faces the camera
// the batch list is filled again from freshly built groups.
void PrepareShadows(CompositionLayerMaterial& shot, const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                    RenderContext& context, int downsample, PrimitiveGroups& batchList) {
    shot.shadowMaps->Clear();
    const CompositionRenderSettings& own = shot.composition->RenderSettings();
    // Whatever happens in a shadow pass, the composition's own motion blur and fog come back.
    struct Restore {
        RenderContext& context;
        const CompositionRenderSettings& own;
        ~Restore() { context.services.UpdateMotionBlurAndFog(own); }
    } restore{context, own};

    const PrimitiveTree& tree = *shot.tree;
    const std::int32_t limit = std::max(context.renderSettings->batchLimit, 0);
    bool rebuild = false;
    for (std::size_t i = 0; i < batchList.Count(); ++i) {
        if (i >= tree.nodes.size() || tree.nodes[i]->IsEmpty())
            continue;
        CompositionRenderSettings plain;
        plain.SetFogEnabled(false);
        plain.SetMotionBlurEnabled(false);
        context.services.UpdateMotionBlurAndFog(plain);

        const TriangleListVector& group = batchList[i].Items();
        const LightList lights = GroupLights(tree, i);
        std::size_t j = 0;
        while (j < group.size()) {
            const TriangleList& first = *group[j];
            std::size_t end = j;
            while (end + 1 < group.size() && end - j < std::size_t(limit) &&
                   group[end + 1]->geometry.stamp == first.geometry.stamp)
                ++end;
            if (first.mode == 1) {
                rebuild = rebuild || first.orientMode != 0;
                if (first.properties && first.properties->receiveShadows &&
                    first.kind != TriangleList::ParticleKind)
                    RenderShadowRun(shot, groupFlag, context, downsample, group,
                                    ListRange{std::int32_t(j), std::int32_t(end)}, lights);
            }
            j = end + 1;
        }
        context.services.UpdateMotionBlurAndFog(own);
    }
    if (rebuild) {
        batchList.Clear();
        PrimitiveGroups groups;
        shot.BuildRenderGroups(groupFlag, groups);
        CompositionLayerMaterial::FillBatchList(stopLayer, groups, batchList);
    }
}

// --- the loop over the batch list ---------------------------------------------------------------------

// One pass of RenderTree: what the frame's batches share, from the clears at the start to the
// accumulation closed at the end.
class TreeRun {
public:
    TreeRun(CompositionLayerMaterial& shot, RenderContext& context, int downsample, CanvasPtr& target,
            const GlaroCameraPtr& viewCamera, const std::vector<GlaroCameraPtr>& cameras);

    // The clears the first draw needs, and the depth map and accumulation canvas of the frame.
    void Open();
    void DrawGroups(PrimitiveGroups& batchList);
    void Close();
    // After a throw: the accumulation and the caller's handle put back, the resting state restored.
    void Recover();

private:
    // Draws the batch that starts at j and answers where the next begins.
    std::int32_t DrawBatch(TriangleListVector& group, std::int32_t j, const LightList& lights,
                           bool lastGroup);
    bool DrawPairInOnePass(const TriangleListVector& group, std::int32_t j, std::int32_t end,
                           const LightList& lights, bool dofApplies, bool overwrite, bool lastGroup);
    // Binds the canvas the batch draws into: the accumulation, the ping-pong's target or `target`.
    void BindBatchTarget(const TriangleList& item, bool blurred, bool dofPath);
    // The first list's material renders its picture; a failed render shows the placeholder.
    void RenderBatchPicture(TriangleListVector& group, std::int32_t j, std::int32_t end,
                            const LightList& lights, AlphaShadowMapCache* shadowList);
    void CompositeBatch(TriangleListVector& group, const ListRange& range, const LightList& lights,
                        AlphaShadowMapCache* shadowList, bool blurred, bool dofApplies, bool dofPath);
    void FlushWhenDue(const TriangleListVector& group, std::int32_t end);
    // The particle lists' motion corners and subdivision, before the group's batches draw.
    void PrepareParticles(const TriangleListVector& group);
    // Clears the frame's target and, unless `leaveScratch`, the scratch canvas.
    void ClearTargets(bool leaveScratch = false);
    bool FirstBatchLeavesScratch(const TriangleListVector& group, const ListRange& range, bool blurred,
                                 bool dofApplies) const;
    void CloseAccumulation();
    bool AccumulationOpen() const { return eightBit && IsFloatTexture(*pingPong.Target()); }

    CompositionLayerMaterial& shot;
    RenderContext& context;
    const int downsample;
    CanvasPtr& target;
    const GlaroCameraPtr& viewCamera;
    const std::vector<GlaroCameraPtr>& cameras;
    const GlApi& gl;
    PingPong& pingPong;
    ShaderManager& shaders;
    ResourceCacheManager& caches;
    const RenderSettings& settings;
    MotionBlurRenderer* motionBlur;
    const std::int32_t W, H;
    const std::int32_t limitWidth, limitHeight;
    const bool eightBit;
    const bool wantMultisample;
    const bool motionBlurActive;
    const bool dofCamera;

    InvalidLayerMaterial fallback{1, ImageAsset::OfflineWidth(), ImageAsset::OfflineHeight()};
    // A frame whose first draw is a pair over the whole picture needs neither clear: the pair writes
    // every texel of the target it uses (and clears its margin), and the other canvas is then a
    // scratch canvas, as it is after any first batch. Every other first draw has both cleared first.
    bool cleared = false;
    std::shared_ptr<DepthMap> depthMap;
    CanvasPtr accumulation;
    std::shared_ptr<Canvas> saved;
    const DepthOfFieldBatchSteps dofSteps = DepthOfFieldSteps();
    std::int32_t batches = 0;
    MultisampleRun run;
};

TreeRun::TreeRun(CompositionLayerMaterial& shot_, RenderContext& context_, int downsample_,
                 CanvasPtr& target_, const GlaroCameraPtr& viewCamera_,
                 const std::vector<GlaroCameraPtr>& cameras_)
    : shot(shot_), context(context_), downsample(downsample_), target(target_), viewCamera(viewCamera_),
      cameras(cameras_), gl(Gl()), pingPong(*context_.pingPong), shaders(*context_.shaderManager),
      caches(*context_.resourceCaches), settings(*context_.renderSettings),
      motionBlur(context_.motionBlurRenderer.get()), W(shot_.width), H(shot_.height),
      limitWidth(std::min(W, settings.MaxWidth())), limitHeight(std::min(H, settings.MaxHeight())),
      eightBit(pingPong.BitsPerChannel() == oxel::project::BPC_8BitInteger),
      wantMultisample(downsample == 3 && settings.SampleCount() > 0 &&
                      !(pingPong.BitsPerChannel() == oxel::project::BPC_16BitFloat &&
                        !context_.floatMultisampleSupported)),
      motionBlurActive(motionBlur && motionBlur->active && settings.viewKind == NoViewerCamera),
      dofCamera(viewCamera && viewCamera->RenderCamera() && viewCamera->RenderCamera()->depthOfField) {}

void TreeRun::ClearTargets(bool leaveScratch) {
    if (cleared)
        return;
    cleared = true;
    if (target && leaveScratch)
        ++context.canvasClearsLeft;
    else if (target)
        pingPong.Clear(shaders, ClearArea::Whole(), target);
    pingPong.Clear(shaders);
}

// Until BindBatchTarget exchanges it into the ping-pong, `target` is the canvas a batch's picture is
// drawn in, and the frame's picture the ping-pong's target. A first batch that draws its picture
// without reading that canvas (AbstractMaterial::LeavesCanvasesUnread) and composites it in place,
// single-sampled, never reads it either; after the first batch it is a scratch canvas as always. Its
// clear would be a pass of its own before the frame's only draw.
bool TreeRun::FirstBatchLeavesScratch(const TriangleListVector& group, const ListRange& range, bool blurred,
                                      bool dofApplies) const {
    const TriangleList& item = *group[std::size_t(range.first)];
    const AbstractMaterial* material = MaterialOf(item);
    if (!material || blurred || dofCamera || AccumulationOpen() || item.kind != TriangleList::LayerKind ||
        item.mode != 0 || material->Draws() != MaterialDraws::Shared ||
        !material->DrawsWithTheSharedPaths() || material->kind == WorldGridMaterialKind ||
        context.services.CompositorForKind(item.kind) != context.planarCompositor.get() ||
        !context.planarCompositor->TargetState(material->geometryWord).drawsInPlace ||
        !material->LeavesCanvasesUnread(context))
        return false;
    // As CompositeBatch decides: single-sampled, where the draw lies on whole pixels.
    const bool samplesWanted =
        wantMultisample && (context.floatMultisampleSupported ||
                            (!IsFloatTexture(*pingPong.Target()) && !IsFloatTexture(*target)));
    return !samplesWanted ||
           DrawsOnWholePixels(float(shot.pixelAspect), *target, group, range, context, blurred, dofApplies);
}

// The accumulation ends with the RGBA16F texture back in the accumulation canvas and the picture
// copied into the ping-pong's own target.
void TreeRun::CloseAccumulation() {
    DrawLeftFrameDraw();
    pingPong.AttachTarget(accumulation);
    if (target && target->Texture() == accumulation->Texture())
        *target = *saved;
    BlitIntoTarget(pingPong, accumulation, downsample);
}

void TreeRun::Open() {
    if (!settings.oneLayerPairPass || dofCamera || !pingPong.ContentMayStandInForClear())
        ClearTargets();
    if (dofCamera) {
        pingPong.Detach();
        depthMap = std::make_shared<DepthMap>(context, std::uint32_t(W), std::uint32_t(H), W, H, downsample);
        pingPong.Reattach();
    }
    if (motionBlurActive && eightBit) {
        pingPong.Detach();
        accumulation = std::make_shared<Canvas>(caches.CreateTexture(
            limitWidth, limitHeight, GL_RGBA16F_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
        accumulation->SetDimensions(W, H, downsample);
        pingPong.Reattach();
    }
    saved = std::make_shared<Canvas>(*target);
}

void TreeRun::Recover() {
    if (accumulation && AccumulationOpen())
        pingPong.AttachTarget(accumulation);
    if (target && (target->Texture() == pingPong.Target()->Texture() ||
                   (accumulation && target->Texture() == accumulation->Texture())))
        *target = *saved;
    ClearWorkResources(context.workResources);
    context.services.ReturnToRestingState(RestingFramebuffer::PingPong);
}

void TreeRun::DrawGroups(PrimitiveGroups& batchList) {
    for (std::size_t i = 0; i < batchList.Count(); ++i) {
        TriangleListVector& group = batchList[i].Items();
        PrepareParticles(group);
        const LightList lights = GroupLights(*shot.tree, i);
        CloseMultisampleRun(pingPong, run);
        const auto count = std::int32_t(group.size());
        std::int32_t j = 0;
        while (j < count)
            j = DrawBatch(group, j, lights, i + 1 == batchList.Count());
    }
}

// The lit draw of a motion-blurred particle takes its instances from the corners this pass places for
// each camera sample; without them every instance would be the degenerate quad at the origin.
void TreeRun::PrepareParticles(const TriangleListVector& group) {
    if (std::none_of(group.begin(), group.end(),
                     [](const TriangleListPtr& list) { return IsParticleList(*list); }))
        return;
    std::vector<ViewFrustumPtr> sampleViews;
    sampleViews.reserve(cameras.size());
    for (const GlaroCameraPtr& sample : cameras)
        sampleViews.push_back(sample ? sample->Frustum() : nullptr);
    Camera renderView;
    if (viewCamera && viewCamera->RenderCamera()) {
        renderView = *viewCamera->RenderCamera();
    } else {
        renderView.imagePlaneWidth = std::uint32_t(std::max(W, 0));
        renderView.imagePlaneHeight = std::uint32_t(std::max(H, 0));
    }
    RunParticleGeometryPass(group, sampleViews, renderView);
}

void TreeRun::Close() {
    CloseMultisampleRun(pingPong, run);
    if (accumulation && AccumulationOpen())
        CloseAccumulation();
    ClearTargets();

    shaders.ReleaseProgram();
    pingPong.Target()->SetDimensions(W, H, downsample);
}

std::int32_t TreeRun::DrawBatch(TriangleListVector& group, std::int32_t j, const LightList& lights,
                                bool lastGroup) {
    const TriangleList& item = *group[std::size_t(j)];
    AbstractMaterial& material = *MaterialOf(item);
    AbstractCompositor& compositor = *context.services.CompositorForKind(item.kind);
    const std::int32_t end = FindBatchEnd(context, std::int32_t(lights.Count()), compositor, group, j);
    const ListRange range{j, end};
    context.services.UpdateMotionBlurAndFog(shot.composition->RenderSettings());

    const bool dofApplies = DepthOfFieldApplies(context, viewCamera);
    // Nothing such a batch writes reaches the picture. Drawn, it would be single-sampled and so end
    // the open multisample run: that run ends all the same.
    Canvas sized(*target);
    sized.SetDimensions(W, H, downsample);
    if (CoveredByLaterSolid(shot, sized, group, range, context, dofApplies)) {
        CloseMultisampleRun(pingPong, run);
        ++context.coveredBatchesSkipped;
        return end + 1;
    }

    if (DrawPairInOnePass(group, j, end, lights, dofApplies, !cleared, lastGroup)) {
        cleared = true;
        CloseMultisampleRun(pingPong, run);
        ++batches;
        return end + 2;
    }
    const bool blurred = motionBlurActive && item.perInstance;
    const bool leaveScratch =
        !cleared && target && FirstBatchLeavesScratch(group, range, blurred, dofApplies);
    ClearTargets(leaveScratch);
    // Such a batch draws nothing into the frame's target before its composite. One flat list is one
    // quad, whose triangles cover no pixel twice, so that composite may write its source over the clear.
    if (leaveScratch && range.first == range.last)
        context.clearedTarget = pingPong.Target()->Texture().get();

    const bool particle = item.kind == TriangleList::ParticleKind;
    if (blurred)
        motionBlur->SetCameras(cameras);
    const bool dofPath = particle && material.kind != PreviewParticleMaterialKind && dofApplies;
    BindBatchTarget(item, blurred, dofPath);

    // The batch sees the maps its first list receives, and none when it receives nothing.
    AlphaShadowMapCache* shadowList = nullptr;
    if (lights.Count() > 0 && ReceivesShadowMaps(item)) {
        shot.shadowMaps->SelectReceiver(item.geometry.stamp, lights);
        shadowList = shot.shadowMaps.get();
    }
    // A flat layer of the shared draws, composited right after its effects, may have its last run of
    // pixel stages drawn by that composite (RunMayGoIntoBlend): nothing else reads its picture between.
    const bool runMayGoIntoBlend =
        settings.runsIntoBlend && eightBit && !particle && !blurred && item.kind == TriangleList::LayerKind &&
        (item.mode == 0 || !viewCamera) && material.Draws() == MaterialDraws::Shared &&
        material.DrawsWithTheSharedPaths() && material.kind != WorldGridMaterialKind;
    const RunMayGoIntoBlend mayGoIntoBlend(runMayGoIntoBlend ? &material : nullptr);
    if (material.kind != WorldGridMaterialKind)
        RenderBatchPicture(group, j, end, lights, shadowList);
    CompositeBatch(group, range, lights, shadowList, blurred, dofApplies, dofPath);
    context.clearedTarget = nullptr;
    if (target->Texture() == pingPong.Target()->Texture())
        *target = *saved;
    FlushWhenDue(group, end);
    return end + 1;
}

// Draws the batch at j and the next in one pass when both are single full-frame layers at their own
// pixels (PairsWithNext); true when it drew them, false when nothing was drawn. With `overwrite` the
// target was not cleared and the pair is written over it (DrawLayerPair); with `lastGroup` too and
// the pair ending its group, it may be left undrawn for the planes read-back.
bool TreeRun::DrawPairInOnePass(const TriangleListVector& group, std::int32_t j, std::int32_t end,
                                const LightList& lights, bool dofApplies, bool overwrite, bool lastGroup) {
    const auto count = std::int32_t(group.size());
    if (end != j || end + 1 >= count || !context.renderSettings->oneLayerPairPass)
        return false;
    // Only the pair that is the outermost tree's whole picture may be left to the planes pass:
    // nothing drawn before it, nothing after.
    const bool mayLeave = overwrite && lastGroup && j + 2 == count &&
                          context.renderSettings->pairsMixedIntoPlanes &&
                          FrameDrawMayBeLeft(static_cast<const AbstractMaterial*>(&shot), 1);
    const TriangleList& lower = *group[std::size_t(j)];
    const TriangleList& upper = *group[std::size_t(j + 1)];
    if (!MaterialOf(lower) || !MaterialOf(upper))
        return false;
    AbstractCompositor& compositor = *context.services.CompositorForKind(upper.kind);
    const std::int32_t nextEnd =
        FindBatchEnd(context, std::int32_t(lights.Count()), compositor, group, j + 1);
    Canvas sized(*target);
    sized.SetDimensions(W, H, downsample);
    LayerPairQuery query;
    query.target = &sized;
    query.group = &group;
    query.first = j;
    query.firstEnd = end;
    query.secondEnd = nextEnd;
    query.pixelAspect = float(shot.pixelAspect);
    query.wantMultisample = wantMultisample;
    query.motionBlurActive = motionBlurActive;
    query.depthOfField = dofApplies;
    if (!PairsWithNext(query, context) ||
        CoveredByLaterSolid(shot, sized, group, ListRange{j + 1, j + 1}, context, dofApplies))
        return false;
    pingPong.AttachTarget(target);
    target->SetDimensions(W, H, downsample);
    const float aspect = float(shot.pixelAspect);
    static const LightList noLights;
    if (MaterialOf(lower)->Render(target, group, std::size_t(j), viewCamera, context, downsample, aspect,
                                  noLights, nullptr) != 0)
        return false;
    const CanvasPtr lowerPicture = pingPong.Source();
    bool drawn = false;
    if (MaterialOf(upper)->Render(target, group, std::size_t(j + 1), viewCamera, context, downsample, aspect,
                                  noLights, nullptr) == 0)
        drawn = DrawLayerPair(target, lower, upper, lowerPicture, context, downsample, aspect, overwrite,
                              mayLeave);
    if (!drawn) {
        // The lower layer is drawn on its own from its own picture; the upper follows as usual.
        pingPong.BindTexture(lowerPicture);
        return false;
    }
    if (target->Texture() == pingPong.Target()->Texture())
        *target = *saved;
    return true;
}

void TreeRun::BindBatchTarget(const TriangleList& item, bool blurred, bool dofPath) {
    const AbstractMaterial& material = *MaterialOf(item);
    const bool particle = item.kind == TriangleList::ParticleKind;
    if (particle && material.kind != PreviewParticleMaterialKind && blurred && accumulation &&
        !IsFloatTexture(*pingPong.Target())) {
        accumulation->SetDimensions(pingPong.Target()->RequestedWidth(), pingPong.Target()->RequestedHeight(),
                                    downsample);
        pingPong.AttachTarget(accumulation);
        BlitIntoTarget(pingPong, accumulation, downsample);
    }

    if (particle && material.cachedPicture && !dofPath) {
        *saved = *target;
        *target = *pingPong.Target();
    } else {
        pingPong.AttachTarget(target);
    }
    target->SetDimensions(W, H, downsample);
}

void TreeRun::RenderBatchPicture(TriangleListVector& group, std::int32_t j, std::int32_t end,
                                 const LightList& lights, AlphaShadowMapCache* shadowList) {
    AbstractMaterial& material = *MaterialOf(*group[std::size_t(j)]);
    const float aspect = float(shot.pixelAspect);
    if (material.Render(target, group, std::size_t(j), viewCamera, context, downsample, aspect, lights,
                        shadowList) == 1) {
        fallback.Render(target, group, std::size_t(j), viewCamera, context, downsample, aspect, lights,
                        shadowList);
        for (std::int32_t k = j; k <= end; ++k)
            group[std::size_t(k)]->SetTextureEnvMode(
                std::make_shared<TextureEnvMode>(3, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    }
    const Canvas& pingPongTarget = *pingPong.Target();
    if (!material.cachedPicture && (std::int32_t(pingPongTarget.Texture()->Width()) < limitWidth ||
                                    std::int32_t(pingPongTarget.Texture()->Height()) < limitHeight)) {
        const CanvasPtr source = pingPong.Source();
        source->UnbindTexture();
        const std::int32_t format =
            target ? target->Texture()->InternalFormat() : GlInternalFormatForBPC(pingPong.BitsPerChannel());
        const auto grown = std::make_shared<Canvas>(
            caches.CreateTexture(limitWidth, limitHeight, format, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
        grown->SetDimensions(W, H, downsample);
        pingPong.AttachTarget(grown);
        source->BindTexture();
    }
}

void TreeRun::CompositeBatch(TriangleListVector& group, const ListRange& range, const LightList& lights,
                             AlphaShadowMapCache* shadowList, bool blurred, bool dofApplies, bool dofPath) {
    const float aspect = float(shot.pixelAspect);
    const bool samplesWanted =
        wantMultisample && (context.floatMultisampleSupported ||
                            (!IsFloatTexture(*pingPong.Target()) && !IsFloatTexture(*target)));
    const bool inPlaceOnWholePixels =
        samplesWanted && DrawsOnWholePixels(aspect, *target, group, range, context, blurred, dofApplies);
    const bool blendOnWholePixels =
        samplesWanted && !inPlaceOnWholePixels &&
        BlendsOnWholePixels(aspect, *target, group, range, context, blurred, dofApplies);
    const bool multisample =
        samplesWanted && !inPlaceOnWholePixels && !blendOnWholePixels &&
        !GradeBlendsOnWholePixels(*target, *pingPong.Target(), group, range, context, blurred, dofApplies);
    if (blendOnWholePixels)
        ++context.blendsDrawnSingleSampled;
    // Only the batches of a run draw into its buffer; any other draws over a whole target.
    if (!multisample || dofPath)
        CloseMultisampleRun(pingPong, run);
    if (dofPath) {
        RenderBatchWithDepthOfField(shot, target, group, range, viewCamera, lights, multisample, W, H,
                                    shadowList, depthMap, dofSteps, context, downsample);
        return;
    }
    const std::int32_t j = range.first, end = range.last;
    const auto count = std::int32_t(group.size());
    std::uint8_t lookAhead = 0;
    if (end + 1 < count) {
        const TriangleList& next = *group[std::size_t(end + 1)];
        lookAhead =
            next.kind == TriangleList::ParticleKind && MaterialOf(next) && MaterialOf(next)->cachedPicture;
    }
    if (multisample && run.end < j)
        PlanMultisampleRun(run, context, group, j, std::int32_t(lights.Count()), viewCamera, *target, aspect,
                           motionBlurActive, dofApplies);
    RenderBatch(shot, target, group, range, viewCamera, lights, blurred, dofApplies, multisample, W, H,
                shadowList, depthMap, context, downsample, lookAhead, multisample ? &run : nullptr);
    if (end + 1 < count && accumulation && AccumulationOpen()) {
        const TriangleList& next = *group[std::size_t(end + 1)];
        const bool nextAccumulates = next.kind == TriangleList::ParticleKind && MaterialOf(next) &&
                                     MaterialOf(next)->cachedPicture && next.perInstance &&
                                     MaterialOf(next)->kind != PreviewParticleMaterialKind &&
                                     motionBlur->active && settings.viewKind == NoViewerCamera;
        if (!nextAccumulates)
            CloseAccumulation();
    }
}

// The flush that keeps the driver's queue short waits while the next batch draws into the same
// target: in an open multisample run its batches share one buffer, and a particle batch with a
// cached picture composites straight into the target. A flush between them would hand the software
// rasteriser the same target twice.
void TreeRun::FlushWhenDue(const TriangleListVector& group, std::int32_t end) {
    const auto count = std::int32_t(group.size());
    const TriangleList* next = end + 1 < count ? group[std::size_t(end + 1)].get() : nullptr;
    const bool nextDrawsStraightIn = next && next->kind == TriangleList::ParticleKind && MaterialOf(*next) &&
                                     MaterialOf(*next)->cachedPicture;
    if (++batches > settings.batchLimit && !run.buffer && !nextDrawsStraightIn) {
        gl.Flush();
        batches = 0;
    }
}

// Grows the ping-pong's target to the part of the composition the settings allow, when it is
// smaller, and answers the working canvas of exactly the composition's size.
CanvasPtr MakeWorkCanvas(const CompositionLayerMaterial& shot, RenderContext& context, int downsample) {
    PingPong& pingPong = *context.pingPong;
    ResourceCacheManager& caches = *context.resourceCaches;
    const RenderSettings& settings = *context.renderSettings;
    const std::int32_t width = shot.width, height = shot.height;
    const std::int32_t needWidth = std::min(width, settings.MaxWidth());
    const std::int32_t needHeight = std::min(height, settings.MaxHeight());
    const std::int32_t format = GlInternalFormatForBPC(pingPong.BitsPerChannel());
    const KtTexturePtr& targetTexture = pingPong.Target()->Texture();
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
            ~Reattach() { pingPong.Reattach(); }
        } reattach{pingPong};
        // Exactly the composition's size: layers are drawn into this canvas at its scale, and a
        // larger texture lent from the pool (whatever an earlier frame left there) would draw a layer
        // larger than the composition at another scale than a fresh engine does.
        work = std::make_shared<Canvas>(
            caches.CreateTexture(needWidth, needHeight, format, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    }
    work->SetDimensions(width, height, downsample);
    return work;
}

} // namespace

void ShotLoop::RenderTree(CompositionLayerMaterial& shot, PrimitiveGroups& batchList, RenderContext& context,
                          int downsample, CanvasPtr& target, const GlaroCameraPtr& viewCamera,
                          const std::vector<GlaroCameraPtr>& cameras) {
    if (!target)
        throw std::invalid_argument("CompositionLayerMaterial::RenderTree: no target canvas");
    const TreeOnThread nested;
    TreeRun loop(shot, context, downsample, target, viewCamera, cameras);
    loop.Open();
    FailureGuard guard([&] { loop.Recover(); });
    loop.DrawGroups(batchList);
    loop.Close();
}

void ShotLoop::Render(CompositionLayerMaterial& shot, const kcore::KtID& stopLayer, std::uint8_t groupFlag,
                      RenderContext& context, int downsample) {
    PingPong& pingPong = *context.pingPong;
    const RenderSettings& settings = *context.renderSettings;
    // A frame's render stays in the context it began in.
    const ContextPin sameContext;
    FailureGuard guard([&] { context.services.ReturnToRestingState(RestingFramebuffer::PingPong); });

    context.services.UpdateMotionBlurAndFog(shot.composition->RenderSettings());
    std::vector<GlaroCameraPtr> cameras;
    shot.BuildCameraList(context, cameras);
    PrimitiveGroups groups;
    shot.BuildRenderGroups(groupFlag, groups);
    PrimitiveGroups batchList;
    batchList.Reserve(groups.Count());
    CompositionLayerMaterial::FillBatchList(stopLayer, groups, batchList);

    if (settings.shadows) {
        PrepareShadows(shot, stopLayer, groupFlag, context, downsample, batchList);
        pingPong.Source()->SetDimensions(shot.width, shot.height, downsample);
        pingPong.Target()->SetDimensions(shot.width, shot.height, downsample);
    }

    CanvasPtr work = MakeWorkCanvas(shot, context, downsample);
    RenderTree(shot, batchList, context, downsample, work, shot.camera, cameras);
}

} // namespace oxel::glaro::lib

#include <compositing/BatchScreenBox.h>
#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RunForBlend.h>
#include <core/ShaderManager.h>
#include <frame/KindDraws.h>
#include <frame/LayerDraws.h>
#include <frame/LayerPictures.h>
#include <frame/LitBatch.h>
#include <frame/LitRun.h>
#include <frame/TextDraws.h>
#include <geometry/Camera.h>
#include <geometry/CameraFacing.h>
#include <geometry/ParticleGeometryPass.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <materials/GradeLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <materials/TextLayerMaterial.h>
#include <materials/WorldGridMaterial.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The two working canvases of the depth-of-field and motion-sample paths: the work canvases the
// batch path made for this batch, or else the renderer's kept ones; none when neither has two.
const std::vector<CanvasPtr>* WorkingCanvases(const RenderContext& context) {
    const auto usable = [](const std::vector<CanvasPtr>& canvases) {
        return canvases.size() >= 2 && canvases[0] && canvases[1];
    };
    if (usable(context.workResources.canvases))
        return &context.workResources.canvases;
    if (context.canvasCache && usable(context.canvasCache->working))
        return &context.canvasCache->working;
    return nullptr;
}

// A range that starts inside the lists and does not end before it starts. A last index past the
// lists is cut to the last list.
bool UsableRange(const TriangleListVector& lists, const ListRange& range, ListRange& out) {
    if (range.first < 0 || std::size_t(range.first) >= lists.size() || range.last < range.first)
        return false;
    out.first = range.first;
    out.last = std::min<std::int64_t>(range.last, std::int64_t(lists.size()) - 1);
    return true;
}

// The entry's quad with one model matrix per motion sample for the camera, as a new "3D Plane"
// list of the entry's material; none when the entry has no material or no sample.
TriangleListPtr SampledList(const TriangleList& entry, const GlaroCameraPtr& camera) {
    if (!MaterialOf(entry))
        return nullptr;
    std::vector<ViewFrustumPtr> views;
    std::vector<KtMatrix44_32f> quads;
    std::vector<KtPoint3_32f> corners;
    for (std::size_t j = 0; j < entry.geometry.modelMatrices.size(); ++j) {
        views.push_back(camera ? camera->Frustum() : nullptr);
        std::array<KtPoint3_32f, 4> sampleCorners = MaterialOf(entry)->BuildLayerQuad(corners);
        quads.push_back(BuildQuadGeometryClipped(entry, views, j, sampleCorners));
    }
    if (quads.empty())
        return nullptr;
    MaterialOf(entry)->BuildLayerQuad(corners);
    const LayerGeometry geometry = BuildLayerGeometry(entry.geometry.stamp, corners, entry.geometry.matrix,
                                                      quads, entry.geometry.rotation);
    return std::make_shared<TriangleList>(
        TriangleList::LayerKind, geometry, 1, entry.textureEnv, MaterialPtrOf(entry), entry.ownerID,
        entry.properties, entry.perInstance, entry.visible, entry.castShadowsWhenHidden, entry.orientUpright,
        entry.orientMode, entry.classifyByVertices, nullptr, std::vector<ClipPlanePtr>{});
}

// Where a multisampled sample draw of the list built[0] can reach the canvas it resolves into: the
// lit draw through the camera, resolved in place, stays inside its corners. Motion samples
// accumulate from the whole canvas and keep it whole, as does every other draw.
std::optional<PixelRect> SampleBounds(const AbstractMaterial& material, const TriangleListVector& built,
                                      const GlaroCameraPtr& camera, RenderContext& context,
                                      const Canvas& canvas) {
    const TriangleList& sampled = *built.at(0);
    const bool motionBlurActive = context.motionBlurRenderer && context.motionBlurRenderer->active;
    if (!context.renderSettings->boundedMultisampleBatches || !material.DrawsWithTheSharedPaths() ||
        sampled.mode != 1 || !camera || !camera->RenderCamera() ||
        (sampled.perInstance && motionBlurActive) ||
        !context.services.CompositorForKind(sampled.kind)->TargetState(0).drawsInPlace)
        return std::nullopt;
    return ProjectedCornersBox(built, ListRange{0, 0}, camera->ClipMatrix() * camera->EyeMatrixView(),
                               std::int32_t(canvas.RenderedWidth()), std::int32_t(canvas.RenderedHeight()));
}

} // namespace

std::unique_ptr<LayerDraws> DrawsFor(AbstractMaterial& material) {
    switch (material.Draws()) {
    case MaterialDraws::Text:
        return std::make_unique<TextDraws>(static_cast<TextLayerMaterial&>(material));
    case MaterialDraws::Grade:
        return std::make_unique<GradeDraws>(static_cast<GradeLayerMaterial&>(material));
    case MaterialDraws::ParticlePoints:
        return std::make_unique<ParticlePointDraws>(static_cast<PreviewParticleLayerMaterial&>(material));
    case MaterialDraws::WorldGrid:
        return std::make_unique<WorldGridDraws>(static_cast<WorldGridMaterial&>(material));
    case MaterialDraws::Shared:
        break;
    }
    return std::make_unique<LayerDraws>(material);
}

std::int32_t CompositeLayer(AbstractMaterial& material, const CanvasPtr& target,
                            std::shared_ptr<DepthMap>& depthMap, const TriangleListVector& lists,
                            const ListRange& range, const GlaroCameraPtr& camera, RenderContext& context,
                            int downsample, float scale, const LightList& lights,
                            AlphaShadowMapCache* shadowMaps, const KtRenderBufferPtr& multisample,
                            std::uint8_t lookAhead) {
    return DrawsFor(material)->Composite(target, depthMap, lists, range, camera, context, downsample, scale,
                                         lights, shadowMaps, multisample, lookAhead);
}

std::int32_t LayerDraws::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                   const TriangleListVector& lists, const ListRange& range,
                                   const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                   float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                   const KtRenderBufferPtr& multisample, std::uint8_t lookAhead) {
    const std::int32_t width = material.width;
    const std::int32_t height = material.height;
    const std::int32_t geometryWord = material.geometryWord;
    if (!target || lists.empty()) {
        // No scene: the current picture as one full quad, rows flipped.
        DrawRunLeftForBlend();
        PingPong& pingPong = *context.pingPong;
        const Canvas& source = *pingPong.Source();
        const float s1 = source.MaxS();
        const float t1 = source.MaxT();
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        context.shaderManager->ReleaseProgram();
        DrawCanvasQuad(*pingPong.Target(), TexturedQuad{0, 0, w, h, 0, t1, s1, 0},
                       std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0)), downsample,
                       *context.shaderManager->ProgramTable(), KtShaderProgramTable::TextureRGBA);
        return 0;
    }
    ListRange usable;
    if (!UsableRange(lists, range, usable) || !lists[std::size_t(usable.first)])
        return 0;
    const TriangleList& entry = *lists[std::size_t(usable.first)];
    const bool particle = entry.kind == TriangleList::ParticleKind;
    const RenderSettings* settings = context.renderSettings.get();
    const bool motionBlurActive = context.motionBlurRenderer && context.motionBlurRenderer->active;

    // Only the flat draw puts a run left undrawn through its stages itself; every other path reads the
    // picture.
    if ((entry.mode != 0 && camera) || (entry.perInstance && motionBlurActive && !particle))
        DrawRunLeftForBlend();
    if (entry.mode != 0 && camera) {
        if (entry.mode != 1)
            return 0;
        const Camera* lens = camera->RenderCamera().get();
        if (settings && settings->depthOfField && lens && lens->depthOfField && !particle)
            return Composite2D(target, depthMap, lists, usable, camera, context, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        const bool sampled =
            motionBlurActive && entry.perInstance && settings && settings->viewKind == NoViewerCamera;
        CanvasPtr drawTarget = target;
        if ((sampled || multisample) && !particle)
            return Composite3D(drawTarget, lists, usable, camera, context, downsample, scale, lights,
                               shadowMaps, multisample, lookAhead, width, height, geometryWord);
        if (sampled && particle) {
            DrawLitBatch(width, height, target, lists, usable, camera, geometryWord, context, downsample,
                         lights, shadowMaps, multisample, lookAhead != 0);
            return 0;
        }
        return Draw3D(target, lists, usable, camera, geometryWord, context, downsample, multisample, lights,
                      shadowMaps);
    }
    if (!entry.perInstance || !motionBlurActive || particle)
        return Draw2D(target, lists, std::size_t(usable.first), geometryWord, context, downsample, scale,
                      multisample);
    CanvasPtr drawTarget = target;
    return Composite3D(drawTarget, lists, usable, GlaroCameraPtr(), context, downsample, scale, lights,
                       shadowMaps, multisample, lookAhead, width, height, geometryWord);
}

// What the two sample paths do apart from the loop they share.
struct LayerDraws::SampleSteps {
    // The buffer the samples are drawn into, and the auxiliary canvas that takes part.
    KtRenderBufferPtr multisample;
    CanvasPtr auxiliary;
    std::int32_t blend = 0;
    // Whether a multisampled sample may be bounded to where its draw reaches (SampleBounds).
    bool bounded = false;
    // After the sample draw, before the sample canvas is composited: the entry, its sample list and
    // the sample canvas.
    std::function<void(const TriangleListPtr&, const TriangleListPtr&, const CanvasPtr&)> afterSample;
    // After the composite into the target.
    std::function<void(const TriangleListPtr&)> afterComposite;
};

std::int32_t LayerDraws::DrawSamples(const CanvasPtr& target, const TriangleListVector& lists,
                                     const ListRange& range, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, float scale,
                                     const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                     std::int32_t width, std::int32_t height, const SampleSteps& steps) {
    const PingPongPtr pingPong = context.pingPong;
    const std::vector<CanvasPtr>& workCanvases = *WorkingCanvases(context);
    const CanvasPtr canvasA = workCanvases[0];
    const CanvasPtr canvasB = workCanvases[1];
    canvasA->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    canvasB->SetDimensions(target->RequestedWidth(), target->RequestedHeight(), downsample);
    const CanvasPtr remembered = pingPong->Source();

    ListRange usable;
    if (!UsableRange(lists, range, usable))
        return 0;
    TriangleListVector built;
    for (std::int32_t i = usable.first; i <= usable.last; ++i) {
        const TriangleListPtr& entry = lists[std::size_t(i)];
        if (!entry)
            continue;
        // An entry without samples has nothing to place: it is skipped rather than drawn from an
        // empty matrix list.
        const TriangleListPtr sampled = SampledList(*entry, camera);
        if (!sampled)
            continue;
        built.assign(1, sampled);

        CompositeRecord record;
        record.lists = &built;
        record.index = 0;
        record.camera = camera;
        record.context = &context;
        record.downsample = downsample;
        record.value = scale;
        record.multisample = steps.multisample;
        record.target = canvasA;
        record.width = width;
        record.height = height;
        record.base = canvasB;
        record.lights = &lights;
        record.shadowMaps = shadowMaps;
        record.auxiliary = steps.auxiliary;
        if (steps.bounded && steps.multisample)
            record.bounds = SampleBounds(material, built, camera, context, *canvasB);
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (material.kind == TextMaterialKind)
            environment = entry->textureEnv;
        // Outside the bounds the sample canvas is transparent, with a transparent margin wider than
        // the composite's filter reaches: a GL blend over the target (each keeps the destination
        // under a transparent fragment) with the plain environment writes the target back as it
        // was there.
        const bool keepsOutside = record.bounds && environment->mode == 0 &&
                                  context.planarCompositor->TargetState(steps.blend).drawsInPlace;
        record.readInsideBounds = keepsOutside;
        DrawSample(record);

        steps.afterSample(entry, sampled, canvasA);
        pingPong->BindTexture(canvasA);
        {
            const ScissorScope scissor(keepsOutside ? record.bounds : std::nullopt);
            CompositePictureIntoCanvas(target, *entry, environment, steps.blend, context, downsample, 1.0f,
                                       nullptr, false);
        }
        if (steps.afterComposite)
            steps.afterComposite(entry);
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

std::int32_t LayerDraws::Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                     const TriangleListVector& lists, const ListRange& range,
                                     const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                     float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                     const KtRenderBufferPtr& multisample, std::uint8_t, std::int32_t width,
                                     std::int32_t height, std::int32_t blend) {
    const CanvasCache* cache = context.canvasCache.get();
    if (!target || !cache || !WorkingCanvases(context))
        return 0;
    SampleSteps steps;
    if (multisample && !cache->auxiliary.empty())
        steps.auxiliary = cache->auxiliary[0];
    steps.multisample = multisample;
    steps.blend = blend;
    steps.afterSample = [&](const TriangleListPtr& entry, const TriangleListPtr& sampled,
                            const CanvasPtr& canvasA) {
        if (!depthMap)
            return;
        depthMap->ExchangeDepthCanvases();
        depthMap->CopyDepthFrom(depthMap->previousDepthCanvas, context);
        depthMap->WriteListDepth(context, sampled, camera);
        context.depthOfFieldRenderer->Render(context, context.pingPong, downsample, *context.resourceCaches,
                                             target, depthMap->previousDepthCanvas, canvasA,
                                             depthMap->depthCanvas, sampled, entry->attachments, camera);
    };
    steps.afterComposite = [&](const TriangleListPtr& entry) {
        if (!depthMap)
            return;
        depthMap->ExchangeDepthCanvases();
        depthMap->WriteCutOutDepth(context, entry, entry->attachments, camera);
    };
    return DrawSamples(target, lists, range, camera, context, downsample, scale, lights, shadowMaps, width,
                       height, steps);
}

std::int32_t LayerDraws::Composite3D(CanvasPtr& target, const TriangleListVector& lists,
                                     const ListRange& range, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, float scale,
                                     const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                     const KtRenderBufferPtr& multisample, std::uint8_t, std::int32_t width,
                                     std::int32_t height, std::int32_t blend) {
    if (!target || !WorkingCanvases(context))
        return 0;
    SampleSteps steps;
    if (multisample && !context.workResources.renderBuffers.empty())
        steps.multisample = context.workResources.renderBuffers[0];
    steps.blend = blend;
    steps.bounded = true;
    steps.afterSample = [&](const TriangleListPtr& entry, const TriangleListPtr& sampled,
                            const CanvasPtr& canvasA) {
        // Without a cutting plane the cut-out program discards every fragment.
        const bool cuts = !context.renderSettings->boundedMultisampleBatches ||
                          std::any_of(entry->attachments.begin(), entry->attachments.end(),
                                      [](const ClipPlanePtr& p) { return bool(p); });
        if (entry->mode == 1 && context.depthOfFieldRenderer && cuts) {
            PingPong& pingPong = *context.pingPong;
            const std::int32_t usedWidth = std::int32_t(canvasA->RenderedWidth());
            const std::int32_t usedHeight = std::int32_t(canvasA->RenderedHeight());
            pingPong.AttachTarget(canvasA);
            context.depthOfFieldRenderer->DrawCutOut3D(*context.shaderManager, usedWidth, usedHeight, sampled,
                                                       entry->attachments, camera, 10.0f, 0);
            pingPong.AttachTarget(canvasA);
        }
    };
    return DrawSamples(target, lists, range, camera, context, downsample, scale, lights, shadowMaps, width,
                       height, steps);
}

std::int32_t LayerDraws::DrawSample(const CompositeRecord& record) {
    // The sample is drawn over `base` (cleared first) into `target`, which then takes the blur.
    const CanvasPtr result = record.target;
    if (!record.context || !record.lists || !result)
        return 0;
    RenderContext& context = *record.context;
    const TriangleListVector& lists = *record.lists;
    const TriangleListPtr& first = lists.at(record.index);
    if (!first)
        return 0;
    const PingPongPtr pingPong = context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const CanvasPtr runTarget = record.base ? record.base : result;
    const std::int32_t index = static_cast<std::int32_t>(record.index);
    const ListRange range{index, index};

    if (!record.multisample) {
        pingPong->AttachTarget(runTarget);
        pingPong->Clear(shaders);
        pingPong->AttachTarget(runTarget);
    } else {
        if (record.bounds) {
            // The resolve writes only the bounds; the rest of the canvas is the buffer's transparent
            // fill, cleared here at a fraction of the multisampled cost: only next to the bounds when
            // nothing reads further out.
            pingPong->AttachTarget(runTarget);
            if (record.readInsideBounds) {
                const KtTexturePtr& texture = pingPong->Target()->Texture();
                const PixelRect& b = *record.bounds;
                FillTransparent(std::int32_t(texture->Width()), std::int32_t(texture->Height()), shaders,
                                PixelRect{b.x - 1, b.y - 1, b.width + 2, b.height + 2});
            } else {
                pingPong->Clear(shaders);
            }
            pingPong->AttachTarget(runTarget);
        }
    }
    pingPong->AttachTarget(result);
    // A bounded sample resolves into the base canvas, which ends up as the result; the texture
    // cleared here ends up in the base canvas, which nothing reads after the draw.
    if (!record.bounds || !record.multisample || !record.base)
        pingPong->Clear(shaders);
    if (record.multisample) {
        // The canvases are cleared first, so that the buffer's fill and the draw into it reach the
        // software rasteriser as one scene; the draw finds the framebuffer and viewport the clears left.
        const ScopedFramebufferAndViewport kept;
        pingPong->AttachMultisample(record.multisample, GL_COLOR_ATTACHMENT0_EXT);
        FillTransparent(record.multisample->Width(), record.multisample->Height(), shaders, record.bounds);
    }
    static const LightList noLights;
    {
        const ResolveRegionScope region(*pingPong, record.multisample ? record.bounds : std::nullopt);
        if (first->mode == 1 && record.camera)
            Draw3D(runTarget, lists, range, record.camera, 0, context, record.downsample, record.multisample,
                   record.lights ? *record.lights : noLights, record.shadowMaps);
        else
            RenderUnlitRun(runTarget, lists, range, 0, context, record.downsample, record.value,
                           record.multisample);
    }
    pingPong->AttachTarget(result);

    if (first->perInstance && context.motionBlurRenderer && context.motionBlurRenderer->active)
        context.motionBlurRenderer->AccumulateSample(context, *pingPong, record.downsample, record.value,
                                                     *context.resourceCaches, lists, range, result);
    return 0;
}

std::int32_t LayerDraws::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists, std::size_t index,
                                std::int32_t key, RenderContext& context, int downsample, float scale,
                                const KtRenderBufferPtr& multisample) {
    if (!picture)
        return 0;
    lists.at(index);
    const std::int32_t i = static_cast<std::int32_t>(index);
    RenderUnlitRun(picture, lists, ListRange{i, i}, key, context, downsample, scale, multisample);
    return 0;
}

void LayerDraws::RenderUnlitRun(const CanvasPtr& target, const TriangleListVector& lists,
                                const ListRange& range, std::int32_t blend, RenderContext& context,
                                int downsample, float aspect, const KtRenderBufferPtr& multisample) {
    const bool ranged = range.first >= 0 && range.last >= range.first;
    const std::size_t reserve = ranged ? 66 * std::size_t(range.last - range.first + 1) : 0;
    const bool wholeQuads = context.renderSettings->wholeFlatQuads;
    DrawFlatRun(target, blend, context, downsample, aspect, aspect, multisample, reserve,
                [&](const float projection[16], std::uint32_t width, std::uint32_t height, float maxS,
                    float maxT, std::vector<float>& out) {
                    int count = 0;
                    for (std::int32_t i = range.first; ranged && i <= range.last; ++i) {
                        const TriangleListPtr& list = lists.at(std::size_t(i));
                        // A list without a placement has nothing to draw; the run goes on with the next one.
                        if (!list || list->geometry.modelMatrices.empty())
                            continue;
                        count += EmitPlanarVertices(*list, projection, width, height, true, maxS, maxT, out,
                                                    wholeQuads);
                    }
                    return count;
                });
}

std::int32_t LayerDraws::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                                const ListRange& range, const GlaroCameraPtr& camera, std::int32_t key,
                                RenderContext& context, int downsample,
                                const kcore::gl::KtRenderBufferPtr& multisample, const LightList& lights,
                                AlphaShadowMapCache* shadowMaps) {
    // The planes are placed by the camera: without one there is nothing to draw.
    const Camera* view = camera ? camera->RenderCamera().get() : nullptr;
    if (!view)
        return 0;
    const RenderSettings& settings = *context.renderSettings;
    DrawLitRun(picture, lists, range, camera, key, context, downsample, lights, shadowMaps, multisample,
               false, 144,
               [&](TriangleList& list, bool useLights, float maxS, float maxT, std::vector<float>& out) {
                   const MaterialPropertiesPtr none;
                   const MaterialPropertiesPtr& properties = !useLights ? none
                                                             : list.properties
                                                                 ? list.properties
                                                                 : std::make_shared<MaterialProperties>();
                   return EmitLitTriangles(list, *view, 1.0f, maxS, maxT, out, list.textureEnv, properties,
                                           settings.lights, settings.shadows);
               });
    return 0;
}

} // namespace oxel::glaro::lib

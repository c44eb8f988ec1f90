#include <caches/ResourceCacheManager.h>
#include <compositing/BatchScreenBox.h>
#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <frame/BatchRender.h>
#include <frame/LitBatch.h>
#include <frame/LitRun.h>
#include <geometry/Camera.h>
#include <geometry/CameraFacing.h>
#include <geometry/ParticleGeometryPass.h>
#include <glaro/GlaroCamera.h>
#include <glaro/PluginRenderServices.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>
#include <materials/AbstractMaterial.h>
#include <materials/CompositeRecord.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/masks/MaterialHelper.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <project/AbstractPlugin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

bool IsTextOrGrade(std::int32_t kind) {
    return kind == GradeMaterialKind || kind == TextMaterialKind;
}

// The video effect of an enabled instance, or none.
oxel::project::AbstractPlugin2D* VideoEffectOf(const oxel::project::EffectInstance& effect,
                                               std::shared_ptr<oxel::project::AbstractPlugin>& keep) {
    if (!effect.Enabled())
        return nullptr;
    // An instance whose module went away has no plug-in: it is skipped like a disabled one.
    keep = effect.Plugin();
    if (!keep || keep->Type() != oxel::project::AbstractPlugin::TypeVideoEffect)
        return nullptr;
    return dynamic_cast<oxel::project::AbstractPlugin2D*>(keep.get());
}

// The camera's clip and eye-view matrices; identities without a camera.
void CameraMatrices(const GlaroCameraPtr& camera, KtMatrix44_32f& clip, KtMatrix44_32f& eye) {
    clip = camera ? camera->ClipMatrix() : KtMatrix44_32f();
    eye = camera ? camera->EyeMatrixView() : KtMatrix44_32f();
}

void ColumnMajor(const KtMatrix44_32f& m, float out[16]) {
    std::memcpy(out, m.Transposed().Data(), 16 * sizeof(float));
}

} // namespace

tagOxelTexture TextureDescription(const Canvas& canvas) {
    const KtTexturePtr texture = canvas.Texture();
    tagOxelTexture description{};
    description.name = texture->Id();
    description.type = static_cast<std::int32_t>(texture->Type());
    description.internalFormat = texture->InternalFormat();
    description.allocatedWidth = texture->Width();
    description.allocatedHeight = texture->Height();
    description.width = static_cast<std::int32_t>(canvas.RenderedWidth());
    description.height = static_cast<std::int32_t>(canvas.RenderedHeight());
    description.sMin = canvas.TexCoordMin()[0];
    description.tMin = canvas.TexCoordMin()[1];
    description.sMax = canvas.MaxS();
    description.tMax = canvas.MaxT();
    return description;
}

AbstractMaterial::AbstractMaterial(std::int32_t kind_, std::int32_t width_, std::int32_t height_,
                                   float pixelAspect_, const Point2& origin_, std::int32_t globalTime,
                                   std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                   std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                   const oxel::project::EffectInstanceList& effects_,
                                   std::int32_t cacheResult_)
    : kind(kind_), width(width_), height(height_),
      origin(origin_), pluginInts{globalTime, layerTime, frame, layerFrame, layerLength}, geometryWord(blend),
      effects(effects_), masks(masks_), cacheResult(cacheResult_), pixelAspect(pixelAspect_) {
    InitPostFilterDimensions();
}

AbstractMaterial::~AbstractMaterial() = default;

void AbstractMaterial::InitPostFilterDimensions() {
    postFilteredDimensions.clear();
    if (effects.IsEmpty()) {
        postFilteredDimensions.push_back(
            std::make_shared<PostFilteredDimension>(PostFilteredDimension{width, height, 0, 0, 0, 0}));
        return;
    }
    PostFilteredDimension running{width, height, 0, 0, 0, 0};
    tagOxelTexture description{0,   GL_UNSIGNED_BYTE, GL_RGBA, width, height, width, height, 0.0f, 0.0f, 1.0f,
                               1.0f};
    const bool flag = IsTextOrGrade(kind);
    for (const oxel::project::EffectInstancePtr& effect : effects) {
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        if (oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep)) {
            int left = 0, right = 0, top = 0, bottom = 0;
            plugin->GetRenderGrowth(effect.get(), description, running.width, running.height, 1.0f,
                                    static_cast<float>(pixelAspect), flag, pluginInts[1], &left, &right, &top,
                                    &bottom);
            running.width += left + right;
            running.height += bottom + top;
            running.left += left;
            running.right += right;
            running.bottom += bottom;
            running.top += top;
            description.allocatedWidth = description.width = running.width;
            description.allocatedHeight = description.height = running.height;
        }
        postFilteredDimensions.push_back(std::make_shared<PostFilteredDimension>(running));
    }
}

std::int32_t AbstractMaterial::PostFilteredWidth() const {
    return postFilteredDimensions.empty() ? width : postFilteredDimensions.back()->width;
}

std::int32_t AbstractMaterial::PostFilteredHeight() const {
    return postFilteredDimensions.empty() ? height : postFilteredDimensions.back()->height;
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.left), static_cast<float>(last.bottom));
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterFarOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.right), static_cast<float>(last.top));
}

std::array<AbstractMaterial::Point3, 4> AbstractMaterial::BuildLayerQuad(std::vector<Point3>& out) const {
    float w = static_cast<float>(PostFilteredWidth());
    float h = static_cast<float>(PostFilteredHeight());
    const Point2 offset = PostFilterOffset();
    float dx = -offset.x;
    float dy = -offset.y;
    if (kind == GradeMaterialKind) {
        w = static_cast<float>(width);
        h = static_cast<float>(height);
        dx = dy = 0.0f;
    }
    const float ox = origin.x;
    const float oy = origin.y;
    const std::array<Point3, 4> quad{Point3(dx + ox, dy + oy, 0.0f), Point3(w + dx + ox, dy + oy, 0.0f),
                                     Point3(dx + ox, h + dy + oy, 0.0f),
                                     Point3(w + dx + ox, h + dy + oy, 0.0f)};
    out.assign(quad.begin(), quad.end());
    return quad;
}

std::int32_t AbstractMaterial::Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists,
                                      std::size_t index, const GlaroCameraPtr& camera, RenderContext& context,
                                      int downsample, float scale, const LightList& lights,
                                      AlphaShadowMapCache* shadowMaps) {
    StopIfGivenUp(context);
    PingPong& pingPong = *context.pingPong;
    if (cachedPicture) {
        if (pingPong.HasBoundSource()) {
            if (pingPong.Source()->Texture() != cachedPicture->Texture())
                pingPong.RebindSource(cachedPicture);
        } else {
            pingPong.BindTexture(cachedPicture);
        }
        return 0;
    }

    // Readers take a picture's used area and the texels next to it: without masks or effects,
    // which may read further out, the clears can stop there.
    // A content stage that clears the target itself would only clear it again.
    const TriangleList* content = index < lists.size() ? lists[index].get() : nullptr;
    const bool plain = masks.IsEmpty() && effects.Count() == 0;
    const bool contentClears = content && pingPong.ContentMayStandInForClear() &&
                               ContentClearsTarget(sizeCanvas, *content, camera, context, downsample);
    // Such a content swaps its picture into the source: the source's texture becomes the target,
    // which every later draw clears or overwrites before reading it. On the software rasteriser a
    // clear of it would wait for the composite still sampling it.
    // A content that clears the source's texture itself draws into canvas A: a bound source (another
    // picture's own texture) is dropped by the clear it then does without.
    const bool sourceClearedByContent =
        !pingPong.HasBoundSource() && pingPong.ContentMayStandInForClear() && ContentClearsSource();
    const bool clearSource = !(plain && contentClears) && !sourceClearedByContent;
    const auto clearCanvases = [&](bool target, bool source) {
        std::int32_t areaWidth = 0, areaHeight = 0;
        if (plain && ContentArea(areaWidth, areaHeight)) {
            if (target)
                pingPong.Clear(*context.shaderManager, ClearArea::Used(areaWidth, areaHeight, downsample));
            if (source)
                pingPong.Clear(*context.shaderManager, ClearArea::Used(areaWidth, areaHeight, downsample),
                               PingPongCanvas::Source);
        } else {
            if (target)
                pingPong.Clear(*context.shaderManager);
            if (source)
                pingPong.Clear(*context.shaderManager, ClearArea::Whole(), PingPongCanvas::Source);
        }
    };
    // On the software rasteriser a sub-texture clear of the target waits for the draws still
    // writing it, and the source's clear switches the attachment twice; a picture that is bound
    // from its own texture needs neither.
    const bool leaveCanvases =
        plain && pingPong.ContentMayStandInForClear() && (ContentBindsOwnPicture() || sourceClearedByContent);
    // A content that only fills the source leaves the target as it found it, and the effect loop
    // clears the whole target before each effect it runs: a clear of it here would be cleared again
    // before anything reads it.
    const bool effectsClearTarget = !plain && masks.IsEmpty() && pingPong.ContentMayStandInForClear() &&
                                    ContentClearsSource() && AnEffectRuns();
    if (!leaveCanvases)
        clearCanvases(!contentClears && !effectsClearTarget, clearSource);
    context.shaderManager->ReleaseProgram();

    if (index >= lists.size())
        throw std::out_of_range("AbstractMaterial::Render: no triangle list at the index");
    const TriangleListPtr& list = lists[index];
    const std::int32_t status =
        RenderContent(sizeCanvas, list, camera, context, downsample, scale, lights, shadowMaps);
    if (status != 0) {
        // A content with nothing to show leaves the canvases cleared as they always were.
        const bool clearTargetNow = (leaveCanvases || effectsClearTarget) && !contentClears;
        const bool clearSourceNow = leaveCanvases || !clearSource;
        if (clearTargetNow || clearSourceNow)
            clearCanvases(clearTargetNow, clearSourceNow);
        return status;
    }
    RenderMasks(context, downsample);
    RenderEffects(list->geometry.matrix, camera, context, downsample, kcore::KtID());
    if (cacheResult == MaterialCacheResult)
        CaptureResult(context.pingPong);
    return 0;
}

bool AbstractMaterial::AnEffectRuns() const {
    for (std::size_t i = 0; i < effects.Count(); ++i) {
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        if (VideoEffectOf(*effects[i], keep))
            return true;
    }
    return false;
}

bool AbstractMaterial::ContentArea(std::int32_t&, std::int32_t&) const {
    return false;
}

bool AbstractMaterial::ContentClearsTarget(const CanvasPtr&, const TriangleList&, const GlaroCameraPtr&,
                                           const RenderContext&, int) const {
    return false;
}

bool AbstractMaterial::RenderMasks(RenderContext& context, int downsample) {
    return MaterialHelper::RenderMasks(masks, context, width, height, downsample);
}

void AbstractMaterial::RenderEffects(const Matrix& layerMatrix, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, const kcore::KtID& stopID) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const bool flag = IsTextOrGrade(kind);
    shaders.ReleaseProgram();

    float matrices[5][16];
    ColumnMajor(layerMatrix, matrices[0]);
    ColumnMajor(KtMatrix44_32f(), matrices[2]);
    KtMatrix44_32f cameraClip;
    KtMatrix44_32f cameraEye;
    CameraMatrices(camera, cameraClip, cameraEye);
    ColumnMajor(cameraClip, matrices[3]);
    ColumnMajor(cameraEye, matrices[4]);

    for (std::size_t i = 0; i < effects.Count(); ++i) {
        const oxel::project::EffectInstancePtr& effect = effects[i];
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep);
        if (!plugin)
            continue;
        if (effect->ID() == stopID)
            break;
        // On the software rasteriser an effect's passes run as the next one samples them: a check
        // before each effect stops a render given up within one effect of its ask.
        StopIfGivenUp(context);

        const float factor = DownsampleFactor(downsample);
        const PostFilteredDimension& size = *postFilteredDimensions.at(i);
        const float needWidth = std::min(1920.0f, static_cast<float>(size.width) * factor);
        const float needHeight = std::min(1088.0f, static_cast<float>(size.height) * factor);
        const CanvasPtr& target = pingPong.Target();
        if (needWidth > static_cast<float>(target->Texture()->Width()) ||
            static_cast<float>(target->Texture()->Height()) < needHeight) {
            pingPong.Detach();
            KtTexturePtr texture;
            try {
                // Exactly the size asked for: a module reading past the picture's edge (a blur)
                // finds the texture's edge there, never whatever margin a larger texture lent from
                // the pool would add, which would make the picture depend on earlier frames.
                texture = context.resourceCaches->CreateTexture(
                    static_cast<std::int32_t>(needWidth), static_cast<std::int32_t>(needHeight),
                    GlInternalFormatForBPC(pingPong.BitsPerChannel()), 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                    1);
            } catch (...) {
                pingPong.Reattach();
                throw;
            }
            const CanvasPtr grown = std::make_shared<Canvas>(texture);
            pingPong.Reattach();
            pingPong.Clear(shaders, ClearArea::Whole(), grown);
            grown->SetDimensions(size.width, size.height, downsample);
            pingPong.AttachTarget(grown);
        } else {
            target->SetDimensions(size.width, size.height, downsample);
            pingPong.Clear(shaders);
        }

        const Canvas& destination = *pingPong.Target();
        const tagOxelTexture destinationRecord = TextureDescription(destination);
        const tagOxelTexture sourceRecord = TextureDescription(*pingPong.Source());
        SetOrthographicViewport(static_cast<std::uint32_t>(destination.RequestedWidth()),
                                static_cast<std::uint32_t>(destination.RequestedHeight()),
                                static_cast<std::int32_t>(destination.RenderedWidth()),
                                static_cast<std::int32_t>(destination.RenderedHeight()), 1.0f, matrices[1]);
        PluginRenderServices services(context);
        try {
            const kcore::gl::ForeignGlCalls module;
            plugin->Render(effect.get(), &services, pingPong.FrameBuffer()->Id(), sourceRecord,
                           destinationRecord, destination.RequestedWidth(), destination.RequestedHeight(),
                           factor, static_cast<float>(pixelAspect), flag, matrices[0], matrices[1],
                           matrices[2], matrices[3], matrices[4], pluginInts[0], pluginInts[1], pluginInts[2],
                           pluginInts[3], pluginInts[4]);
            // The module stopped part way, or ran on after the answer: its target is no picture.
            if (services.AnsweredGivenUp())
                throw RenderGivenUp{};
        } catch (...) {
            // The plug-in may have left its own framebuffer or program in use.
            shaders.ReleaseProgram();
            pingPong.Bind();
            throw;
        }
        pingPong.Swap();
        gl.Flush();
    }
}

void BlitPictureInto(PingPong& pingPong, const Canvas& picture, const KtTexturePtr& texture,
                     std::int32_t width, std::int32_t height) {
    const GlApi& gl = Gl();
    const KtFrameBufferPtr& read = pingPong.MultisampleFrameBuffer();
    const KtFrameBufferPtr& draw = pingPong.FrameBuffer();
    const auto detach = [&] {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
        draw->Bind();
        draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        read->Bind();
        read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    };
    try {
        read->Bind();
        read->AttachTexture(picture.Texture(), GL_COLOR_ATTACHMENT0_EXT);
        draw->Bind();
        draw->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, read->Id());
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, draw->Id());
        gl.BlitFramebuffer(0, 0, GLint(picture.RenderedWidth()), GLint(picture.RenderedHeight()), 0, 0, width,
                           height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } catch (...) {
        detach();
        throw;
    }
    detach();
}

void AbstractMaterial::CaptureResult(const PingPongPtr& target) {
    const GlApi& gl = Gl();
    const CanvasPtr source = target->Source();
    target->Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    cachedPicture.reset();
    cachedPicture =
        Canvas::Create(static_cast<std::int32_t>(source->RenderedWidth()),
                       static_cast<std::int32_t>(source->RenderedHeight()), target->BitsPerChannel());
    if (!cachedPicture)
        throw KtGLexception("Could not create a Canvas", 1285);
    cachedPicture->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), 3);

    BlitPictureInto(*target, *source, cachedPicture->Texture(), std::int32_t(cachedPicture->RenderedWidth()),
                    std::int32_t(cachedPicture->RenderedHeight()));
    target->Bind();
}

std::int32_t AbstractMaterial::Draw3D(const CanvasPtr& picture, const TriangleListVector& lists,
                                      const ListRange& range, const GlaroCameraPtr& camera, std::int32_t key,
                                      RenderContext& context, int downsample,
                                      const kcore::gl::KtRenderBufferPtr& multisample,
                                      const LightList& lights, AlphaShadowMapCache* shadowMaps) {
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
    if (!entry.material)
        return nullptr;
    std::vector<ViewFrustumPtr> views;
    std::vector<KtMatrix44_32f> quads;
    std::vector<KtPoint3_32f> corners;
    for (std::size_t j = 0; j < entry.geometry.modelMatrices.size(); ++j) {
        views.push_back(camera ? camera->Frustum() : nullptr);
        std::array<KtPoint3_32f, 4> sampleCorners = entry.material->BuildLayerQuad(corners);
        quads.push_back(BuildQuadGeometryClipped(entry, views, j, sampleCorners));
    }
    if (quads.empty())
        return nullptr;
    entry.material->BuildLayerQuad(corners);
    const LayerGeometry geometry = BuildLayerGeometry(entry.geometry.stamp, corners, entry.geometry.matrix,
                                                      quads, entry.geometry.rotation);
    return std::make_shared<TriangleList>(
        TriangleList::LayerKind, geometry, 1, entry.textureEnv, entry.material, entry.ownerID,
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

std::int32_t AbstractMaterial::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                         const TriangleListVector& lists, const ListRange& range,
                                         const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                         float scale, const LightList& lights,
                                         AlphaShadowMapCache* shadowMaps,
                                         const KtRenderBufferPtr& multisample, std::uint8_t lookAhead) {
    if (!target || lists.empty()) {
        // No scene: the current picture as one full quad, rows flipped.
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

std::int32_t AbstractMaterial::Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                                           const TriangleListVector& lists, const ListRange& range,
                                           const GlaroCameraPtr& camera, RenderContext& context,
                                           int downsample, float scale, const LightList& lights,
                                           AlphaShadowMapCache* shadowMaps,
                                           const KtRenderBufferPtr& multisample, std::uint8_t,
                                           std::int32_t width_, std::int32_t height_, std::int32_t blend) {
    const PingPongPtr pingPong = context.pingPong;
    const CanvasCache* cache = context.canvasCache.get();
    const std::vector<CanvasPtr>* workCanvases = WorkingCanvases(context);
    if (!target || !cache || !workCanvases)
        return 0;
    CanvasPtr auxiliary;
    if (multisample && !cache->auxiliary.empty())
        auxiliary = cache->auxiliary[0];
    const CanvasPtr canvasA = (*workCanvases)[0];
    const CanvasPtr canvasB = (*workCanvases)[1];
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
        working.assign(1, sampled);

        CompositeRecord record;
        record.lists = &working;
        record.index = 0;
        record.camera = camera;
        record.context = &context;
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
            depthMap->ExchangeDepthCanvases();
            depthMap->CopyDepthFrom(depthMap->previousDepthCanvas, context);
            depthMap->WriteListDepth(context, sampled, camera);
            context.depthOfFieldRenderer->Render(context, pingPong, downsample, *context.resourceCaches,
                                                 target, depthMap->previousDepthCanvas, canvasA,
                                                 depthMap->depthCanvas, sampled, entry->attachments, camera);
        }
        pingPong->BindTexture(canvasA);
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (kind == TextMaterialKind)
            environment = entry->textureEnv;
        CompositePictureIntoCanvas(target, *entry, environment, blend, context, downsample, 1.0f, nullptr,
                                   false);
        if (depthMap) {
            depthMap->ExchangeDepthCanvases();
            depthMap->WriteCutOutDepth(context, entry, entry->attachments, camera);
        }
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

std::int32_t AbstractMaterial::Composite3D(CanvasPtr& target, const TriangleListVector& lists,
                                           const ListRange& range, const GlaroCameraPtr& camera,
                                           RenderContext& context, int downsample, float scale,
                                           const LightList& lights, AlphaShadowMapCache* shadowMaps,
                                           const KtRenderBufferPtr& multisample, std::uint8_t,
                                           std::int32_t width_, std::int32_t height_, std::int32_t blend) {
    const PingPongPtr pingPong = context.pingPong;
    const std::vector<CanvasPtr>* workCanvases = WorkingCanvases(context);
    if (!target || !workCanvases)
        return 0;
    KtRenderBufferPtr buffer;
    if (multisample && !context.workResources.renderBuffers.empty())
        buffer = context.workResources.renderBuffers[0];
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
        record.context = &context;
        record.downsample = downsample;
        record.value = scale;
        record.multisample = buffer;
        record.target = canvas0;
        record.width = width_;
        record.height = height_;
        record.base = canvas1;
        record.lights = &lights;
        record.shadowMaps = shadowMaps;
        if (buffer)
            record.bounds = SampleBounds(*this, built, camera, context, *canvas1);
        TextureEnvModePtr environment = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        if (kind == TextMaterialKind)
            environment = item->textureEnv;
        // Outside the bounds the sample canvas is transparent, with a transparent margin wider than
        // the composite's filter reaches: a GL blend over the target (each keeps the destination
        // under a transparent fragment) with the plain environment writes the target back as it
        // was there.
        const bool keepsOutside = record.bounds && environment->mode == 0 &&
                                  context.planarCompositor->TargetState(blend).drawsInPlace;
        record.readInsideBounds = keepsOutside;
        DrawSample(record);

        // Without a cutting plane the cut-out program discards every fragment.
        const bool cuts = !context.renderSettings->boundedMultisampleBatches ||
                          std::any_of(item->attachments.begin(), item->attachments.end(),
                                      [](const ClipPlanePtr& p) { return bool(p); });
        if (item->mode == 1 && context.depthOfFieldRenderer && cuts) {
            const std::int32_t usedWidth = std::int32_t(canvas0->RenderedWidth());
            const std::int32_t usedHeight = std::int32_t(canvas0->RenderedHeight());
            pingPong->AttachTarget(canvas0);
            context.depthOfFieldRenderer->DrawCutOut3D(*context.shaderManager, usedWidth, usedHeight, sampled,
                                                       item->attachments, camera, 10.0f, 0);
            pingPong->AttachTarget(canvas0);
        }
        pingPong->BindTexture(canvas0);
        {
            const ScissorScope scissor(keepsOutside ? record.bounds : std::nullopt);
            CompositePictureIntoCanvas(target, *item, environment, blend, context, downsample, 1.0f, nullptr,
                                       false);
        }
        if (i < usable.last) {
            pingPong->BindTexture(remembered);
            pingPong->AttachTarget(target);
        }
        Gl().Flush();
    }
    return 0;
}

std::int32_t AbstractMaterial::DrawSample(const CompositeRecord& record) {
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

std::int32_t AbstractMaterial::Draw2D(const CanvasPtr& picture, const TriangleListVector& lists,
                                      std::size_t index, std::int32_t key, RenderContext& context,
                                      int downsample, float scale, const KtRenderBufferPtr& multisample) {
    if (!picture)
        return 0;
    lists.at(index);
    const std::int32_t i = static_cast<std::int32_t>(index);
    RenderUnlitRun(picture, lists, ListRange{i, i}, key, context, downsample, scale, multisample);
    return 0;
}

void AbstractMaterial::RenderUnlitRun(const CanvasPtr& target, const TriangleListVector& lists,
                                      const ListRange& range, std::int32_t blend, RenderContext& context,
                                      int downsample, float aspect, const KtRenderBufferPtr& multisample) {
    const PingPongPtr pingPong = context.pingPong;
    AbstractCompositor& compositor = *context.planarCompositor;
    ShaderManager& shaders = *context.shaderManager;
    const std::uint32_t width = std::uint32_t(std::max(target->RequestedWidth(), 0));
    const std::uint32_t height = std::uint32_t(std::max(target->RequestedHeight(), 0));
    const bool multisampled = static_cast<bool>(multisample);

    DrawLayerQuadIntoTarget(*pingPong, blend, target, width, height, downsample, shaders,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong->AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    const bool inPlace = compositor.TargetState(blend).drawsInPlace != 0;
    const Canvas& drawn = *pingPong->Target();
    // A blend program reads the destination itself, so its sizes describe the destination.
    const Canvas& base = inPlace ? drawn : *target;
    const Canvas& source = *pingPong->Source();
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
        vertices.reserve(66 * std::size_t(range.last - range.first + 1));
        for (std::int32_t i = range.first; i <= range.last; ++i) {
            const TriangleListPtr& list = lists.at(std::size_t(i));
            // A list without a placement has nothing to draw; the run goes on with the next one.
            if (!list || list->geometry.modelMatrices.empty())
                continue;
            count += EmitPlanarVertices(*list, projection, drawn.RenderedWidth(), drawn.RenderedHeight(),
                                        true, source.MaxS(), source.MaxT(), vertices,
                                        context.renderSettings->wholeFlatQuads);
        }
    }
    if (count != 0)
        DrawThroughCompositor(*pingPong->Target(), context, shaders, vertices.data(), count, width, height,
                              targetSize, targetTextureSize, sourceSize, sourceTextureSize, downsample,
                              aspect, compositor, blend, multisampled);
    FinishLayerQuadDraw(*pingPong, blend, compositor, target, multisampled, nullptr, false);
}

void AbstractMaterial::PlaceMasks(float width_, float height_, const float matrix[16]) {
    std::array<float, 16> elements{};
    for (int i = 0; i < 16; ++i)
        elements[std::size_t(i)] = matrix[i];
    // The matrix arrives in GL's column order; the masks take it row by row.
    const Matrix placement = Matrix(elements).Transposed();
    const Point2 offset = PostFilterOffset();
    float x = -offset.x;
    float y = -offset.y;
    if (kind == TextMaterialKind) {
        x = -offset.x - 0.5f * static_cast<float>(PostFilteredWidth());
        y = -offset.y - 0.5f * static_cast<float>(PostFilteredHeight());
    } else if (kind == GradeMaterialKind) {
        x = 0.0f;
        y = 0.0f;
    }
    for (const MaskDataPtr& mask : masks)
        mask->Place(x, y, width_, height_, placement);
}

} // namespace oxel::glaro::lib

#include <caches/ResourceCacheManager.h>
#include <core/FrameForPlanes.h>
#include <core/PingPong.h>
#include <core/PlanePictures.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RunForBlend.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>
#include <materials/AbstractMaterial.h>
#include <passes/masks/MaterialHelper.h>
#include <passes/stages/StagePass.h>

#include <pluginapi/OxelPluginAPI.h>
#include <project/AbstractPlugin.h>
#include <project/ProjectSettings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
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
    // With effects after such a picture the canvases wait for the effect loop: each clear here would
    // be one more pass of its own before the layer's only draw.
    const bool effectsLeaveCanvases = !plain && LeavesCanvasesUnread(context);
    const bool leaveCanvases = effectsLeaveCanvases || (plain && pingPong.ContentMayStandInForClear() &&
                                                        (ContentBindsOwnPicture() || sourceClearedByContent));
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
    // A video frame bound from its decoded planes, read only by the last run of its effects, may be
    // left undrawn: the run left for the planes pass, or a transition side's for the mix there, reads
    // the planes (PlanePictureLeft). Whatever the loop leaves otherwise is drawn when it ends.
    const bool pictureMayStayUndrawn = plain ? false
                                             : masks.IsEmpty() && cacheResult == MaterialCacheNone &&
                                                   context.renderSettings->planePicturesIntoPlanes;
    const PlanePictureMayStayUndrawn mayStayUndrawn(pictureMayStayUndrawn ? this : nullptr);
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
    if (effectsLeaveCanvases)
        context.canvasClearsLeft += 2;
    RenderMasks(context, downsample);
    RenderEffects(list->geometry.matrix, camera, context, downsample, kcore::KtID(),
                  masks.IsEmpty() && ContentInsideCube());
    if (cacheResult == MaterialCacheResult)
        CaptureResult(context.pingPong);
    return 0;
}

bool AbstractMaterial::LeavesCanvasesUnread(const RenderContext& context) const {
    return context.renderSettings->canvasesLeftUncleared && masks.IsEmpty() && ContentBindsOwnPicture() &&
           context.pingPong->ContentMayStandInForClear();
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

namespace {

// The effect as a stage a run may take in: a video effect whose module offers a colour stage and
// neither grows the picture nor reads other layers or frames.
// The planes pass reads a picture's rows from its lower-left texel: the run's input must lie there,
// upright, texel for texel with the run's target.
bool RunInputReadsAsRows(const tagOxelTexture& source, const Canvas& target) {
    const auto whole = [](float coordinate, std::int32_t size, std::uint32_t used) {
        return std::fabs(double(coordinate) * size - double(used)) < 1e-3;
    };
    return source.type == GL_UNSIGNED_BYTE && source.sMin == 0.0f && source.tMin == 0.0f &&
           whole(source.sMax, source.allocatedWidth, target.RenderedWidth()) &&
           whole(source.tMax, source.allocatedHeight, target.RenderedHeight());
}

// Draws the run into `target` as the effect loop draws it (the margin around the used area cleared,
// then the run's pass), for a run left undrawn whose picture is needed after all.
std::function<void()> RunPassInto(ShaderManager* shaders, const StageRun& run, const StagePassFrame& frame,
                                  const KtTexturePtr& source, const KtTexturePtr& target,
                                  const PostFilteredDimension& size, int downsample) {
    return [shaders, run, frame, source, target, size, downsample] {
        const GlApi& gl = Gl();
        const ScopedFramebufferAndViewport kept;
        const KtFrameBuffer frameBuffer;
        frameBuffer.Bind();
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->Target(), target->Id(),
                                0);
        ClearMarginAroundUsed(*target, size.width, size.height, downsample);
        DrawStageRunPass(*shaders, run, frame, true);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->Target(), 0, 0);
    };
}

// Leaves the run into the target undrawn for the planes pass, which makes the frame from the run's
// input through the run's stages, each rounded as its target would have held it; drawn after all
// when anything else needs the picture. False when nothing waits.
bool LeaveRunForPlanes(RenderContext& context, const StageRun& run, const StagePassFrame& frame,
                       const KtTexturePtr& source, const KtTexturePtr& target,
                       const PostFilteredDimension& size, int downsample) {
    // The source's own draw from decoded planes, left undrawn: the planes pass reads the planes.
    const PlanePictureLeftPtr& undrawn = PlanePictureLeftInto(*source);
    YuvPairMix mix;
    mix.lower = source.get();
    if (undrawn)
        mix.lowerPlanes = &undrawn->Planes();
    mix.environments = StageRunSource(run, "Run", true) +
                       "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position)\n"
                       "{\n"
                       "\treturn Run_Rounded(Run(texel, position));\n"
                       "}\n";
    mix.positionScale[0] = float(frame.width) / float(frame.viewportWidth);
    mix.positionScale[1] = float(frame.height) / float(frame.viewportHeight);
    mix.setUniforms = [run](const KtShaderProgram& program) { SetStageRunUniforms(program, run, "Run"); };
    std::function<void()> pass =
        RunPassInto(context.shaderManager.get(), run, frame, source, target, size, downsample);
    if (undrawn)
        pass = [picture = undrawn, pass = std::move(pass)] {
            picture->Draw();
            pass();
        };
    if (!LeaveFrameDraw(target, std::move(mix), std::move(pass)))
        return false;
    if (TakePlanePictureLeft(*source))
        CountEffectWork(context.effectCensus, &EffectCensus::picturesLeftForPlanes);
    return true;
}

// Leaves the run into the target undrawn for the layer's composite, which reads the run's input at the
// texels it would read the picture at: the input must lie there, from the lower-left texel on. A
// run drawn after all counts as a fused pass. False when the layer's composite does not wait for it,
// or the run's own pass, needed then, does not build.
bool LeaveRunToComposite(const void* owner, RenderContext& context, const StageRun& run,
                         const StagePassFrame& frame, const KtTexturePtr& source, const KtTexturePtr& target,
                         const Canvas& destination, const PostFilteredDimension& size, int downsample) {
    if (!context.renderSettings->runsIntoBlend || !RunInputReadsAsRows(frame.source, destination) ||
        !StageRunBuilds(*context.shaderManager, run, true))
        return false;
    RunLeftForBlend left;
    left.picture = target.get();
    left.input = source;
    left.run = run;
    left.positionScale[0] = float(frame.width) / float(frame.viewportWidth);
    left.positionScale[1] = float(frame.height) / float(frame.viewportHeight);
    // The source's own draw from decoded planes, left undrawn, goes with the run: drawn before it.
    PlanePictureLeftPtr undrawn = PlanePictureLeftInto(*source);
    left.planes = undrawn;
    EffectCensus* census = &context.effectCensus;
    const std::size_t stages = run.size();
    std::function<void()> pass =
        RunPassInto(context.shaderManager.get(), run, frame, source, target, size, downsample);
    if (!LeaveRunForBlend(owner, std::move(left),
                          [pass = std::move(pass), census, stages, undrawn = std::move(undrawn)] {
                              if (undrawn)
                                  undrawn->Draw();
                              pass();
                              CountEffectWork(*census, &EffectCensus::fusedPasses);
                              CountEffectWork(*census, &EffectCensus::fusedStages, stages);
                          }))
        return false;
    TakePlanePictureLeft(*source);
    return true;
}

const project::PixelStage* EffectStage(const oxel::project::AbstractPlugin2D& plugin) {
    const project::PixelStage* stage = plugin.Stage();
    constexpr int closing = oxel::project::AbstractPlugin::FeatureReadsLayers |
                            oxel::project::AbstractPlugin::FeatureRenderGrowth |
                            oxel::project::AbstractPlugin::FeatureReadsOtherFrames;
    if (!stage || (plugin.RequiredFeatures() & closing) != 0 ||
        (stage->kind != OxelStageColour && stage->kind != OxelStageColourAtPosition))
        return nullptr;
    return stage;
}

} // namespace

void AbstractMaterial::RenderEffects(const Matrix& layerMatrix, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, const kcore::KtID& stopID,
                                     bool sourceInsideCube) {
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
    // Fused runs round to the code values of the 8-bit targets their effects would have drawn into;
    // a float ping-pong keeps drawing each effect's own pass.
    const bool fuse = context.renderSettings->fusePixelStages &&
                      pingPong.BitsPerChannel() == oxel::project::BPC_8BitInteger;
    // An effect that asked for its own pass this frame is not asked again when the loop reaches it.
    std::size_t ownPassAt = effects.Count();
    // Until something draws, a stage reads the content's picture; a stage left out hands it on as it
    // is, one drawn may move it out of the cube.
    bool inputInsideCube = fuse && sourceInsideCube && context.renderSettings->stagesAtRestLeftOut;

    for (std::size_t i = 0; i < effects.Count();) {
        const oxel::project::EffectInstancePtr& effect = effects[i];
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep);
        if (!plugin) {
            ++i;
            continue;
        }
        if (effect->ID() == stopID)
            break;
        // On the software rasteriser an effect's passes run as the next one samples them: a check
        // before each effect stops a render given up within one effect of its ask.
        StopIfGivenUp(context);

        const float factor = DownsampleFactor(downsample);
        const PostFilteredDimension& size = *postFilteredDimensions.at(i);
        // Within the preview size, and within a smaller viewer's where its scene is drawn at that
        // size: its effects draw at the scale of the rest of it rather than at full size.
        const float needWidth = std::min({1920.0f, static_cast<float>(context.renderSettings->MaxWidth()),
                                          static_cast<float>(size.width) * factor});
        const float needHeight = std::min({1088.0f, static_cast<float>(context.renderSettings->MaxHeight()),
                                           static_cast<float>(size.height) * factor});
        const CanvasPtr& target = pingPong.Target();
        bool cleared = false;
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
            CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
            cleared = true;
            grown->SetDimensions(size.width, size.height, downsample);
            pingPong.AttachTarget(grown);
        } else {
            target->SetDimensions(size.width, size.height, downsample);
        }

        const Canvas& destination = *pingPong.Target();
        const tagOxelTexture destinationRecord = TextureDescription(destination);
        const tagOxelTexture sourceRecord = TextureDescription(*pingPong.Source());
        const auto requestedWidth = static_cast<std::uint32_t>(destination.RequestedWidth());
        const auto requestedHeight = static_cast<std::uint32_t>(destination.RequestedHeight());
        ColumnMajor(OrthographicProjection(requestedWidth, requestedHeight, 1.0f), matrices[1]);
        const std::unique_ptr<PluginCallServices> services = context.services.PluginServices(context);

        // The run that starts here: this effect and the ones after it that offer a stage for this
        // frame, each given the records its own pass would get.
        StageRun run;
        std::size_t next = i + 1;
        bool leftOut = false;
        for (std::size_t j = i; fuse && j < effects.Count() && j != ownPassAt; ++j) {
            const oxel::project::EffectInstancePtr& member = effects[j];
            std::shared_ptr<oxel::project::AbstractPlugin> held;
            oxel::project::AbstractPlugin2D* module = VideoEffectOf(*member, held);
            if (!module) {
                if (!run.empty())
                    next = j + 1;
                continue;
            }
            const project::PixelStage* stage = member->ID() == stopID ? nullptr : EffectStage(*module);
            StageOfRun entry;
            entry.stage = stage;
            // A later stage's own pass would read what the one before drew into the run's target.
            const tagOxelTexture& memberSource = run.empty() ? sourceRecord : destinationRecord;
            if (!stage ||
                !module->StageValuesFor(member.get(), services->Handle(), memberSource, destinationRecord,
                                        destination.RequestedWidth(), destination.RequestedHeight(), factor,
                                        static_cast<float>(pixelAspect), flag, matrices[0], matrices[1],
                                        matrices[2], matrices[3], matrices[4], pluginInts[0], pluginInts[1],
                                        pluginInts[2], pluginInts[3], pluginInts[4], entry.values)) {
                if (stage)
                    ownPassAt = j;
                break;
            }
            next = j + 1;
            // Its input and so its output are the picture as it is: the picture stays bit for bit
            // what the stage would have drawn.
            if (run.empty() && inputInsideCube && entry.values.keepsCube) {
                leftOut = true;
                continue;
            }
            run.push_back(std::move(entry));
        }

        // The last run of a clip whose picture becomes a frame read as planes is left to the planes
        // pass: nothing draws it, clears its target or reads it but that pass.
        const bool fused = !run.empty();
        // A run whose every stage was left out reads its input as it is: left to the planes pass or
        // the composite, that input is read there in the picture's place (a frame's planes converted
        // in the same pass), which costs less than drawing it alone would.
        const bool leavable = fused || leftOut;
        StagePassFrame frame;
        frame.source = sourceRecord;
        frame.width = destination.RequestedWidth();
        frame.height = destination.RequestedHeight();
        frame.viewportWidth = static_cast<std::int32_t>(destination.RenderedWidth());
        frame.viewportHeight = static_cast<std::int32_t>(destination.RenderedHeight());
        bool lastRun = stopID.IsNull();
        for (std::size_t k = next; lastRun && k < effects.Count(); ++k) {
            std::shared_ptr<oxel::project::AbstractPlugin> later;
            lastRun = VideoEffectOf(*effects[k], later) == nullptr;
        }
        if (leavable && lastRun && !cleared && cacheResult == MaterialCacheNone &&
            context.renderSettings->runsMixedIntoPlanes && MayLeaveLastDraw(this) &&
            RunInputReadsAsRows(sourceRecord, destination) &&
            LeaveRunForPlanes(context, run, frame, pingPong.Source()->Texture(), destination.Texture(), size,
                              downsample)) {
            CountEffectWork(context.effectCensus, &EffectCensus::runsLeftForPlanes);
            CountEffectWork(context.effectCensus, &EffectCensus::fusedStages, run.size());
            i = next;
            pingPong.Swap();
            continue;
        }
        // The last run of a layer composited right after: the composite may draw it from its input.
        if (leavable && lastRun && !cleared && cacheResult == MaterialCacheNone &&
            LeaveRunToComposite(this, context, run, frame, pingPong.Source()->Texture(),
                                destination.Texture(), destination, size, downsample)) {
            i = next;
            pingPong.Swap();
            continue;
        }
        // Elsewhere such a run draws nothing: the source stays the picture it was.
        if (leftOut && !fused) {
            i = next;
            continue;
        }
        inputInsideCube = false;
        // Every other draw reads the source: a frame left undrawn from its planes is drawn now.
        DrawLeftPlanePicture();
        // A fused pass writes every texel of the used area: only the rest of the texture is cleared.
        if (!cleared) {
            if (fused && pingPong.ContentMayStandInForClear())
                pingPong.Clear(shaders, ClearArea::AroundUsed(size.width, size.height, downsample, true));
            else
                pingPong.Clear(shaders);
            CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
        }
        if (fused && DrawStageRunPass(shaders, run, frame, true)) {
            CountEffectWork(context.effectCensus, &EffectCensus::fusedPasses);
            CountEffectWork(context.effectCensus, &EffectCensus::fusedStages, run.size());
            i = next;
        } else {
            // A run whose program did not build is drawn effect by effect.
            if (fused && !cleared)
                pingPong.Clear(shaders);
            SetOrthographicViewport(requestedWidth, requestedHeight, frame.viewportWidth,
                                    frame.viewportHeight, 1.0f, matrices[1]);
            try {
                const kcore::gl::ForeignGlCalls module;
                plugin->Render(effect.get(), services->Handle(), pingPong.FrameBuffer()->Id(), sourceRecord,
                               destinationRecord, destination.RequestedWidth(), destination.RequestedHeight(),
                               factor, static_cast<float>(pixelAspect), flag, matrices[0], matrices[1],
                               matrices[2], matrices[3], matrices[4], pluginInts[0], pluginInts[1],
                               pluginInts[2], pluginInts[3], pluginInts[4]);
                // The module stopped part way, or ran on after the answer: its target is no picture.
                if (services->AnsweredGivenUp())
                    throw RenderGivenUp{};
            } catch (...) {
                // The plug-in may have left its own framebuffer or program in use.
                shaders.ReleaseProgram();
                pingPong.Bind();
                throw;
            }
            CountEffectWork(context.effectCensus, &EffectCensus::modulePasses);
            ++i;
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

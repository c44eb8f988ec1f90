#include <compositing/CompositePicture.h>
#include <core/Canvas.h>
#include <core/FrameForPlanes.h>
#include <core/PixelStages.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/RunForBlend.h>
#include <frame/BatchRender.h>
#include <frame/LayerDraws.h>
#include <frame/SequenceRecordDraw.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/motionblur/MotionBlurRenderer.h>
#include <passes/stages/StagePass.h>
#include <scene/VisualObjectTransition.h>

#include <pluginapi/OxelPluginAPI.h>
#include <project/AbstractPlugin.h>
#include <project/Transition.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace oxel::glaro::lib {

using namespace oxel::project;

// Drawing the records of an editor-sequence frame: one clip composited over the frame so far, or a
// transition whose two clips are drawn into canvases of their own and mixed by the transition's
// plug-in.
// Every composite ends with the picture in the ping-pong's target (see CompositePicture.h); one
// AttachTarget of the destination then hands that texture to the destination canvas, whichever
// way the blend drew it.
using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

constexpr std::int32_t kTransitionKind = 2;

// Puts the material's mode word back however the draw ends.
class ModeWordGuard {
public:
    ModeWordGuard(AbstractMaterial& material, std::int32_t value)
        : material_(material), saved_(material.geometryWord) {
        material_.geometryWord = value;
    }
    ~ModeWordGuard() { material_.geometryWord = saved_; }
    ModeWordGuard(const ModeWordGuard&) = delete;
    ModeWordGuard& operator=(const ModeWordGuard&) = delete;

private:
    AbstractMaterial& material_;
    std::int32_t saved_;
};

// A multisample render buffer of the destination texture's size and format that starts with the
// destination's picture, so that blending inside it sees what lies below. The ping-pong framebuffer
// is bound again afterwards with its own colour attachment.
KtRenderBufferPtr SeededRenderBuffer(RenderContext& context, const Canvas& destination) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    const KtTexturePtr texture = destination.Texture();
    const KtFrameBufferPtr& draw = pingPong.FrameBuffer();
    const KtFrameBufferPtr& read = pingPong.MultisampleFrameBuffer();
    const KtRenderBufferPtr buffer = context.resourceCaches->CreateRenderBuffer(
        context.renderSettings->SampleCount(), texture->InternalFormat(), texture->Width(),
        texture->Height());

    draw->Bind();
    const KtTexturePtr attached = draw->TextureAt(GL_COLOR_ATTACHMENT0_EXT);
    if (attached)
        draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    draw->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    read->Bind();
    read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    read->AttachRenderBuffer(buffer, GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, read->Id());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, draw->Id());
    gl.BlitFramebuffer(0, 0, texture->Width(), texture->Height(), 0, 0, texture->Width(), texture->Height(),
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
    read->Bind();
    read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    draw->Bind();
    draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    if (attached)
        draw->AttachTexture(attached, GL_COLOR_ATTACHMENT0_EXT);
    return buffer;
}

// Clears what is to be transparent before a clear-only pass of its own, counted in the census.
void ClearCanvas(RenderContext& context, const CanvasPtr& canvas) {
    context.pingPong->Clear(*context.shaderManager, ClearArea::Whole(), canvas);
    CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
}

// Makes the frame whose clear was put off transparent, before anything reads it or draws over it.
void ClearIfPending(RenderContext& context, const CanvasPtr& frame, bool* clearPending) {
    if (!clearPending || !*clearPending)
        return;
    ClearCanvas(context, frame);
    *clearPending = false;
}

// Whether a clip drawn alone at this quality is multisampled: only at full quality, and into a
// half-float picture only when the renderer allows it.
bool UsesMultisample(const RenderContext& context, int downsample, const Canvas& scratch) {
    if (downsample != 3 || context.renderSettings->SampleCount() == 0)
        return false;
    if (context.floatMultisampleSupported)
        return true;
    return context.pingPong->BitsPerChannel() != oxel::project::BPC_16BitFloat &&
           scratch.Texture()->InternalFormat() != GL_RGBA16F_ARB;
}

// Whether a transition side's list, drawn with the normal blend into its cleared canvas, gives
// back its finished picture texel for texel: a flat list at full opacity whose picture has the
// canvas's size and lies on it untransformed (drawn nearest, texel for texel) adds its
// premultiplied texels to transparent black, which leaves them as they are. Masks and effects are
// in the finished picture already.
bool CoversSideExactly(const RenderContext& context, const TriangleList& list, const Canvas& side) {
    if (!context.renderSettings->lendCoveringSides || !MaterialOf(list) || list.mode != 0 ||
        !list.attachments.empty())
        return false;
    if (list.perInstance && context.motionBlurRenderer && context.motionBlurRenderer->active)
        return false;
    const TextureEnvMode* env = list.textureEnv.get();
    if (!env || env->mode != 3 || env->color[0] != 1.0f || env->color[1] != 1.0f || env->color[2] != 1.0f ||
        env->color[3] != 1.0f || env->percent != 0.0f)
        return false;
    const float postWidth = float(MaterialOf(list)->PostFilteredWidth());
    const float postHeight = float(MaterialOf(list)->PostFilteredHeight());
    const float width = float(side.RenderedWidth()), height = float(side.RenderedHeight());
    return postWidth == width && postHeight == height &&
           !IsTransformed(list, postWidth, postHeight, width, height);
}

// Whether the side can show `picture` itself: the same texture size, format and filter, the same used
// area, texture coordinates and scale (so the plug-in gets the same description but for the
// texture's name), and no texel beyond the used area, where the cleared side would be transparent.
bool PictureStandsInForSide(const Canvas& picture, const Canvas& side) {
    const kcore::gl::KtTexture& a = *picture.Texture();
    const kcore::gl::KtTexture& b = *side.Texture();
    return &a != &b && a.Width() == b.Width() && a.Height() == b.Height() &&
           a.InternalFormat() == b.InternalFormat() && a.Filter() == b.Filter() && a.Target() == b.Target() &&
           picture.RequestedWidth() == side.RequestedWidth() &&
           picture.RequestedHeight() == side.RequestedHeight() &&
           picture.RenderedWidth() == side.RenderedWidth() &&
           picture.RenderedHeight() == side.RenderedHeight() && picture.Scale() == side.Scale() &&
           picture.TexCoordMin()[0] == side.TexCoordMin()[0] &&
           picture.TexCoordMin()[1] == side.TexCoordMin()[1] && picture.MaxS() == side.MaxS() &&
           picture.MaxT() == side.MaxT() && std::int32_t(side.RenderedWidth()) == b.Width() &&
           std::int32_t(side.RenderedHeight()) == b.Height();
}

// A transition side's last run of pixel stages left undrawn: its picture (the side's texture) is
// unwritten until `draw` draws the run, and the planes pass may instead read the run's input and put
// it through the stages itself, before the transition's mix.
struct SideRun {
    RunLeftForBlend left;
    std::function<void()> draw;
    bool Left() const { return static_cast<bool>(draw); }
    // Draws the run into the side's picture, once.
    void Draw() { DrawLeftRun(std::exchange(draw, nullptr)); }
};

// Composites one clip's list over the destination's picture, which holds the result afterwards. A
// transition side is drawn with the normal blend into a destination cleared first; an empty side
// leaves it transparent at the scratch canvas's size. `overEmptyFrame`: the destination is a frame
// with nothing drawn since its whole clear, or not cleared yet while `clearPending` is true (see
// RenderSequenceRecord). A side whose clip covers it exactly takes the
// finished picture instead of a clear and a copy of it: a picture of the ping-pong's own is exchanged
// into the side, and one bound from outside it (a kept picture, a video frame's upload) is shown by
// the side only until `lent` gives the side its own canvas back after the plug-in has read it, so
// that nothing later draws into a picture that is not the frame's to change.
void RenderTransitionSource(RenderContext& context, int downsample, const TriangleListPtr& list,
                            const CanvasPtr& scratch, const CanvasPtr& destination, bool transitionSide,
                            std::optional<Canvas>* lent = nullptr, bool overEmptyFrame = false,
                            bool* clearPending = nullptr, SideRun* sideRun = nullptr) {
    PingPong& pingPong = *context.pingPong;
    const bool mayLend = transitionSide && lent && list && CoversSideExactly(context, *list, *destination);
    // A clip alone over an empty frame with the normal blend is a side of its own: its picture, when
    // one of the ping-pong's, may become the frame. One bound from outside the ping-pong is not the
    // frame's to keep and draw over later: it is composited.
    const bool mayBecomeFrame = !transitionSide && overEmptyFrame && list && MaterialOf(*list) &&
                                MaterialOf(*list)->geometryWord == 0 &&
                                context.renderSettings->clipsIntoEmptyFrame &&
                                CoversSideExactly(context, *list, *destination);
    if (transitionSide && !mayLend)
        ClearCanvas(context, destination);
    if (!list || !MaterialOf(*list)) {
        ClearIfPending(context, destination, clearPending);
        destination->SetDimensions(scratch->RequestedWidth(), scratch->RequestedHeight(), downsample);
        return;
    }
    AbstractMaterial& material = *MaterialOf(*list);
    const TriangleListVector lists{list};
    static const LightList noLights;
    const ModeWordGuard mode(material, transitionSide ? 0 : material.geometryWord);
    // A clip composited over the frame may have its last run of pixel stages drawn by that composite
    // (RunMayGoIntoBlend); a side's picture and one that may become the frame are read as they are.
    const bool runMayGoIntoBlend =
        !transitionSide && !mayBecomeFrame && context.renderSettings->runsIntoBlend &&
        material.Draws() == MaterialDraws::Shared && material.DrawsWithTheSharedPaths();
    // A side lent its picture may leave its last run undrawn too: the mix left to the planes pass
    // then reads the run's input (LeaveMixForPlanes).
    std::optional<RunMayGoIntoBlend> sideMayLeaveRun;
    const RunMayGoIntoBlend mayGoIntoBlend(runMayGoIntoBlend ? &material : nullptr);
    if (sideRun && mayLend && context.renderSettings->runsIntoBlend &&
        material.Draws() == MaterialDraws::Shared && material.DrawsWithTheSharedPaths())
        sideMayLeaveRun.emplace(&material);
    if (material.Render(scratch, lists, 0, nullptr, context, downsample, 1.0f, noLights, nullptr) != 0) {
        sideMayLeaveRun.reset();
        // Nothing to show at this frame: the destination keeps its picture, a side its cleared one.
        if (mayLend)
            ClearCanvas(context, destination);
        ClearIfPending(context, destination, clearPending);
        return;
    }
    if (sideMayLeaveRun) {
        // Kept undrawn only where the side shows the run's own target as its picture; anything else
        // reads the picture, so the run is drawn now.
        const CanvasPtr& picture = pingPong.Source();
        if (RunLeftInto(*picture->Texture()) && !pingPong.HasBoundSource() &&
            PictureStandsInForSide(*picture, *destination))
            TakeRunLeftForBlend(sideRun->left, sideRun->draw);
        sideMayLeaveRun.reset();
    }
    if (mayLend) {
        const CanvasPtr& picture = pingPong.Source();
        if (PictureStandsInForSide(*picture, *destination)) {
            ++context.sidesShownWithoutCopy;
            if (pingPong.HasBoundSource()) {
                *lent = *destination;
                *destination = *picture;
                const GlApi& gl = Gl();
                gl.ActiveTexture(GL_TEXTURE0);
                picture->UnbindTexture();
                pingPong.ReleaseBoundSource();
            } else {
                pingPong.ExchangeSource(destination);
            }
            return;
        }
        ClearCanvas(context, destination);
    }
    // The picture takes the frame's place whole: the frame's clear, if put off, is never needed.
    if (mayBecomeFrame && !pingPong.HasBoundSource() &&
        PictureStandsInForSide(*pingPong.Source(), *destination)) {
        ++context.clipsShownWithoutCopy;
        pingPong.ExchangeSource(destination);
        if (clearPending)
            *clearPending = false;
        return;
    }
    ClearIfPending(context, destination, clearPending);
    // A run the clip's effects left for the planes pass is drawn: the picture is composited after all.
    DrawLeftFrameDraw();
    // A clip drawn in place on whole pixels (as a composition's batch, DrawsOnWholePixels) gives
    // single-sampled what the resolve of its multisampled draw gives: it goes straight into the
    // destination, with no buffer seeded from the whole destination and resolved back. The clip is
    // projected at the aspect its composite draws with, 1.
    KtRenderBufferPtr multisample;
    if (!transitionSide && UsesMultisample(context, downsample, *scratch)) {
        if (DrawsOnWholePixels(1.0f, *destination, lists, ListRange{0, 0}, context, false, false))
            ++context.clipsDrawnSingleSampled;
        else
            multisample = SeededRenderBuffer(context, *destination);
    }
    std::shared_ptr<DepthMap> noDepth;
    CompositeLayer(material, destination, noDepth, lists, ListRange{0, 0}, nullptr, context, downsample, 1.0f,
                   noLights, nullptr, multisample, 0);
    pingPong.AttachTarget(destination);
}

// The mixed picture of a transition into the output canvas (the ping-pong's target), through the
// transition's plug-in; transparent when its module is gone. An output known to be transparent
// throughout is not cleared again.
void CallTransitionPlugin(RenderContext& context, const VisualObjectTransition& item, int downsample,
                          float pixelAspect, const CanvasPtr& from, const CanvasPtr& to, Canvas& output,
                          bool outputIsClear) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    if (!outputIsClear) {
        pingPong.Clear(shaders);
        CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
    }
    std::shared_ptr<project::AbstractPlugin> plugin = item.transition ? item.transition->Plugin() : nullptr;
    auto* video = dynamic_cast<project::AbstractPluginVideoTransition*>(plugin.get());
    if (!video)
        return;
    shaders.ReleaseProgram();
    const tagOxelTexture outputRecord = TextureDescription(output);
    const tagOxelTexture fromRecord = TextureDescription(*from);
    const tagOxelTexture toRecord = TextureDescription(*to);
    float clip[16];
    SetOrthographicViewport(static_cast<std::uint32_t>(std::max(output.RequestedWidth(), 0)),
                            static_cast<std::uint32_t>(std::max(output.RequestedHeight(), 0)),
                            static_cast<std::int32_t>(output.RenderedWidth()),
                            static_cast<std::int32_t>(output.RenderedHeight()), 1.0f, clip);
    float eye[16];
    std::memcpy(eye, KtMatrix44_32f().Data(), sizeof eye);
    const std::unique_ptr<PluginCallServices> services = context.services.PluginServices(context);
    try {
        const kcore::gl::ForeignGlCalls module;
        video->Render(item.transition.get(), services->Handle(), pingPong.FrameBuffer()->Id(), item.direction,
                      item.layersPresent, fromRecord, toRecord, outputRecord, output.RequestedWidth(),
                      output.RequestedHeight(), DownsampleFactor(downsample), pixelAspect, clip, eye,
                      item.transitionTime, 0, item.leadIn, item.transitionLength);
        if (services->AnsweredGivenUp())
            throw RenderGivenUp{};
    } catch (...) {
        // The module may have left its own framebuffer or program in use.
        shaders.ReleaseProgram();
        pingPong.Bind();
        throw;
    }
    gl.ActiveTexture(GL_TEXTURE0);
    pingPong.Source()->BindTexture();
    gl.Flush();
}

// Whether the planes pass can read the side's picture as the mix reads it: 8-bit rows from its
// lower-left texel, texel for texel with the output.
bool SideReadsAsRows(const Canvas& side, const Canvas& output) {
    const tagOxelTexture record = TextureDescription(side);
    const auto spans = [](float coordinate, std::int32_t size, std::uint32_t used) {
        return std::fabs(double(coordinate) * size - double(used)) < 1e-3;
    };
    return record.type == GL_UNSIGNED_BYTE && record.sMin == 0.0f && record.tMin == 0.0f &&
           spans(record.sMax, record.allocatedWidth, output.RenderedWidth()) &&
           spans(record.tMax, record.allocatedHeight, output.RenderedHeight());
}

// Leaves the transition's mix into the frame to the planes pass, which mixes the two sides' pictures
// through the transition's stage itself (rounded as the frame holds the mix); the engine draws that
// stage into the frame after all when anything else needs the picture. False, with nothing left,
// for a transition without a stage, one that wants its own pass, or sides the pass cannot read so.
bool LeaveMixForPlanes(RenderContext& context, const VisualObjectTransition& item, int downsample,
                       float pixelAspect, const CanvasPtr& from, const CanvasPtr& to, const Canvas& output,
                       SideRun& fromRun, SideRun& toRun) {
    std::shared_ptr<project::AbstractPlugin> plugin = item.transition ? item.transition->Plugin() : nullptr;
    auto* video = dynamic_cast<project::AbstractPluginVideoTransition*>(plugin.get());
    if (!video || !video->Stage() || video->Stage()->kind != OxelStageMix ||
        !SideReadsAsRows(*from, output) || !SideReadsAsRows(*to, output))
        return false;
    const tagOxelTexture outputRecord = TextureDescription(output);
    const tagOxelTexture fromRecord = TextureDescription(*from);
    const tagOxelTexture toRecord = TextureDescription(*to);
    const auto requestedWidth = static_cast<std::uint32_t>(std::max(output.RequestedWidth(), 0));
    const auto requestedHeight = static_cast<std::uint32_t>(std::max(output.RequestedHeight(), 0));
    float clip[16];
    std::memcpy(clip, OrthographicProjection(requestedWidth, requestedHeight, 1.0f).Transposed().Data(),
                sizeof clip);
    float eye[16];
    std::memcpy(eye, KtMatrix44_32f().Data(), sizeof eye);
    StageOfRun mix;
    mix.stage = video->Stage();
    const std::unique_ptr<PluginCallServices> services = context.services.PluginServices(context);
    // Drawn after all, the mix must draw: a stage whose text does not build is drawn by its module.
    if (!video->StageValuesFor(item.transition.get(), services->Handle(), item.direction, item.layersPresent,
                               fromRecord, toRecord, outputRecord, output.RequestedWidth(),
                               output.RequestedHeight(), DownsampleFactor(downsample), pixelAspect, clip, eye,
                               item.transitionTime, 0, item.leadIn, item.transitionLength, mix.values))
        return false;
    YuvPairMix planes;
    const KtTexturePtr lower = from->Texture(), upper = to->Texture(), frame = output.Texture();
    planes.positionScale[0] = float(output.RequestedWidth()) / float(output.RenderedWidth());
    planes.positionScale[1] = float(output.RequestedHeight()) / float(output.RenderedHeight());
    // A side's run left undrawn is read from its input, texel for texel with the side's picture, and
    // put through the run's stages here, rounded as the run's target would hold it, with the position
    // the run's own pass hands its stages.
    const auto runReadsHere = [&](const SideRun& side, const KtTexture& picture) {
        const KtTexture* input = side.left.input.get();
        return side.Left() && input && input != frame.get() && input->Type() == GL_UNSIGNED_BYTE &&
               input->Width() == picture.Width() && input->Height() == picture.Height() &&
               input->Target() == picture.Target() && side.left.positionScale[0] == planes.positionScale[0] &&
               side.left.positionScale[1] == planes.positionScale[1];
    };
    const bool fromFused = runReadsHere(fromRun, *lower), toFused = runReadsHere(toRun, *upper);
    // A run not read here is drawn: the pass reads its picture.
    if (!fromFused)
        fromRun.Draw();
    if (!toFused)
        toRun.Draw();
    planes.lower = fromFused ? fromRun.left.input.get() : lower.get();
    planes.upper = toFused ? toRun.left.input.get() : upper.get();
    // An input still to be drawn from its decoded planes is read as the planes.
    const PlanePictureLeft* const fromPlanes = fromFused ? fromRun.left.planes.get() : nullptr;
    const PlanePictureLeft* const toPlanes = toFused ? toRun.left.planes.get() : nullptr;
    if (fromPlanes)
        planes.lowerPlanes = &fromPlanes->Planes();
    if (toPlanes)
        planes.upperPlanes = &toPlanes->Planes();
    planes.mixed = true;
    const std::string& text = mix.stage->variants.at(std::size_t(mix.values.variant));
    std::string runs;
    if (fromFused)
        runs += StageRunSource(fromRun.left.run, "Lower", true);
    if (toFused)
        runs += StageRunSource(toRun.left.run, "Upper", true);
    planes.environments = runs + WithStagePrefix(text, "Mix_") +
                          "vec4 PairMix(vec4 lower, vec4 upper, vec2 position)\n"
                          "{\n" +
                          std::string(fromFused ? "\tlower = Lower_Rounded(Lower(lower, position));\n" : "") +
                          std::string(toFused ? "\tupper = Upper_Rounded(Upper(upper, position));\n" : "") +
                          "\tvec4 c = Mix_Apply(lower, upper, position);\n"
                          "\treturn roundEven(clamp(c, 0.0, 1.0) * 255.0) * (1.0 / 255.0);\n"
                          "}\n";
    const StageRun noRun;
    const StageRun& fromStages = fromFused ? fromRun.left.run : noRun;
    const StageRun& toStages = toFused ? toRun.left.run : noRun;
    planes.setUniforms = [mix, fromStages, toStages](const KtShaderProgram& program) {
        if (!fromStages.empty())
            SetStageRunUniforms(program, fromStages, "Lower");
        if (!toStages.empty())
            SetStageRunUniforms(program, toStages, "Upper");
        SetStageUniforms(program, mix, "Mix_");
    };
    StageMixFrame pass;
    pass.outgoing = fromRecord;
    pass.incoming = toRecord;
    pass.width = output.RequestedWidth();
    pass.height = output.RequestedHeight();
    pass.viewportWidth = std::int32_t(output.RenderedWidth());
    pass.viewportHeight = std::int32_t(output.RenderedHeight());
    ShaderManager* const shaders = context.shaderManager.get();
    // Drawn after all, the sides' runs draw their pictures first, which the mix then reads; till then
    // the runs hold the inputs the planes pass reads.
    auto sideRuns = std::make_shared<std::pair<SideRun, SideRun>>();
    const auto draw = [mix, pass, lower, upper, frame, shaders, sideRuns] {
        sideRuns->first.Draw();
        sideRuns->second.Draw();
        const GlApi& gl = Gl();
        const ScopedFramebufferAndViewport kept;
        const KtFrameBuffer frameBuffer;
        frameBuffer.Bind();
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, frame->Target(), frame->Id(),
                                0);
        DrawStageMixPass(*shaders, mix, pass);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, frame->Target(), 0, 0);
    };
    if (!LeaveFrameDraw(frame, std::move(planes), draw))
        return false;
    // The runs read here are the draw's to make, if anything needs the sides' pictures after all.
    for (const PlanePictureLeft* side : {fromPlanes, toPlanes})
        if (side)
            CountEffectWork(context.effectCensus, &EffectCensus::picturesLeftForPlanes);
    if (fromFused) {
        CountEffectWork(context.effectCensus, &EffectCensus::runsLeftForPlanes);
        CountEffectWork(context.effectCensus, &EffectCensus::fusedStages, fromRun.left.run.size());
        sideRuns->first = std::exchange(fromRun, SideRun{});
    }
    if (toFused) {
        CountEffectWork(context.effectCensus, &EffectCensus::runsLeftForPlanes);
        CountEffectWork(context.effectCensus, &EffectCensus::fusedStages, toRun.left.run.size());
        sideRuns->second = std::exchange(toRun, SideRun{});
    }
    return true;
}

} // namespace

std::int32_t RenderSequenceRecord(const VisualObjectTransition& item, RenderContext& context, int downsample,
                                  float pixelAspect, std::int32_t width, std::int32_t height,
                                  const CanvasPtr& first, const CanvasPtr& second,
                                  const std::pair<CanvasPtr, CanvasPtr>& sources, const CanvasPtr& target,
                                  bool overEmptyFrame, bool* clearPending) {
    if (!overEmptyFrame)
        clearPending = nullptr;
    if (item.layerCount != kTransitionKind) {
        RenderTransitionSource(context, downsample, item.firstLayer, first, second, false, nullptr,
                               overEmptyFrame, clearPending);
        return 0;
    }
    PingPong& pingPong = *context.pingPong;
    const std::int32_t w0 = first->RequestedWidth();
    const std::int32_t h0 = first->RequestedHeight();
    // A side lent a picture from outside the ping-pong gets its own canvas back however the call
    // ends, as does the frame that the plug-in draws into.
    std::optional<Canvas> firstOwn, secondOwn;
    const auto giveBack = [&] {
        if (firstOwn)
            *sources.first = *std::exchange(firstOwn, std::nullopt);
        if (secondOwn)
            *sources.second = *std::exchange(secondOwn, std::nullopt);
    };
    std::int32_t mode = 0;
    if (item.firstLayer && MaterialPtrOf(*item.firstLayer))
        mode = MaterialOf(*item.firstLayer)->geometryWord;
    else if (item.secondLayer && MaterialPtrOf(*item.secondLayer))
        mode = MaterialOf(*item.secondLayer)->geometryWord;
    // The normal blend of a premultiplied mix over transparent black gives the mix itself: over an
    // empty frame the plug-in draws it where the copy would go, into the frame's own clear, and the
    // frame's texels beyond the plug-in's viewport keep that clear.
    const bool intoFrame = overEmptyFrame && mode == 0 && context.renderSettings->mixIntoEmptyFrame;
    // The mix composited over the frame reads it; one drawn into it may do without its clear.
    if (!intoFrame)
        ClearIfPending(context, second, clearPending);
    bool frameAttached = false;
    // The sides' last runs left undrawn for a mix the planes pass may make (LeaveMixForPlanes); drawn
    // before anything else reads the sides, and however the record ends.
    SideRun firstRun, secondRun;
    const bool sidesMayLeaveRuns = intoFrame && context.renderSettings->mixesMixedIntoPlanes &&
                                   context.renderSettings->runsMixedIntoPlanes && MayLeaveLastDraw(&item);
    const auto drawSideRuns = [&] {
        firstRun.Draw();
        secondRun.Draw();
    };
    // A side's run input that the other side's draw may write into (one of the canvases the record
    // draws with) cannot wait for the planes pass: its run is drawn before the other side.
    const auto inputMayBeDrawnOver = [&](const SideRun& side) {
        const KtTexture* input = side.left.input.get();
        for (const CanvasPtr* canvas : {&pingPong.Source(), &pingPong.Target(), &first, &second, &target,
                                        &sources.first, &sources.second})
            if (*canvas && (*canvas)->Texture().get() == input)
                return true;
        return false;
    };
    try {
        RenderTransitionSource(context, downsample, item.firstLayer, first, sources.first, true, &firstOwn,
                               false, nullptr, sidesMayLeaveRuns ? &firstRun : nullptr);
        if (firstRun.Left() && inputMayBeDrawnOver(firstRun))
            firstRun.Draw();
        first->SetDimensions(w0, h0, downsample);
        RenderTransitionSource(context, downsample, item.secondLayer, first, sources.second, true, &secondOwn,
                               false, nullptr, sidesMayLeaveRuns ? &secondRun : nullptr);
        if (intoFrame) {
            pingPong.AttachTarget(second);
            frameAttached = true;
        }
        target->SetDimensions(width, height, downsample);
        // The mix that is the whole frame may be left to the planes pass, which mixes the sides itself.
        // Its draw, if made after all, writes every texel the frame has only when the frame's texture
        // is no larger than the viewport: else the texels beyond keep the frame's clear, made now.
        const bool mayLeave =
            intoFrame && context.renderSettings->mixesMixedIntoPlanes && MayLeaveLastDraw(&item);
        if (mayLeave && clearPending && *clearPending &&
            (std::int32_t(target->RenderedWidth()) != target->Texture()->Width() ||
             std::int32_t(target->RenderedHeight()) != target->Texture()->Height())) {
            pingPong.Clear(*context.shaderManager);
            CountEffectWork(context.effectCensus, &EffectCensus::targetClears);
            *clearPending = false;
        }
        const bool left = mayLeave && LeaveMixForPlanes(context, item, downsample, pixelAspect, sources.first,
                                                        sources.second, *target, firstRun, secondRun);
        // Whatever the planes pass does not read from its input is drawn before the sides are read.
        drawSideRuns();
        if (left) {
            CountEffectWork(context.effectCensus, &EffectCensus::mixesLeftForPlanes);
            Gl().ActiveTexture(GL_TEXTURE0);
            pingPong.Source()->BindTexture();
            if (clearPending)
                *clearPending = false;
        } else {
            const bool frameIsClear = intoFrame && !(clearPending && *clearPending);
            if (clearPending)
                *clearPending = false;
            CallTransitionPlugin(context, item, downsample, pixelAspect, sources.first, sources.second,
                                 *target, frameIsClear);
        }
    } catch (...) {
        // The runs' draws hold what they read; the frame fails, nothing reads their pictures.
        firstRun = SideRun{};
        secondRun = SideRun{};
        giveBack();
        if (frameAttached)
            pingPong.AttachTarget(second);
        throw;
    }
    giveBack();
    if (intoFrame) {
        pingPong.AttachTarget(second);
        second->SetDimensions(width, height, downsample);
        ++context.mixesDrawnIntoFrame;
        return 0;
    }
    pingPong.Swap();

    second->SetDimensions(width, height, downsample);
    CompositePictureQuad(second, std::nullopt,
                         std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), mode, context,
                         downsample, 1.0f, nullptr);
    pingPong.AttachTarget(second);
    return 0;
}

} // namespace oxel::glaro::lib

#include <core/FrameForPlanes.h>
#include <core/PingPong.h>
#include <core/PlanePictures.h>
#include <core/RenderHelpers.h>
#include <core/RunForBlend.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/AbstractMaterial.h>
#include <materials/EffectRunDraws.h>
#include <materials/EffectRunPlan.h>
#include <passes/stages/StagePass.h>

#include <functional>
#include <optional>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Draws the run into `target` as the effect loop draws it (the margin around the used area cleared,
// then the run's pass), for a run left undrawn whose picture is needed after all.
std::function<void()> RunPassInto(const EffectRun& run, const KtTexturePtr& source,
                                  const KtTexturePtr& target, int downsample) {
    return [pass = run.pass, source, target, width = run.size->width, height = run.size->height, downsample] {
        const GlApi& gl = Gl();
        const ScopedFramebufferAndViewport kept;
        const KtFrameBuffer frameBuffer;
        frameBuffer.Bind();
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->Target(), target->Id(),
                                0);
        ClearMarginAroundUsed(*target, width, height, downsample);
        pass.Draw();
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target->Target(), 0, 0);
    };
}

// Leaves the run into the target undrawn for the planes pass, which makes the frame from the run's
// input through the run's stages, each rounded as its target would have held it; drawn after all
// when anything else needs the picture. False when nothing waits.
bool LeaveRunForPlanes(EffectRunPlan& plan, const EffectRun& run, RenderContext& context) {
    const KtTexturePtr& source = context.pingPong->Source()->Texture();
    const KtTexturePtr& target = context.pingPong->Target()->Texture();
    // The source's own draw from decoded planes, left undrawn: the planes pass reads the planes.
    const PlanePictureLeftPtr& undrawn = PlanePictureLeftInto(*source);
    YuvPairMix mix;
    mix.lower = source.get();
    if (undrawn)
        mix.lowerPlanes = &undrawn->Planes();
    mix.environments = StageRunSource(run.stages, "Run", true) +
                       "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position)\n"
                       "{\n"
                       "\treturn Run_Rounded(Run(texel, position));\n"
                       "}\n";
    mix.positionScale[0] = float(run.frame.width) / float(run.frame.viewportWidth);
    mix.positionScale[1] = float(run.frame.height) / float(run.frame.viewportHeight);
    mix.setUniforms = [stages = run.stages](const KtShaderProgram& program) {
        SetStageRunUniforms(program, stages, "Run");
    };
    std::function<void()> pass = RunPassInto(run, source, target, plan.Downsample());
    if (undrawn)
        pass = [picture = undrawn, pass = std::move(pass)] {
            picture->Draw();
            pass();
        };
    if (!LeaveFrameDraw(target, std::move(mix), std::move(pass)))
        return false;
    EffectCensus& counts = plan.Counts();
    if (TakePlanePictureLeft(*source))
        ++counts.picturesLeftForPlanes;
    ++counts.runsLeftForPlanes;
    counts.fusedStages += run.stages.size();
    return true;
}

// Leaves the run into the target undrawn for the layer's composite, which reads the run's input at the
// texels it would read the picture at. A run drawn after all counts as a fused pass. False when the
// layer's composite does not wait for it.
bool LeaveRunToComposite(const void* owner, RenderContext& context, const EffectRun& run, int downsample) {
    const KtTexturePtr& source = context.pingPong->Source()->Texture();
    const KtTexturePtr& target = context.pingPong->Target()->Texture();
    RunLeftForBlend left;
    left.picture = target.get();
    left.input = source;
    left.run = run.stages;
    left.positionScale[0] = float(run.frame.width) / float(run.frame.viewportWidth);
    left.positionScale[1] = float(run.frame.height) / float(run.frame.viewportHeight);
    // The source's own draw from decoded planes, left undrawn, goes with the run: drawn before it.
    PlanePictureLeftPtr undrawn = PlanePictureLeftInto(*source);
    left.planes = undrawn;
    EffectCensus* census = &context.effectCensus;
    EffectCensus drawn;
    drawn.fusedPasses = 1;
    drawn.fusedStages = run.stages.size();
    std::function<void()> pass = RunPassInto(run, source, target, downsample);
    if (!LeaveRunForBlend(owner, std::move(left),
                          [pass = std::move(pass), census, drawn, undrawn = std::move(undrawn)] {
                              if (undrawn)
                                  undrawn->Draw();
                              pass();
                              CountEffectWork(*census, drawn);
                          }))
        return false;
    TakePlanePictureLeft(*source);
    return true;
}

// The run's first effect drawn by its module's own pass into the target, which is ready for it.
void DrawModulePass(EffectRunPlan& plan, const EffectRun& run, RenderContext& context) {
    PingPong& pingPong = *context.pingPong;
    const Canvas& destination = *pingPong.Target();
    const AbstractMaterial& material = plan.Material();
    const std::array<std::int32_t, 5>& ints = material.pluginInts;
    try {
        const kcore::gl::ForeignGlCalls module;
        run.plugin->Render(run.effect, run.services->Handle(), pingPong.FrameBuffer()->Id(), run.source,
                           run.destination, destination.RequestedWidth(), destination.RequestedHeight(),
                           run.factor, static_cast<float>(material.pixelAspect), plan.GradeOrText(),
                           plan.Matrix(0), plan.Matrix(1), plan.Matrix(2), plan.Matrix(3), plan.Matrix(4),
                           ints[0], ints[1], ints[2], ints[3], ints[4]);
        // The module stopped part way, or ran on after the answer: its target is no picture.
        if (run.services->AnsweredGivenUp())
            throw RenderGivenUp{};
    } catch (...) {
        // The plug-in may have left its own framebuffer or program in use.
        context.shaderManager->ReleaseProgram();
        pingPong.Bind();
        throw;
    }
}

// Draws the run's pass into the ping-pong's target: the engine's pass of its stages, or its first
// effect's own. False, with nothing drawn, for a run whose every stage was left out: the source
// stays the picture it was.
bool DrawPass(EffectRunPlan& plan, const EffectRun& run, RenderContext& context) {
    if (run.leftOut && !run.Fused())
        return false;
    PingPong& pingPong = *context.pingPong;
    // Every other draw reads the source: a frame left undrawn from its planes is drawn now.
    DrawLeftPlanePicture();
    // A grown target was cleared whole as it was made. A fused pass writes every texel of the used
    // area: only the rest of the texture is cleared.
    std::optional<ClearArea> clear;
    if (!run.grown) {
        clear = run.Fused() && pingPong.ContentMayStandInForClear()
                    ? ClearArea::AroundUsed(run.size->width, run.size->height, plan.Downsample(), true)
                    : ClearArea::Whole();
        ++plan.Counts().targetClears;
    }
    pingPong.ReadyTarget(*context.shaderManager, clear, plan.Matrix(1));
    if (run.Fused()) {
        run.pass.Draw();
        ++plan.Counts().fusedPasses;
        plan.Counts().fusedStages += run.stages.size();
        return true;
    }
    DrawModulePass(plan, run, context);
    ++plan.Counts().modulePasses;
    return true;
}

// Draws the run, or leaves it undrawn to the planes pass or the composite where the plan lets it;
// the ping-pong swaps wherever the run's picture is the next source.
void DrawRun(EffectRunPlan& plan, const EffectRun& run, RenderContext& context) {
    const bool left =
        (run.forPlanes && LeaveRunForPlanes(plan, run, context)) ||
        (run.toComposite && LeaveRunToComposite(&plan.Material(), context, run, plan.Downsample()));
    const bool drawn = !left && DrawPass(plan, run, context);
    if (left || drawn)
        context.pingPong->Swap();
    if (drawn)
        Gl().Flush();
}

} // namespace

void DrawEffectRuns(const AbstractMaterial& material, const kcore::matl::KtMatrix44_32f& layerMatrix,
                    const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                    const kcore::KtID& stopID, bool sourceInsideCube) {
    context.shaderManager->ReleaseProgram();
    EffectRunPlan plan(material, layerMatrix, camera, context, downsample, stopID, sourceInsideCube);
    EffectRun run;
    while (plan.Next(run))
        DrawRun(plan, run, context);
}

} // namespace oxel::glaro::lib

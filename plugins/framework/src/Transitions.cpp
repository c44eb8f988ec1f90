/*
 * Computes how far a transition has run and draws its clips, either both in one two-texture pass
 * or one at a time. RenderTransitionPair does a whole pair pass, while single clips go through
 * BeginClipDraws, any number of DrawClip calls and EndClipDraws, with the program in use
 * throughout. The build functions supply matching programs. The dissolve functions provide the
 * same progress value as a piece of shader source and its uniforms.
 */
#include <framework/GlslSources.h>
#include <framework/PluginEntry.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/TransitionStages.h>
#include <framework/Transitions.h>

namespace oxel::framework {

// Not clamped: from 10 to 20, time 15 gives 0.5 but time 25 gives 1.5. An empty span jumps from 0
// to 1 at end, avoiding a division by zero.
float TransitionAmount(int time, int start, int end) {
    if (end <= start)
        return time >= end ? 1.0f : 0.0f;
    return static_cast<float>(time - start) / static_cast<float>(end - start);
}

// Rises from 0 to 1 at the cut, then falls back to 0 at end. With start 0, cut 10 and end 30,
// times 5 and 20 both give 0.5.
float TransitionAmountWithCut(int time, int start, int cut, int end, int side) {
    // With no span before the cut there is a single ramp, reversed for side 1.
    if (start == cut) {
        const float amount = TransitionAmount(time, start, end);
        return side == 1 ? 1.0f - amount : amount;
    }
    if (start <= time && time <= cut)
        return static_cast<float>(time - start) / static_cast<float>(cut - start);
    // No span is left after the cut, so the value drops straight to 0 at end instead of dividing
    // by zero.
    if (end <= cut)
        return time >= end ? 0.0f : 1.0f;
    return 1.0f - static_cast<float>(time - cut) / static_cast<float>(end - cut);
}

void SetTransitionAmount(EffectData& data, int time, int start, int end) {
    data.SetUniform1f("transitionAmount", TransitionAmount(time, start, end));
}

void SetTransitionAmountWithCut(EffectData& data, int time, int start, int cut, int end, int side) {
    data.SetUniform1f("transitionAmount", TransitionAmountWithCut(time, start, cut, end, side));
}

void DrawTransitionPair(const tagOxelTransitionContext& record) {
    TwoCoordQuad quad;
    MakeTwoCoordQuad(quad, *record.outgoing, *record.incoming, static_cast<float>(record.width),
                     static_cast<float>(record.height));
    // The unit numbers must agree with the textureMapA and textureMapB values set in
    // RenderTransitionPair.
    BindTextureUnit(0, record.outgoing->name);
    BindTextureUnit(1, record.incoming->name);
    DrawTwoCoordQuad(quad);
    UnbindTextureUnit(1);
    UnbindTextureUnit(0);
}

void DrawTransitionSide(const tagOxelTransitionContext& record) {
    const float w = static_cast<float>(record.width);
    const float h = static_cast<float>(record.height);
    Quad quad;
    // Side 1 shows the incoming clip and side 2 the outgoing one. Any other value still draws the
    // full frame, with no texture bound and all coordinates 0.
    const tagOxelTexture* clip = record.side == 1   ? record.incoming
                                 : record.side == 2 ? record.outgoing
                                                    : nullptr;
    if (clip) {
        MakeFullFrameQuad(quad, *clip, w, h);
        BindTextureUnit(0, clip->name);
    } else {
        quad = {{{0.0f, 0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f, 0.0f}, {0.0f, h, 0.0f, 0.0f}, {w, h, 0.0f, 0.0f}}};
    }
    DrawQuad(quad);
    UnbindTextureUnit(0);
}

void RenderTransitionPair(EffectData& data, const tagOxelTransitionContext& record,
                          const std::function<void(EffectData&)>& setOwnUniforms) {
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1i("textureMapA", 0);
    data.SetUniform1i("textureMapB", 1);
    // Called with the program in use, so it can set uniforms directly. The amount is set
    // afterwards and replaces any transitionAmount set here.
    if (setOwnUniforms)
        setOwnUniforms(data);
    SetTransitionAmount(data, record.time, record.startTime, record.endTime);
    DrawTransitionPair(record);
    data.StopUsingProgram();
}

void BeginClipDraws(EffectData& data, const tagOxelTransitionContext& record) {
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
}

void DrawClip(std::uint32_t texture, const Quad& quad) {
    BindTextureUnit(0, texture);
    DrawQuad(quad);
}

// DrawClip leaves its texture bound for the next call to replace, so the last one is released
// here.
void EndClipDraws(EffectData& data) {
    UnbindTextureUnit(0);
    data.StopUsingProgram();
}

std::int32_t BuildPairTransitionProgram(tagOxelAPI* api, const char* title, const std::string& fragmentSource,
                                        const char* programName) {
    LogModuleTitle(api, title);
    return DataOf(api).BuildTwoCoordProgram(TwoCoordVertexSource(), fragmentSource, api->loggingEnabled != 0,
                                            programName);
}

std::int32_t BuildClipMoveProgram(tagOxelAPI* api, const char* title, const char* programName) {
    LogModuleTitle(api, title);
    return DataOf(api).BuildProgram(kTranslationVertexStage, CopyFragmentSource(), api->loggingEnabled != 0,
                                    programName);
}

// mix is pasted in as the end of the function body, so it must be non-null GLSL statements that
// return a vec4; it can use a, b, position and uv. For a 1920 by 1080 frame, position (960, 540)
// gives uv (0.5, 0.5).
std::string DissolveStageSource(const char* mix) {
    return std::string("uniform float STAGE_amount;\n"
                       "uniform vec2 STAGE_frameSize;\n"
                       "vec4 STAGE_Apply(vec4 a, vec4 b, vec2 position)\n"
                       "{\n"
                       "\tvec2 uv = position / STAGE_frameSize;\n") +
           mix + "}\n";
}

std::int32_t DissolveStageValues(OxelHost*, tagOxelAPI*, const tagOxelTransitionContext& record,
                                 StageUniforms& uniforms) {
    // Both names must match the uniforms declared in DissolveStageSource.
    uniforms.SetUniform1f("STAGE_amount", TransitionAmount(record.time, record.startTime, record.endTime));
    uniforms.SetUniform2f("STAGE_frameSize", float(record.width), float(record.height));
    return OxelNotifySuccess;
}

} // namespace oxel::framework

#pragma once
// What the video transitions share: the transition amount, the quad carrying both clips, the
// one-clip draw of the fade, and the render sequence of the pair transitions.
//
// Amounts never divide by zero: a transition whose end is not after its start has amount 1 from
// its end on and 0 before.

#include <framework/EffectData.h>
#include <framework/PixelStage.h>
#include <framework/Quads.h>

#include <pluginapi/OxelPluginAPI.h>

#include <functional>
#include <string>

namespace oxel::framework {

// (time - start) / (end - start), the integer differences divided in floating point.
float TransitionAmount(int time, int start, int end);
// With the cut: rising from 0 at start to 1 at the cut, falling back to 0 at end; when start = cut,
// the plain amount, inverted for side 1.
float TransitionAmountWithCut(int time, int start, int cut, int end, int side);
// The amounts above uploaded as "transitionAmount" of the current program.
void SetTransitionAmount(EffectData& data, int time, int start, int end);
void SetTransitionAmountWithCut(EffectData& data, int time, int start, int cut, int end, int side);

// One frame-sized quad with the outgoing clip's coordinates on attribute 8 and the incoming
// clip's on 9, outgoing on unit 0, incoming on unit 1; both units are unbound afterwards.
void DrawTransitionPair(const tagOxelTransitionContext& record);
inline void DrawTransitionQuad(const tagOxelTransitionContext& record) {
    DrawTransitionPair(record);
}
// One clip over the frame: incoming for side 1, outgoing for side 2; for any other side the quad
// is drawn with zero coordinates and no texture. Unit 0 is unbound afterwards.
void DrawTransitionSide(const tagOxelTransitionContext& record);

// The render of the pair transitions: the first program made current, clipMatrix and eyeMatrix
// from the record, textureMapA = 0 and textureMapB = 1, the module's own uniforms, the amount,
// the pair drawn, the program released.
void RenderTransitionPair(EffectData& data, const tagOxelTransitionContext& record,
                          const std::function<void(EffectData&)>& setOwnUniforms);

// The transitions that move whole clips: the first program made current with the record's
// matrices and textureMap on unit 0 (BeginClipDraws); each clip's quad drawn with its texture bound
// on unit 0 and 2D texturing on (DrawClip); unit 0 unbound, 2D texturing off and the program
// released at the end (EndClipDraws).
void BeginClipDraws(EffectData& data, const tagOxelTransitionContext& record);
void DrawClip(std::uint32_t texture, const Quad& quad);
void EndClipDraws(EffectData& data);
// Message 8 of those transitions: the title line when logging, then their program, the translation
// vertex stage over the copy stage.
std::int32_t BuildClipMoveProgram(tagOxelAPI* api, const char* title, const char* programName);

// Message 8 of a pair transition: the title line when logging, then the program from the
// two-coordinate vertex stage and the module's fragment stage. Answers the build's answer.
std::int32_t BuildPairTransitionProgram(tagOxelAPI* api, const char* title, const std::string& fragmentSource,
                                        const char* programName);

// The pixel stage of the dissolves, which differ only in how they mix the clips: the dissolve's own
// lines read the outgoing colour a, the incoming b, STAGE_amount and uv, the pixel's place in the
// frame (0 to 1 across it), and return the mixed colour.
std::string DissolveStageSource(const char* mix);
// Their values: the transition amount as STAGE_amount, the frame's size as STAGE_frameSize.
std::int32_t DissolveStageValues(OxelHost* host, tagOxelAPI* api, const tagOxelTransitionContext& record,
                                 StageUniforms& uniforms);

} // namespace oxel::framework

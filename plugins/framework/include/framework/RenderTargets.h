#pragma once
// Render targets of a module's passes: textures lent by the host for the current render, other
// frames of the layer, the ping-pong sequence that alternates between two targets so that each
// pass reads the previous one's result, and the module data that carries the sequence's state.
//
// Everything here runs inside message 10 with the host's framebuffer bound; the helpers only
// change its colour attachment 0. A module attaches the record's target again (RestoreTarget, or a
// FinishPingPong whose target B is the record's target) before it draws its last pass. Lent
// textures are the host's, which takes them back after the render.

#include <framework/EffectData.h>
#include <framework/Quads.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::framework {

// GL_RGBA16F_ARB: working targets keep values above 1 at half the memory of 32-bit floats.
inline constexpr std::int32_t kHalfFloatFormat = 0x881A;

// The state of one ping-pong sequence. Begun, run and finished within one render; the textures
// belong to the host.
struct PingPongState {
    std::int32_t step = 0; // passes begun: odd while A is rendered, even while B is
    std::uint8_t started = 0;
    tagOxelTexture* source = nullptr;
    tagOxelTexture* targetA = nullptr;
    tagOxelTexture* targetB = nullptr;
    std::int32_t width = 0; // used size of the target rendered last
    std::int32_t height = 0;
};

// The module data of modules that run a ping-pong sequence.
class PingPongEffectData : public EffectData {
public:
    PingPongState& PingPong() { return state_; }

private:
    PingPongState state_;
};

// The module data in api->pluginData; throws PluginException when there is none (message 0 could
// not allocate it).
EffectData& DataOf(tagOxelAPI* api);
PingPongEffectData& PingPongDataOf(tagOxelAPI* api);
// The render records behind api->messageData; throw PluginException when there is none.
const tagOxelRenderContext& RenderRecordOf(tagOxelAPI* api);
const tagOxelTransitionContext& TransitionRecordOf(tagOxelAPI* api);

// Attaches a texture as colour attachment 0 of the bound framebuffer.
void AttachTarget(std::uint32_t texture);
// Attaches the record's target again with the viewport at its used size.
void RestoreTarget(const tagOxelRenderContext& record);

// A working texture the size of the record's target, asked from the host with GL_RGBA16F_ARB
// storage (AllocateFloatTarget) or the target's own internal format (AllocateTargetLike; with
// asFloat, GL_RGBA16F_ARB). The result copies the target's description, with the new name,
// allocation and coordinate range. Throws TextureUnavailable when the host lends name 0.
void AllocateFloatTarget(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                         tagOxelTexture& result);
// option is the allocation's last argument, handed to the host as it is.
void AllocateTargetLike(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                        tagOxelTexture& result, bool asFloat = false, std::int32_t option = 0);

// A GL_RGBA16F_ARB working texture of width x height used pixels (the blurring modules' reduced
// working size), otherwise described like the record's target.
void AllocateFloatTargetSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                              int height, tagOxelTexture& result);
// The same in the given internal format.
void AllocateTargetSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                         int height, std::int32_t internalFormat, tagOxelTexture& result);
// The same in the target's own internal format.
void AllocateTargetLikeSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                             int height, tagOxelTexture& result);

// Frame number index of the layer (getInput). With clamp the index is first held within the
// layer's frames. An index outside them, or a refusing host, gives a transparent texture the size
// and format of the target, cleared without changing the clear colour. Either way the target is
// attached again afterwards, and the source stays bound on unit 0 with 2D texturing off.
void FetchInputFrame(int index, tagOxelAPI* api, OxelHost* host, tagOxelTexture& result, bool clamp);
// A texture drawn over the whole frame with the current program, bound on unit 0.
void DrawFrameTexture(const tagOxelRenderContext& record, const tagOxelTexture& frame);
// After drawing other frames: the record's source bound on unit 0 again, then as EndRender.
std::int32_t EndFrameDraw(EffectData& data, const tagOxelRenderContext& record);
// The render of a module that shows another frame of its input in place of the current one: the
// frame at index fetched (FetchInputFrame) and drawn over the frame with the module's first program
// ("clipMatrix", "eyeMatrix", "textureMap" on unit 0). Each module keeps its own choice of frame.
std::int32_t ShowInputFrame(OxelHost* host, tagOxelAPI* api, int index, bool clamp);
// Message 8 of such a module: the title line when logging, then its one program, a plain copy.
std::int32_t BuildShowFrameProgram(tagOxelAPI* api, const char* title, const char* programName);

// A frame position worked out in floating point, as the index to fetch: clamped to +-2^30 and
// truncated toward zero; kNoFrame (outside every layer, so an unclamped fetch gives a transparent
// frame) when the position is not finite.
inline constexpr int kNoFrame = -(1 << 30) - 1;
int FrameIndexOf(double position);

// The ping-pong sequence: BeginPingPong, SetPingPongClipMatrix, then per pass {clear when needed,
// uniforms, DrawQuad, SwapPingPong}, then FinishPingPong. BeginPingPong attaches A and binds the
// source on unit 0.
void BeginPingPong(PingPongState& state, tagOxelTexture* source, tagOxelTexture* targetA,
                   tagOxelTexture* targetB);
// After a pass: the next target is attached, the last result bound on unit 0, the viewport and the
// clip matrix (uploaded at clipLocation) set for frameWidth x frameHeight, and the quad rebuilt
// over the used part of the last result.
void SwapPingPong(PingPongState& state, Quad& quad, int clipLocation, float frameWidth, float frameHeight);
// Viewport and clip matrix for the target of the current step.
void SetPingPongClipMatrix(PingPongState& state, float frameHeight, float frameWidth, int clipLocation);
// Attaches B; when the last pass wrote A, copies A into B with "pingPongCopy". Afterwards the
// sequence's source is bound on unit 0 again.
void FinishPingPong(EffectData& data, PingPongState& state, const float* clipMatrix, const float* eyeMatrix,
                    const Quad& quad);
// Copies the last result (bound on unit 0) into output with "pingPongCopy", attached with its
// viewport; then binds the sequence's source on unit 0 again.
void FinishPingPongInto(tagOxelTexture& output, EffectData& data, PingPongState& state,
                        const float* clipMatrix, const float* eyeMatrix, const Quad& quad);
// The end of a render: unit 1 unbound, 2D texturing off on unit 0 and no program current, as the
// host expects the state back. Answers OxelNotifySuccess, for the render to return.
std::int32_t EndRender(EffectData& data);

// Builds "pingPongCopy" (standard vertex stage, copy stage) unless the module has it already.
void EnsurePingPongCopyProgram(EffectData& data, bool verbose);

// The input drawn unchanged into the record's target with "pingPongCopy" (built when missing):
// what a render does when it cannot go on.
void DrawInputUnchanged(EffectData& data, const tagOxelRenderContext& record, bool verbose);

} // namespace oxel::framework

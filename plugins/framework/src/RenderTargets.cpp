/*
 * Shared plumbing for effects that render through a host: it checks and casts the host's pointers,
 * allocates textures, fetches layer frames and runs multi-pass drawing. Data flows from tagOxelAPI
 * through the record accessors into the drawing helpers, which dereference the record's textures
 * and matrices without testing them again. Multi-pass effects share a PingPongState: BeginPingPong
 * sets it up, SwapPingPong follows each drawn pass, and one of the two finish functions delivers
 * the result. The helpers change GL state such as the attached texture, viewport and unit 0, so
 * their order matters.
 */
#include <framework/GlslSources.h>
#include <framework/PluginEntry.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::framework {

using kcore::gl::Gl;

EffectData& DataOf(tagOxelAPI* api) {
    if (!api || !api->pluginData)
        throw PluginException();
    // The cast from void* has no type check: pluginData must have been stored from an EffectData
    // pointer, not from a pointer to a derived class.
    return *static_cast<EffectData*>(api->pluginData);
}

PingPongEffectData& PingPongDataOf(tagOxelAPI* api) {
    // A dynamic_cast, so an effect whose data is a plain EffectData ends in the exception instead
    // of being read as ping-pong data.
    auto* data = dynamic_cast<PingPongEffectData*>(&DataOf(api));
    if (!data)
        throw PluginException();
    return *data;
}

const tagOxelRenderContext& RenderRecordOf(tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw PluginException();
    const auto* record = static_cast<const tagOxelRenderContext*>(api->messageData);
    // Testing all four pointers here lets code that holds the record use them directly.
    if (!record->source || !record->target || !record->clipMatrix || !record->eyeMatrix)
        throw PluginException();
    return *record;
}

const tagOxelTransitionContext& TransitionRecordOf(tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw PluginException();
    const auto* record = static_cast<const tagOxelTransitionContext*>(api->messageData);
    if (!record->outgoing || !record->incoming || !record->target || !record->clipMatrix ||
        !record->eyeMatrix)
        throw PluginException();
    return *record;
}

// Replaces the colour attachment of whichever framebuffer is bound. The viewport is left alone, so
// a target of another size needs its own Viewport call.
void AttachTarget(std::uint32_t texture) {
    Gl().FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
}

void RestoreTarget(const tagOxelRenderContext& record) {
    AttachTarget(record.target->name);
    Gl().Viewport(0, 0, record.target->width, record.target->height);
}

namespace {

// Common path of the allocation functions below. On return the result has a non-zero name and
// positive allocated sizes; otherwise TextureUnavailable is thrown.
void Allocate(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, tagOxelTexture& result,
              std::int32_t internalFormat, int width, int height, std::int32_t option = 0) {
    const tagOxelTexture& target = *record.target;
    // Copying the target first carries over the fields not set below. The result must be a
    // separate object from record.target, whose name would otherwise be zeroed.
    result = target;
    result.width = width;
    result.height = height;
    result.name = 0;
    result.allocatedWidth = 0;
    result.allocatedHeight = 0;
    // Without the callback the name stays 0 and the test below throws.
    if (api->allocateTexture)
        result.name = api->allocateTexture(host, &record, width, height, internalFormat, GL_RGBA, target.type,
                                           nullptr, &result.allocatedWidth, &result.allocatedHeight, option);
    if (result.name == 0 || result.allocatedWidth <= 0 || result.allocatedHeight <= 0)
        throw TextureUnavailable();
    // Runs last because the allocated size, which the host reports separately from the requested
    // one, is known only now.
    SetTextureRange(result);
}

} // namespace

void AllocateFloatTarget(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                         tagOxelTexture& result) {
    Allocate(host, api, record, result, kHalfFloatFormat, record.target->width, record.target->height);
}

void AllocateFloatTargetSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                              int height, tagOxelTexture& result) {
    Allocate(host, api, record, result, kHalfFloatFormat, width, height);
}

void AllocateTargetSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                         int height, std::int32_t internalFormat, tagOxelTexture& result) {
    Allocate(host, api, record, result, internalFormat, width, height);
}

void AllocateTargetLikeSized(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, int width,
                             int height, tagOxelTexture& result) {
    Allocate(host, api, record, result, record.target->internalFormat, width, height);
}

void AllocateTargetLike(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                        tagOxelTexture& result, bool asFloat, std::int32_t option) {
    Allocate(host, api, record, result, asFloat ? kHalfFloatFormat : record.target->internalFormat,
             record.target->width, record.target->height, option);
}

// Delivers layer frame index in result, or a transparent black texture like the target when there
// is no such frame or the host fails to give it. With 10 frames, index 12 becomes 9 if clamp is
// set and gives the transparent texture if not.
void FetchInputFrame(int index, tagOxelAPI* api, OxelHost* host, tagOxelTexture& result, bool clamp) {
    const tagOxelRenderContext& record = RenderRecordOf(api);
    BindTextureUnit(0, record.source->name);
    Gl().Disable(GL_TEXTURE_2D);
    RestoreTarget(record);
    if (clamp) {
        if (index < 0)
            index = 0;
        // For a layer with no frames this yields -1, which the range test below turns away, so
        // clamping cannot request a frame from an empty layer.
        if (index >= record.layerFrameCount)
            index = record.layerFrameCount - 1;
    }
    if (index >= 0 && index < record.layerFrameCount && api->getInput &&
        api->getInput(host, &record, index, &result) == OxelCallbackOK)
        return;

    // Overwrites whatever a failed getInput may have left in result.
    AllocateTargetLike(host, api, record, result);
    AttachTarget(result.name);
    Gl().Viewport(0, 0, result.width, result.height);
    GLfloat clearColor[4] = {};
    // The clear colour is context-wide state, so it is read before the clear and put back
    // afterwards.
    Gl().GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    Gl().ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    Gl().ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    RestoreTarget(record);
}

// Drops the fraction towards zero: 2.9 gives 2 and -0.5 gives 0. NaN and infinities give kNoFrame.
int FrameIndexOf(double position) {
    if (!std::isfinite(position))
        return kNoFrame;
    // Converting a double outside the range of int is undefined, so the position is held within
    // 2^30 either way first.
    constexpr double limit = double(1 << 30);
    return static_cast<int>(std::clamp(position, -limit, limit));
}

// Prepares pass 1, which reads source and draws into targetA. The caller draws it, then calls
// SwapPingPong before the next pass.
void BeginPingPong(PingPongState& state, tagOxelTexture* source, tagOxelTexture* targetA,
                   tagOxelTexture* targetB) {
    state.step = 0;
    state.started = 1;
    state.source = source;
    state.targetA = targetA;
    state.targetB = targetB;
    state.width = targetA->width;
    state.height = targetA->height;
    Gl().Viewport(0, 0, state.width, state.height);
    AttachTarget(targetA->name);
    state.step = 1;
    BindTextureUnit(0, source->name);
}

// Moves on to the next pass: even steps read A and draw into B, odd steps read B and draw into A.
// It also rebuilds the quad and clip matrix; the program owning clipLocation must be in use.
void SwapPingPong(PingPongState& state, Quad& quad, int clipLocation, float frameWidth, float frameHeight) {
    state.step += 1;
    const bool intoB = state.step % 2 == 0;
    tagOxelTexture* target = intoB ? state.targetB : state.targetA;
    tagOxelTexture* source = intoB ? state.targetA : state.targetB;
    // state.width and state.height still describe the previous target, which is now the source, so
    // this must precede their update below. A pass 100 wide in a texture allocated 128 wide gives
    // s1 = 0.78125.
    const float s1 = static_cast<float>(state.width) / static_cast<float>(source->allocatedWidth);
    const float t1 = static_cast<float>(state.height) / static_cast<float>(source->allocatedHeight);
    float clipMatrix[16];
    SetViewportOrtho(target->height, target->width, frameWidth, frameHeight, clipMatrix);
    AttachTarget(target->name);
    BindTextureUnit(0, source->name);
    state.width = target->width;
    state.height = target->height;
    EffectData::SetUniformMatrix4At(clipLocation, clipMatrix);
    quad[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    quad[1] = {frameWidth, 0.0f, s1, 0.0f};
    quad[2] = {0.0f, frameHeight, 0.0f, t1};
    quad[3] = {frameWidth, frameHeight, s1, t1};
}

// Sets the matrix for the current step without advancing it, as pass 1 needs. Height comes before
// width here, the reverse of SwapPingPong, and the compiler cannot catch a mix-up.
void SetPingPongClipMatrix(PingPongState& state, float frameHeight, float frameWidth, int clipLocation) {
    const tagOxelTexture* target = state.step % 2 == 0 ? state.targetB : state.targetA;
    float clipMatrix[16];
    SetViewportOrtho(target->height, target->width, frameWidth, frameHeight, clipMatrix);
    EffectData::SetUniformMatrix4At(clipLocation, clipMatrix);
}

namespace {

// Copies the texture bound to unit 0 into the attached target. EnsurePingPongCopyProgram must have
// run for this data.
void CopyWithProgram(EffectData& data, const float* clipMatrix, const float* eyeMatrix, const Quad& quad) {
    data.UseProgramByName("pingPongCopy");
    data.SetUniformMatrix4("clipMatrix", clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    DrawQuad(quad);
    data.UnbindProgram();
}

} // namespace

// Leaves the result in targetB. As a swap follows each drawn pass, step is one ahead of the passes
// drawn.
void FinishPingPong(EffectData& data, PingPongState& state, const float* clipMatrix, const float* eyeMatrix,
                    const Quad& quad) {
    AttachTarget(state.targetB->name);
    // After one pass and its swap, step is 2: the result is in A, already bound to unit 0, and is
    // copied. After two, step is 3 and B holds the result.
    if (state.step % 2 == 0) {
        Gl().Viewport(0, 0, state.targetB->width, state.targetB->height);
        CopyWithProgram(data, clipMatrix, eyeMatrix, quad);
    }
    BindTextureUnit(0, state.source->name);
}

// Unlike FinishPingPong it copies at every step, since the output is neither working texture. With
// step 1 no pass has been swapped, and the copy reads the source.
void FinishPingPongInto(tagOxelTexture& output, EffectData& data, PingPongState& state,
                        const float* clipMatrix, const float* eyeMatrix, const Quad& quad) {
    AttachTarget(output.name);
    Gl().Viewport(0, 0, output.width, output.height);
    // The copy reads at each fragment's own coordinate: the result drawn last, texel for texel into
    // an output of the working size, needs no filtering.
    const tagOxelTexture* drawn = state.step <= 1       ? state.source
                                  : state.step % 2 == 0 ? state.targetA
                                                        : state.targetB;
    const TexelReads reads(drawn && ReadsTexelForTexel(quad, clipMatrix, eyeMatrix, *drawn));
    CopyWithProgram(data, clipMatrix, eyeMatrix, quad);
    BindTextureUnit(0, state.source->name);
}

void DrawFrameTexture(const tagOxelRenderContext& record, const tagOxelTexture& frame) {
    Quad quad;
    MakeFullFrameQuad(quad, frame, float(record.width), float(record.height));
    BindTextureUnit(0, frame.name);
    DrawQuad(quad);
}

std::int32_t EndFrameDraw(EffectData& data, const tagOxelRenderContext& record) {
    // Puts the layer's source back on unit 0 in place of the fetched frame.
    BindTextureUnit(0, record.source->name);
    return EndRender(data);
}

std::int32_t ShowInputFrame(OxelHost* host, tagOxelAPI* api, int index, bool clamp) {
    const tagOxelRenderContext& record = RenderRecordOf(api);
    EffectData& data = DataOf(api);
    tagOxelTexture frame{};
    // Fetched before the program is chosen, so the host callback does not run between setting the
    // uniforms and drawing.
    FetchInputFrame(index, api, host, frame, clamp);
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    DrawFrameTexture(record, frame);
    return EndFrameDraw(data, record);
}

std::int32_t BuildShowFrameProgram(tagOxelAPI* api, const char* title, const char* programName) {
    LogModuleTitle(api, title);
    DataOf(api).BuildProgram(StandardVertexSource(), CopyFragmentSource(), api->loggingEnabled != 0,
                             programName);
    return OxelNotifySuccess;
}

std::int32_t EndRender(EffectData& data) {
    UnbindTextureUnit(1);
    DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

// A negative name means the program is not there yet, so repeated calls compile it once per data
// object.
void EnsurePingPongCopyProgram(EffectData& data, bool verbose) {
    if (data.ProgramNameByName("pingPongCopy") < 0)
        data.BuildProgram(StandardVertexSource(), CopyFragmentSource(), verbose, "pingPongCopy");
}

// Passes the input through. It first resets the program, unit 1 and the target, so it can follow a
// render that was given up partway.
void DrawInputUnchanged(EffectData& data, const tagOxelRenderContext& record, bool verbose) {
    data.UnbindProgram();
    UnbindTextureUnit(1);
    RestoreTarget(record);
    EnsurePingPongCopyProgram(data, verbose);
    data.UseProgramByName("pingPongCopy");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    DrawInputFullFrame(record);
    data.UnbindProgram();
}

} // namespace oxel::framework

/*
 * Turns the engine's long argument lists into the flat records that modules read, and picks the
 * wrapper class for a module's type. Each render method clears a record on its own stack, fills it
 * and passes it to the shared PluginFile, so the record and the texts it points to last only for
 * that call. Video renders and stage-value requests go through RenderingWith, which ties the
 * record to the engine and takes back textures the module kept. The growth query and the audio
 * renders carry no engine handle and call the file directly. The render and growth methods return
 * 0 whatever the module answered.
 */
#include "PluginWrappers.h"

#include "HostCallbacks.h"

#include <glaro/PluginRenderServices.h>
#include <project/EffectInstance.h>
#include <project/Transition.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace oxel::tovik {

using project::AbstractPlugin;
using project::AbstractPluginInstance;

namespace {

// Runs the module's render call with its record, through which the module reaches the engine, then
// gives back to the engine every texture lent during the call that the module kept: the textures
// lent after the call that were not lent before it, in ascending order of their names. Textures
// lent before the call are left alone.
template <typename Call>
void RenderingWith(project::PluginRenderHandle* handle, const void* record, Call&& call) {
    // The result may be null. The module is then still called, but no textures are tracked or
    // given back.
    glaro::PluginRenderServices* engine = glaro::PluginRenderServices::FromHandle(handle);
    std::vector<std::uint32_t> before;
    if (engine)
        before = engine->LentTextures();
    {
        // The scope covers just the module's call; the inner block ends it before the textures are
        // compared.
        const RenderRecordScope scope(record, engine);
        call();
    }
    if (!engine)
        return;
    std::vector<std::uint32_t> after = engine->LentTextures();
    // set_difference needs both ranges sorted, and no order is assumed of what LentTextures
    // returns.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<std::uint32_t> kept;
    // With 3 and 7 lent before and 9, 3 and 5 lent after, this yields 5 and 9. Texture 3 was
    // already lent and stays so; 7 was given back during the call and does not matter.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(kept));
    for (const std::uint32_t name : kept)
        engine->ReturnTexture(name);
}

} // namespace

// Asks the module by how much its output grows on each side. The answer travels through four local
// integers, which are copied to the caller's outputs at the end.
int Plugin2DEffect::GetRenderGrowth(project::EffectInstance* instance, const tagOxelTexture& texture,
                                    int width, int height, float downsample, float pixelAspect,
                                    bool isGradeOrText, int time, int* growLeft, int* growRight, int* growTop,
                                    int* growBottom) {
    // The module writes into the host's own integers, so that a caller's null output cannot be
    // written through.
    std::int32_t grown[4] = {0, 0, 0, 0};
    // Without this feature bit the module gets no message and the outputs given are set to 0.
    if (RequiredFeatures() & AbstractPlugin::FeatureRenderGrowth) {
        tagOxelRenderContext record;
        // Fields not set below, such as the renderer, the frame buffer and the matrices, read as
        // zero or null in the module.
        std::memset(&record, 0, sizeof record);
        // The record's pointer is not const, so the cast is needed; the module gets the caller's
        // texture record itself, not a copy.
        record.source = const_cast<tagOxelTexture*>(&texture);
        record.pixelAspect = pixelAspect;
        record.isGradeOrText = isGradeOrText ? 1 : 0;
        // There is a single factor, so both axes get the same value.
        record.downsampleX = downsample;
        record.downsampleY = downsample;
        record.width = width;
        record.height = height;
        record.time = time;
        // The order left, right, top, bottom must match the outputs array below. A module that
        // writes 12 through growRight sets grown[1], which the loop copies to the caller's
        // growRight.
        record.growLeft = &grown[0];
        record.growRight = &grown[1];
        record.growTop = &grown[2];
        record.growBottom = &grown[3];
        file_->GetRenderGrowth(instance, &record);
    }
    int* const outputs[4] = {growLeft, growRight, growTop, growBottom};
    // The caller may pass null for a side it does not need; that side is skipped.
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = grown[i];
    return 0;
}

namespace {

// The render record of a video effect; `texts` keeps the identifier texts it points to.
struct EffectRecord {
    // Points into the two strings below, so copying the whole struct would leave the copy's record
    // pointing at the texts of the first.
    tagOxelRenderContext record;
    std::string layerText;
    std::string instanceText;
};

// Fills the record in place: its texts must stay where they are while the module reads them.
void FillEffectRecord(EffectRecord& out, project::EffectInstance* instance,
                      project::PluginRenderHandle* engine, unsigned int frameBuffer,
                      const tagOxelTexture& source, const tagOxelTexture& target, int width, int height,
                      float downsample, float pixelAspect, bool isGradeOrText, float* layerMatrix,
                      float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix, float* cameraEyeMatrix,
                      int globalTime, int time, int frame, int layerFrame, int layerFrameCount) {
    // A failed conversion throws before any call.
    out.layerText = (instance ? instance->ParentID() : kcore::KtID()).ToStdString();
    // A null instance gives the text of a default ID, so neither identifier pointer in the record
    // is null.
    out.instanceText = (instance ? instance->ID() : kcore::KtID()).ToStdString();
    tagOxelRenderContext& record = out.record;
    // Only the plain record is cleared this way; doing it to the whole EffectRecord would destroy
    // the strings just filled.
    std::memset(&record, 0, sizeof record);
    record.renderer = engine;
    // Taken after the text has its final value, because assigning to the string again could leave
    // this pointer dangling. It names the instance's parent, whereas instanceID names the instance
    // itself.
    record.layerID = out.layerText.c_str();
    record.source = const_cast<tagOxelTexture*>(&source);
    record.target = const_cast<tagOxelTexture*>(&target);
    record.frameBuffer = frameBuffer;
    record.pixelAspect = pixelAspect;
    record.isGradeOrText = isGradeOrText ? 1 : 0;
    record.downsampleX = downsample;
    record.downsampleY = downsample;
    // The matrices are passed as the caller's own pointers: a null stays null, and the arrays must
    // last until the module returns.
    record.layerMatrix = layerMatrix;
    record.clipMatrix = clipMatrix;
    record.eyeMatrix = eyeMatrix;
    record.cameraClipMatrix = cameraClipMatrix;
    record.cameraEyeMatrix = cameraEyeMatrix;
    record.width = width;
    record.height = height;
    record.globalTime = globalTime;
    record.time = time;
    record.frame = frame;
    record.layerFrame = layerFrame;
    record.layerFrameCount = layerFrameCount;
    record.instanceID = out.instanceText.c_str();
}

// Fills the record shared by the render and stage-value paths of a video transition. It holds no
// identifier texts, so it needs no companion struct to keep strings alive.
void FillTransitionRecord(tagOxelTransitionContext& record, project::PluginRenderHandle* engine,
                          unsigned int frameBuffer, int side, int presentClips,
                          const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                          const tagOxelTexture& target, int width, int height, float downsample,
                          float pixelAspect, float* clipMatrix, float* eyeMatrix, int time, int startTime,
                          int cutTime, int endTime) {
    std::memset(&record, 0, sizeof record);
    record.renderer = engine;
    record.side = side;
    record.presentClips = presentClips;
    // Both clips' records are passed by address whatever presentClips says, so the module has to
    // go by that field and not by a null pointer.
    record.outgoing = const_cast<tagOxelTexture*>(&outgoing);
    record.incoming = const_cast<tagOxelTexture*>(&incoming);
    record.target = const_cast<tagOxelTexture*>(&target);
    record.frameBuffer = frameBuffer;
    record.pixelAspect = pixelAspect;
    record.downsampleX = downsample;
    record.downsampleY = downsample;
    record.clipMatrix = clipMatrix;
    record.eyeMatrix = eyeMatrix;
    record.width = width;
    record.height = height;
    record.time = time;
    record.startTime = startTime;
    record.cutTime = cutTime;
    record.endTime = endTime;
}

} // namespace

int Plugin2DEffect::Render(project::EffectInstance* instance, project::PluginRenderHandle* engine,
                           unsigned int frameBuffer, const tagOxelTexture& source,
                           const tagOxelTexture& target, int width, int height, float downsample,
                           float pixelAspect, bool isGradeOrText, float* layerMatrix, float* clipMatrix,
                           float* eyeMatrix, float* cameraClipMatrix, float* cameraEyeMatrix, int globalTime,
                           int time, int frame, int layerFrame, int layerFrameCount) {
    // Starts out with an unset record; FillEffectRecord clears it before setting any field.
    EffectRecord record;
    FillEffectRecord(record, instance, engine, frameBuffer, source, target, width, height, downsample,
                     pixelAspect, isGradeOrText, layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix,
                     cameraEyeMatrix, globalTime, time, frame, layerFrame, layerFrameCount);
    // Capturing by reference is enough, since RenderingWith runs the call before it returns.
    RenderingWith(engine, &record.record, [&] { file_->Render(instance, &record.record); });
    return 0;
}

const project::PixelStage* Plugin2DEffect::Stage() const {
    return file_->Stage();
}

// Asks the module for the variant and uniforms of its pixel stage, using the record that Render
// would build except for the frame buffer.
bool Plugin2DEffect::StageValuesFor(project::EffectInstance* instance, project::PluginRenderHandle* engine,
                                    const tagOxelTexture& source, const tagOxelTexture& target, int width,
                                    int height, float downsample, float pixelAspect, bool isGradeOrText,
                                    float* layerMatrix, float* clipMatrix, float* eyeMatrix,
                                    float* cameraClipMatrix, float* cameraEyeMatrix, int globalTime, int time,
                                    int frame, int layerFrame, int layerFrameCount,
                                    project::StageValues& values) {
    // Without a stage no record is built and no message is sent, and values stays as the caller
    // passed it.
    if (!file_->Stage())
        return false;
    EffectRecord record;
    // The 0 takes the place of the frame buffer, as the caller of this path has none to pass.
    FillEffectRecord(record, instance, engine, 0, source, target, width, height, downsample, pixelAspect,
                     isGradeOrText, layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix, cameraEyeMatrix,
                     globalTime, time, frame, layerFrame, layerFrameCount);
    // RenderingWith drops what the call returns, so the answer comes out through this captured
    // variable.
    bool given = false;
    // The module can reach the engine during this message too, so textures it keeps are given back
    // just as after a render.
    RenderingWith(engine, &record.record,
                  [&] { given = file_->StageValues(instance, &record.record, values); });
    return given;
}

int PluginVideoTransition::Render(project::Transition* transition, project::PluginRenderHandle* engine,
                                  unsigned int frameBuffer, int side, int presentClips,
                                  const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                                  const tagOxelTexture& target, int width, int height, float downsample,
                                  float pixelAspect, float* clipMatrix, float* eyeMatrix, int time,
                                  int startTime, int cutTime, int endTime) {
    tagOxelTransitionContext record;
    FillTransitionRecord(record, engine, frameBuffer, side, presentClips, outgoing, incoming, target, width,
                         height, downsample, pixelAspect, clipMatrix, eyeMatrix, time, startTime, cutTime,
                         endTime);
    // The scope and the module must get the same record address, because the record is what leads
    // the module's callbacks to this engine.
    RenderingWith(engine, &record, [&] { file_->Render(transition, &record); });
    return 0;
}

const project::PixelStage* PluginVideoTransition::Stage() const {
    return file_->Stage();
}

// Works like the effect's version: no stage means false at once with values untouched, otherwise
// the answer is the one PluginFile gives.
bool PluginVideoTransition::StageValuesFor(project::Transition* transition,
                                           project::PluginRenderHandle* engine, int side, int presentClips,
                                           const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                                           const tagOxelTexture& target, int width, int height,
                                           float downsample, float pixelAspect, float* clipMatrix,
                                           float* eyeMatrix, int time, int startTime, int cutTime,
                                           int endTime, project::StageValues& values) {
    if (!file_->Stage())
        return false;
    tagOxelTransitionContext record;
    FillTransitionRecord(record, engine, 0, side, presentClips, outgoing, incoming, target, width, height,
                         downsample, pixelAspect, clipMatrix, eyeMatrix, time, startTime, cutTime, endTime);
    bool given = false;
    RenderingWith(engine, &record, [&] { given = file_->StageValues(transition, &record, values); });
    return given;
}

// Passes one block of audio to the module. With no engine handle there are no lent textures to
// track, so the file is called directly.
int PluginAudioEffect::Render(project::EffectInstance* instance, int channels, int sampleRate,
                              int bitsPerSample, unsigned char* samples, int bufferFrames, int frameCount,
                              int sequenceTime, int clipTime, int clipEndTime, std::int64_t samplePosition) {
    // A named local, so that the clipID pointer stays valid until the module has returned. A null
    // instance gives the text of a default ID.
    const std::string clipText = (instance ? instance->ParentID() : kcore::KtID()).ToStdString();

    tagOxelAudioContext record;
    std::memset(&record, 0, sizeof record);
    record.clipID = clipText.c_str();
    record.channels = channels;
    record.sampleRate = sampleRate;
    record.bitsPerSample = bitsPerSample;
    // This is the caller's buffer itself: whatever the module writes is there when the call
    // returns, with no copying back.
    record.samples = samples;
    record.bufferFrames = bufferFrames;
    record.frameCount = frameCount;
    record.sequenceTime = sequenceTime;
    record.clipTime = clipTime;
    record.clipEndTime = clipEndTime;
    record.samplePosition = samplePosition;
    file_->Render(instance, &record);
    return 0;
}

// Hands the module two inputs and one target, each with its own frame count, so the three lengths
// need not be equal. The transition itself is passed only as the instance of the message; the
// record carries no identifier.
int PluginAudioTransition::Render(project::Transition* transition, int side, int channels, int sampleRate,
                                  int bitsPerSample, unsigned char* outgoingSamples, int outgoingFrames,
                                  unsigned char* incomingSamples, int incomingFrames,
                                  unsigned char* targetSamples, int targetFrames, int time, int duration,
                                  int durationFrames) {
    tagOxelAudioTransitionContext record;
    std::memset(&record, 0, sizeof record);
    record.side = side;
    record.channels = channels;
    record.sampleRate = sampleRate;
    record.bitsPerSample = bitsPerSample;
    record.outgoingSamples = outgoingSamples;
    record.outgoingFrames = outgoingFrames;
    record.incomingSamples = incomingSamples;
    record.incomingFrames = incomingFrames;
    // The module writes straight into the caller's target buffer; nothing is copied or mixed after
    // the call.
    record.targetSamples = targetSamples;
    record.targetFrames = targetFrames;
    record.time = time;
    record.duration = duration;
    record.durationFrames = durationFrames;
    file_->Render(transition, &record);
    return 0;
}

// Each call makes a new wrapper that shares ownership of the file, so the module stays loaded as
// long as a wrapper lives. The class chosen decides which kind of record the module will receive,
// so it must agree with the type the module declared.
std::shared_ptr<AbstractPlugin> CreatePluginWrapper(const std::shared_ptr<PluginFile>& file) {
    switch (file->Type()) {
    case AbstractPlugin::TypeVideoEffect:
        return std::make_shared<Plugin2DEffect>(file);
    case AbstractPlugin::TypeAudioEffect:
        return std::make_shared<PluginAudioEffect>(file);
    case AbstractPlugin::TypeVideoTransition:
        return std::make_shared<PluginVideoTransition>(file);
    case AbstractPlugin::TypeAudioTransition:
        return std::make_shared<PluginAudioTransition>(file);
    }
    // Reached for a type outside the four cases. LoadPlugin takes the null as an unknown type,
    // logs it and lets the file go.
    return nullptr;
}

} // namespace oxel::tovik

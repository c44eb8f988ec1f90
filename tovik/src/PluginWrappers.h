#pragma once
// The four faces a loaded module shows the document model: a video effect, a video transition, an
// audio effect or an audio transition. Each holds the module's PluginFile (the module stays loaded
// while any wrapper does), forwards every common operation to it, and adds the Render of its kind,
// which lays out the kind's render record and sends message 10. Results of the module are ignored:
// every operation returns 0.

#include "PluginFile.h"

#include <project/AbstractPlugin.h>
#include <project/PropertyManager.h>

#include <memory>

namespace oxel::tovik {

template <typename Interface> class PluginWrapper : public Interface {
public:
    explicit PluginWrapper(const std::shared_ptr<PluginFile>& file) : file_(file) {}

    const kcore::KtID& ID() const override { return file_->ID(); }
    project::AbstractPlugin::PluginType Type() const override { return file_->Type(); }
    const std::wstring& Path() const override { return file_->Path(); }
    const std::wstring& Name() const override { return file_->Name(); }
    const std::wstring& Author() const override { return file_->Author(); }
    const std::wstring& Copyright() const override { return file_->Copyright(); }
    const std::wstring& CategoryPath() const override { return file_->CategoryPath(); }
    const project::AbstractPlugin::VersionInfo& Version() const override { return file_->Version(); }
    int RequiredFeatures() const override { return file_->RequiredFeatures(); }
    project::PropertyManager& Properties() override { return file_->Properties(); }
    const project::PropertyManager& Properties() const override { return file_->Properties(); }
    const project::PluginUITreeNodePtr& UI() const override { return file_->UI(); }
    void SetupInstance(project::AbstractPluginInstance* instance) override { file_->SetupInstance(instance); }
    void ShutdownInstance(project::AbstractPluginInstance* instance) override {
        file_->ShutdownInstance(instance);
    }
    void SerializeInstanceData(project::AbstractPluginInstance* instance, void* document,
                               void* parent) override {
        file_->SerializeInstanceData(instance, document, parent);
    }
    void DeserializeInstanceData(project::AbstractPluginInstance* instance, unsigned char* bytes,
                                 int length) override {
        file_->DeserializeInstanceData(instance, bytes, length);
    }
    void NotifyInstanceRestored(project::AbstractPluginInstance* instance,
                                const project::AbstractPlugin::VersionInfo& saved) const override {
        file_->NotifyInstanceRestored(instance, saved);
    }
    void NotifyPropertyChanged(project::AbstractPluginInstance* instance, const char* key) override {
        file_->NotifyPropertyChanged(instance, key);
    }

    // The group the definition callbacks add to.
    void SetCurrentUINode(const project::PluginUITreeNodePtr& node) { file_->SetCurrentUINode(node); }
    project::PluginUITreeNodePtr CurrentUINode() const { return file_->CurrentUINode(); }

    const std::shared_ptr<PluginFile>& File() const { return file_; }

protected:
    std::shared_ptr<PluginFile> file_;
};

class Plugin2DEffect final : public PluginWrapper<project::AbstractPlugin2D> {
public:
    using PluginWrapper::PluginWrapper;

    // Zeroes the four outputs, then asks the module (message 9) only when it declares render
    // growth. The module's record carries the input, sizes, scale, aspect, flag, time and outputs.
    int GetRenderGrowth(project::EffectInstance* instance, const tagOxelTexture& texture, int width,
                        int height, float downsample, float pixelAspect, bool isGradeOrText, int time,
                        int* growLeft, int* growRight, int* growTop, int* growBottom) override;
    // Message 10 with the render record; afterwards every texture the module was lent during the
    // call and kept is given back to the engine.
    int Render(project::EffectInstance* instance, project::PluginRenderHandle* engine,
               unsigned int frameBuffer, const tagOxelTexture& source, const tagOxelTexture& target,
               int width, int height, float downsample, float pixelAspect, bool isGradeOrText,
               float* layerMatrix, float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix,
               float* cameraEyeMatrix, int globalTime, int time, int frame, int layerFrame,
               int layerFrameCount) override;
    const project::PixelStage* Stage() const override;
    // Message 13 with the record Render would send (no framebuffer): the module's values, or false.
    bool StageValuesFor(project::EffectInstance* instance, project::PluginRenderHandle* engine,
                        const tagOxelTexture& source, const tagOxelTexture& target, int width, int height,
                        float downsample, float pixelAspect, bool isGradeOrText, float* layerMatrix,
                        float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix, float* cameraEyeMatrix,
                        int globalTime, int time, int frame, int layerFrame, int layerFrameCount,
                        project::StageValues& values) override;
};

class PluginVideoTransition final : public PluginWrapper<project::AbstractPluginVideoTransition> {
public:
    using PluginWrapper::PluginWrapper;

    // Message 10 with the transition record, then the lent textures are given back as for effects.
    int Render(project::Transition* transition, project::PluginRenderHandle* engine, unsigned int frameBuffer,
               int side, int presentClips, const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
               const tagOxelTexture& target, int width, int height, float downsample, float pixelAspect,
               float* clipMatrix, float* eyeMatrix, int time, int startTime, int cutTime,
               int endTime) override;
    const project::PixelStage* Stage() const override;
    bool StageValuesFor(project::Transition* transition, project::PluginRenderHandle* engine, int side,
                        int presentClips, const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                        const tagOxelTexture& target, int width, int height, float downsample,
                        float pixelAspect, float* clipMatrix, float* eyeMatrix, int time, int startTime,
                        int cutTime, int endTime, project::StageValues& values) override;
};

class PluginAudioEffect final : public PluginWrapper<project::AbstractPluginAudio> {
public:
    using PluginWrapper::PluginWrapper;

    // Message 10 with the audio record; no GL and no texture table.
    int Render(project::EffectInstance* instance, int channels, int sampleRate, int bitsPerSample,
               unsigned char* samples, int bufferFrames, int frameCount, int sequenceTime, int clipTime,
               int clipEndTime, std::int64_t samplePosition) override;
};

class PluginAudioTransition final : public PluginWrapper<project::AbstractPluginAudioTransition> {
public:
    using PluginWrapper::PluginWrapper;

    int Render(project::Transition* transition, int side, int channels, int sampleRate, int bitsPerSample,
               unsigned char* outgoingSamples, int outgoingFrames, unsigned char* incomingSamples,
               int incomingFrames, unsigned char* targetSamples, int targetFrames, int time, int duration,
               int durationFrames) override;
};

// The wrapper for the file's type.
std::shared_ptr<project::AbstractPlugin> CreatePluginWrapper(const std::shared_ptr<PluginFile>& file);

} // namespace oxel::tovik

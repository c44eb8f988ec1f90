#pragma once
// The document's view of a loaded effect module: the plug-in interface and its four kinds, which
// the plug-in host implements over its modules. The plug-in manager owns the plug-ins; the
// document never creates or destroys one, and instances hold their plug-in weakly.
//
// Per instance a plug-in sees, in this order: SetupInstance once right after the instance is made
// (new, copied or read); when read from a file, DeserializeInstanceData (only when bytes were
// saved) and NotifyInstanceRestored; any number of NotifyPropertyChanged, SerializeInstanceData,
// GetRenderGrowth and Render; ShutdownInstance when the instance goes while the plug-in is loaded.

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>
#include <project/AbstractPluginInstance.h>
#include <project/AbstractPluginUITreeNode.h>
#include <project/PixelStage.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class EffectInstance;
class PropertyManager;
class Transition;

// The render engine behind a video render, opaque to the document model: the engine passes it to a
// plug-in's Render, and the plug-in host turns it back into the engine's services.
class PluginRenderHandle {
protected:
    PluginRenderHandle() = default;
    PluginRenderHandle(const PluginRenderHandle&) = default;
    PluginRenderHandle& operator=(const PluginRenderHandle&) = default;
    ~PluginRenderHandle() = default;
};

class PROJECT_API AbstractPlugin {
public:
    // Which further interface the object implements; test it before converting the pointer.
    enum PluginType : std::int32_t {
        TypeVideoEffect = 0,     // AbstractPlugin2D
        TypeAudioEffect = 1,     // AbstractPluginAudio
        TypeVideoTransition = 2, // AbstractPluginVideoTransition
        TypeAudioTransition = 3, // AbstractPluginAudioTransition
    };
    // Masks of RequiredFeatures(), declared by the module once when it is loaded.
    enum RequiredFeature : std::int32_t {
        FeatureReadsLayers = 1,     // the effect has layer-picker parameters
        FeatureRenderGrowth = 2,    // the output may be larger than the input (GetRenderGrowth)
        FeatureChangeNotices = 4,   // the effect wants NotifyPropertyChanged
        FeatureReadsOtherFrames = 8 // temporal: reads other frames of its input
    };
    // Ordered part by part, major first (EffectsHelper::ComparePluginVersions). A version that was
    // never stored is 0.0.0.0.
    struct VersionInfo {
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        std::uint32_t revision = 0;
        std::uint32_t build = 0;
    };

    AbstractPlugin() = default;
    AbstractPlugin(const AbstractPlugin&) {}
    AbstractPlugin& operator=(const AbstractPlugin&) { return *this; }
    virtual ~AbstractPlugin() {}

    // Stable across sessions; instances store it and the manager finds plug-ins by it.
    virtual const kcore::KtID& ID() const = 0;
    virtual PluginType Type() const = 0;
    virtual const std::wstring& Path() const = 0;
    // The default name of a new instance, the "PluginName" of the project file and the name in
    // the plug-in error messages.
    virtual const std::wstring& Name() const = 0;
    virtual const std::wstring& Author() const = 0;
    virtual const std::wstring& Copyright() const = 0;
    // Categories separated by "|" (see BuildPluginCategoryTree).
    virtual const std::wstring& CategoryPath() const = 0;
    virtual const VersionInfo& Version() const = 0;
    virtual int RequiredFeatures() const = 0;
    // The parameter template: every parameter's key, default and type. New instances start from a
    // copy of it; instances never change it.
    virtual PropertyManager& Properties() = 0;
    virtual const PropertyManager& Properties() const = 0;
    // The root of the parameter UI tree, built when the module was loaded.
    virtual const std::shared_ptr<AbstractPluginUITreeNode>& UI() const = 0;
    virtual void SetupInstance(AbstractPluginInstance* instance) = 0;
    virtual void ShutdownInstance(AbstractPluginInstance* instance) = 0;
    // document is a QDomDocument*, parent a QDomNode*, both handed back unchanged to the instance's
    // SerializeInstanceDataBytes, once when the module has bytes to save and not at all otherwise.
    virtual void SerializeInstanceData(AbstractPluginInstance* instance, void* document, void* parent) = 0;
    // The bytes belong to the caller and are valid during the call only.
    virtual void DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes,
                                         int length) = 0;
    // The last step of reading an instance; saved is the version the file was written with.
    virtual void NotifyInstanceRestored(AbstractPluginInstance* instance, const VersionInfo& saved) const = 0;
    virtual void NotifyPropertyChanged(AbstractPluginInstance* instance, const char* key) = 0;
};

using AbstractPluginPtr = std::shared_ptr<AbstractPlugin>;

// A video effect.
class PROJECT_API AbstractPlugin2D : public AbstractPlugin {
public:
    // How far the effect grows the frame: the first two outputs on the horizontal sides, the last
    // two on the vertical sides; all four are 0 unless the plug-in declares FeatureRenderGrowth.
    // The result is always 0.
    virtual int GetRenderGrowth(EffectInstance* instance, const tagOxelTexture& texture, int width,
                                int height, float downsample, float pixelAspect, bool isGradeOrText, int time,
                                int* growLeft, int* growRight, int* growTop, int* growBottom) = 0;
    // Renders one enabled effect of a chain on the thread that owns the GL context, with the engine
    // valid for the call. The result is ignored.
    virtual int Render(EffectInstance* instance, PluginRenderHandle* engine, unsigned int frameBuffer,
                       const tagOxelTexture& source, const tagOxelTexture& target, int width, int height,
                       float downsample, float pixelAspect, bool isGradeOrText, float* layerMatrix,
                       float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix, float* cameraEyeMatrix,
                       int globalTime, int time, int frame, int layerFrame, int layerFrameCount) = 0;
    // The pixel stage the module offered when it was loaded; null for none.
    virtual const PixelStage* Stage() const { return nullptr; }
    // The stage's values for the render that Render with the same arguments would draw: true with
    // `values` filled when the stage may stand in for that render, false when the module wants its
    // own pass (or offers no stage). Draws nothing.
    virtual bool StageValuesFor(EffectInstance* /*instance*/, PluginRenderHandle* /*engine*/,
                                const tagOxelTexture& /*source*/, const tagOxelTexture& /*target*/,
                                int /*width*/, int /*height*/, float /*downsample*/, float /*pixelAspect*/,
                                bool /*isGradeOrText*/, float* /*layerMatrix*/, float* /*clipMatrix*/,
                                float* /*eyeMatrix*/, float* /*cameraClipMatrix*/, float* /*cameraEyeMatrix*/,
                                int /*globalTime*/, int /*time*/, int /*frame*/, int /*layerFrame*/,
                                int /*layerFrameCount*/, StageValues& /*values*/) {
        return false;
    }
};

// An audio effect, applied in place to interleaved 16-bit stereo samples.
class PROJECT_API AbstractPluginAudio : public AbstractPlugin {
public:
    virtual int Render(EffectInstance* instance, int channels, int sampleRate, int bitsPerSample,
                       unsigned char* samples, int bufferFrames, int frameCount, int sequenceTime,
                       int clipTime, int clipEndTime, std::int64_t samplePosition) = 0;
};

// A video transition between two clips.
class PROJECT_API AbstractPluginVideoTransition : public AbstractPlugin {
public:
    virtual int Render(Transition* transition, PluginRenderHandle* engine, unsigned int frameBuffer, int side,
                       int presentClips, const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                       const tagOxelTexture& target, int width, int height, float downsample,
                       float pixelAspect, float* clipMatrix, float* eyeMatrix, int time, int startTime,
                       int cutTime, int endTime) = 0;
    // As for a video effect: the stage offered at load, and its values for the render that Render
    // with the same arguments would draw.
    virtual const PixelStage* Stage() const { return nullptr; }
    virtual bool StageValuesFor(Transition* /*transition*/, PluginRenderHandle* /*engine*/, int /*side*/,
                                int /*presentClips*/, const tagOxelTexture& /*outgoing*/,
                                const tagOxelTexture& /*incoming*/, const tagOxelTexture& /*target*/,
                                int /*width*/, int /*height*/, float /*downsample*/, float /*pixelAspect*/,
                                float* /*clipMatrix*/, float* /*eyeMatrix*/, int /*time*/, int /*startTime*/,
                                int /*cutTime*/, int /*endTime*/, StageValues& /*values*/) {
        return false;
    }
};

// An audio transition between two clips.
class PROJECT_API AbstractPluginAudioTransition : public AbstractPlugin {
public:
    virtual int Render(Transition* transition, int side, int channels, int sampleRate, int bitsPerSample,
                       unsigned char* outgoingSamples, int outgoingFrames, unsigned char* incomingSamples,
                       int incomingFrames, unsigned char* targetSamples, int targetFrames, int time,
                       int duration, int durationFrames) = 0;
};

} // namespace oxel::project

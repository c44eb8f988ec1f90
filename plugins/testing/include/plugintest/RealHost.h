#pragma once
// Modules through the real plug-in host: a PluginManager over the build's plug-in folder (real
// loading, real load protocol, callbacks and parameter store), a real renderer lending textures,
// and renders through the real wrappers, each followed by the state-contract and lent-texture
// checks. The host services the application would lend are the kit's: timeline settings and layer
// placements as the test sets them, and a record of visibility changes.

#include <plugintest/GlFixtures.h>

#include <project/AbstractPlugin.h>
#include <tovik/PluginManager.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oxel::glaro::lib {
class Renderer;
}
namespace oxel::project {
class EffectInstance;
class Project;
class Transition;
} // namespace oxel::project

namespace oxel::plugintest {

// The frame of a video-effect render (Plugin2DEffect::Render's arguments besides the textures).
struct EffectFrame {
    int width = 0; // full-resolution frame size
    int height = 0;
    float downsample = 1.0f;
    float pixelAspect = 1.0f;
    bool isGradeOrText = false;
    int globalTime = 0;
    int time = 0;
    int frame = 0;
    int layerFrame = 0;
    int layerFrameCount = 1;
};

// The times of a transition render (PluginVideoTransition::Render's arguments).
struct TransitionFrame {
    int time = 0;
    int start = 0;
    int cut = 0;
    int end = 1000;
    int side = 2;
    int presentClips = 3;
    float pixelAspect = 1.0f;
};

class RealHost {
public:
    // The manager over the build's plug-in folder, logging information, with a current project.
    explicit RealHost(bool moduleLogging = false);
    ~RealHost();
    RealHost(const RealHost&) = delete;
    RealHost& operator=(const RealHost&) = delete;

    tovik::PluginManager& Manager() { return *manager_; }
    // The project the manager and the renderer work on.
    const std::shared_ptr<project::Project>& CurrentProject() const { return project_; }
    glaro::lib::Renderer& Renderer() { return *renderer_; }
    std::wstring Log();

    // The loaded plug-in of that name; a test failure (and null) when there is none.
    std::shared_ptr<project::AbstractPlugin> Plugin(const std::wstring& name);
    std::shared_ptr<project::AbstractPlugin2D> Effect(const std::wstring& name);
    std::shared_ptr<project::AbstractPluginVideoTransition> VideoTransition(const std::wstring& name);
    // A new instance of the plug-in on a layer of its own.
    std::shared_ptr<project::EffectInstance>
    NewEffectInstance(const std::shared_ptr<project::AbstractPlugin>& plugin);
    std::shared_ptr<project::Transition>
    NewTransition(const std::shared_ptr<project::AbstractPlugin>& plugin);

    // Renders through Plugin2DEffect::Render into the target (bound first) and reads it back;
    // the state contract and the lent-texture table are checked afterwards. For a module that
    // offers a pixel stage the same render is drawn again through the engine's fused pass of it
    // (RenderEffectAsStage, into a target of its own), which must give the same picture, bit for bit.
    ImageRGBAF RenderEffect(project::AbstractPlugin2D& plugin, project::EffectInstance* instance,
                            const tagOxelTexture& source, Target& target, const EffectFrame& frame);
    // The same render through the engine's fused pass of a run of that one stage: the module's stage
    // and its values for the render, drawn by the engine's program. A module without a stage, or one
    // that asks for its own pass, fails the test.
    ImageRGBAF RenderEffectAsStage(project::AbstractPlugin2D& plugin, project::EffectInstance* instance,
                                   const tagOxelTexture& source, Target& target, const EffectFrame& frame);
    // Its two halves: the values the module gives its stage for the render (none, and a test
    // failure, when it asks for its own pass), and the engine's fused pass of a stage with values
    // of the caller's choosing (another variant's, to hold one variant against another).
    std::optional<project::StageValues> StageValuesOf(project::AbstractPlugin2D& plugin,
                                                      project::EffectInstance* instance,
                                                      const tagOxelTexture& source, Target& target,
                                                      const EffectFrame& frame);
    ImageRGBAF RenderStage(const project::PixelStage& stage, const project::StageValues& values,
                           const tagOxelTexture& source, Target& target, const EffectFrame& frame);
    // As RenderEffect, for a transition: with a stage, drawn again through the engine's pass of it.
    ImageRGBAF RenderTransition(project::AbstractPluginVideoTransition& plugin,
                                project::Transition* transition, const tagOxelTexture& outgoing,
                                const tagOxelTexture& incoming, Target& target, const TransitionFrame& frame);
    ImageRGBAF RenderTransitionAsStage(project::AbstractPluginVideoTransition& plugin,
                                       project::Transition* transition, const tagOxelTexture& outgoing,
                                       const tagOxelTexture& incoming, Target& target,
                                       const TransitionFrame& frame);

    // The names of the textures the renderer has lent, sorted.
    std::vector<std::uint32_t> LentTextures() const;

    // Host services: the timeline settings (none: -5), the layer placements (none: -4).
    std::optional<tagOxelTimelineSettings> timeline;
    std::function<int(const kcore::KtID& layer, int time, tagOxelLayerInfo* info)> layerInfo;
    struct VisibilityChange {
        std::string key;
        int visible = 0;
    };
    std::vector<VisibilityChange> visibilityChanges;

private:
    std::shared_ptr<project::Project> project_;
    std::unique_ptr<glaro::lib::Renderer> renderer_;
    std::shared_ptr<tovik::PluginManager> manager_;
};

// The build's plug-in folder (plugins/ of the build tree).
std::string PluginFolder();

} // namespace oxel::plugintest

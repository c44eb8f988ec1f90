/*
 * Runs plug-in modules through the engine's plug-in manager and renderer on a test GL context and
 * hands back the pixels they draw. The manager's callbacks capture nothing, so they find the host
 * through one pointer shared by the whole file, which the constructor sets and the destructor
 * clears. Effects and transitions take the same path: snapshot the lent textures, bind the target,
 * call the module, check the GL state and the textures, then read the picture. If the module also
 * offers a stage, the engine draws that stage into a second target with the same inputs, and the
 * two pictures are compared with a tolerance of zero.
 */
#include <plugintest/RealHost.h>

#include "GlTestContext.h"

#include <caches/ResourceCacheManager.h>
#include <core/Renderer.h>
#include <glaro/PluginRenderServices.h>
#include <passes/stages/StagePass.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/Transition.h>

#include <algorithm>
#include <stdexcept>

namespace oxel::plugintest {

namespace {

// Keep one host alive at a time: a newer host takes over the callbacks, and its destruction leaves
// this null instead of handing it back to the older one.
RealHost* activeHost = nullptr;

// A callback that arrives while no host is alive throws here instead of dereferencing null.
RealHost& Active() {
    if (!activeHost)
        throw std::logic_error("no test host");
    return *activeHost;
}

class TestRenderContext : public tovik::AbstractRenderContext {
public:
    void MakeCurrent() override { ::glaro::testing::MakeTestContextCurrent(); }
};

// The lambdas have to fit plain callback slots, so they capture nothing and go through Active()
// for their data. Whatever a test sets on the host later is therefore seen by the next call.
tovik::PluginManager::Callbacks Services() {
    tovik::PluginManager::Callbacks table;
    // Changes are appended in call order and not merged, so a test can count them; it clears the
    // list itself between steps. A null key is recorded as an empty string, since a std::string
    // must not be built from null.
    table.SetParameterVisible = [](project::AbstractPluginInstance*, const char* key, int visible) {
        Active().visibilityChanges.push_back({key ? key : "", visible});
        return 0;
    };
    // Reports visible in every case, even after SetParameterVisible has recorded a 0 for the same
    // key.
    table.GetParameterVisible = [](project::AbstractPluginInstance*, const char*, bool* visible) {
        *visible = true;
        return 0;
    };
    table.GetLayerInfo = [](const project::ProjectPtr*, project::AbstractPluginInstance*,
                            const kcore::KtID* layer, int time, tagOxelLayerInfo* info) {
        // Without a layerInfo function on the host, or with a null layer id, the module is told
        // that the layer was not found.
        RealHost& host = Active();
        return host.layerInfo && layer ? host.layerInfo(*layer, time, info) : int(OxelErrorLayerNotFound);
    };
    table.GetTimelineSettings = [](const project::ProjectPtr*, project::AbstractPluginInstance*,
                                   tagOxelTimelineSettings* settings) {
        RealHost& host = Active();
        // The cast makes both returns an int, which a lambda without a declared return type
        // requires.
        if (!host.timeline)
            return int(OxelErrorTimelineNotFound);
        *settings = *host.timeline;
        return 0;
    };
    return table;
}

} // namespace

std::string PluginFolder() {
    return OXEL_PLUGIN_FOLDER;
}

RealHost::RealHost(bool moduleLogging) {
    // Set first, so that a callback made while the manager is being created already finds this
    // host.
    activeHost = this;
    ::glaro::testing::MakeTestContextCurrent();
    project_ = std::make_shared<project::Project>();
    renderer_ =
        std::make_unique<glaro::lib::Renderer>(50, project_, 64, 32, project_->Settings().ColorBitDepth(),
                                               nullptr, L"Software\\Lorvex", false, 100, 70, 128, 500);
    // The folder is widened one char at a time, with no decoding, so it has to be a plain ASCII
    // path.
    const std::string folder = PluginFolder();
    manager_ = std::dynamic_pointer_cast<tovik::PluginManager>(tovik::PluginManager::Create(
        std::make_shared<TestRenderContext>(), std::wstring(folder.begin(), folder.end()), L"Lorvex",
        Services(), tovik::PluginManager::LogInformation, moduleLogging));
    manager_->SetCurrentProject(project_);
}

RealHost::~RealHost() {
    // The manager goes before the renderer, and activeHost is cleared last, so a callback made
    // during either teardown still reaches a host.
    manager_.reset();
    renderer_.reset();
    // A host built later may own the pointer by now; clearing it unconditionally would cut that
    // one off.
    if (activeHost == this)
        activeHost = nullptr;
}

std::wstring RealHost::Log() {
    return manager_->Log();
}

// Returns the first plug-in whose name matches exactly. A missing name records a test failure
// without stopping the test, so the caller must check for null before using the result.
std::shared_ptr<project::AbstractPlugin> RealHost::Plugin(const std::wstring& name) {
    for (const auto& plugin : manager_->Plugins())
        if (plugin->Name() == name)
            return plugin;
    ADD_FAILURE() << "no plug-in named " << std::string(name.begin(), name.end()) << " was loaded";
    return nullptr;
}

// Null has two causes here: no plug-in of that name, which Plugin() has already reported, or a
// plug-in of another kind, which is not reported. Tests therefore assert on the result.
std::shared_ptr<project::AbstractPlugin2D> RealHost::Effect(const std::wstring& name) {
    return std::dynamic_pointer_cast<project::AbstractPlugin2D>(Plugin(name));
}

std::shared_ptr<project::AbstractPluginVideoTransition> RealHost::VideoTransition(const std::wstring& name) {
    return std::dynamic_pointer_cast<project::AbstractPluginVideoTransition>(Plugin(name));
}

std::shared_ptr<project::EffectInstance>
RealHost::NewEffectInstance(const std::shared_ptr<project::AbstractPlugin>& plugin) {
    auto instance = project::EffectInstance::Create(plugin);
    // The parent ids are newly generated for each instance; nothing is added to the project under
    // them.
    instance->SetParent(kcore::KtID::Generate(), kcore::KtID::Generate());
    return instance;
}

std::shared_ptr<project::Transition>
RealHost::NewTransition(const std::shared_ptr<project::AbstractPlugin>& plugin) {
    return project::Transition::Create(plugin);
}

// Sorted, so that two snapshots compare equal whenever they hold the same names, whatever order
// the registry lists them in.
std::vector<std::uint32_t> RealHost::LentTextures() const {
    std::vector<std::uint32_t> names = renderer_->resourceCaches->RegisteredTextureNames();
    std::sort(names.begin(), names.end());
    return names;
}

ImageRGBAF RealHost::RenderEffect(project::AbstractPlugin2D& plugin, project::EffectInstance* instance,
                                  const tagOxelTexture& source, Target& target, const EffectFrame& frame) {
    auto layer = IdentityMatrix(), eye = IdentityMatrix(), cameraClip = IdentityMatrix(),
         cameraEye = IdentityMatrix();
    auto clip = OrthoClip(float(frame.width), float(frame.height));
    // Taken before the module runs, so textures that were already lent are not blamed on this
    // render.
    const std::vector<std::uint32_t> lentBefore = LentTextures();
    target.Bind();
    glaro::PluginRenderServices engine(*renderer_);
    plugin.Render(instance, &engine, target.FrameBuffer(), source, target.Record(), frame.width, frame.height,
                  frame.downsample, frame.pixelAspect, frame.isGradeOrText, layer.data(), clip.data(),
                  eye.data(), cameraClip.data(), cameraEye.data(), frame.globalTime, frame.time, frame.frame,
                  frame.layerFrame, frame.layerFrameCount);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    // The engine object is still alive here, so the module itself must have given its textures
    // back; cleanup in the engine's destructor would come too late. With names 3 and 5 before, a
    // render that leaves 3, 5 and 9 fails.
    EXPECT_EQ(LentTextures(), lentBefore) << "textures lent during the render were not all given back";
    const ImageRGBAF own = target.Read();
    // Every render of a module with a stage is drawn a second time through the engine's fused pass,
    // into a target of its own, and must give the same picture.
    if (plugin.Stage()) {
        const tagOxelTexture& record = target.Record();
        // The last argument carries over the padding: a record 64 wide in an allocation of 67
        // passes 3, so both passes draw into targets of the same layout.
        Target twin(record.width, record.height, record.internalFormat, record.allocatedWidth - record.width);
        EXPECT_TRUE(
            ImageNear(RenderEffectAsStage(plugin, instance, source, twin, frame), own, 0.0f, "fused-stage"))
            << "the engine's fused pass of the module's stage gives another picture than its own pass";
        // The stage pass left the twin bound and the twin is destroyed at the end of this block,
        // so the caller's target is bound again first.
        target.Bind();
    }
    return own;
}

// Draws the effect by its stage alone. It takes the same frame as RenderEffect, which calls it for
// the comparison, but a test can also call it directly.
ImageRGBAF RealHost::RenderEffectAsStage(project::AbstractPlugin2D& plugin, project::EffectInstance* instance,
                                         const tagOxelTexture& source, Target& target,
                                         const EffectFrame& frame) {
    const project::PixelStage* stage = plugin.Stage();
    EXPECT_NE(stage, nullptr) << "the module offers no stage";
    const std::optional<project::StageValues> values =
        stage ? StageValuesOf(plugin, instance, source, target, frame) : std::nullopt;
    // Reached with no stage or with a module that declined; either way a failure is already
    // recorded. The target is read as it stands, so the caller still gets an image.
    if (!values) {
        target.Bind();
        return target.Read();
    }
    return RenderStage(*stage, *values, source, target, frame);
}

// Asks the module for its stage's values without drawing. The matrices and frame arguments must
// stay the same as in RenderEffect, or the comparison there would set two different renders
// against each other.
std::optional<project::StageValues> RealHost::StageValuesOf(project::AbstractPlugin2D& plugin,
                                                            project::EffectInstance* instance,
                                                            const tagOxelTexture& source, Target& target,
                                                            const EffectFrame& frame) {
    auto layer = IdentityMatrix(), eye = IdentityMatrix(), cameraClip = IdentityMatrix(),
         cameraEye = IdentityMatrix();
    auto clip = OrthoClip(float(frame.width), float(frame.height));
    target.Bind();
    glaro::PluginRenderServices engine(*renderer_);
    project::StageValues values;
    const bool given =
        plugin.StageValuesFor(instance, &engine, source, target.Record(), frame.width, frame.height,
                              frame.downsample, frame.pixelAspect, frame.isGradeOrText, layer.data(),
                              clip.data(), eye.data(), cameraClip.data(), cameraEye.data(), frame.globalTime,
                              frame.time, frame.frame, frame.layerFrame, frame.layerFrameCount, values);
    EXPECT_TRUE(given) << "the module asked for its own pass";
    // The failed expectation does not leave the function, so the refusal is also passed on as an
    // empty optional.
    if (!given)
        return std::nullopt;
    return values;
}

ImageRGBAF RealHost::RenderStage(const project::PixelStage& stage, const project::StageValues& values,
                                 const tagOxelTexture& source, Target& target, const EffectFrame& frame) {
    target.Bind();
    glaro::lib::StageOfRun run;
    // Only the address is kept, so the stage must outlive the draw below; the values are copied.
    run.stage = &stage;
    run.values = values;
    glaro::lib::StagePassFrame pass;
    pass.source = source;
    pass.width = frame.width;
    pass.height = frame.height;
    // The viewport follows the target while the width and height above follow the frame, so the
    // two sizes may differ.
    pass.viewportWidth = target.Record().width;
    pass.viewportHeight = target.Record().height;
    EXPECT_TRUE(glaro::lib::DrawStageRunPass(*renderer_->shaderManager, {run}, pass, true))
        << "the stage's program did not build";
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    return target.Read();
}

ImageRGBAF RealHost::RenderTransition(project::AbstractPluginVideoTransition& plugin,
                                      project::Transition* transition, const tagOxelTexture& outgoing,
                                      const tagOxelTexture& incoming, Target& target,
                                      const TransitionFrame& frame) {
    auto eye = IdentityMatrix();
    // A transition is drawn at the size of the target's record, whereas an effect takes its size
    // from the frame.
    const int width = target.Record().width, height = target.Record().height;
    auto clip = OrthoClip(float(width), float(height));
    const std::vector<std::uint32_t> lentBefore = LentTextures();
    target.Bind();
    glaro::PluginRenderServices engine(*renderer_);
    plugin.Render(transition, &engine, target.FrameBuffer(), frame.side, frame.presentClips, outgoing,
                  incoming, target.Record(), width, height, 1.0f, frame.pixelAspect, clip.data(), eye.data(),
                  frame.time, frame.start, frame.cut, frame.end);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    EXPECT_EQ(LentTextures(), lentBefore) << "textures lent during the render were not all given back";
    const ImageRGBAF own = target.Read();
    if (plugin.Stage()) {
        const tagOxelTexture& record = target.Record();
        // The twin repeats the size, format and padding of the record, as in RenderEffect.
        Target twin(record.width, record.height, record.internalFormat, record.allocatedWidth - record.width);
        EXPECT_TRUE(ImageNear(RenderTransitionAsStage(plugin, transition, outgoing, incoming, twin, frame),
                              own, 0.0f, "fused-mix"))
            << "the engine's pass of the transition's stage gives another picture than its own pass";
        target.Bind();
    }
    return own;
}

// Asks for the stage's values and draws them in one go. Clip, eye and times are built as in
// RenderTransition, so that both pictures come from the same inputs.
ImageRGBAF RealHost::RenderTransitionAsStage(project::AbstractPluginVideoTransition& plugin,
                                             project::Transition* transition, const tagOxelTexture& outgoing,
                                             const tagOxelTexture& incoming, Target& target,
                                             const TransitionFrame& frame) {
    auto eye = IdentityMatrix();
    const int width = target.Record().width, height = target.Record().height;
    auto clip = OrthoClip(float(width), float(height));
    target.Bind();
    glaro::PluginRenderServices engine(*renderer_);
    glaro::lib::StageOfRun mix;
    mix.stage = plugin.Stage();
    EXPECT_NE(mix.stage, nullptr) << "the transition offers no stage";
    const bool given =
        mix.stage &&
        plugin.StageValuesFor(transition, &engine, frame.side, frame.presentClips, outgoing, incoming,
                              target.Record(), width, height, 1.0f, frame.pixelAspect, clip.data(),
                              eye.data(), frame.time, frame.start, frame.cut, frame.end, mix.values);
    EXPECT_TRUE(given) << "the transition asked for its own pass";
    // Without values nothing is drawn; the state check and the read-back still run on the target
    // as it was.
    if (given) {
        glaro::lib::StageMixFrame pass;
        pass.outgoing = outgoing;
        pass.incoming = incoming;
        pass.width = width;
        pass.height = height;
        pass.viewportWidth = width;
        pass.viewportHeight = height;
        EXPECT_TRUE(glaro::lib::DrawStageMixPass(*renderer_->shaderManager, mix, pass))
            << "the stage's program did not build";
    }
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    return target.Read();
}

} // namespace oxel::plugintest

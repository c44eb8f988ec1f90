// The temporal modules in a composition rendered by the engine: a solid layer whose Fill Color
// effect turns it a different red at every frame (red = frame / 50), then the module. Which frames
// the module shows is read from the red of the result, and the module is called once per frame:
// the host's fetch of another frame renders the layer's chain up to the module, never the module.

#include "Echo.h"
#include "ForceMotionBlur.h"
#include "JitterFrames.h"

#include <plugintest/EngineComposition.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <vector>

using namespace oxel::plugintest;
using oxel::project::AbstractPlugin;
using oxel::project::AbstractPlugin2D;
using oxel::project::AbstractPluginInstance;
using oxel::project::EffectInstance;

namespace {

constexpr int kFrames = 50;
constexpr int kSize = 8;

// The module under test, seen by the engine through this stand-in: every call is passed on but a
// render that starts while another runs, which is counted instead (passed on, it would recurse
// without end).
class CountingEffect final : public AbstractPlugin2D {
public:
    explicit CountingEffect(std::shared_ptr<AbstractPlugin2D> module) : module_(std::move(module)) {}

    int renders = 0;
    int nested = 0;

    const kcore::KtID& ID() const override { return module_->ID(); }
    PluginType Type() const override { return module_->Type(); }
    const std::wstring& Path() const override { return module_->Path(); }
    const std::wstring& Name() const override { return module_->Name(); }
    const std::wstring& Author() const override { return module_->Author(); }
    const std::wstring& Copyright() const override { return module_->Copyright(); }
    const std::wstring& CategoryPath() const override { return module_->CategoryPath(); }
    const VersionInfo& Version() const override { return module_->Version(); }
    int RequiredFeatures() const override { return module_->RequiredFeatures(); }
    oxel::project::PropertyManager& Properties() override { return module_->Properties(); }
    const oxel::project::PropertyManager& Properties() const override { return module_->Properties(); }
    const std::shared_ptr<oxel::project::AbstractPluginUITreeNode>& UI() const override {
        return module_->UI();
    }
    void SetupInstance(AbstractPluginInstance* instance) override { module_->SetupInstance(instance); }
    void ShutdownInstance(AbstractPluginInstance* instance) override { module_->ShutdownInstance(instance); }
    void SerializeInstanceData(AbstractPluginInstance* instance, void* document, void* parent) override {
        module_->SerializeInstanceData(instance, document, parent);
    }
    void DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes,
                                 int length) override {
        module_->DeserializeInstanceData(instance, bytes, length);
    }
    void NotifyInstanceRestored(AbstractPluginInstance* instance, const VersionInfo& saved) const override {
        module_->NotifyInstanceRestored(instance, saved);
    }
    void NotifyPropertyChanged(AbstractPluginInstance* instance, const char* key) override {
        module_->NotifyPropertyChanged(instance, key);
    }
    int GetRenderGrowth(EffectInstance* instance, const tagOxelTexture& texture, int width, int height,
                        float downsample, float pixelAspect, bool isGradeOrText, int time, int* growLeft,
                        int* growRight, int* growTop, int* growBottom) override {
        return module_->GetRenderGrowth(instance, texture, width, height, downsample, pixelAspect,
                                        isGradeOrText, time, growLeft, growRight, growTop, growBottom);
    }
    int Render(EffectInstance* instance, oxel::project::PluginRenderHandle* renderer,
               unsigned int frameBuffer, const tagOxelTexture& source, const tagOxelTexture& target,
               int width, int height, float downsample, float pixelAspect, bool isGradeOrText,
               float* layerMatrix, float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix,
               float* cameraEyeMatrix, int globalTime, int time, int frame, int layerFrame,
               int layerFrameCount) override {
        ++renders;
        if (running_) {
            ++nested;
            return 0;
        }
        running_ = true;
        const int result =
            module_->Render(instance, renderer, frameBuffer, source, target, width, height, downsample,
                            pixelAspect, isGradeOrText, layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix,
                            cameraEyeMatrix, globalTime, time, frame, layerFrame, layerFrameCount);
        running_ = false;
        return result;
    }

private:
    std::shared_ptr<AbstractPlugin2D> module_;
    bool running_ = false;
};

// A frame shown with its weight in the result.
struct Shown {
    int frame;
    float weight;
};

std::vector<Shown> FromEcho(const std::vector<oxel::modules::echo::EchoPass>& passes) {
    std::vector<Shown> shown;
    for (const auto& pass : passes)
        shown.push_back({pass.frame, pass.multiplier});
    return shown;
}

std::vector<Shown> FromTrails(const std::vector<oxel::modules::force_motion_blur::TrailFrame>& frames) {
    std::vector<Shown> shown;
    for (const auto& trail : frames)
        shown.push_back({trail.frame, trail.multiplier});
    return shown;
}

class TemporalComposition : public ::glaro::testing::GlTest {
protected:
    RealHost host;
};

TEST_F(TemporalComposition, EachModuleShowsItsFramesAndIsNotCalledFromItsOwnFetch) {
    using Set = std::function<void(oxel::project::PropertyManager&)>;
    struct Case {
        const wchar_t* name;
        Set set;
        int frame;
        std::vector<Shown> shown;
    };
    const Case cases[] = {
        {L"Jitter",
         [](auto& p) {
             p.SetStaticValue("seed", 10);
             p.SetStaticValue("jitterAmount", 10);
             p.SetStaticValue("frameGroup", 1);
         },
         10,
         {{10 + oxel::modules::jitter_frames::JitterOffset(10, 10, 1, 10), 1.0f}}},
        // Half speed: frame 9 has reached position 4.5, half way from frame 4 to frame 5.
        {L"Speed", [](auto& p) { p.SetStaticValue("speed", 0.5f); }, 9, {{4, 0.5f}, {5, 0.5f}}},
        // Runs of five frames: frames 8 to 12 all show frame 10.
        {L"Stutter",
         [](auto& p) {
             p.SetStaticValue("freeze-frames", 5);
             p.SetStaticValue("frameStart", 2);
         },
         9,
         {{10, 1.0f}}},
        {L"Time Reverse", [](auto&) {}, 9, {{kFrames - 1 - 9, 1.0f}}},
        // No timeline settings from the host: the rate comes from the frame over its time. The
        // passes of an added echo weigh the start opacity and its decays.
        {L"Echo",
         [](auto& p) {
             p.SetStaticValue("echoTime", -0.2f);
             p.SetStaticValue("numberOfEchoes", 2);
             p.SetStaticValue("startOpacity", 0.5f);
             p.SetStaticValue("decay", 0.5f);
             p.SetStaticValue("blendType", 2); // add
         },
         20, FromEcho(oxel::modules::echo::EchoPasses(800, 20, 0.0, -0.2f, 2, 0.5f, 0.5f, 2))},
        {L"Motion Trails",
         [](auto& p) {
             p.SetStaticValue("frameRadius", 2.0f);
             p.SetStaticValue("phase", 0.5f);
         },
         20, FromTrails(oxel::modules::force_motion_blur::TrailFrames(2.0f, 0.5f, 20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        ASSERT_GT(c.shown.size(), std::size_t(0));
        EngineComposition shot(host, kSize, kSize, kFrames);
        const auto layer = shot.AddLayer(oxel::project::SolidAsset::Create(L"White", {1, 1, 1, 1}, kSize,
                                                                           kSize, oxel::project::PAR_Square));
        const auto fill = shot.AddEffect(*layer, host.Plugin(L"Fill Color"));
        fill->Properties().SetStaticValue("blendAmount", 100.0f);
        fill->Properties().SetKeyFrame("fillColor", 0, kcore::KtColorRGBA_32f{0, 0, 0, 1});
        fill->Properties().SetKeyFrame("fillColor", kFrames * 40, kcore::KtColorRGBA_32f{1, 0, 0, 1});

        const auto module = host.Effect(c.name);
        ASSERT_TRUE(module);
        const auto counted = std::make_shared<CountingEffect>(module);
        const auto temporal = shot.AddEffect(*layer, counted);
        c.set(temporal->Properties());

        const ImageRGBAF image = shot.Render(c.frame);
        // The frames are opaque: the weights make the alpha, and the export gives straight colour.
        float red = 0.0f, alpha = 0.0f;
        for (const Shown& s : c.shown) {
            red += s.weight * float(std::clamp(s.frame, 0, kFrames - 1)) / kFrames;
            alpha += s.weight;
        }
        alpha = std::min(alpha, 1.0f);
        EXPECT_PIXEL_NEAR(image, kSize / 2, kSize / 2, {std::min(red, alpha) / alpha, 0, 0, alpha},
                          3.0f / 255);
        EXPECT_EQ(counted->nested, 0) << "the module was called again from inside its own render";
        EXPECT_EQ(counted->renders, 1);
    }
}

} // namespace

// Runs of pixel stages in the engine's effect loop: a layer's effects that offer stages drawn as one
// pass of the engine's own, against the same effects drawn pass by pass, and where the engine ends
// a run (a module without a stage, one that grows the picture).

#include <plugintest/EngineComposition.h>
#include <plugintest/RealHost.h>

#include <core/Renderer.h>
#include <core/YuvPlanesPass.h>

#include "EngineTestSupport.h"
#include "ToolMedia.h"

#include <glaro/AbstractGlaroContext.h>
#include <glaro/Glaro.h>

#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/FontCache.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace oxel::plugintest;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 16;

// Every pixel another colour: the stages meet hues, greys, darks and lights.
QString WriteColours(const QTemporaryDir& folder) {
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y,
                           qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (255 - x * 5) % 256, 255));
    const QString path = folder.filePath("colours.png");
    image.save(path);
    return path;
}

struct Effect {
    std::wstring module;
    std::vector<std::pair<const char*, oxel::project::PropertyValue>> values;
    bool enabled = true;
};

const Effect kBrightness{L"Brightness & Contrast", {{"brightness", 30.0f}, {"contrast", 40.0f}}};
const Effect kHues{L"Hue, Saturation & Lightness",
                   {{"shift", 60.0f}, {"saturation", 30.0f}, {"lightness", -10.0f}}};
const Effect kHuesNeutral{L"Hue, Saturation & Lightness", {}};
const Effect kEmboss{L"Emboss", {}};
const Effect kNoise{L"Noise", {{"amount", 25.0f}}};
const Effect kGamma{L"Gamma", {{"redGamma", 1.6f}, {"blueGamma", 0.7f}}};
const Effect kInvert{L"Invert", {}};
const Effect kFourPoints{L"4-Point Color Gradient", {{"opacity", 60.0f}}};
const Effect kShadow{L"Drop Shadow", {}};

struct ChainCase {
    const char* name;
    std::vector<Effect> effects;
    bool masked;
    // What the fused frame's effect loop drew: the engine's passes and their stages, the modules' own,
    // and the runs the layer's composite drew from their input.
    std::uint64_t fusedPasses, fusedStages, modulePasses, runsInBlend;
    // The layer's batches that a blend program drew single-sampled at their whole pixels in a
    // multisampled frame (which the frame through the multisample buffer is, all the same).
    std::uint64_t singleSampledBlends = 0;
    // The frame's size beyond the picture's: the engine's working textures are then larger than it.
    int margin = 0;
    // How the layer is placed and composited, when not at its own pixels with the normal blend, or
    // how the engine draws it.
    std::function<void(oxel::project::AssetLayer&, oxel::glaro::lib::RenderSettings&)> place = nullptr;
    // Whether the fused picture is the separate passes' bit for bit, or only within one code value: a
    // fused pass read by a module that samples its neighbours, or by a composite that resamples it.
    bool exact = true;
    // Whether the layer is composited over another, the picture without effects at its own pixels.
    bool overAnother = false;
    // Whether the frame is the size of the engine's working textures (1920 x 1088), the margin aside.
    bool workingSize = false;
    // Whether another layer, the picture half opaque and shifted, is composited over it after it.
    bool underAnother = false;
};

struct CurrentContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

// The largest difference, in code values, between two pictures of one size.
int WorstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

class StageRuns : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    // A sequence of the tests' frame size at 25 frames a second, which the project shows.
    oxel::project::EditorSequencePtr NewSequence(int frames) {
        auto sequence =
            oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, frames);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25.0);
        host.CurrentProject()->SetSequence(sequence);
        return sequence;
    }

    // A clip of the picture at path on the track from start to end, carrying the effects.
    oxel::project::VisualObjectPtr AddClip(const oxel::project::EditorSequencePtr& sequence,
                                           const oxel::project::VideoTrackPtr& track, const QString& path,
                                           int start, int end, const std::vector<Effect>& effects = {}) {
        const auto image = oxel::project::ImageAsset::Create(path.toStdWString());
        host.CurrentProject()->Assets().AddAsset(image);
        const auto clip = oxel::project::VisualObject::Create(image, sequence);
        track->Objects().Insert(clip, start);
        clip->SetEndFrame(end);
        clip->SetParentTrackID(track->ID());
        AddEffects(clip, sequence, effects);
        return clip;
    }

    // The effects, in order, on the clip of the sequence, each at its values.
    void AddEffects(const oxel::project::VisualObjectPtr& clip,
                    const oxel::project::EditorSequencePtr& sequence, const std::vector<Effect>& effects) {
        for (const Effect& e : effects) {
            auto instance = oxel::project::EffectInstance::Create(host.Plugin(e.module));
            instance->SetParent(clip->ID(), sequence->ID());
            for (const auto& [key, value] : e.values)
                instance->Properties().SetStaticValue(key, value);
            clip->AddEffect(instance);
        }
    }

    // A second video track above the first.
    static oxel::project::VideoTrackPtr AddTrack(const oxel::project::EditorSequencePtr& sequence) {
        auto track = oxel::project::VideoTrack::Create(sequence, L"Video");
        sequence->AddVideoTrack(track);
        return track;
    }

    // An engine of the project on the test's context.
    std::shared_ptr<oxel::glaro::Glaro> NewEngine() {
        return oxel::glaro::Glaro::Create(std::make_shared<CurrentContext>(), host.CurrentProject(),
                                          std::make_shared<oxel::project::FontCache>(), L"Software\\Lorvex",
                                          50, false, 100, 70, 128, 500);
    }
};

TEST_F(StageRuns, ARunGivesThePictureOfItsSeparatePassesAndEndsWhereAStageCannotJoin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    Effect disabledEmboss = kEmboss;
    disabledEmboss.enabled = false;
    using oxel::glaro::lib::RenderSettings;
    using oxel::project::AssetLayer;
    namespace keys = oxel::project::keys;
    const auto scaled = [](AssetLayer& layer, RenderSettings&) {
        layer.Animation().SetStaticValue(keys::kScale, oxel::project::Scale3D{75, 75, 100});
    };
    // An export draws a resampled layer multisampled; a render without samples reaches the composite's
    // own filtering.
    const auto scaledUnsampled = [&](AssetLayer& layer, RenderSettings& settings) {
        scaled(layer, settings);
        settings.maxSamples = 0;
    };
    const auto rotated = [](AssetLayer& layer, RenderSettings& settings) {
        layer.Animation().SetStaticValue(keys::kRotationZ, 20.0f);
        settings.maxSamples = 0;
    };
    const auto offGrid = [](AssetLayer& layer, RenderSettings& settings) {
        layer.Animation().SetStaticValue(keys::kPosition,
                                         kcore::matl::KtPoint3_32f(kWidth / 2 + 0.5f, kHeight / 2, 0));
        settings.maxSamples = 0;
    };
    const auto added = [](AssetLayer& layer, RenderSettings&) {
        layer.Animation().SetStaticValue(keys::kOpacity, 60.0f);
        layer.SetBlendMode(oxel::project::Blend::Add);
    };
    const auto screened = [](AssetLayer& layer, RenderSettings& settings) {
        layer.Animation().SetStaticValue(keys::kOpacity, 60.0f);
        layer.SetBlendMode(oxel::project::Blend::Screen);
        settings.maxSamples = 0;
    };
    // The blends the compositor computes in its program, which reads a copy of the destination.
    const auto blended = [](oxel::project::Blend blend, float opacity) {
        return [blend, opacity](AssetLayer& layer, RenderSettings&) {
            layer.Animation().SetStaticValue(keys::kOpacity, opacity);
            layer.SetBlendMode(blend);
        };
    };
    using oxel::project::Blend;
    const auto screen = blended(Blend::Screen, 100);
    const auto overlay = blended(Blend::Overlay, 70);
    const auto difference = blended(Blend::Difference, 80);
    const auto scaledScreen = [&](AssetLayer& layer, RenderSettings& settings) {
        scaled(layer, settings);
        screen(layer, settings);
    };
    // Through the multisample buffer, as a layer off its whole pixels is drawn.
    const auto buffered = [&](AssetLayer& layer, RenderSettings& settings) {
        difference(layer, settings);
        settings.wholePixelBlendPrograms = false;
    };
    const ChainCase cases[] = {
        {"one stage", {kBrightness}, false, 0, 1, 0, 1},
        {"a pair", {kBrightness, kHues}, false, 0, 2, 0, 1},
        {"a pair the other way", {kHues, kBrightness}, false, 0, 2, 0, 1},
        {"a triple, one module twice", {kBrightness, kHues, kBrightness}, false, 0, 3, 0, 1},
        {"a triple with a stage reading the position", {kGamma, kNoise, kInvert}, false, 0, 3, 0, 1},
        {"four", {kBrightness, kGamma, kHues, kInvert}, false, 0, 4, 0, 1},
        // Working textures larger than the picture: a later stage is handed the run's target as its input.
        {"a later stage reading its input's texture", {kBrightness, kFourPoints}, false, 0, 2, 0, 1, 0, 16},
        {"neutral values", {kBrightness, kHuesNeutral}, false, 0, 2, 0, 1},
        {"a module without a stage between", {kBrightness, kEmboss, kHues}, false, 1, 2, 1, 1},
        {"a disabled module between", {kBrightness, disabledEmboss, kHues}, false, 0, 2, 0, 1},
        {"a module that grows the picture between", {kBrightness, kHues, kShadow, kHues}, false, 2, 3, 1, 0},
        {"a mask before the run", {kBrightness, kHues}, true, 0, 2, 0, 1},
        {"a run before Emboss", {kBrightness, kHues, kEmboss}, false, 1, 2, 1, 0, 0, 0, {}, false},
        // Resampled by its composite, the run's picture is not the run applied after the filter.
        {"a scaled layer", {kBrightness, kHues}, false, 1, 2, 0, 0, 0, 0, scaled, false},
        {"a scaled layer unsampled", {kBrightness, kHues}, false, 1, 2, 0, 0, 0, 0, scaledUnsampled, false},
        {"a rotated layer", {kBrightness, kHues}, false, 1, 2, 0, 0, 0, 0, rotated},
        {"half a pixel off the grid", {kBrightness, kNoise}, false, 1, 2, 0, 0, 0, 0, offGrid, false},
        {"opacity and the add blend", {kBrightness, kHues}, false, 0, 2, 0, 1, 0, 0, added},
        // The blends the program computes, over a layer below: each reads the destination's copy,
        // drawn single-sampled at the layer's whole pixels.
        {"screen over another", {kBrightness, kHues}, false, 0, 2, 0, 1, 1, 0, screen, true, true},
        {"overlay over another, part opaque", {kHues, kGamma}, false, 0, 2, 0, 1, 1, 0, overlay, true, true},
        {"difference and noise", {kBrightness, kNoise}, false, 0, 2, 0, 1, 1, 0, difference, true, true},
        // Resampled by its composite, a blend program's layer is multisampled still.
        {"a scaled layer screened", {kBrightness, kHues}, false, 1, 2, 0, 0, 0, 0, scaledScreen, false, true},
        // The run's own pass and the modules' passes round a few texels of it a code value apart.
        {"overlay with a margin", {kHues, kGamma}, false, 0, 2, 0, 1, 1, 16, overlay, false, true},
        // Drawn multisampled, the blend fills no target with the destination: the run's input, here
        // the ping-pong's target, is read as it is.
        {"after Emboss", {kEmboss, kBrightness, kHues}, false, 0, 2, 1, 1, 0, 0, buffered, true, true},
        // Drawn single-sampled at its whole pixels, it fills the run's input as the unsampled draws
        // below do: the run keeps its pass.
        {"Emboss, no buffer", {kEmboss, kBrightness, kHues}, false, 1, 2, 1, 0, 1, 0, difference, true, true},
        // Drawn unsampled it does, here into the run's input: the run keeps its pass, for the picture's
        // own texture is not of the target's size; in a frame the size of the working textures it
        // takes the fill and the draw in the target's place.
        {"opacity and a blend of its own", {kEmboss, kBrightness, kNoise}, false, 1, 2, 1, 0, 0, 0, screened},
        {"work size", {kEmboss, kBrightness, kNoise}, false, 0, 2, 1, 1, 0, 0, screened, true, false, true},
        // The ping-pong as that draw leaves it serves the next layer's, in a frame of that size.
        {"between two", {kEmboss, kHues, kGamma}, false, 0, 2, 1, 1, 0, 0, screened, true, true, true, true},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineComposition shot(host, c.workingSize ? 1920 : kWidth + c.margin,
                               c.workingSize ? 1088 : kHeight + c.margin, 25);
        if (c.underAnother) {
            const auto above = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
            above->Animation().SetStaticValue(oxel::project::keys::kOpacity, 50.0f);
            above->Animation().SetStaticValue(oxel::project::keys::kPosition,
                                              kcore::matl::KtPoint3_32f(960 + 10, 544 + 4, 0));
        }
        const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        // Below it (the layers are listed top first), turned upside down, so that the layer over it
        // meets other colours than its own.
        if (c.overAnother)
            shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()))
                ->Animation()
                .SetStaticValue(oxel::project::keys::kRotationZ, 180.0f);
        for (const Effect& e : c.effects) {
            const auto plugin = host.Plugin(e.module);
            ASSERT_TRUE(plugin);
            const auto instance = shot.AddEffect(*layer, plugin);
            for (const auto& [key, value] : e.values)
                instance->Properties().SetStaticValue(key, value);
            instance->SetEnabled(e.enabled);
        }
        if (c.masked) {
            const auto mask = oxel::project::Mask::Create(L"Mask");
            mask->EditPath([&](auto& p) { p.SetParentID(mask->ID()); });
            for (const auto& [x, y] :
                 {std::pair{-20.0f, -6.0f}, {18.0f, -7.0f}, {21.0f, 5.0f}, {-15.0f, 6.0f}})
                mask->EditPath([&](auto& p) {
                    p.Points().Append(oxel::project::PathPoint::Create(x, y, mask->Path().ID()));
                });
            mask->EditPath([&](auto& p) { p.SetClosed(true); });
            mask->Animation().SetStaticValue(oxel::project::keys::kFeather, 4.0f);
            layer->AddMask(mask);
        }
        oxel::glaro::lib::Renderer& renderer = shot.Renderer();
        if (c.place)
            c.place(*layer, *renderer.renderSettings);
        renderer.renderSettings->fusePixelStages = false;
        const std::vector<std::uint8_t> separate = shot.RenderBytes(0);
        renderer.renderSettings->fusePixelStages = true;
        renderer.renderSettings->runsIntoBlend = false;
        const std::vector<std::uint8_t> ownPass = shot.RenderBytes(0);
        renderer.renderSettings->runsIntoBlend = true;
        const bool wholePixelBlends = renderer.renderSettings->wholePixelBlendPrograms;
        renderer.renderSettings->wholePixelBlendPrograms = false;
        const std::vector<std::uint8_t> throughTheBuffer = shot.RenderBytes(0);
        renderer.renderSettings->wholePixelBlendPrograms = wholePixelBlends;
        const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
        const std::uint64_t singleSampledBefore = renderer.blendsDrawnSingleSampled;
        const std::vector<std::uint8_t> fused = shot.RenderBytes(0);
        const oxel::glaro::lib::EffectCensus& after = renderer.effectCensus;
        EXPECT_EQ(renderer.blendsDrawnSingleSampled - singleSampledBefore, c.singleSampledBlends);
        // Single-sampled or not, the frame is the multisampled one.
        EXPECT_EQ(fused, throughTheBuffer);
        EXPECT_EQ(after.fusedPasses - before.fusedPasses, c.fusedPasses);
        EXPECT_EQ(after.fusedStages - before.fusedStages, c.fusedStages);
        EXPECT_EQ(after.modulePasses - before.modulePasses, c.modulePasses);
        EXPECT_EQ(after.runsInBlend - before.runsInBlend, c.runsInBlend);

        // A run drawn by the composite gives the picture of its own pass, bit for bit.
        EXPECT_EQ(fused, ownPass);
        ASSERT_EQ(fused.size(), separate.size());
        int worst = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < fused.size(); ++i) {
            worst = std::max(worst, std::abs(int(fused[i]) - int(separate[i])));
            differing += fused[i] != separate[i] ? 1 : 0;
        }
        EXPECT_LE(worst, 1) << "more than one code value apart";
        // Where the stages round as the targets between them did, the pictures agree bit for bit.
        if (c.exact) {
            EXPECT_EQ(differing, 0u) << "values differing, the largest by " << worst << " code values";
        }
    }
}

// A layer over another in the composition: its composite draws its run over the picture below, with
// the blends drawn in place, as the run's own pass would give it, bit for bit.
TEST_F(StageRuns, ALayerOverAnotherHasItsRunDrawnByItsComposite) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    const struct {
        const char* name;
        oxel::project::Blend blend;
        float opacity;
    } cases[] = {
        {"normal, part opaque", oxel::project::Blend::Normal, 60.0f},
        {"add", oxel::project::Blend::Add, 100.0f},
        {"multiply, part opaque", oxel::project::Blend::Multiply, 70.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineComposition shot(host, kWidth, kHeight, 25);
        // The layers are listed top first.
        const auto upper = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        for (const Effect& e : {kBrightness, kHues}) {
            const auto instance = shot.AddEffect(*upper, host.Plugin(e.module));
            for (const auto& [key, value] : e.values)
                instance->Properties().SetStaticValue(key, value);
        }
        const auto lower = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        shot.AddEffect(*lower, host.Plugin(kInvert.module));
        upper->SetBlendMode(c.blend);
        upper->Animation().SetStaticValue(oxel::project::keys::kOpacity, c.opacity);
        oxel::glaro::lib::Renderer& renderer = shot.Renderer();
        renderer.renderSettings->runsIntoBlend = false;
        const std::vector<std::uint8_t> ownPass = shot.RenderBytes(0);
        renderer.renderSettings->runsIntoBlend = true;
        const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
        EXPECT_EQ(shot.RenderBytes(0), ownPass);
        // Both layers' last runs.
        EXPECT_EQ(renderer.effectCensus.runsInBlend - before.runsInBlend, 2u);
        EXPECT_GT(*std::max_element(ownPass.begin(), ownPass.end()) -
                      *std::min_element(ownPass.begin(), ownPass.end()),
                  50);
    }
}

// A module as the host sees it whose stage does not build (a module built elsewhere may offer such a
// text): every call goes to the real module, the stage is the real one's with a broken text; or,
// `clashing`, the real one's text with a function of its own that the engine's composite programs
// define too (a name outside the stage's prefix), which builds in the run's own pass and nowhere else.
class BrokenStage : public oxel::project::AbstractPlugin2D {
public:
    BrokenStage(std::shared_ptr<oxel::project::AbstractPlugin2D> real, bool clashing)
        : real_(std::move(real)), clashing_(clashing) {
        stage_ = *real_->Stage();
        if (clashing)
            for (std::string& text : stage_.variants)
                text = "vec3 RGBToHSL(vec3 rgb, inout float achromatic) { return rgb; }\n" + text;
        else
            stage_.variants = {"vec4 STAGE_Apply(vec4 c) { return this is not GLSL; }\n"};
    }
    const kcore::KtID& ID() const override { return real_->ID(); }
    PluginType Type() const override { return real_->Type(); }
    const std::wstring& Path() const override { return real_->Path(); }
    const std::wstring& Name() const override { return real_->Name(); }
    const std::wstring& Author() const override { return real_->Author(); }
    const std::wstring& Copyright() const override { return real_->Copyright(); }
    const std::wstring& CategoryPath() const override { return real_->CategoryPath(); }
    const VersionInfo& Version() const override { return real_->Version(); }
    int RequiredFeatures() const override { return real_->RequiredFeatures(); }
    oxel::project::PropertyManager& Properties() override { return real_->Properties(); }
    const oxel::project::PropertyManager& Properties() const override { return real_->Properties(); }
    const std::shared_ptr<oxel::project::AbstractPluginUITreeNode>& UI() const override {
        return real_->UI();
    }
    void SetupInstance(oxel::project::AbstractPluginInstance* instance) override {
        real_->SetupInstance(instance);
    }
    void ShutdownInstance(oxel::project::AbstractPluginInstance* instance) override {
        real_->ShutdownInstance(instance);
    }
    void SerializeInstanceData(oxel::project::AbstractPluginInstance* instance, void* document,
                               void* parent) override {
        real_->SerializeInstanceData(instance, document, parent);
    }
    void DeserializeInstanceData(oxel::project::AbstractPluginInstance* instance, unsigned char* bytes,
                                 int length) override {
        real_->DeserializeInstanceData(instance, bytes, length);
    }
    void NotifyInstanceRestored(oxel::project::AbstractPluginInstance* instance,
                                const VersionInfo& saved) const override {
        real_->NotifyInstanceRestored(instance, saved);
    }
    void NotifyPropertyChanged(oxel::project::AbstractPluginInstance* instance, const char* key) override {
        real_->NotifyPropertyChanged(instance, key);
    }
    int GetRenderGrowth(oxel::project::EffectInstance* instance, const tagOxelTexture& texture, int width,
                        int height, float downsample, float pixelAspect, bool isGradeOrText, int time,
                        int* growLeft, int* growRight, int* growTop, int* growBottom) override {
        return real_->GetRenderGrowth(instance, texture, width, height, downsample, pixelAspect,
                                      isGradeOrText, time, growLeft, growRight, growTop, growBottom);
    }
    int Render(oxel::project::EffectInstance* instance, oxel::project::PluginRenderHandle* engine,
               unsigned int frameBuffer, const tagOxelTexture& source, const tagOxelTexture& target,
               int width, int height, float downsample, float pixelAspect, bool isGradeOrText,
               float* layerMatrix, float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix,
               float* cameraEyeMatrix, int globalTime, int time, int frame, int layerFrame,
               int layerFrameCount) override {
        return real_->Render(instance, engine, frameBuffer, source, target, width, height, downsample,
                             pixelAspect, isGradeOrText, layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix,
                             cameraEyeMatrix, globalTime, time, frame, layerFrame, layerFrameCount);
    }
    const oxel::project::PixelStage* Stage() const override { return &stage_; }
    bool StageValuesFor(oxel::project::EffectInstance* instance, oxel::project::PluginRenderHandle* engine,
                        const tagOxelTexture& source, const tagOxelTexture& target, int width, int height,
                        float downsample, float pixelAspect, bool isGradeOrText, float* layerMatrix,
                        float* clipMatrix, float* eyeMatrix, float* cameraClipMatrix, float* cameraEyeMatrix,
                        int globalTime, int time, int frame, int layerFrame, int layerFrameCount,
                        oxel::project::StageValues& values) override {
        if (!clashing_) {
            values = {};
            return true;
        }
        return real_->StageValuesFor(instance, engine, source, target, width, height, downsample, pixelAspect,
                                     isGradeOrText, layerMatrix, clipMatrix, eyeMatrix, cameraClipMatrix,
                                     cameraEyeMatrix, globalTime, time, frame, layerFrame, layerFrameCount,
                                     values);
    }

private:
    std::shared_ptr<oxel::project::AbstractPlugin2D> real_;
    bool clashing_;
    oxel::project::PixelStage stage_;
};

// A run whose program does not build is drawn effect by effect, by the modules' own passes; a run whose
// own pass builds but whose composite's program does not is drawn by its own pass. A text that clashes
// with the general composite program alone goes into the lean program of a draw at the layer's pixels.
TEST_F(StageRuns, ARunWhoseStagesDoNotBuildIsDrawnByTheModules) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    using oxel::project::Blend;
    const struct {
        const char* name;
        bool clashing;
        std::uint64_t modulePasses, fusedPasses, runsInBlend;
        Blend blend = Blend::Normal;
        // An effect without a stage first, so that the run's input is the ping-pong's texture that a
        // blend the program computes fills with the destination when it draws unsampled, in a frame of
        // the working textures' size, where the picture's texture takes the fill in its place.
        bool embossFirst = false;
        // The normal blend's draw at the layer's own pixels by the general program, not by its lean
        // one, which declares none of the general program's functions.
        bool general = false;
    } cases[] = {
        // HSL after the broken stage's own pass is a run of its own, drawn by the composite.
        {"a text that is no GLSL", false, 1, 0, 1},
        {"a text that clashes with the composite's", true, 0, 1, 0, Blend::Normal, false, true},
        {"a text that clashes with the general composite's, drawn lean", true, 0, 0, 1},
        {"a text that clashes with the composite's, screened", true, 0, 1, 0, Blend::Screen},
        // The picture's texture, which took the destination's copy for the composite, gives it back.
        {"a text that clashes with the composite's, screened after a stageless module", true, 1, 1, 0,
         Blend::Screen, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A margin round the layer, which the composite fills from its copy of the frame below.
        EngineComposition shot(host, c.embossFirst ? 1920 : kWidth + 8, c.embossFirst ? 1088 : kHeight + 8,
                               25);
        const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
        layer->SetBlendMode(c.blend);
        // Below it (the layers are listed top first), larger than the frame.
        shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()))
            ->Animation()
            .SetStaticValue(oxel::project::keys::kScale, oxel::project::Scale3D{150, 150, 100});
        if (c.embossFirst)
            shot.AddEffect(*layer, host.Plugin(kEmboss.module));
        const auto broken = std::make_shared<BrokenStage>(host.Effect(kBrightness.module), c.clashing);
        const auto first = shot.AddEffect(*layer, broken);
        const auto second = shot.AddEffect(*layer, host.Plugin(kHues.module));
        for (const auto& [key, value] : kBrightness.values)
            first->Properties().SetStaticValue(key, value);
        for (const auto& [key, value] : kHues.values)
            second->Properties().SetStaticValue(key, value);
        oxel::glaro::lib::Renderer& renderer = shot.Renderer();
        if (c.embossFirst)
            renderer.renderSettings->maxSamples = 0;
        renderer.renderSettings->fusePixelStages = false;
        renderer.renderSettings->leanLayerDraws = !c.general;
        const std::vector<std::uint8_t> separate = shot.RenderBytes(0);
        const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
        renderer.renderSettings->fusePixelStages = true;
        // Twice: a second frame draws as the first did.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(shot.RenderBytes(0), separate) << round;
        EXPECT_EQ(renderer.effectCensus.modulePasses - before.modulePasses, 2 * c.modulePasses);
        EXPECT_EQ(renderer.effectCensus.fusedPasses - before.fusedPasses, 2 * c.fusedPasses);
        EXPECT_EQ(renderer.effectCensus.runsInBlend - before.runsInBlend, 2 * c.runsInBlend);
    }
}

// LORVEX_FUSE_STAGES=0 (the suite runs again with it, lvxm_tests_separate_stages) makes every new
// engine draw each effect's own pass; the process's count the benchmarks print follows the renderer's.
TEST_F(StageRuns, TheProcessSwitchSetsWhetherNewEnginesFuse) {
    const char* text = std::getenv("LORVEX_FUSE_STAGES");
    const bool separate = text && std::string(text) == "0";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    EngineComposition shot(host, kWidth, kHeight, 25);
    const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
    for (const Effect& e : {kBrightness, kHues}) {
        const auto instance = shot.AddEffect(*layer, host.Plugin(e.module));
        for (const auto& [key, value] : e.values)
            instance->Properties().SetStaticValue(key, value);
    }
    EXPECT_EQ(oxel::glaro::Glaro::PixelStagesFused(), !separate);
    oxel::glaro::lib::Renderer& renderer = shot.Renderer();
    EXPECT_EQ(renderer.renderSettings->fusePixelStages, !separate);
    EXPECT_EQ(renderer.renderSettings->mixesMixedIntoPlanes, !separate);
    const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
    const oxel::glaro::EffectCounts processBefore = oxel::glaro::Glaro::ProcessEffectCounts();
    shot.RenderBytes(0);
    const oxel::glaro::lib::EffectCensus& after = renderer.effectCensus;
    const oxel::glaro::EffectCounts processAfter = oxel::glaro::Glaro::ProcessEffectCounts();
    // The layer at its own pixels: its composite draws the run, with no pass or target of its own.
    EXPECT_EQ(after.modulePasses - before.modulePasses, separate ? 2u : 0u);
    EXPECT_EQ(after.fusedPasses - before.fusedPasses, 0u);
    EXPECT_EQ(after.runsInBlend - before.runsInBlend, separate ? 0u : 1u);
    EXPECT_EQ(processAfter.modulePasses - processBefore.modulePasses,
              after.modulePasses - before.modulePasses);
    EXPECT_EQ(processAfter.fusedPasses - processBefore.fusedPasses, after.fusedPasses - before.fusedPasses);
    EXPECT_EQ(processAfter.fusedStages - processBefore.fusedStages, after.fusedStages - before.fusedStages);
    EXPECT_EQ(processAfter.runsInBlend - processBefore.runsInBlend, after.runsInBlend - before.runsInBlend);
    EXPECT_EQ(processAfter.targetClears - processBefore.targetClears,
              after.targetClears - before.targetClears);
    EXPECT_EQ(after.targetClears - before.targetClears > 0u, separate);
}

// The planes of an 8-bit BGR frame (top row first) as the encoder's own conversion makes them: the luma
// of each pixel; the chroma of each pixel pair's mean over the rows 2y - 1 to 2y + 2, weighted 1, 3,
// 3, 1, the edges repeated.
std::vector<std::uint8_t> PlanesOf(const std::vector<std::uint8_t>& bgr, int width, int height,
                                   const oxel::glaro::YuvPlanes& format) {
    const oxel::glaro::lib::YuvRows rows = oxel::glaro::lib::RowsOf(format);
    const auto rgb = [&](int x, int y, int c) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return float(bgr[(std::size_t(y) * width + x) * 3 + std::size_t(2 - c)]) / 255.0f;
    };
    const auto code = [](float value) {
        return std::uint8_t(std::clamp(std::lround(value * 255.0f), 0L, 255L));
    };
    std::vector<std::uint8_t> planes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            planes.push_back(code(rgb(x, y, 0) * rows.luma[0] + rgb(x, y, 1) * rows.luma[1] +
                                  rgb(x, y, 2) * rows.luma[2] + rows.luma[3]));
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    for (const float* weights : {rows.blue, rows.red})
        for (int cy = 0; cy < chromaHeight; ++cy)
            for (int cx = 0; cx < chromaWidth; ++cx) {
                float value = weights[3];
                for (int c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    const int taps[4][2] = {{2 * cy - 1, 1}, {2 * cy, 3}, {2 * cy + 1, 3}, {2 * cy + 2, 1}};
                    for (const auto& [row, weight] : taps)
                        sum += float(weight) * (rgb(2 * cx, row, c) + rgb(2 * cx + 1, row, c));
                    value += weights[c] * sum / 16.0f;
                }
                planes.push_back(code(value));
            }
    return planes;
}

// A clip alone on the sequence whose last effects are a run of stages: read back as planes, the frame
// is not drawn; the planes pass makes it from the clip's picture through the run, and its planes are
// those of the frame drawn, code for code, and the encoder's conversion of the packed frame within
// one code value. A clip whose last effect has no stage is drawn and converted as ever.
TEST_F(StageRuns, AClipsLastRunIsMadeIntoThePlanesFromItsPicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    const Effect noise{L"Noise", {{"amount", 30.0f}}};
    const struct {
        const char* name;
        std::vector<Effect> effects;
        std::uint64_t left;
    } cases[] = {
        {"a pair of stages", {kBrightness, kHues}, 1},
        {"a stage reading the position last", {kBrightness, noise}, 1},
        {"a run after a module without a stage", {kEmboss, kHues}, 1},
        {"a module without a stage last", {kHues, kEmboss}, 0},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = NewSequence(25);
        AddClip(sequence, sequence->VideoTracks()[0], path, 0, 25, c.effects);
        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        const auto planes = [&](bool mixed, std::uint64_t expectLeft) {
            renderer.renderSettings->runsMixedIntoPlanes = mixed;
            const std::uint64_t left = renderer.effectCensus.runsLeftForPlanes;
            const std::uint64_t mixes = renderer.framesMixedIntoPlanes;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, 3, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth,
                                     kHeight, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - left, expectLeft)
                << (mixed ? "mixed" : "drawn");
            EXPECT_EQ(renderer.framesMixedIntoPlanes - mixes, expectLeft) << (mixed ? "mixed" : "drawn");
            return out;
        };
        const std::vector<std::uint8_t> fromInput = planes(true, c.left);
        const std::vector<std::uint8_t> drawn = planes(false, 0);
        std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
        engine->RenderFrame(sequence, 3, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                            oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth, kHeight,
                            std::uint32_t(bgr.size()), bgr.data());
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        EXPECT_EQ(fromInput, drawn);
        const std::vector<std::uint8_t> converted = PlanesOf(bgr, kWidth, kHeight, format);
        ASSERT_EQ(converted.size(), fromInput.size());
        EXPECT_LE(WorstDifference(converted, fromInput), 1);
    }
}

// A clip's last run whose stages do not build is not left to the planes pass, whose program would not
// build either: its first effect draws its own pass and the rest, which build, are left; the planes
// are those of the frame drawn.
TEST_F(StageRuns, AClipsLastRunThatDoesNotBuildIsNotLeftToThePlanes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    const auto sequence = NewSequence(25);
    const auto clip = AddClip(sequence, sequence->VideoTracks()[0], path, 0, 25);
    const std::shared_ptr<oxel::project::AbstractPlugin> modules[] = {
        std::make_shared<BrokenStage>(host.Effect(kBrightness.module), false), host.Plugin(kHues.module)};
    for (const auto& module : modules) {
        auto instance = oxel::project::EffectInstance::Create(module);
        instance->SetParent(clip->ID(), sequence->ID());
        if (module == modules[1])
            for (const auto& [key, value] : kHues.values)
                instance->Properties().SetStaticValue(key, value);
        clip->AddEffect(instance);
    }
    const auto engine = NewEngine();
    oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    engine->BeginExport();
    oxel::glaro::FrameReadBack ring(1);
    const auto planes = [&](bool mixed) {
        renderer.renderSettings->runsMixedIntoPlanes = mixed;
        std::vector<std::uint8_t> out(size, 0xEE);
        engine->StartRenderFrame(sequence, 3, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth,
                                 kHeight, format, ring);
        engine->FinishRenderFrame(ring, size, out.data());
        return out;
    };
    const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
    const std::vector<std::uint8_t> fromInput = planes(true);
    EXPECT_EQ(renderer.effectCensus.modulePasses - before.modulePasses, 1u);
    EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - before.runsLeftForPlanes, 1u);
    const std::vector<std::uint8_t> drawn = planes(false);
    engine->ReleaseReadBack(ring);
    engine->EndExport();
    EXPECT_EQ(fromInput, drawn);
}

// A transition alone in its frame whose mix is a stage: read back as planes, the frame is not drawn;
// the planes pass mixes the two sides' pictures through the stage, and its planes are within one code
// value of those of the frame the transition draws: at 30 % a dissolve of 8-bit pictures lands on a
// tie between two codes in one value of ten, which the two programs' arithmetic breaks either way.
// A transition without a stage draws its mix as ever.
TEST_F(StageRuns, ATransitionsMixIsMadeIntoThePlanesFromItsSides) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = WriteColours(folder);
    QImage other(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            other.setPixel(x, y, qRgba((x * 3 + 90) % 256, (y * 13 + 40) % 256, (x * y) % 256, 255));
    const QString second = folder.filePath("other.png");
    ASSERT_TRUE(other.save(second));
    const struct {
        const wchar_t* transition;
        std::uint64_t left;
    } cases[] = {
        {L"Cross Dissolve", 1}, {L"Additive Dissolve", 1}, {L"Linear Wipe", 1}, {L"Clock Wipe", 1},
        {L"Radial Wipe", 1},    {L"Fade to Color", 1},     {L"Iris", 0},        {L"Push", 0},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    for (const auto& c : cases) {
        const std::string name(c.transition, c.transition + std::wcslen(c.transition));
        SCOPED_TRACE(name);
        const auto sequence = NewSequence(50);
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const oxel::project::VisualObjectPtr clips[2] = {AddClip(sequence, track, first, 0, 25),
                                                         AddClip(sequence, track, second, 25, 50, {kHues})};
        const auto transition = oxel::project::Transition::Create(host.Plugin(c.transition));
        transition->SetRelativeStartFrame(-5);
        transition->SetLength(10);
        transition->SetFromObject(clips[0]->ID());
        transition->SetToObject(clips[1]->ID());
        clips[0]->SetOutgoingTransition(transition);
        clips[1]->SetIncomingTransition(transition);

        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        const auto planes = [&](bool mixed, std::uint64_t expectLeft) {
            renderer.renderSettings->mixesMixedIntoPlanes = mixed;
            const std::uint64_t left = renderer.effectCensus.mixesLeftForPlanes;
            const std::uint64_t mixes = renderer.framesMixedIntoPlanes;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, 23, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth,
                                     kHeight, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.mixesLeftForPlanes - left, expectLeft)
                << (mixed ? "mixed" : "drawn");
            EXPECT_EQ(renderer.framesMixedIntoPlanes - mixes, expectLeft) << (mixed ? "mixed" : "drawn");
            return out;
        };
        const std::vector<std::uint8_t> fromSides = planes(true, c.left);
        const std::vector<std::uint8_t> drawn = planes(false, 0);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        ASSERT_EQ(fromSides.size(), drawn.size());
        EXPECT_LE(WorstDifference(fromSides, drawn), 1);
        // Not one side alone: the frame holds both pictures.
        EXPECT_GT(*std::max_element(drawn.begin(), drawn.begin() + kWidth * kHeight) -
                      *std::min_element(drawn.begin(), drawn.begin() + kWidth * kHeight),
                  50);
    }
}

// A dissolve alone in its frame whose sides end in runs of pixel stages: read back as planes, neither
// side's run is drawn; the planes pass puts each side's input through its run before the mix, and the
// planes are within one code value of those of the frame drawn side by side. A side whose last effect
// has no stage is drawn as ever, and so is a run whose input is the engine's own picture that the
// other side's draw takes after it.
TEST_F(StageRuns, ADissolvesSidesPutTheirInputsThroughTheirRunsInThePlanesPass) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = WriteColours(folder);
    QImage other(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            other.setPixel(x, y, qRgba((x * 3 + 90) % 256, (y * 13 + 40) % 256, (x * y) % 256, 255));
    const QString second = folder.filePath("other.png");
    ASSERT_TRUE(other.save(second));
    const struct {
        const char* name;
        std::vector<Effect> outgoing, incoming;
        std::uint64_t runsLeft;
    } cases[] = {
        {"no effects", {}, {}, 0},
        {"a run on the incoming side", {}, {kHues}, 1},
        {"a run on each side", {kBrightness, kHues}, {kHues}, 2},
        {"the outgoing side's run after a module without a stage", {kEmboss, kHues}, {kBrightness}, 1},
        {"the incoming side's run after a module without a stage", {kBrightness}, {kEmboss, kHues}, 2},
        {"a module without a stage last", {kHues, kEmboss}, {kBrightness, kHues}, 1},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = NewSequence(50);
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const oxel::project::VisualObjectPtr clips[2] = {
            AddClip(sequence, track, first, 0, 25, c.outgoing),
            AddClip(sequence, track, second, 25, 50, c.incoming)};
        const auto transition = oxel::project::Transition::Create(host.Plugin(L"Cross Dissolve"));
        transition->SetRelativeStartFrame(-5);
        transition->SetLength(10);
        transition->SetFromObject(clips[0]->ID());
        transition->SetToObject(clips[1]->ID());
        clips[0]->SetOutgoingTransition(transition);
        clips[1]->SetIncomingTransition(transition);

        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        const auto planes = [&](bool mixed, std::uint64_t runsLeft) {
            renderer.renderSettings->mixesMixedIntoPlanes = mixed;
            const std::uint64_t left = renderer.effectCensus.runsLeftForPlanes;
            const std::uint64_t mixes = renderer.framesMixedIntoPlanes;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, 23, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth,
                                     kHeight, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - left, runsLeft)
                << (mixed ? "mixed" : "drawn");
            EXPECT_EQ(renderer.framesMixedIntoPlanes - mixes, mixed ? 1u : 0u) << (mixed ? "mixed" : "drawn");
            return out;
        };
        const std::vector<std::uint8_t> fromInputs = planes(true, c.runsLeft);
        const std::vector<std::uint8_t> drawn = planes(false, 0);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        ASSERT_EQ(fromInputs.size(), drawn.size());
        EXPECT_LE(WorstDifference(fromInputs, drawn), 1);
        // Not one side alone: the frame holds both pictures.
        EXPECT_GT(*std::max_element(drawn.begin(), drawn.begin() + kWidth * kHeight) -
                      *std::min_element(drawn.begin(), drawn.begin() + kWidth * kHeight),
                  50);
    }
}

// A clip decoded as its planes whose picture only the last run of its effects reads, left to the
// planes pass (a lone clip's run, a dissolve side's), is never drawn from its planes: the pass reads
// the planes and converts them as that draw would, to its 8-bit code values, before the stages and
// the mix. Its planes are those of the picture drawn and read, code for code, at a width of whole
// luma texels and at one that is not (its chroma planes of odd size). A picture
// that anything else reads first (a module without a stage, or no run at all) is drawn as ever.
TEST_F(StageRuns, AFrameDecodedAsPlanesIsReadAsItsPlanesWhereOnlyItsLastRunReadsIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 4:2:0 clips of Debian's ffmpeg: one at the tests' size, one whose width is no whole number of
    // luma texels and whose chroma planes are of odd size (libx264 takes no odd 4:2:0 picture).
    const auto write = [&](const std::string& name, const std::string& source, int width, int height) {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        std::string errors;
        EXPECT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i",
             source + "=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25:d=2", "-c:v",
             "libx264", "-qp", "0", "-pix_fmt", "yuv420p", path},
            &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        return QString::fromStdString(path);
    };
    const QString even = write("even.mp4", "testsrc2", kWidth, kHeight);
    const QString evenOther = write("even-other.mp4", "rgbtestsrc", kWidth, kHeight);
    const QString odd = write("odd.mp4", "testsrc2", 46, 18);
    const QString oddOther = write("odd-other.mp4", "rgbtestsrc", 46, 18);
    const struct {
        const char* name;
        bool dissolve, oddSize;
        std::vector<Effect> outgoing, incoming;
        // Pictures the planes pass read as their planes, and runs left to it.
        std::uint64_t pictures, runs;
    } cases[] = {
        {"a lone clip's run", false, false, {kBrightness, kHues}, {}, 1, 1},
        {"a lone clip's run reading the position", false, false, {kBrightness, kNoise}, {}, 1, 1},
        {"a lone clip's run at an odd size", false, true, {kHues}, {}, 1, 1},
        {"a lone clip without effects", false, false, {}, {}, 0, 0},
        {"a lone clip's run after a module without a stage", false, false, {kEmboss, kHues}, {}, 0, 1},
        {"a lone clip's module without a stage last", false, false, {kHues, kEmboss}, {}, 0, 0},
        {"a run on each side of a dissolve", true, false, {kBrightness, kHues}, {kHues}, 2, 2},
        {"a run on the incoming side alone", true, false, {}, {kHues}, 1, 1},
        {"a run on each side at an odd size", true, true, {kHues}, {kBrightness}, 2, 2},
        {"no effects on either side", true, false, {}, {}, 0, 0},
        {"the outgoing side's module without a stage last",
         true,
         false,
         {kHues, kEmboss},
         {kBrightness},
         1,
         1},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT709, false};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = c.oddSize ? 46 : kWidth, height = c.oddSize ? 18 : kHeight;
        const auto sequence = NewSequence(50);
        sequence->Settings().SetWidth(width);
        sequence->Settings().SetHeight(height);
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const auto addClip = [&](const QString& path, int start, int end,
                                 const std::vector<Effect>& effects) {
            const auto media = host.CurrentProject()->Media().CreateMediaAsset(path.toStdWString());
            EXPECT_EQ(media->MediaFileStatus(), 0);
            host.CurrentProject()->Assets().AddAsset(media);
            const auto clip = oxel::project::VisualObject::Create(media, sequence);
            track->Objects().Insert(clip, start);
            clip->SetEndFrame(end);
            clip->SetParentTrackID(track->ID());
            media->AddInstance(oxel::project::AssetInstanceWeakPtr(clip));
            AddEffects(clip, sequence, effects);
            return clip;
        };
        const oxel::project::VisualObjectPtr from = addClip(c.oddSize ? odd : even, 0, 25, c.outgoing);
        if (c.dissolve) {
            const oxel::project::VisualObjectPtr to =
                addClip(c.oddSize ? oddOther : evenOther, 25, 50, c.incoming);
            const auto transition = oxel::project::Transition::Create(host.Plugin(L"Cross Dissolve"));
            transition->SetRelativeStartFrame(-5);
            transition->SetLength(10);
            transition->SetFromObject(from->ID());
            transition->SetToObject(to->ID());
            from->SetOutgoingTransition(transition);
            to->SetIncomingTransition(transition);
        }
        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        renderer.renderSettings->exportPlaneVideoFrames = true;
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(width, height);
        const auto planes = [&](bool fromPlanes, std::uint64_t pictures, std::uint64_t runs) {
            SCOPED_TRACE(fromPlanes ? "read from the planes" : "drawn from the planes");
            renderer.renderSettings->planePicturesIntoPlanes = fromPlanes;
            const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
            const std::uint64_t decoded = renderer.videoFramesFromPlanes;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, 23, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, width,
                                     height, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.picturesLeftForPlanes - before.picturesLeftForPlanes, pictures);
            EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - before.runsLeftForPlanes, runs);
            EXPECT_EQ(renderer.videoFramesFromPlanes - decoded, c.dissolve ? 2u : 1u);
            return out;
        };
        const std::vector<std::uint8_t> read = planes(true, c.pictures, c.runs);
        const std::vector<std::uint8_t> drawn = planes(false, 0, c.runs);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        ASSERT_EQ(read.size(), drawn.size());
        EXPECT_EQ(WorstDifference(read, drawn), 0);
        // A picture, not a flat colour: the planes were read where they lie.
        EXPECT_GT(*std::max_element(drawn.begin(), drawn.begin() + width * height) -
                      *std::min_element(drawn.begin(), drawn.begin() + width * height),
                  50);
    }
}

// A sequence frame starts transparent, but its clear-only pass is made only where a draw reads the
// frame: a lone clip whose picture becomes the frame and a mix left to the planes pass make none,
// clips composited over the frame (smaller than it) need it, and what lies beyond them stays
// transparent. The frame's clears, the effect loop's and the mix's, counted a frame, read as planes
// and packed.
TEST_F(StageRuns, ASequenceFrameIsClearedOnlyWhereADrawReadsIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    const struct {
        const char* name;
        int clips;
        bool dissolve, stacked;
        std::uint64_t planesClears, packedClears;
    } cases[] = {
        // Packed: the fused pass's clear around its used area.
        {"a lone clip", 1, false, false, 0, 1},
        // Packed: the mix's output, which is the frame, cleared before the module draws into it.
        {"a dissolve", 2, true, false, 0, 1},
        {"two stacked clips smaller than the frame", 2, false, true, 1, 1},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = NewSequence(50);
        oxel::project::VisualObjectPtr clips[2];
        for (int i = 0; i < c.clips; ++i) {
            const auto track = c.stacked && i == 1 ? AddTrack(sequence) : sequence->VideoTracks()[0];
            const int start = c.dissolve ? 25 * i : 0;
            clips[i] =
                AddClip(sequence, track, path, start, c.dissolve ? start + 25 : 50,
                        c.clips == 1 ? std::vector<Effect>{kBrightness, kHues} : std::vector<Effect>{});
            if (c.stacked) {
                clips[i]->SetScaleX(50.0);
                clips[i]->SetScaleY(50.0);
                clips[i]->SetOpacity(i == 1 ? 50.0f : 100.0f);
            }
        }
        if (c.dissolve) {
            const auto transition = oxel::project::Transition::Create(host.Plugin(L"Cross Dissolve"));
            transition->SetRelativeStartFrame(-5);
            transition->SetLength(10);
            transition->SetFromObject(clips[0]->ID());
            transition->SetToObject(clips[1]->ID());
            clips[0]->SetOutgoingTransition(transition);
            clips[1]->SetIncomingTransition(transition);
        }
        const int frame = c.dissolve ? 23 : 3;
        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
        // Twice each: the second frame finds the canvases of the first in the engine's cache, with
        // their pictures in them.
        for (int round = 0; round < 2; ++round) {
            std::uint64_t before = renderer.effectCensus.targetClears;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, frame, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare,
                                     kWidth, kHeight, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.targetClears - before, c.planesClears) << "planes";
            before = renderer.effectCensus.targetClears;
            engine->RenderFrame(sequence, frame, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                                oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth, kHeight,
                                std::uint32_t(bgr.size()), bgr.data());
            EXPECT_EQ(renderer.effectCensus.targetClears - before, c.packedClears) << "packed";
            // The planes are those of the packed frame within one code value.
            const std::vector<std::uint8_t> converted = PlanesOf(bgr, kWidth, kHeight, format);
            ASSERT_EQ(converted.size(), out.size());
            EXPECT_LE(WorstDifference(converted, out), 1);
        }
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        if (c.stacked) {
            // Beyond the clips, the frame's clear: black; within them, the pictures.
            EXPECT_EQ(bgr[0] + bgr[1] + bgr[2], 0);
            const std::size_t middle = (std::size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
            EXPECT_GT(bgr[middle] + bgr[middle + 1] + bgr[middle + 2], 0);
        }
    }
}

// A clip composited over another on the sequence: at its own pixels its last run is drawn by its
// composite, the frame that of the run's own pass bit for bit; scaled, the run keeps its pass.
TEST_F(StageRuns, AClipOverAnotherHasItsRunDrawnByItsComposite) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    const struct {
        const char* name;
        double scale;
        float opacity;
        std::uint64_t runsInBlend, fusedPasses;
    } cases[] = {
        // The lower clip's run, drawn into the frame it becomes, is a fused pass too.
        {"at its own pixels, half opaque", 100.0, 50.0f, 1, 1},
        {"scaled", 50.0, 100.0f, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = NewSequence(50);
        // The lower clip's colours turned, so that the upper one's are seen over other colours.
        const oxel::project::VisualObjectPtr clips[2] = {
            AddClip(sequence, sequence->VideoTracks()[0], path, 0, 50, {kInvert}),
            AddClip(sequence, AddTrack(sequence), path, 0, 50, {kBrightness, kHues})};
        clips[1]->SetScaleX(c.scale);
        clips[1]->SetScaleY(c.scale);
        clips[1]->SetOpacity(c.opacity);
        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        const auto frame = [&] {
            std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
            engine->RenderFrame(sequence, 3, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                                oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth, kHeight,
                                std::uint32_t(bgr.size()), bgr.data());
            return bgr;
        };
        renderer.renderSettings->runsIntoBlend = false;
        const std::vector<std::uint8_t> ownPass = frame();
        renderer.renderSettings->runsIntoBlend = true;
        const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
        EXPECT_EQ(frame(), ownPass);
        EXPECT_EQ(renderer.effectCensus.runsInBlend - before.runsInBlend, c.runsInBlend);
        EXPECT_EQ(renderer.effectCensus.fusedPasses - before.fusedPasses, c.fusedPasses);
        // Not an empty frame: the pictures are in it.
        EXPECT_GT(*std::max_element(ownPass.begin(), ownPass.end()) -
                      *std::min_element(ownPass.begin(), ownPass.end()),
                  50);
    }
}

// The modules whose output pixel is a function of the input pixel there offer it as a stage, of
// the kind they need; those that read neighbours, other places or other frames offer none.
TEST_F(StageRuns, ThePerPixelModulesOfferTheirStagesAndNoOtherModuleDoes) {
    const struct {
        const wchar_t* name;
        int kind; // -1: no stage
    } cases[] = {
        {L"Brightness & Contrast", OxelStageColour},
        {L"Color Balance", OxelStageColour},
        {L"Color Difference Key", OxelStageColour},
        {L"Color Temperature", OxelStageColour},
        {L"Crush Blacks & Whites", OxelStageColour},
        {L"Crush Blacks & Whites Alpha", OxelStageColour},
        {L"Fill Color", OxelStageColour},
        {L"Flicker", OxelStageColour},
        {L"Gamma", OxelStageColour},
        {L"Hue, Saturation & Lightness", OxelStageColour},
        {L"Hue Colorize", OxelStageColour},
        {L"Hue & RGB Key", OxelStageColour},
        {L"Hue Shift", OxelStageColour},
        {L"Invert", OxelStageColour},
        {L"Invert Alpha", OxelStageColour},
        {L"Luminance Key", OxelStageColour},
        {L"Solarize", OxelStageColour},
        {L"Spill Removal", OxelStageColour},
        {L"Threshold", OxelStageColour},
        {L"Tint", OxelStageColour},
        {L"Noise", OxelStageColourAtPosition},
        {L"Color Gradient", OxelStageColourAtPosition},
        {L"4-Point Color Gradient", OxelStageColourAtPosition},
        {L"Letterbox", OxelStageColourAtPosition},
        {L"Cross Dissolve", OxelStageMix},
        {L"Additive Dissolve", OxelStageMix},
        {L"Dither Dissolve", OxelStageMix},
        {L"Fade to Color", OxelStageMix},
        {L"Linear Wipe", OxelStageMix},
        {L"Radial Wipe", OxelStageMix},
        {L"Clock Wipe", OxelStageMix},
        {L"Emboss", -1},
        {L"Blur", -1},
        {L"Auto Levels", -1},
        {L"Drop Shadow", -1},
        {L"Iris", -1},
        {L"Push", -1},
    };
    for (const auto& c : cases) {
        const std::string name(c.name, c.name + std::wcslen(c.name));
        SCOPED_TRACE(name);
        const auto plugin = host.Plugin(c.name);
        ASSERT_TRUE(plugin);
        const oxel::project::PixelStage* stage = nullptr;
        if (const auto effect = std::dynamic_pointer_cast<oxel::project::AbstractPlugin2D>(plugin))
            stage = effect->Stage();
        else if (const auto transition =
                     std::dynamic_pointer_cast<oxel::project::AbstractPluginVideoTransition>(plugin))
            stage = transition->Stage();
        ASSERT_EQ(stage != nullptr, c.kind >= 0);
        if (stage) {
            EXPECT_EQ(stage->kind, c.kind);
        }
    }
}

} // namespace

// Brightness & Contrast and Hue, Saturation & Lightness at their defaults say that they keep every
// colour inside the cube: on an opaque 8-bit video frame the leading stages of a run that say so are
// left out, and the frame's planes are those of the stages drawn, code for code (a lone clip's last
// run and a dissolve's sides, each left to the planes pass, which reads the frame's input as it is
// where no stage is left). A stage after one that moves colours or after a module's own pass, a
// module that does not say so (Gamma at its defaults gives the picture back too) and a frame with
// alpha keep theirs.
TEST_F(StageRuns, StagesAtRestAreLeftOutOfARunReadingAnOpaqueVideoFrame) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const std::string& name, const std::string& source,
                           const std::vector<std::string>& codec) {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        std::vector<std::string> arguments = {"-f", "lavfi", "-i",
                                              source + "=s=" + std::to_string(kWidth) + "x" +
                                                  std::to_string(kHeight) + ":r=25:d=2"};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        arguments.push_back(path);
        std::string errors;
        EXPECT_TRUE(mediatest::RunFfmpegTool(arguments, &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        return QString::fromStdString(path);
    };
    const std::vector<std::string> opaque = {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
    const QString first = write("first.mp4", "testsrc2", opaque);
    const QString second = write("second.mp4", "rgbtestsrc", opaque);
    // Half transparent, its alpha kept by a codec that stores it.
    const QString withAlpha =
        write("alpha.avi", "testsrc2",
              {"-vf", "format=bgra,colorchannelmixer=aa=0.5", "-c:v", "rawvideo", "-pix_fmt", "bgra"});
    const Effect brightnessAtRest{L"Brightness & Contrast", {}};
    const Effect gammaAtRest{L"Gamma", {}};
    const struct {
        const char* name;
        bool dissolve, alpha;
        std::vector<Effect> outgoing, incoming;
        // The stages the engine fused (drawn or left to the planes pass), with the stages at rest
        // drawn and left out; the runs left to the planes pass, a run of no stage left there too.
        std::uint64_t stagesDrawn, stagesLeftOut, runs;
    } cases[] = {
        {"a lone clip, both at rest", false, false, {brightnessAtRest, kHuesNeutral}, {}, 2, 0, 1},
        {"at rest before a stage that moves",
         false,
         false,
         {brightnessAtRest, kHues, kHuesNeutral},
         {},
         3,
         2,
         1},
        {"at rest after a stage that moves", false, false, {kBrightness, kHuesNeutral}, {}, 2, 2, 1},
        {"a module that does not say so", false, false, {gammaAtRest, brightnessAtRest}, {}, 2, 2, 1},
        // The module's own pass draws the picture the run after it reads.
        {"at rest after a module without a stage", false, false, {kEmboss, kHuesNeutral}, {}, 1, 1, 1},
        {"a dissolve, both sides at rest",
         true,
         false,
         {brightnessAtRest, kHuesNeutral},
         {kHuesNeutral},
         3,
         0,
         2},
        {"a dissolve, one side at rest", true, false, {kHuesNeutral}, {kHues}, 2, 1, 2},
        {"a frame with alpha", false, true, {brightnessAtRest, kHuesNeutral}, {}, 2, 2, 1},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT709, false};
    const std::uint32_t size = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = NewSequence(50);
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const auto addClip = [&](const QString& path, int start, int end,
                                 const std::vector<Effect>& effects) {
            const auto media = host.CurrentProject()->Media().CreateMediaAsset(path.toStdWString());
            EXPECT_EQ(media->MediaFileStatus(), 0);
            host.CurrentProject()->Assets().AddAsset(media);
            const auto clip = oxel::project::VisualObject::Create(media, sequence);
            track->Objects().Insert(clip, start);
            clip->SetEndFrame(end);
            clip->SetParentTrackID(track->ID());
            media->AddInstance(oxel::project::AssetInstanceWeakPtr(clip));
            AddEffects(clip, sequence, effects);
            return clip;
        };
        const oxel::project::VisualObjectPtr from = addClip(c.alpha ? withAlpha : first, 0, 25, c.outgoing);
        if (c.dissolve) {
            const oxel::project::VisualObjectPtr to = addClip(second, 25, 50, c.incoming);
            const auto transition = oxel::project::Transition::Create(host.Plugin(L"Cross Dissolve"));
            transition->SetRelativeStartFrame(-5);
            transition->SetLength(10);
            transition->SetFromObject(from->ID());
            transition->SetToObject(to->ID());
            from->SetOutgoingTransition(transition);
            to->SetIncomingTransition(transition);
        }
        const auto engine = NewEngine();
        oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
        engine->BeginExport();
        oxel::glaro::FrameReadBack ring(1);
        const auto planes = [&](bool leftOut, std::uint64_t stages, std::uint64_t runs) {
            SCOPED_TRACE(leftOut ? "left out" : "drawn");
            renderer.renderSettings->stagesAtRestLeftOut = leftOut;
            const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
            std::vector<std::uint8_t> out(size, 0xEE);
            engine->StartRenderFrame(sequence, 23, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth,
                                     kHeight, format, ring);
            engine->FinishRenderFrame(ring, size, out.data());
            EXPECT_EQ(renderer.effectCensus.fusedStages - before.fusedStages, stages);
            EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - before.runsLeftForPlanes, runs);
            return out;
        };
        const std::vector<std::uint8_t> drawn = planes(false, c.stagesDrawn, c.runs);
        const std::vector<std::uint8_t> leftOut = planes(true, c.stagesLeftOut, c.runs);
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        ASSERT_EQ(leftOut.size(), drawn.size());
        EXPECT_EQ(WorstDifference(leftOut, drawn), 0);
        // A picture, not a flat colour.
        EXPECT_GT(*std::max_element(drawn.begin(), drawn.begin() + kWidth * kHeight) -
                      *std::min_element(drawn.begin(), drawn.begin() + kWidth * kHeight),
                  50);
    }
}

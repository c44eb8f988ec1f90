// Runs of pixel stages in the engine's effect loop: a layer's effects that offer stages drawn as one
// pass of the engine's own, against the same effects drawn pass by pass, and where the engine ends
// a run (a module without a stage, one that grows the picture).

#include <plugintest/EngineComposition.h>
#include <plugintest/RealHost.h>

#include <core/Renderer.h>

#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/Mask.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cwchar>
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
const Effect kShadow{L"Drop Shadow", {}};

struct ChainCase {
    const char* name;
    std::vector<Effect> effects;
    bool masked;
    // What the fused frame's effect loop drew: the engine's passes and their stages, the modules' own.
    std::uint64_t fusedPasses, fusedStages, modulePasses;
};

class StageRuns : public ::glaro::testing::GlTest {
protected:
    RealHost host;
};

TEST_F(StageRuns, ARunGivesThePictureOfItsSeparatePassesAndEndsWhereAStageCannotJoin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = WriteColours(folder);
    Effect disabledEmboss = kEmboss;
    disabledEmboss.enabled = false;
    const ChainCase cases[] = {
        {"one stage", {kBrightness}, false, 1, 1, 0},
        {"a pair", {kBrightness, kHues}, false, 1, 2, 0},
        {"a pair the other way", {kHues, kBrightness}, false, 1, 2, 0},
        {"a triple, one module twice", {kBrightness, kHues, kBrightness}, false, 1, 3, 0},
        {"neutral values", {kBrightness, kHuesNeutral}, false, 1, 2, 0},
        {"a module without a stage between", {kBrightness, kEmboss, kHues}, false, 2, 2, 1},
        {"a disabled module between", {kBrightness, disabledEmboss, kHues}, false, 1, 2, 0},
        {"a module that grows the picture between", {kBrightness, kHues, kShadow, kHues}, false, 2, 3, 1},
        {"a mask before the run", {kBrightness, kHues}, true, 1, 2, 0},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineComposition shot(host, kWidth, kHeight, 25);
        const auto layer = shot.AddLayer(oxel::project::ImageAsset::Create(path.toStdWString()));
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
        renderer.renderSettings->fusePixelStages = false;
        const std::vector<std::uint8_t> separate = shot.RenderBytes(0);
        const oxel::glaro::lib::EffectCensus before = renderer.effectCensus;
        renderer.renderSettings->fusePixelStages = true;
        const std::vector<std::uint8_t> fused = shot.RenderBytes(0);
        const oxel::glaro::lib::EffectCensus& after = renderer.effectCensus;
        EXPECT_EQ(after.fusedPasses - before.fusedPasses, c.fusedPasses);
        EXPECT_EQ(after.fusedStages - before.fusedStages, c.fusedStages);
        EXPECT_EQ(after.modulePasses - before.modulePasses, c.modulePasses);

        ASSERT_EQ(fused.size(), separate.size());
        int worst = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < fused.size(); ++i) {
            worst = std::max(worst, std::abs(int(fused[i]) - int(separate[i])));
            differing += fused[i] != separate[i] ? 1 : 0;
        }
        EXPECT_LE(worst, 1) << "more than one code value apart";
        // Where the stages round as the targets between them did, the pictures agree bit for bit.
        EXPECT_EQ(differing, 0u) << "values differing, the largest by " << worst << " code values";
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

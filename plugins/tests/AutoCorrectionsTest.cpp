// Auto Levels, Auto Color and Auto Contrast: the statistics on the CPU (bins, points, the padding
// of the read-back), the corrections through the real host (uniform and transparent frames left
// unchanged), the analysed frame chosen through the fake host, and "Frame Number" following
// "Select Frame".

#include "AutoLevels.h"

#include <plugintest/PixelCases.h>

#include <framework/AutoCorrection.h>
#include <plugintest/FakeHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::plugintest;
namespace ac = oxel::framework::auto_correction;

namespace {

constexpr float kBin = 0.00392156f;

// RGBA rows of width pixels inside a wider allocation whose padding holds values that would move
// every point if they were counted.
struct Frame {
    std::vector<float> data;
    ac::ReadBackImage image;
    Frame(const std::vector<Rgba>& pixels, int components = 4, int padding = 3) {
        const int width = int(pixels.size());
        image.width = width;
        image.height = 1;
        image.components = components;
        image.stride = (width + padding) * components;
        data.assign(std::size_t(image.stride) * 2, 0.5f); // a second, unused row
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                data[std::size_t(x) * components + c] = pixels[x][c];
        image.data = data.data();
    }
};

TEST(AutoCorrectionStatistics, PointsFromTheBinsOfTheUsedArea) {
    const Rgba grey = {0.5f, 0.5f, 0.5f, 1};
    // A uniform frame: both points in the grey's bin, (int)(0.5 * 260) = 130.
    ac::Points p = ac::Analyse(Frame({grey, grey, grey, grey}).image, ac::Kind::Levels, 0.005f);
    EXPECT_FLOAT_EQ(p.black[0], 130 * kBin);
    EXPECT_FLOAT_EQ(p.white[2], 130 * kBin);
    // Threshold 0: the extreme bins.
    p = ac::Analyse(Frame({grey, grey}).image, ac::Kind::Levels, 0.0f);
    EXPECT_FLOAT_EQ(p.black[1], 0.0f);
    EXPECT_FLOAT_EQ(p.white[1], 255 * kBin);
    // Values of 256/260 and above are never counted: pure white leaves the defaults.
    p = ac::Analyse(Frame({{1, 1, 1, 1}, {1, 1, 1, 1}}).image, ac::Kind::Contrast, 0.005f);
    EXPECT_EQ(p.black[0], 0.0f);
    EXPECT_EQ(p.white[0], 1.0f);
    // Levels divides by alpha; transparent pixels count as they are.
    p = ac::Analyse(Frame({{0.1f, 0.2f, 0.3f, 0.5f}}).image, ac::Kind::Levels, 0.25f);
    EXPECT_FLOAT_EQ(p.white[0], 52 * kBin);
    EXPECT_FLOAT_EQ(p.white[1], 104 * kBin);
    EXPECT_FLOAT_EQ(p.white[2], 156 * kBin);
    // Two classes at 10 %: the points are the classes' bins.
    p = ac::Analyse(Frame({{0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f}}, 3).image, ac::Kind::Contrast, 0.1f);
    EXPECT_FLOAT_EQ(p.black[0], 52 * kBin);
    EXPECT_FLOAT_EQ(p.white[0], 156 * kBin);
    // Auto Color: points from red, the shift from the average colour.
    p = ac::Analyse(Frame({{0.4f, 0.4f, 0.6f}, {0.4f, 0.4f, 0.6f}}, 3).image, ac::Kind::Color, 0.1f);
    EXPECT_FLOAT_EQ(p.black[0], 104 * kBin);
    EXPECT_NEAR(p.uvShift[0], -(0.436f * 0.6f - (0.28886f * 0.4f + 0.14713f * 0.4f)), 1e-6f);
    EXPECT_NEAR(p.uvShift[1], -(0.615f * 0.4f - 0.51499f * 0.4f - 0.10001f * 0.6f), 1e-6f);
}

Rgba Grey(float v) {
    return {v, v, v, 1};
}

std::vector<PixelCase> Cases() {
    const std::vector<Rgba> row = {{0.1f, 0.2f, 0.3f, 1}, {0.8f, 0.5f, 0.2f, 1}, {0.3f, 0.1f, 0.2f, 0.5f}};
    const std::vector<Rgba> uniform(3, Rgba{0.3f, 0.5f, 0.2f, 1});
    const float stretched = (0.6f - 52 * kBin) / (156 * kBin - 52 * kBin);
    std::vector<PixelCase> cases = {
        {"levels-threshold-0", L"Auto Levels", {{"threshold", 0.0f}}, row, row},
        {"levels-two-classes",
         L"Auto Levels",
         {{"threshold", 10.0f}},
         {Grey(0.2f), Grey(0.6f), Grey(0.2f), Grey(0.6f)},
         {Grey(0), Grey(stretched), Grey(0), Grey(stretched)}},
        // The black pixel sets the black point at 0 and keeps luma 0 (multiplier 1).
        {"contrast-black-stays-black",
         L"Auto Contrast",
         {{"threshold", 10.0f}},
         {Grey(0.0f), Grey(0.2f), Grey(0.6f)},
         {Grey(0), Grey(0.2f / (156 * kBin)), Grey(0.6f / (156 * kBin))}},
        {"color-removes-a-blue-cast",
         L"Auto Color",
         {},
         std::vector<Rgba>(3, Rgba{0.4f, 0.4f, 0.6f, 1}),
         std::vector<Rgba>(3, Grey(0.299f * 0.4f + 0.587f * 0.4f + 0.114f * 0.6f))},
    };
    for (const wchar_t* module : {L"Auto Levels", L"Auto Color", L"Auto Contrast"}) {
        cases.push_back({"blend-100", module, {{"blend", 100.0f}, {"threshold", 10.0f}}, row, row});
        // A uniform frame: black and white points coincide and nothing is stretched.
        if (std::wstring(module) != L"Auto Color")
            cases.push_back({"uniform-frame", module, {{"threshold", 5.0f}}, uniform, uniform});
        // A frame the host does not offer: a transparent one is analysed instead.
        if (std::wstring(module) != L"Auto Color")
            cases.push_back(
                {"unoffered-frame", module, {{"selectFrame", true}, {"frameNumber", 7}}, row, row});
    }
    return cases;
}

class AutoCorrections : public ::glaro::testing::GlTest {};

TEST_F(AutoCorrections, EachCorrectionGivesItsColours) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

TEST_F(AutoCorrections, FrameNumberFollowsSelectFrame) {
    RealHost host;
    const auto plugin = host.Effect(L"Auto Levels");
    ASSERT_TRUE(plugin);
    const auto instance = host.NewEffectInstance(plugin);
    for (bool on : {true, false}) {
        host.visibilityChanges.clear();
        instance->Properties().SetStaticValue("selectFrame", on);
        plugin->NotifyPropertyChanged(instance.get(), "selectFrame");
        ASSERT_EQ(host.visibilityChanges.size(), 1u);
        EXPECT_EQ(host.visibilityChanges[0].key, "frameNumber");
        EXPECT_EQ(host.visibilityChanges[0].visible, on ? 1 : 0);
    }
    host.visibilityChanges.clear();
    plugin->NotifyPropertyChanged(instance.get(), "threshold");
    EXPECT_TRUE(host.visibilityChanges.empty());
}

TEST_F(AutoCorrections, TheStatisticsComeFromTheSelectedFrame) {
    FakeHost host(oxel::modules::auto_levels::Definition());
    ASSERT_EQ(host.Load(), OxelNotifySuccess);
    // Frame 3 holds two classes (points at bins 52 and 156); the others are uniform mid-grey.
    Pixels classes(4, 1);
    for (int x = 0; x < 4; ++x)
        classes.Set(x, 0, Grey(x % 2 ? 0.6f : 0.2f));
    std::vector<Texture> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(i == 3 ? Texture(classes) : Texture(4, 1, Grey(0.5f)));
    for (const Texture& frame : frames)
        host.inputs.push_back(frame.Record());
    const Texture current(4, 1, Grey(0.4f));
    Target target(4, 1);
    host.Set("threshold", 10.0f);
    host.Set("selectFrame", true);
    host.Set("frameNumber", 3);
    EffectRecord record(current.Record(), target, 4, 1);
    record.record.layerFrameCount = 10;
    EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    EXPECT_EQ(host.requestedInputs, std::vector<int>{3});
    const float expected = (0.4f - 52 * kBin) / (156 * kBin - 52 * kBin);
    EXPECT_TRUE(
        ImageNear(target.Read(), Filled(4, 1, Grey(expected)), kFloatTolerance, "auto-levels-frame-3"));
}

} // namespace

// Difference Key: pass-through without a source layer through the real host; the key against a
// clean plate of the same placement through the fake host (distance ramp, softness, identical
// plates), and the textures a blurred comparison allocates and gives back.

#include "DifferenceKey.h"

#include <plugintest/FakeHost.h>
#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace oxel::plugintest;

namespace {

class DifferenceKey : public ::glaro::testing::GlTest {
protected:
    static constexpr const char* kOwnLayer = "0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41";
    static constexpr const char* kPlate = "7e1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b";
    FakeHost host{oxel::modules::difference_key::Definition()};
    std::optional<Texture> plate;

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        FakeHost::Layer layer;
        layer.info.width = 4;
        layer.info.height = 1;
        layer.info.worldMatrix[0] = layer.info.worldMatrix[5] = layer.info.worldMatrix[10] = 1.0f;
        layer.info.worldMatrix[15] = 1.0f;
        layer.info.worldMatrix[12] = -2.0f;
        layer.info.worldMatrix[13] = -0.5f;
        host.layers[kOwnLayer] = layer;
        host.layers[kPlate] = layer;
    }
    void SetPlate(const Pixels& pixels) {
        plate.emplace(pixels);
        host.layers[kPlate].image = plate->Record();
        host.Set("sourceLayer", std::string(kPlate));
    }
    ImageRGBAF Render(const Pixels& input) {
        const Texture source(input);
        Target target(input.width, 1);
        EffectRecord record(source.Record(), target, input.width, 1);
        EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    }
};

Pixels Row(const std::vector<Rgba>& values) {
    Pixels p(int(values.size()), 1);
    for (int x = 0; x < p.width; ++x)
        p.Set(x, 0, values[x]);
    return p;
}

TEST_F(DifferenceKey, KeysByTheDistanceToThePlate) {
    const Pixels input =
        Row({{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 1}});
    SetPlate(Row({{0.5f, 0.5f, 0.5f, 1}, {1, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}}));
    // Distances 0, 0.5/sqrt(3), 0, 1: ramp (d - 0.2) / 0.1.
    const float a = (0.5f * 0.577350269f - 0.2f) / 0.1f;
    EXPECT_TRUE(ImageNear(
        Render(input),
        [&] {
            ImageRGBAF e(4, 1);
            SetPixel(e, 0, 0, {0, 0, 0, 0});
            SetPixel(e, 1, 0, {0.5f * a, 0.5f * a, 0.5f * a, a});
            SetPixel(e, 2, 0, {0, 0, 0, 0});
            SetPixel(e, 3, 0, {0, 0, 0, 1});
            return e;
        }(),
        kFloatTolerance, "difference-key-ramp"));

    // Softness 1 at threshold 0.25: even identical pixels keep a quarter of their alpha.
    host.Set("softness", 1.0f);
    const ImageRGBAF soft = Render(input);
    EXPECT_PIXEL_NEAR(soft, 0, 0, (Rgba{0.125f, 0.125f, 0.125f, 0.25f}), kFloatTolerance);
    EXPECT_PIXEL_NEAR(soft, 2, 0, (Rgba{0.0625f, 0.0625f, 0.0625f, 0.125f}), kFloatTolerance);
    // Threshold and softness 0: any difference of 0.001 keeps full alpha.
    host.Set("softness", 0.0f);
    host.Set("threshold", 0.0f);
    const ImageRGBAF hard = Render(input);
    EXPECT_PIXEL_NEAR(hard, 0, 0, (Rgba{0, 0, 0, 0}), kFloatTolerance);
    EXPECT_PIXEL_NEAR(hard, 1, 0, (Rgba{0.5f, 0.5f, 0.5f, 1}), kFloatTolerance);
    EXPECT_EQ(host.allocations, 0) << "no blur, no working textures";
}

TEST_F(DifferenceKey, ABlurredComparisonAllocatesAndGivesBackItsTextures) {
    const Pixels flat = Row(std::vector<Rgba>(4, Rgba{0.3f, 0.6f, 0.9f, 1}));
    SetPlate(flat);
    host.Set("comparisonBlur", 4.0f);
    EXPECT_TRUE(
        ImageNear(Render(flat), Filled(4, 1, {0, 0, 0, 0}), kHalfFloatTolerance, "difference-key-blurred"));
    EXPECT_EQ(host.allocations, 6) << "two blurred results and two ping-pong targets per blur";
    // The four ping-pong targets come back at once; the blurred results stay lent until the host
    // takes them back after the render (the plate is the test's texture, which the fake host does
    // not count as lent).
    EXPECT_EQ(host.released.size(), 4u);
}

TEST_F(DifferenceKey, WithoutASourceLayerTheLayerPassesThrough) {
    RealHost real;
    CheckPixelCases(real, {{"difference-key-no-source",
                            L"Difference Key",
                            {{"comparisonBlur", 3.0f}},
                            {{0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 0.5f}},
                            {{0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 0.5f}}}});
}

} // namespace

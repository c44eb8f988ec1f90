// Light Wrap: pass-through without a source layer through the real host; with a background layer
// of the same placement through the fake host: transparent parts stay as they are, opacity 0
// leaves the opaque parts, and the background's light reaches the opaque pixels near the edge
// only, more with a larger radius.

#include "LightWrap.h"

#include <plugintest/FakeHost.h>
#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

// Renders a foreground one pixel high, transparent on the left and opaque grey on the right, with
// a solid red background layer, so light that crosses the edge shows as added red. SetUp loads the
// module into a fake host and registers both layers. A test sets its parameters and then calls
// Render, which builds its textures anew while the parameters stay. The pass-through test uses the
// real host instead.
constexpr int kWidth = 32;

class LightWrap : public ::glaro::testing::GlTest {
protected:
    static constexpr const char* kOwnLayer = "0b5c4a1e-7f1d-4c62-9a57-3f0d2e9b8c41";
    static constexpr const char* kBackground = "7e1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b";
    FakeHost host{oxel::modules::light_wrap::Definition()};
    Texture background{kWidth, 1, Rgba{1, 0, 0, 1}};

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Load(), OxelNotifySuccess);
        FakeHost::Layer layer;
        layer.info.width = kWidth;
        layer.info.height = 1;
        layer.info.worldMatrix[0] = layer.info.worldMatrix[5] = layer.info.worldMatrix[10] = 1.0f;
        layer.info.worldMatrix[15] = 1.0f;
        layer.info.worldMatrix[12] = -kWidth / 2.0f;
        layer.info.worldMatrix[13] = -0.5f;
        // The map takes a copy, so the own layer stays without an image when the same struct is
        // then given the red texture and stored as the background. Equal placements put background
        // pixel x under foreground pixel x.
        host.layers[kOwnLayer] = layer;
        layer.image = background.Record();
        host.layers[kBackground] = layer;
        host.Set("sourceLayer", std::string(kBackground));
    }
    // A keyed foreground: transparent on the left half, opaque dark grey on the right.
    ImageRGBAF Render() {
        Pixels pixels(kWidth, 1);
        for (int x = 0; x < kWidth; ++x)
            pixels.Set(x, 0, x < kWidth / 2 ? Rgba{0, 0, 0, 0} : Rgba{0.2f, 0.2f, 0.2f, 1});
        const Texture source(pixels);
        Target target(kWidth, 1);
        EffectRecord record(source.Record(), target, kWidth, 1);
        EXPECT_EQ(host.Render(record.record), OxelNotifySuccess);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    }
};

TEST_F(LightWrap, LightReachesTheOpaquePixelsNearTheEdge) {
    host.Set("radius", 8.0f);
    const ImageRGBAF image = Render();
    for (int x = 0; x < kWidth / 2; ++x)
        EXPECT_PIXEL_NEAR(image, x, 0, (Rgba{0, 0, 0, 0}), kFloatTolerance) << "transparent stays, " << x;
    // Screening 0.2 with light of strength l gives 0.2 + 0.8 * l, so a red above 0.25 takes more
    // than 0.0625 of light, and green light of 0 leaves 0.2. The pixels are 16, the first opaque
    // one, and 31, fifteen further in and past the radius of 8.
    const float near = image.At(kWidth / 2, 0)[0], far = image.At(kWidth - 1, 0)[0];
    EXPECT_GT(near, 0.25f) << "screened with the background's red";
    EXPECT_NEAR(far, 0.2f, kFloatTolerance) << "beyond the radius the foreground is unchanged";
    EXPECT_NEAR(image.At(kWidth / 2, 0)[1], 0.2f, kFloatTolerance) << "red light adds no green";
    EXPECT_NEAR(image.At(kWidth / 2, 0)[3], 1.0f, kFloatTolerance);

    host.Set("radius", 2.0f);
    const ImageRGBAF narrow = Render();
    EXPECT_NEAR(narrow.At(kWidth / 2 + 4, 0)[0], 0.2f, kFloatTolerance) << "a small radius stays at the edge";
    // Pixel 20 again, but in the first picture, drawn with radius 8: the light that radius 2 does
    // not carry this far is there.
    EXPECT_GT(image.At(kWidth / 2 + 4, 0)[0], 0.2f + kFloatTolerance);
}

TEST_F(LightWrap, OpacityZeroWithNormalLeavesTheForeground) {
    host.Set("radius", 8.0f);
    host.Set("opacity", 0.0f);
    host.Set("blendType", 1);
    ImageRGBAF expected(kWidth, 1);
    for (int x = 0; x < kWidth; ++x)
        SetPixel(expected, x, 0, x < kWidth / 2 ? Rgba{0, 0, 0, 0} : Rgba{0.2f, 0.2f, 0.2f, 1});
    EXPECT_TRUE(ImageNear(Render(), expected, kFloatTolerance, "light-wrap-opacity-0"));
    EXPECT_EQ(host.allocations, 1) << "one temporary texture";
}

TEST_F(LightWrap, WithoutASourceLayerTheLayerPassesThrough) {
    // The source layer chosen in SetUp belongs to the fake host; this one is given no parameters,
    // so its source layer stays unset.
    RealHost real;
    CheckPixelCases(real, {{"light-wrap-no-source",
                            L"Light Wrap",
                            {},
                            {{0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 0.5f}, {0, 0, 0, 0}},
                            {{0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 0.5f}, {0, 0, 0, 0}}}});
}

} // namespace

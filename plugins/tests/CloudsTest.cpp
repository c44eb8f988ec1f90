// Clouds through the real host, by invariants (the hash differs between GPUs): the offset
// extremes give one colour, the pattern is repeatable, still without speed and moving with it,
// stays between its two colours, and the background colour is hidden under Normal.

#include "Clouds.h"

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

// Every picture here comes from the fixture's Render, which makes a new effect instance, sets just
// the listed properties and draws the same half-transparent source into one shared target.
// Settings do not carry over between instances, so two renders can differ only through the values
// and the time passed in. The result is compared with a flat colour or with another render.
// Property visibility and coordinate wrapping are tested without rendering.
constexpr int kSize = 32;

class Clouds : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    // Initialised from host, so it has to stay declared after it. A failed lookup shows up in the
    // ASSERT_TRUE that opens each fixture test.
    std::shared_ptr<oxel::project::AbstractPlugin2D> clouds = host.Effect(L"Clouds");
    Texture source{kSize, kSize, Rgba{0.3f, 0.3f, 0.3f, 0.5f}};
    Target target{kSize, kSize};

    ImageRGBAF Render(const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values,
                      int time = 0) {
        const auto instance = host.NewEffectInstance(clouds);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        return host.RenderEffect(*clouds, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize, .time = time});
    }
};

// Compares exactly, with no tolerance. Both images must be at least kSize in each direction.
bool Same(const ImageRGBAF& a, const ImageRGBAF& b) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 4; ++c)
                if (a.At(x, y)[c] != b.At(x, y)[c])
                    return false;
    return true;
}

TEST_F(Clouds, OffsetExtremesShowOneColourWithTheLayersAlpha) {
    ASSERT_TRUE(clouds);
    const auto background = ColourValue(0.2f, 0.4f, 0.6f);
    // The background comes out multiplied by the source's alpha: (0.2, 0.4, 0.6) x 0.5 = (0.1,
    // 0.2, 0.3).
    EXPECT_TRUE(ImageNear(Render({{"offset", -1.0f}, {"color1", background}}),
                          Filled(kSize, kSize, {0.1f, 0.2f, 0.3f, 0.5f}), kFloatTolerance,
                          "clouds-background"));
    EXPECT_TRUE(ImageNear(Render({{"offset", 1.0f}, {"color1", background}}),
                          Filled(kSize, kSize, {0.5f, 0.5f, 0.5f, 0.5f}), kFloatTolerance, "clouds-cloud"));
}

TEST_F(Clouds, ThePatternIsRepeatableAndMovesWithItsSpeed) {
    ASSERT_TRUE(clouds);
    const ImageRGBAF first = Render({{"iterations", 3}}, 500);
    EXPECT_TRUE(Same(first, Render({{"iterations", 3}}, 500)));
    EXPECT_FALSE(Same(first, Render({{"iterations", 3}}, 1500))) << "X speed 100 moves the pattern";
    // Holds only if nothing else moves the pattern by default once the X speed is 0.
    EXPECT_TRUE(Same(Render({{"iterations", 3}, {"shiftSpeedX", 0.0f}}, 500),
                     Render({{"iterations", 3}, {"shiftSpeedX", 0.0f}}, 1500)));
    EXPECT_FALSE(Same(first, Render({{"iterations", 3}, {"seed", 0.5f}}, 500)));
    // None with black to white: grey between 0 and the layer's alpha, alpha the layer's.
    float low = 1, high = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float* p = first.At(x, y);
            ASSERT_NEAR(p[3], 0.5f, kFloatTolerance);
            ASSERT_NEAR(p[0], p[1], kFloatTolerance);
            low = std::min(low, p[0]);
            high = std::max(high, p[0]);
        }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 0.5f + kFloatTolerance);
    // Without this a flat grey picture would pass the range checks above.
    EXPECT_GT(high - low, 0.01f) << "there are clouds";
}

TEST_F(Clouds, NormalHidesTheBackgroundColour) {
    ASSERT_TRUE(clouds);
    const auto instance = host.NewEffectInstance(clouds);
    for (int value : {1, 0, 2}) {
        // Cleared before the value is set, so the count of one covers both the set and the
        // notification.
        host.visibilityChanges.clear();
        instance->Properties().SetStaticValue("blendType", value);
        clouds->NotifyPropertyChanged(instance.get(), "blendType");
        ASSERT_EQ(host.visibilityChanges.size(), 1u);
        EXPECT_EQ(host.visibilityChanges[0].key, "color1");
        EXPECT_EQ(host.visibilityChanges[0].visible, value == 1 ? 0 : 1);
    }
    host.visibilityChanges.clear();
    clouds->NotifyPropertyChanged(instance.get(), "offset");
    EXPECT_TRUE(host.visibilityChanges.empty());
}

TEST(CloudsCentre, FarCoordinatesWrapKeepingTheirSign) {
    using oxel::modules::clouds::WrapCentre;
    EXPECT_EQ(WrapCentre(1234.5f), 1234.5f);
    EXPECT_NEAR(WrapCentre(25000000.0f), 5000000.0f, 1.0f);
    // A floor-based wrap would fail here: with a period of 10 million it turns -25 million into +5
    // million.
    EXPECT_NEAR(WrapCentre(-25000000.0f), -5000000.0f, 1.0f);
}

} // namespace

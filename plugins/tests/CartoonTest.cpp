// Cartoon through the real host: posterize bands, the phase turn, saturation and brightness on an
// unsmoothed picture against a CPU model; the edge colour along a black|white edge and nowhere
// else; no NaN at Threshold 1.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 16;

// Sixteen by four pixels, premultiplied. Red climbs from 1/32 to 31/32, green falls from 0.9 to
// 0.15 and blue stays at 0.3, so the bands change at different columns per channel.
Pixels Ramp() {
    Pixels p(kSize, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The last row holds the same straight colours at half alpha, so it fails if the bands
            // are cut on premultiplied values.
            const float a = y == 3 ? 0.5f : 1.0f;
            p.Set(x, y, {(x + 0.5f) / kSize * a, (0.9f - x * 0.05f) * a, 0.3f * a, a});
        }
    return p;
}

// The fill of an unsmoothed picture with no edges: posterized, brightened and saturated.
Rgba Fill(const float* in, float levels, float turn, float brightness, float saturation) {
    Rgba c{in[0], in[1], in[2], in[3]};
    for (int i = 0; i < 3; ++i) {
        const float straight = c[3] > 0 ? c[i] / c[3] : c[i];
        // Only the fraction of a turn counts: 360 degrees gives f = 0, the same bands as 0
        // degrees.
        const float f = turn - std::floor(turn);
        // The factor just under one keeps a full 1.0 in the top band: at 5 levels floor(4.99995)
        // is 4, and 4 / 4 is 1, where a plain 5 would give 1.25. With f = 0.25, red 0.53125 gives
        // q = 2 and 2.25 / 4 = 0.5625, while red 0.03125 gives q = -1 and -0.1875; the model
        // doesn't clamp that.
        const float q = std::floor(straight * levels * 0.99999f - f);
        c[i] = (q + f) / (levels - 1) * brightness;
    }
    // The weights add up to 1, so a grey keeps its value at any saturation, and saturation 0 puts
    // p in all three channels.
    const float p = 0.33f * c[0] + 0.56f * c[1] + 0.11f * c[2];
    for (int i = 0; i < 3; ++i)
        c[i] = (p + (c[i] - p) * saturation) * c[3];
    return c;
}

class CartoonThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    ImageRGBAF Render(const Pixels& input, const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(L"Cartoon");
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        auto& p = instance->Properties();
        // These zeros come before the caller's set, so a test can override them; the edge test
        // turns scale back up to 1 and leaves the other two at 0.
        p.SetStaticValue("scale", 0.0f);
        p.SetStaticValue("fillBlur", 0.0f);
        p.SetStaticValue("smoothPosterize", 0.0f);
        set(p);
        Texture source{input};
        Target target{input.width, input.height};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = input.width, .height = input.height});
    }
};

TEST_F(CartoonThroughTheHost, PosterizeBrightnessAndSaturationFollowTheModel) {
    const Pixels input = Ramp();
    // Two levels leave only 0 and 1 per channel, 360 degrees has to match 0, saturation 0 gives
    // greys, and brightness 0 gives black with the alpha kept.
    const struct {
        float levels, degrees, brightness, saturation;
    } cases[] = {{2, 0, 1, 1}, {5, 0, 1, 1}, {5, 360, 1, 1}, {5, 90, 1, 1}, {8, 0, 0.5f, 0}, {8, 0, 0, 1}};
    for (const auto& c : cases) {
        const ImageRGBAF image = Render(input, [&](auto& p) {
            p.SetStaticValue("posterize", c.levels);
            p.SetStaticValue("posterizePhase", c.degrees);
            p.SetStaticValue("brightness", c.brightness);
            p.SetStaticValue("saturation", c.saturation);
        });
        ImageRGBAF expected(kSize, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < kSize; ++x)
                SetPixel(expected, x, y,
                         Fill(input.At(x, y), c.levels, c.degrees / 360.0f, c.brightness, c.saturation));
        EXPECT_TRUE(
            ImageNear(image, expected, kHalfFloatTolerance,
                      "cartoon-" + std::to_string(int(c.levels)) + "-" + std::to_string(int(c.degrees))));
    }
}

TEST_F(CartoonThroughTheHost, EdgesTakeTheEdgeColourOnlyAlongTheEdge) {
    Pixels input(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            input.Set(x, y, x < 8 ? Rgba{0, 0, 0, 1} : Rgba{1, 1, 1, 1});
    // The second pass, at 1, checks finite values, the far pixels and alpha, but not the amount of
    // red.
    for (float threshold : {0.5f, 1.0f}) {
        const ImageRGBAF image = Render(input, [&](auto& p) {
            p.SetStaticValue("scale", 1.0f);
            p.SetStaticValue("edgeSize", 1.0f);
            p.SetStaticValue("edgeThreshold", threshold);
            // With 256 levels the fill leaves both halves as they are: white gives floor(255.997)
            // = 255, and 255 / 255 is 1.
            p.SetStaticValue("posterize", 256.0f);
            p.SetStaticValue("edgeColor", oxel::project::KtColorRGBA_32f{1, 0, 0, 1});
        });
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(std::isfinite(image.At(x, y)[i])) << x << ", " << y;
        // Far from the edge the picture stays black and white.
        EXPECT_PIXEL_NEAR(image, 2, 8, {0, 0, 0, 1}, kHalfFloatTolerance);
        EXPECT_PIXEL_NEAR(image, 13, 8, {1, 1, 1, 1}, kHalfFloatTolerance);
        // Black, white and the greys between them have equal red and green, so a gap above 0.1 has
        // to come from the red edge colour.
        if (threshold == 0.5f) {
            // Beside it, the pixels lean to red.
            EXPECT_GT(image.At(7, 8)[0], image.At(7, 8)[1] + 0.1f);
            EXPECT_GT(image.At(8, 8)[0], image.At(8, 8)[1] + 0.1f);
        }
        EXPECT_NEAR(image.At(7, 8)[3], 1.0f, kHalfFloatTolerance);
    }
}

} // namespace

// Glow through the real host: the glow alone at radius 0 against a model of the bright and
// intensity passes, black that does not glow, the Screen blend over the layer, and a horizontal
// spread only.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace oxel::plugintest;

namespace {

// The bright pass, then intensity and channel intensities (premultiplied in, premultiplied out).
Rgba GlowOf(const Rgba& in, float threshold, float intensity, const Rgba& channel) {
    Rgba c;
    for (int i = 0; i < 4; ++i)
        c[i] = std::clamp(in[i], 0.0f, 1.0f);
    // The threshold applies to straight colour, so alpha is divided out first; a transparent pixel
    // skips this to avoid dividing by zero.
    if (c[3] > 0)
        for (int i = 0; i < 3; ++i)
            c[i] /= c[3];
    // A steep ramp that leaves the threshold itself in place: with 0.4, an input of 0.42 gives
    // 0.56, 0.45 gives 0.8, and 0.35 or less gives 0.
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp((c[i] - threshold) * 8 + threshold, 0.0f, 1.0f);
    // Without this, opaque black would keep its alpha and veil the layer with a black glow. The
    // clamp above yields exact zeros, so the comparison is reliable.
    if (c[0] + c[1] + c[2] == 0)
        c[3] = 0;
    for (int i = 0; i < 3; ++i)
        c[i] *= c[3];
    for (int i = 0; i < 4; ++i)
        c[i] *= intensity;
    // Held to alpha so the result stays valid premultiplied colour: blue at 0.8 with a channel
    // intensity of 2 would be 1.6 and is cut to 0.8.
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp(c[i] * channel[i], 0.0f, c[3]);
    return c;
}

class GlowThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    ImageRGBAF Render(const Pixels& input, const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(L"Glow");
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        set(instance->Properties());
        Texture source{input};
        Target target{input.width, input.height};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = input.width, .height = input.height});
    }
};

TEST_F(GlowThroughTheHost, RadiusZeroGlowAloneAndOverTheLayer) {
    const Rgba pixels[6] = {{0.5f, 0.5f, 0.5f, 1},     {0.45f, 0.3f, 0.42f, 1}, {0, 0, 0, 1},
                            {0.2f, 0.25f, 0.1f, 0.5f}, {1, 0.9f, 0.35f, 1},     {0, 0, 0, 0}};
    Pixels input(6, 1);
    for (int x = 0; x < 6; ++x)
        input.Set(x, 0, pixels[x]);
    const Rgba channel{1, 0.5f, 2, 1};
    // Radius 0 keeps each pixel independent of its neighbours, as the model needs. Threshold and
    // intensity are left unset, so the 0.4 and 0.8 passed to GlowOf must match the effect's
    // defaults.
    const auto common = [](oxel::project::PropertyManager& p) {
        p.SetStaticValue("radius", 0);
        p.SetStaticValue("intensityGreen", 0.5f);
        p.SetStaticValue("intensityBlue", 2.0f);
    };
    const ImageRGBAF alone = Render(input, [&](auto& p) {
        common(p);
        p.SetStaticValue("blendType", 0);
    });
    for (int x = 0; x < 6; ++x)
        EXPECT_PIXEL_NEAR(alone, x, 0, GlowOf(pixels[x], 0.4f, 0.8f, channel), kHalfFloatTolerance) << x;
    EXPECT_PIXEL_NEAR(alone, 2, 0, {0, 0, 0, 0}, 0.0f); // black does not glow

    // The blend type is left at its default here, which is the Screen blend.
    const ImageRGBAF screened = Render(input, common);
    for (int x = 0; x < 6; ++x) {
        const Rgba l = GlowOf(pixels[x], 0.4f, 0.8f, channel), b = pixels[x];
        Rgba expected;
        // The screened colour is weighted by the glow's alpha and the layer by the rest. For the
        // first pixel's red, b is 0.5 and l is 0.8: 0.9 * 0.8 + 0.5 * 0.2 = 0.82.
        for (int i = 0; i < 3; ++i)
            expected[i] = (1 - (1 - b[i]) * (1 - l[i])) * l[3] + b[i] * (1 - l[3]);
        expected[3] = l[3] + b[3] * (1 - l[3]);
        EXPECT_PIXEL_NEAR(screened, x, 0, expected, kHalfFloatTolerance) << x;
    }
}

TEST_F(GlowThroughTheHost, HorizontalDirectionSpreadsSidewaysOnly) {
    Pixels input(16, 16, {0, 0, 0, 1});
    input.Set(8, 8, {1, 1, 1, 1});
    const ImageRGBAF image = Render(input, [](auto& p) {
        p.SetStaticValue("radius", 4);
        p.SetStaticValue("blendType", 0);
        p.SetStaticValue("dimension", 1);
    });
    // Black gives no glow alpha, so alpha alone measures the spread. All four probes lie 2 pixels
    // from the dot, inside the radius of 4, and differ only in axis.
    EXPECT_GT(image.At(6, 8)[3], 0.05f);
    EXPECT_GT(image.At(10, 8)[3], 0.05f);
    EXPECT_NEAR(image.At(8, 6)[3], 0.0f, kHalfFloatTolerance);
    EXPECT_NEAR(image.At(8, 10)[3], 0.0f, kHalfFloatTolerance);
}

} // namespace

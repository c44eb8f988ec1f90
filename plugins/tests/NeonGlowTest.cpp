// Neon Glow through the real host: the growth it reports, the halo in its colour limited to the
// intensity around an opaque square, the layer placed in the middle of the grown frame, an empty
// silhouette, and a render with no stored size (fake host) giving finite pixels.

#include "NeonGlow.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oxel::plugintest;

namespace {

class NeonGlowThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> plugin = host.Effect(L"Neon Glow");

    std::array<int, 4> Growth(const std::function<void(oxel::project::PropertyManager&)>& set, float aspect) {
        auto instance = host.NewEffectInstance(plugin);
        set(instance->Properties());
        Texture source(8, 8, Rgba{1, 1, 1, 1});
        std::array<int, 4> g{};
        plugin->GetRenderGrowth(instance.get(), source.Record(), 64, 64, 1.0f, aspect, false, 0, &g[0], &g[1],
                                &g[2], &g[3]);
        return g;
    }
};

TEST_F(NeonGlowThroughTheHost, GrowthIsTwiceTheTruncatedHalfRadiusUnlessClamped) {
    ASSERT_TRUE(plugin);
    EXPECT_EQ(Growth([](auto&) {}, 1.0f), (std::array<int, 4>{40, 40, 40, 40}));
    EXPECT_EQ(Growth([](auto&) {}, 2.0f), (std::array<int, 4>{20, 20, 40, 40}));
    EXPECT_EQ(Growth([](auto& p) { p.SetStaticValue("radius", 1.0f); }, 1.0f),
              (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Growth([](auto& p) { p.SetStaticValue("clampToEdge", true); }, 1.0f),
              (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(NeonGlowThroughTheHost, HaloAroundTheSquareAndTheLayerInTheMiddle) {
    ASSERT_TRUE(plugin);
    const auto render = [&](int blend, const Pixels& input) {
        auto instance = host.NewEffectInstance(plugin);
        auto& p = instance->Properties();
        p.SetStaticValue("edgeShift", 4.0f);
        p.SetStaticValue("radius", 8.0f);
        p.SetStaticValue("blendType", blend);
        p.SetStaticValue("color", oxel::project::KtColorRGBA_32f{0, 1, 0, 1});
        Texture source{input};
        std::array<int, 4> g{};
        plugin->GetRenderGrowth(instance.get(), source.Record(), input.width, input.height, 1.0f, 1.0f, false,
                                0, &g[0], &g[1], &g[2], &g[3]);
        EXPECT_EQ(g, (std::array<int, 4>{8, 8, 8, 8}));
        const int w = input.width + 16, h = input.height + 16;
        Target target(w, h);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target, {.width = w, .height = h});
    };
    Pixels square(32, 32);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            square.Set(x, y, {1, 0, 0, 1});
    const ImageRGBAF halo = render(0, square);
    // The halo is the colour, its alpha at most the intensity, strongest over the silhouette.
    EXPECT_GT(halo.At(24, 24)[3], 0.6f);
    EXPECT_NEAR(halo.At(24, 24)[1], halo.At(24, 24)[3], kHalfFloatTolerance);
    EXPECT_EQ(halo.At(24, 24)[0], 0.0f);
    EXPECT_GT(halo.At(24 + 12, 24)[3], 0.02f);
    EXPECT_LT(halo.At(24 + 12, 24)[3], 0.78f);
    EXPECT_PIXEL_NEAR(halo, 1, 1, {0, 0, 0, 0}, kHalfFloatTolerance);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            EXPECT_LE(halo.At(x, y)[3], 0.8f + kHalfFloatTolerance);

    // Normal blend: the halo over the layer, which sits in the middle of the grown frame.
    const ImageRGBAF over = render(1, square);
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 48; x += 3) {
            const bool inSquare = x >= 16 && x < 32 && y >= 16 && y < 32;
            const float* g = &halo.At(x, y)[0];
            const float under = inSquare ? 1.0f - g[3] : 0.0f;
            EXPECT_PIXEL_NEAR(over, x, y, {under, g[1], 0, g[3] + under}, kHalfFloatTolerance)
                << x << ", " << y;
        }

    // A transparent layer has no silhouette and no halo.
    EXPECT_TRUE(ImageNear(render(0, Pixels(32, 32)), Filled(48, 48, {0, 0, 0, 0}), kHalfFloatTolerance,
                          "neon-empty"));
}

class NeonGlowWithTheFakeHost : public ::glaro::testing::GlTest {};

TEST_F(NeonGlowWithTheFakeHost, ARenderBeforeAnyGrowthRequestScalesByOne) {
    FakeHost host(oxel::modules::neon_glow::Definition());
    ASSERT_EQ(host.Load(), 1);
    Texture source(16, 16, Rgba{1, 1, 1, 1});
    Target target(16, 16);
    EffectRecord record(source.Record(), target, 16, 16);
    ASSERT_EQ(host.Render(record.record), 1);
    EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
    const ImageRGBAF image = target.Read();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(std::isfinite(image.At(x, y)[i]));
    EXPECT_PIXEL_NEAR(image, 8, 8, {1, 1, 1, 1}, kHalfFloatTolerance); // white screened with white
}

} // namespace

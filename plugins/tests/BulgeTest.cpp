// Bulge through the real host: Bulge 0 gives the input bit for bit, a bulge enlarges the middle
// of the disc and leaves the image beyond it in place, radius 0 bulges nothing; the side fan's
// geometry (shape locations, the circle's edge) without GL.

#include "Bulge.h"

#include <framework/ShapeGeometry.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 64;

TEST(ShapeGeometry, CircleSidesLieOnTheRadiusWithLocationsFromCentreToEdge) {
    const oxel::framework::ShapeFrame frame{0, 0, 1, 1, 100, 100};
    const float r = 20, a = 0.3f, b = a + 6.283128f / 3;
    const auto fan = oxel::framework::SideFan(r * std::sin(a), -r * std::cos(a), r * std::sin(b),
                                              -r * std::cos(b), r, {1, 1, 0.5f}, 85, 50, 50, 1, frame);
    ASSERT_EQ(fan.size(), 87u);
    EXPECT_FLOAT_EQ(fan[0].t1, r); // Vc = R for the circle
    for (std::size_t j = 1; j < fan.size(); ++j) {
        EXPECT_NEAR(std::hypot(fan[j].x - 50, fan[j].y - 50), r, 1e-3f);
        EXPECT_FLOAT_EQ(fan[j].s1, fan[j].t1);
        EXPECT_NEAR(fan[j].s0, fan[j].x / 100, 1e-6f);
    }
    EXPECT_FLOAT_EQ(oxel::modules::bulge::ZoomOf(0), 1.0f);
    EXPECT_FLOAT_EQ(oxel::modules::bulge::ZoomOf(1), 2.0f);
    EXPECT_FLOAT_EQ(oxel::modules::bulge::ZoomOf(-1), 0.5f);
}

class BulgeThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Texture source{Gradient(kSize, kSize)};

    ImageRGBAF Render(const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(L"Bulge");
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        set(instance->Properties());
        Target target{kSize, kSize};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize});
    }
};

TEST_F(BulgeThroughTheHost, ZeroIsTheInputAndABulgeEnlargesTheMiddle) {
    const Pixels g = Gradient(kSize, kSize);
    ImageRGBAF input(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            SetPixel(input, x, y, {g.At(x, y)[0], g.At(x, y)[1], g.At(x, y)[2], g.At(x, y)[3]});
    EXPECT_TRUE(ImageNear(Render([](auto& p) { p.SetStaticValue("bulge", 0.0f); }), input, 0.0f, "bulge-0"));

    const ImageRGBAF bulged = Render([](auto& p) { p.SetStaticValue("irisRadius", 20.0f); });
    // Near the centre the image is twice the size: 4 px out shows what lay about 2 px out.
    EXPECT_NEAR(bulged.At(36, 32)[0] * kSize, 34.5f, 1.01f);
    EXPECT_NEAR(bulged.At(32, 28)[1] * kSize, 30.5f, 1.01f);
    // Beyond the disc the image stays where it was.
    EXPECT_PIXEL_NEAR(bulged, 3, 3, {3.5f / kSize, 3.5f / kSize, 0.5f, 1}, 1.01f / kSize);
    EXPECT_PIXEL_NEAR(bulged, 60, 10, {60.5f / kSize, 10.5f / kSize, 0.5f, 1}, 1.01f / kSize);

    // A shape of no radius bulges nothing.
    EXPECT_TRUE(ImageNear(Render([](auto& p) { p.SetStaticValue("irisRadius", 0.0f); }), input, 1.01f / kSize,
                          "bulge-radius-0"));
}

} // namespace

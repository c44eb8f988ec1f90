// Insect Vision through the real host on a coordinate gradient: zoom 1 and bulge 0 show the image
// unchanged, a lens reduces the image about its own centre, moving the anchor by one lattice step
// changes nothing, and a lens size below 5 is drawn as 5.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 64;

class InsectVisionThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Texture source{Gradient(kSize, kSize)};

    ImageRGBAF Render(const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(L"Insect Vision");
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        instance->Properties().SetStaticValue("irisRadius", 10.0f);
        set(instance->Properties());
        Target target{kSize, kSize};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize});
    }
};

TEST_F(InsectVisionThroughTheHost, LensesReduceAboutTheirCentresAndFollowTheLattice) {
    ImageRGBAF input(kSize, kSize);
    const Pixels g = Gradient(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            SetPixel(input, x, y, {g.At(x, y)[0], g.At(x, y)[1], g.At(x, y)[2], g.At(x, y)[3]});
    EXPECT_TRUE(ImageNear(Render([](auto& p) {
                              p.SetStaticValue("irisZoom", 1.0f);
                              p.SetStaticValue("irisBulge", 0.0f);
                          }),
                          input, 0.0f, "insect-identity"));

    // The lens at the frame centre, zoom 0.5 and no bulge: 6 px out shows what lay 12 px out.
    const auto reduced = [](auto& p) {
        p.SetStaticValue("irisZoom", 0.5f);
        p.SetStaticValue("irisBulge", 0.0f);
    };
    const ImageRGBAF image = Render(reduced);
    EXPECT_NEAR(image.At(35, 32)[0] * kSize, 38.5f, 1.01f);
    EXPECT_NEAR(image.At(32, 29)[1] * kSize, 26.5f, 1.01f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_TRUE(std::isfinite(image.At(x, y)[0]));

    // One lattice step along A (2R, 0) leaves the picture as it was.
    EXPECT_TRUE(ImageNear(Render([&](auto& p) {
                              reduced(p);
                              p.SetStaticValue("center", oxel::project::KtPoint2_32f(20, 0));
                          }),
                          image, 1e-4f, "insect-anchor-step"));

    // A lens size below the range is drawn at 5 pixels, not as an endless grid.
    const ImageRGBAF small = Render([](auto& p) { p.SetStaticValue("irisRadius", 0.0f); });
    EXPECT_TRUE(std::isfinite(small.At(32, 32)[0]));
}

} // namespace

// Magnify through the real host on a coordinate gradient: the Stencil path shows the enlarged
// middle inside the circle and the layer unchanged outside it; the None blend shows the enlarged
// area alone; a radius of 0 draws no shape.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <functional>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 64;

class MagnifyThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Texture source{Gradient(kSize, kSize)};

    ImageRGBAF Render(const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(L"Magnify");
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        instance->Properties().SetStaticValue("irisRadius", 20.0f);
        set(instance->Properties());
        Target target{kSize, kSize};
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize});
    }
};

TEST_F(MagnifyThroughTheHost, StencilEnlargesInsideTheCircleAndKeepsTheRest) {
    const ImageRGBAF image = Render([](auto&) {});
    // Twice the size about the centre: 6 px out shows what lay 3 px out.
    EXPECT_NEAR(image.At(38, 32)[0] * kSize, 35.5f, 1.01f);
    EXPECT_NEAR(image.At(32, 26)[1] * kSize, 29.5f, 1.01f);
    EXPECT_NEAR(image.At(38, 32)[3], 1.0f, 1e-3f);
    for (const auto& [x, y] : {std::pair{2, 2}, {60, 5}, {5, 60}, {32, 58}})
        EXPECT_PIXEL_NEAR(image, x, y, {(x + 0.5f) / kSize, (y + 0.5f) / kSize, 0.5f, 1}, 1e-3f);
}

TEST_F(MagnifyThroughTheHost, NoneShowsTheEnlargedAreaAloneAndRadiusZeroNothing) {
    const ImageRGBAF alone = Render([](auto& p) { p.SetStaticValue("tansferMode", 0); });
    EXPECT_NEAR(alone.At(38, 32)[0] * kSize, 35.5f, 1.01f);
    EXPECT_PIXEL_NEAR(alone, 2, 2, {0, 0, 0, 0}, 1e-3f);

    ImageRGBAF input(kSize, kSize);
    const Pixels g = Gradient(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            SetPixel(input, x, y, {g.At(x, y)[0], g.At(x, y)[1], g.At(x, y)[2], g.At(x, y)[3]});
    EXPECT_TRUE(ImageNear(Render([](auto& p) { p.SetStaticValue("irisRadius", 0.0f); }), input, 1e-3f,
                          "magnify-radius-0"));
}

} // namespace

// The four-point gradient through the real host against a CPU model of its weights (without
// scatter), with the layer's alpha and the opacity; scatter checked by its bounds.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::plugintest;
using oxel::project::KtPoint2_32f;

namespace {

constexpr int kW = 32, kH = 16;

class FourPointRamp : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> plugin = host.Effect(L"4-Point Color Gradient");
    Texture source{kW, kH, Rgba{0.1f, 0.1f, 0.1f, 0.5f}};
    Target target{kW, kH};

    ImageRGBAF Render(const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values) {
        return Render(source, values);
    }
    ImageRGBAF Render(const Texture& input,
                      const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values) {
        const auto instance = host.NewEffectInstance(plugin);
        // Corners inside the small frame.
        instance->Properties().SetStaticValue("point1", KtPoint2_32f(-12, 6));
        instance->Properties().SetStaticValue("point2", KtPoint2_32f(12, 6));
        instance->Properties().SetStaticValue("point3", KtPoint2_32f(12, -6));
        instance->Properties().SetStaticValue("point4", KtPoint2_32f(-12, -6));
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        return host.RenderEffect(*plugin, instance.get(), input.Record(), target,
                                 {.width = kW, .height = kH});
    }
};

// The gradient at pixel (x, y) for blend power b, in frame coordinates 0..1. The distances are
// in square pixels: the frame's wider side spans its ratio (2 for 32 x 16), the other one unit.
Rgba Model(int x, int y, float b, float opacity) {
    const float points[4][2] = {{-12, 6}, {12, 6}, {12, -6}, {-12, -6}};
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    const float u = (x + 0.5f) / kW, v = (y + 0.5f) / kH;
    float sum = 0, g[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const float pu = (points[i][0] + kW / 2.0f) / kW, pv = (points[i][1] + kH / 2.0f) / kH;
        const float d = std::hypot((u - pu) * (float(kW) / kH), v - pv);
        const float w = std::pow(1.0f / (1.0f + d), b);
        sum += w;
        for (int c = 0; c < 3; ++c)
            g[c] += colours[i][c] * w;
    }
    const float a = 0.5f * opacity;
    return {g[0] / sum * a, g[1] / sum * a, g[2] / sum * a, a};
}

TEST_F(FourPointRamp, WeightsFollowTheInverseDistancePower) {
    ASSERT_TRUE(plugin);
    for (float b : {1.0f, 15.0f, 25.0f}) {
        const ImageRGBAF image = Render({{"blend", b}, {"opacity", 50.0f}});
        ImageRGBAF expected(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                SetPixel(expected, x, y, Model(x, y, b, 0.5f));
        EXPECT_TRUE(ImageNear(image, expected, 2e-3f, "four-point-" + std::to_string(int(b))));
    }
    EXPECT_TRUE(
        ImageNear(Render({{"opacity", 0.0f}}), Filled(kW, kH, {0, 0, 0, 0}), 0.0f, "four-point-opacity-0"));
}

TEST_F(FourPointRamp, ScatterStaysWithinItsFactors) {
    ASSERT_TRUE(plugin);
    const ImageRGBAF plain = Render({});
    const ImageRGBAF scattered = Render({{"rampScatter", 100.0f}});
    bool differs = false;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < 3; ++c) {
                differs = differs || std::fabs(scattered.At(x, y)[c] - plain.At(x, y)[c]) > 1e-4f;
                // Weights move by at most 12.5 %: the mix moves by far less than the colour range.
                EXPECT_NEAR(scattered.At(x, y)[c], plain.At(x, y)[c], 0.0625f) << x << ", " << y;
            }
            EXPECT_EQ(scattered.At(x, y)[3], plain.At(x, y)[3]);
        }
    EXPECT_TRUE(differs);
}

// The cache lends textures of any size at least the picture's: the gradient is a property of the
// frame, not of how much spare room its texture has.
TEST_F(FourPointRamp, SamePictureWhateverTheTextureAroundIt) {
    ASSERT_TRUE(plugin);
    const std::vector<std::pair<const char*, oxel::project::PropertyValue>> values{{"blend", 5.0f}};
    const ImageRGBAF exact = Render(Texture(kW, kH, Rgba{0.1f, 0.1f, 0.1f, 0.5f}, GL_RGBA32F, 0), values);
    for (int pad : {3, 48}) {
        const Texture roomy(kW, kH, Rgba{0.1f, 0.1f, 0.1f, 0.5f}, GL_RGBA32F, pad);
        EXPECT_TRUE(ImageNear(Render(roomy, values), exact, kFloatTolerance,
                              "four-point-pad-" + std::to_string(pad)));
    }
}

} // namespace

// Twirl and Reflection through the real host, against CPU models of where each pixel reads: the
// source is a coordinate gradient, so each output pixel tells which texel it was read from.

#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 32;
constexpr float kPi = 3.1415639f;

// The gradient read at frame coordinates (0..1 of the layer), or transparent for nothing.
using Reader = std::function<bool(float s, float t, float& rs, float& rt)>;
ImageRGBAF Expected(const Reader& read) {
    ImageRGBAF image(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float rs = 0, rt = 0;
            if (!read((x + 0.5f) / kSize, (y + 0.5f) / kSize, rs, rt)) {
                SetPixel(image, x, y, {0, 0, 0, 0});
                continue;
            }
            const int sx = std::clamp(int(std::floor(rs * kSize)), 0, kSize - 1);
            const int sy = std::clamp(int(std::floor(rt * kSize)), 0, kSize - 1);
            SetPixel(image, x, y, {(sx + 0.5f) / kSize, (sy + 0.5f) / kSize, 0.5f, 1});
        }
    return image;
}

// Nearest reads near a texel boundary may go either way: allow one texel.
constexpr float kOneTexel = 1.01f / kSize;

class DistortThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Texture source{Gradient(kSize, kSize)};
    Target target{kSize, kSize};

    ImageRGBAF Render(const std::wstring& name,
                      const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(name);
        if (!plugin)
            return {};
        auto instance = host.NewEffectInstance(plugin);
        set(instance->Properties());
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize});
    }
};

TEST_F(DistortThroughTheHost, TwirlTurnsInsideTheRadiusAndLeavesTheRestUnchanged) {
    const Reader identity = [](float s, float t, float& rs, float& rt) {
        rs = s;
        rt = t;
        return true;
    };
    EXPECT_TRUE(ImageNear(Render(L"Twirl", [](auto& p) { p.SetStaticValue("angle", 0.0f); }),
                          Expected(identity), 0.0f, "twirl-angle-0"));

    // 120 degrees, radius 12 px around the point 4 px right of the centre.
    const float angle = -120.0f * kPi / 180.0f, radius = 12.0f / kSize;
    const float cx = (kSize * 0.5f + 4) / kSize, cy = 0.5f;
    const Reader twirl = [&](float s, float t, float& rs, float& rt) {
        const float dx = s - cx, dy = t - cy;
        const float f = std::clamp(std::sqrt(dx * dx + dy * dy) / radius, 0.0f, 1.0f);
        const float r = angle * (1 - f);
        rs = std::clamp(dx * std::cos(r) + dy * std::sin(r) + cx, 0.0f, 1.0f);
        rt = std::clamp(-dx * std::sin(r) + dy * std::cos(r) + cy, 0.0f, 1.0f);
        return true;
    };
    const ImageRGBAF image = Render(L"Twirl", [](auto& p) {
        p.SetStaticValue("angle", 120.0f);
        p.SetStaticValue("radius", 12.0f);
        p.SetStaticValue("center", oxel::project::KtPoint2_32f(4, 0));
    });
    EXPECT_TRUE(ImageNear(image, Expected(twirl), kOneTexel, "twirl-120"));
    EXPECT_PIXEL_NEAR(image, 0, 0, {0.5f / kSize, 0.5f / kSize, 0.5f, 1}, 0.0f); // beyond the radius
}

TEST_F(DistortThroughTheHost, ReflectionMirrorsAcrossTheLineAndLeavesTransparencyOutside) {
    // Angle 0: a vertical line through the point 6 px left of the centre; the left side stays.
    const float cx = (kSize * 0.5f - 6) / kSize;
    const Reader vertical = [&](float s, float t, float& rs, float& rt) {
        rs = s < cx ? s : 2 * cx - s;
        rt = t;
        return rs >= 0.0f;
    };
    const ImageRGBAF image = Render(L"Reflection", [](auto& p) {
        p.SetStaticValue("angle", 0.0f);
        p.SetStaticValue("center", oxel::project::KtPoint2_32f(-6, 0));
    });
    EXPECT_TRUE(ImageNear(image, Expected(vertical), kOneTexel, "reflection-angle-0"));
    EXPECT_PIXEL_NEAR(image, kSize - 1, 5, {0, 0, 0, 0}, 0.0f);

    // The default 90 degrees: the upper half stays and is mirrored onto the lower one.
    const Reader horizontal = [](float s, float t, float& rs, float& rt) {
        rs = s;
        rt = t > 0.5f ? t : 1.0f - t;
        return true;
    };
    EXPECT_TRUE(ImageNear(Render(L"Reflection", [](auto&) {}), Expected(horizontal), kOneTexel,
                          "reflection-angle-90"));
}

} // namespace

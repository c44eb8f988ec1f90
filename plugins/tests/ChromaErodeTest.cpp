// Chroma UV Blur and Erode White through the real host: chroma blurred with luma and alpha kept,
// the matte choked by the distance fields, and the single pass at Choke 0; Erode White's working
// texture through the fake host.

#include "ErodeWhite.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

float Luma(const float* c) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

class KeyingPrepThroughTheHost : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    ImageRGBAF Render(const std::wstring& name, const Pixels& input,
                      const std::function<void(oxel::project::PropertyManager&)>& set) {
        auto plugin = host.Effect(name);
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

TEST_F(KeyingPrepThroughTheHost, ChromaBlurKeepsLumaAndAlphaAndSpreadsOnlyChroma) {
    // Left half red, right half blue, half transparent in the last column; a second row of grey.
    Pixels input(16, 2);
    for (int x = 0; x < 16; ++x) {
        input.Set(x, 0, x < 8 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 1, 1});
        input.Set(x, 1, {x / 16.0f, x / 16.0f, x / 16.0f, 1});
    }
    input.Set(15, 0, {0, 0, 0.5f, 0.5f});
    const ImageRGBAF image = Render(L"Chroma UV Blur", input, [](auto& p) {
        p.SetStaticValue("radius", 4);
        p.SetStaticValue("direction", 1);
    });
    for (int x = 0; x < 16; ++x) {
        const float* in = input.At(x, 0);
        const float* out = &image.At(x, 0)[0];
        const float a = in[3];
        const float straightIn[3] = {in[0] / a, in[1] / a, in[2] / a};
        const float straightOut[3] = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
        EXPECT_NEAR(out[3], a, 3e-3f) << x;
        EXPECT_NEAR(Luma(straightOut), Luma(straightIn), 3e-3f) << x;
        // The grey row has no chroma to spread: it comes back as it was.
        EXPECT_PIXEL_NEAR(image, x, 1, {x / 16.0f, x / 16.0f, x / 16.0f, 1}, 3e-3f);
    }
    // Next to the boundary the chroma is mixed: red gains blue and blue gains red.
    EXPECT_GT(image.At(7, 0)[2], 0.05f);
    EXPECT_GT(image.At(8, 0)[0], 0.05f);
    // Far from it, nothing changes.
    EXPECT_PIXEL_NEAR(image, 0, 0, {1, 0, 0, 1}, 3e-3f);

    const ImageRGBAF unblurred =
        Render(L"Chroma UV Blur", input, [](auto& p) { p.SetStaticValue("radius", 0); });
    for (int x = 0; x < 16; ++x)
        EXPECT_PIXEL_NEAR(unblurred, x, 0,
                          {input.At(x, 0)[0], input.At(x, 0)[1], input.At(x, 0)[2], input.At(x, 0)[3]},
                          3e-3f);
}

TEST_F(KeyingPrepThroughTheHost, ErodeWhiteChokesTheSquareAndPassesThroughAtZero) {
    Pixels square(64, 64);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            square.Set(x, y, {0.5f, 0.25f, 1.0f, 1});
    const ImageRGBAF choked =
        Render(L"Erode White", square, [](auto& p) { p.SetStaticValue("choke", 10.0f); });
    EXPECT_PIXEL_NEAR(choked, 31, 31, {0.5f, 0.25f, 1.0f, 1}, 1e-3f);
    EXPECT_LT(choked.At(20, 31)[3], 0.05f);
    EXPECT_GT(choked.At(30, 31)[3], 0.95f);
    EXPECT_LT(choked.At(31, 20)[3], 0.05f);
    EXPECT_GT(choked.At(31, 30)[3], 0.95f);

    Pixels soft(4, 1);
    soft.Set(0, 0, {0.2f, 0.4f, 0.6f, 0.5f});
    soft.Set(1, 0, {1.5f, -0.5f, 0.5f, 1});
    const ImageRGBAF matte =
        Render(L"Erode White", soft, [](auto& p) { p.SetStaticValue("viewMatte", true); });
    EXPECT_PIXEL_NEAR(matte, 0, 0, {0.5f, 0.5f, 0.5f, 1}, 1e-3f);
    EXPECT_PIXEL_NEAR(matte, 2, 0, {0, 0, 0, 1}, 1e-3f);
    const ImageRGBAF clamped = Render(L"Erode White", soft, [](auto&) {});
    EXPECT_PIXEL_NEAR(clamped, 1, 0, {1, 0, 0.5f, 1}, 1e-3f);
    EXPECT_PIXEL_NEAR(clamped, 0, 0, {0.2f, 0.4f, 0.6f, 0.5f}, 1e-3f);
}

class ErodeWhiteWithTheFakeHost : public ::glaro::testing::GlTest {};

TEST_F(ErodeWhiteWithTheFakeHost, OneWorkingTextureWhenChokingNoneAtZero) {
    FakeHost host(oxel::modules::erode_white::Definition());
    ASSERT_EQ(host.Load(), 1);
    Texture source(8, 8, Rgba{1, 1, 1, 1});
    for (float choke : {0.0f, 3.0f}) {
        host.Set("choke", choke);
        host.allocations = 0;
        Target target(8, 8);
        EffectRecord record(source.Record(), target, 8, 8);
        EXPECT_EQ(host.Render(record.record), 1);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        EXPECT_EQ(host.allocations, choke == 0.0f ? 0 : 1);
    }
}

} // namespace

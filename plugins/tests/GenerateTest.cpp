// The four generate modules: Color Gradient's linear, radial and coincident-point gradients and
// its blend over the layer, Fill, Letterbox's bars (also at pixel aspect 2) and its message 7,
// Flicker's factors and its per-cycle random weight.

#include "Fill.h"
#include "Flicker.h"
#include "Ramp.h"

#include <plugintest/FakeHost.h>
#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace oxel::plugintest;
using oxel::project::KtPoint2_32f;

namespace {

// Gradient points are offsets from the centre of the frame, so at this width -32 and 32 are its
// left and right edges.
constexpr int kSize = 64;

class Generate : public ::glaro::testing::GlTest {
protected:
    RealHost host;

    ImageRGBAF Render(const std::wstring& module,
                      const std::vector<std::pair<const char*, oxel::project::PropertyValue>>& values,
                      const Texture& source, int width, int height, float pixelAspect = 1.0f) {
        const auto plugin = host.Effect(module);
        // A fatal assertion cannot be used in a function that returns a value, so a missing module
        // is recorded here and a blank image is returned instead of using a null pointer.
        EXPECT_TRUE(plugin);
        if (!plugin)
            return ImageRGBAF(width, height);
        const auto instance = host.NewEffectInstance(plugin);
        // Only the listed values are set; everything else stays at the module's defaults, which
        // several expectations rely on.
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        Target target(width, height);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = width, .height = height, .pixelAspect = pixelAspect});
    }
};

TEST_F(Generate, FillAndFlickerScaleTheColour) {
    // The fill colour is multiplied by the layer's alpha, which itself does not change: red 1 at
    // alpha 0.5 becomes 0.5. At 50 % the result is halfway, so red is (0.2 + 0.5) / 2 = 0.35 and
    // green is 0.4 / 2 = 0.2. In the phase case the sine is 1 at 90 degrees, -1 at -90 and 0 after
    // two full turns, so red rises, blue falls and green stays.
    std::vector<PixelCase> cases = {
        {"fill-full",
         L"Fill Color",
         {{"fillColor", ColourValue(1, 0, 0)}, {"blendAmount", 100.0f}},
         {{0.2f, 0.4f, 0.6f, 0.5f}},
         {{0.5f, 0, 0, 0.5f}}},
        {"fill-half",
         L"Fill Color",
         {{"fillColor", ColourValue(1, 0, 0)}, {"blendAmount", 50.0f}},
         {{0.2f, 0.4f, 0.6f, 0.5f}},
         {{0.35f, 0.2f, 0.3f, 0.5f}}},
        {"fill-none",
         L"Fill Color",
         {{"blendAmount", 0.0f}},
         {{0.2f, 0.4f, 0.6f, 0.5f}},
         {{0.2f, 0.4f, 0.6f, 0.5f}}},
        {"flicker-brightness-only",
         L"Flicker",
         {{"amplitude", 0.0f}, {"brightness", 2.0f}},
         {{0.2f, 0.3f, 0.4f, 0.5f}},
         {{0.4f, 0.6f, 0.8f, 0.5f}}},
        // Frequency 0 at time 0: x is the phase alone; randomness 0 leaves a pure sine.
        {"flicker-phases",
         L"Flicker",
         {{"randomness", 0.0f}, {"redPhase", 90.0f}, {"bluePhase", -90.0f}, {"greenPhase", 720.0f}},
         {{0.5f, 0.5f, 0.5f, 1}},
         {{0.6f, 0.5f, 0.4f, 1}}},
    };
    CheckPixelCases(host, cases);
}

TEST(FlickerTerm, TheRandomWeightHoldsForOneCycle) {
    using oxel::modules::flicker::FlickerTerm;
    // The second argument counts cycles: a quarter cycle is the peak of the sine, so the result is
    // the amplitude. With randomness 0 the seed has no influence.
    EXPECT_FLOAT_EQ(FlickerTerm(3, 0.25f, 0.5f, 0.0f), 0.5f);
    // seed 5, cycle 2: the generator seeded with 2 x 333 + 5 x 13.
    std::mt19937 generator(2u * 333u + 5u * 13u);
    // Dividing the 32-bit output by 2 to the power of 32 brings it into the range 0 to 1.
    const float w = static_cast<float>(generator()) / 4294967296.0f;
    // The whole part of 2.25 selects the cycle and the fraction gives a sine of 1, so with
    // amplitude and randomness at 1 the result is the weight itself. At 2.75 the cycle and weight
    // are the same but the sine is -1.
    const float quarter = FlickerTerm(5, 2.25f, 1.0f, 1.0f);
    EXPECT_NEAR(quarter, w, 1e-5f);
    EXPECT_NEAR(FlickerTerm(5, 2.75f, 1.0f, 1.0f), -w, 1e-5f);
    // Randomness mixes between a weight of 1 and the drawn one, here half of each.
    EXPECT_NEAR(FlickerTerm(5, 2.25f, 1.0f, 0.5f), 0.5f + 0.5f * w, 1e-5f);
    EXPECT_NE(FlickerTerm(5, 3.25f, 1.0f, 1.0f), quarter) << "the next cycle draws again";
    // Negative cycles, a cycle number too large for 32 bits, and NaN. The check is a negated
    // comparison, so a NaN result passes as well: comparing NaN with 1 is false.
    for (float x : {-0.75f, -12345.25f, 1e12f, std::nanf("")})
        EXPECT_FALSE(std::fabs(FlickerTerm(7, x, 1.0f, 1.0f)) > 1.0f) << x;
}

TEST_F(Generate, ColourGradientLinearRadialAndCoincident) {
    const Texture grey(kSize, 2, Rgba{0.5f, 0.5f, 0.5f, 1});
    // Linear across the frame, mode None at 100 %: the gradient itself.
    ImageRGBAF image = Render(L"Color Gradient",
                              {{"startPoint", KtPoint2_32f(-32, 0)},
                               {"endPoint", KtPoint2_32f(32, 0)},
                               {"tansferMode", 0},
                               {"blendStrength", 100.0f}},
                              grey, kSize, 2);
    for (int x = 0; x < kSize; ++x) {
        // Sampled at pixel centres, so the first pixel is 0.5 / 64 and not 0. The default colours
        // run from black to white.
        const float t = (x + 0.5f) / kSize;
        EXPECT_PIXEL_NEAR(image, x, 1, (Rgba{t, t, t, 1}), kFloatTolerance) << x;
    }
    // Add at the default 75 %: black adds nothing; beyond the end point the end colour.
    image = Render(L"Color Gradient", {{"startPoint", KtPoint2_32f(0, 0)}, {"endPoint", KtPoint2_32f(16, 0)}},
                   grey, kSize, 2);
    // Pixel 0 lies 31.5 to the left of the centre, before the start point, so it takes the start
    // colour.
    EXPECT_PIXEL_NEAR(image, 0, 0, (Rgba{0.5f, 0.5f, 0.5f, 1}), kFloatTolerance);
    // Pixel 60 is 28.5 to the right, past the end point at 16. White at 75 % is added to 0.5, and
    // the sum of 1.25 is not clamped.
    EXPECT_PIXEL_NEAR(image, 60, 0, (Rgba{1.25f, 1.25f, 1.25f, 1}), kFloatTolerance);
    // Coincident points: the start colour everywhere, no NaN.
    image = Render(L"Color Gradient",
                   {{"startPoint", KtPoint2_32f(5, 5)},
                    {"endPoint", KtPoint2_32f(5, 5)},
                    {"startColor", ColourValue(0.2f, 0.4f, 0.6f)},
                    {"tansferMode", 0},
                    {"blendStrength", 100.0f}},
                   grey, kSize, 2);
    EXPECT_TRUE(
        ImageNear(image, Filled(kSize, 2, {0.2f, 0.4f, 0.6f, 1}), kFloatTolerance, "gradient-coincident"));

    // Radial, at pixel aspect 2: rings are circles in square pixels.
    const Texture square(kSize, kSize, Rgba{0.5f, 0.5f, 0.5f, 1});
    for (float aspect : {1.0f, 2.0f}) {
        image = Render(L"Color Gradient",
                       {{"startPoint", KtPoint2_32f(0, 0)},
                        {"endPoint", KtPoint2_32f(16, 0)},
                        {"isRadial", true},
                        {"tansferMode", 0},
                        {"blendStrength", 100.0f}},
                       square, kSize, kSize, aspect);
        // Near the centre, along the row, along the column, on a diagonal and in a corner beyond
        // the radius, where the amount is held at 1.
        for (auto [x, y] : {std::pair{32, 32}, {40, 32}, {32, 45}, {20, 20}, {0, 0}}) {
            // Only the horizontal distance is stretched, and so is the radius, because the end
            // point lies 16 pixels to the side. Pixel (32, 45) shows the difference: about 13.5 /
            // 16 = 0.84 at aspect 1, but 13.5 / 32 = 0.42 at aspect 2.
            const float dx = (x + 0.5f - 32) * aspect, dy = y + 0.5f - 32;
            const float t = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / (16 * aspect));
            EXPECT_PIXEL_NEAR(image, x, y, (Rgba{t, t, t, 1}), kFloatTolerance)
                << x << ", " << y << " at " << aspect;
        }
    }
}

TEST_F(Generate, ColourGradientKeepsTransparencyAndIgnoresAnUnknownLayer) {
    const Texture clear(8, 1, Rgba{0, 0, 0, 0});
    for (int mode : {0, 1, 2}) {
        const ImageRGBAF image =
            Render(L"Color Gradient", {{"tansferMode", mode}, {"blendStrength", 100.0f}}, clear, 8, 1);
        // The tolerance is zero: at alpha 0 not even a trace of the gradient colour may remain.
        EXPECT_TRUE(ImageNear(image, Filled(8, 1, {0, 0, 0, 0}), 0.0f, "gradient-transparent"));
    }
    const Texture grey(kSize, 1, Rgba{0.5f, 0.5f, 0.5f, 1});
    const std::vector<std::pair<const char*, oxel::project::PropertyValue>> placed = {
        {"startPoint", KtPoint2_32f(-32, 0)}, {"endPoint", KtPoint2_32f(32, 0)}, {"tansferMode", 0}};
    auto followed = placed;
    // A newly generated identifier matches no layer, so the point must fall back to the placed
    // startPoint and give exactly the same image.
    followed.push_back({"startPointUseLayer", oxel::project::KtID::Generate()});
    EXPECT_TRUE(ImageNear(Render(L"Color Gradient", followed, grey, kSize, 1),
                          Render(L"Color Gradient", placed, grey, kSize, 1), 0.0f, "gradient-unknown-layer"));
}

TEST_F(Generate, LetterboxBarsFollowTheRatioInSquarePixels) {
    const Texture layer(32, 18, Rgba{0.25f, 0.25f, 0.25f, 0.5f});
    // The bar is opaque and the layer half transparent, so the comparison also shows that alpha is
    // replaced under the bars and kept between them.
    const Rgba bar = {1, 0, 0, 1}, inside = {0.25f, 0.25f, 0.25f, 0.5f};
    const auto barColour = ColourValue(1, 0, 0);
    // 2.35:1 on 32 x 18: bars of about 2.19 rows at the top and bottom.
    ImageRGBAF image = Render(L"Letterbox", {{"barColor", barColour}}, layer, 32, 18);
    // 32 / 2.35 is about 13.62 rows, leaving 4.38 to share. Row 2 has its centre at 2.5, inside
    // the 2.19 limit, so only rows 0, 1, 16 and 17 are bars.
    for (int y = 0; y < 18; ++y)
        EXPECT_PIXEL_NEAR(image, 10, y, (y < 2 || y > 15 ? bar : inside), kFloatTolerance) << y;
    // 4:3: bars of 4 columns at the left and right.
    image = Render(L"Letterbox", {{"barColor", barColour}, {"aspectRatio", 2}}, layer, 32, 18);
    // 18 * 4 / 3 = 24 columns stay visible, and the other 8 are split evenly.
    for (int x = 0; x < 32; ++x)
        EXPECT_PIXEL_NEAR(image, x, 9, (x < 4 || x > 27 ? bar : inside), kFloatTolerance) << x;
    // 16:9: none.
    image = Render(L"Letterbox", {{"barColor", barColour}, {"aspectRatio", 3}}, layer, 32, 18);
    // 18 * 16 / 9 is exactly 32, so the picture fills the frame and no thin bar may appear from
    // rounding.
    EXPECT_TRUE(ImageNear(image, Filled(32, 18, inside), kFloatTolerance, "letterbox-16-9"));
    // Pixel aspect 2 with 4:3 on 16 x 18: 4 square pixels are 2 output columns.
    const Texture narrow(16, 18, inside);
    image = Render(L"Letterbox", {{"barColor", barColour}, {"aspectRatio", 2}}, narrow, 16, 18, 2.0f);
    for (int x = 0; x < 16; ++x)
        EXPECT_PIXEL_NEAR(image, x, 9, (x < 2 || x > 13 ? bar : inside), kFloatTolerance) << x;
}

TEST_F(Generate, LetterboxEnablesTheCustomRatioControls) {
    const auto letterbox = host.Effect(L"Letterbox");
    ASSERT_TRUE(letterbox);
    const auto instance = host.NewEffectInstance(letterbox);
    const struct {
        // Choice 0 shows the single ratio control, choice 1 the width and height pair, and the
        // fixed ratios show neither.
        int value;
        int ratio, sides;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        // The host collects changes across calls, so the list is emptied before each choice.
        host.visibilityChanges.clear();
        instance->Properties().SetStaticValue("aspectRatio", c.value);
        letterbox->NotifyPropertyChanged(instance.get(), "aspectRatio");
        // All three controls are reported each time, hidden ones too, and in a fixed order. The
        // assertion stops the test before the indexing below could run past a shorter list.
        ASSERT_EQ(host.visibilityChanges.size(), 3u) << c.value;
        EXPECT_EQ(host.visibilityChanges[0].key, "ratio");
        EXPECT_EQ(host.visibilityChanges[0].visible, c.ratio);
        EXPECT_EQ(host.visibilityChanges[1].key, "width");
        EXPECT_EQ(host.visibilityChanges[1].visible, c.sides);
        EXPECT_EQ(host.visibilityChanges[2].key, "height");
        EXPECT_EQ(host.visibilityChanges[2].visible, c.sides);
    }
    host.visibilityChanges.clear();
    // A parameter that has no bearing on the ratio must not touch the controls.
    letterbox->NotifyPropertyChanged(instance.get(), "barColor");
    EXPECT_TRUE(host.visibilityChanges.empty());
}

TEST(GenerateMessages, OnlyLetterboxHandlesParameterChanges) {
    for (const auto* definition : {&oxel::modules::ramp::Definition(), &oxel::modules::fill::Definition(),
                                   &oxel::modules::flicker::Definition()}) {
        FakeHost host(*definition);
        // The answer must be "not handled" and not success, even for the gradient module, which
        // does have a parameter of this name.
        EXPECT_EQ(host.ChangeParameter("blendStrength"), OxelNotifyNotHandled);
    }
}

} // namespace

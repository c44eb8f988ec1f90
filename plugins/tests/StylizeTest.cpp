// The five single-pass stylize modules through the real host: rows of chosen pixels against the
// formulas' values, and Mosaic's blocks.

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <limits>

using namespace oxel::plugintest;

namespace {

// Colours are premultiplied: the last pixel is (0.4, 0.2, 0.1) at half alpha. The tint-none and
// emboss-no-blend rows expect this ramp back unchanged, partial alpha included.
const std::vector<Rgba> kRamp = {
    {0.1f, 0.2f, 0.3f, 1}, {0.5f, 0.2f, 0.9f, 1}, {0.9f, 0.6f, 0.1f, 1}, {0.2f, 0.1f, 0.05f, 0.5f}};

// Inputs and expected values are both premultiplied, while the formulas work on straight colour.
// In threshold-lightness, 0.4 at alpha 0.5 counts as 0.8, passes, and comes out as white times
// 0.5. In threshold-average, (0.9 + 0.3 + 0) / 3 = 0.4 meets the threshold of 40 and passes, while
// 1.1 / 3 = 0.367 fails.
std::vector<PixelCase> Cases() {
    const std::vector<Rgba> flat(4, Rgba{0.2f, 0.4f, 0.6f, 1});
    // The same straight colour as flat at half coverage, so Emboss's mid grey is expected as 0.5 *
    // 0.5 = 0.25.
    const std::vector<Rgba> flatHalf(4, Rgba{0.1f, 0.2f, 0.3f, 0.5f});
    const Rgba grey = {0.5f, 0.5f, 0.5f, 1};
    // Emboss along the row: its taps leave the used area at the last pixel (the padding shows).
    const float unchecked = std::numeric_limits<float>::quiet_NaN();
    // Stands in for the last pixel of the flat Emboss rows only. The emboss-no-contrast row does
    // check its last pixel, because there the result is grey whatever the taps read.
    const Rgba skip = {unchecked, unchecked, unchecked, unchecked};
    // The Solarize rows cover both sides of threshold 0.5. At 0.7, values above it fold back: 0.9
    // becomes 2 * 0.7 - 0.9 = 0.5. At 0.25, values below it are stretched by 0.75 / 0.25, so 0.2
    // becomes 0.6, and values above it are inverted, so 0.4 becomes 0.6. The last row expects
    // 1.044, so results must not be clamped to 1.
    return {
        {"tint-none", L"Tint", {{"amountToTint", 0.0f}}, kRamp, kRamp},
        {"tint-lightness",
         L"Tint",
         {{"amountToTint", 100.0f}, {"brightnessUsed", 1}, {"newWhite", ColourValue(1, 0, 0)}},
         {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}},
         {{1, 0, 0, 1}, {0.5f, 0, 0, 1}, {0.25f, 0, 0, 0.5f}, {0, 0, 0, 0}}},
        {"tint-intensity-of-white",
         L"Tint",
         {{"amountToTint", 100.0f}, {"brightnessUsed", 0}, {"newWhite", ColourValue(1, 0, 0)}},
         {{1, 1, 1, 1}},
         {{0.9f, 0, 0, 1}}},
        {"tint-luminosity-halfway",
         L"Tint",
         {{"amountToTint", 50.0f}, {"newBlack", ColourValue(0, 0, 1)}, {"newWhite", ColourValue(1, 1, 0)}},
         {{0.2f, 0.4f, 0.6f, 1}},
         // b = 0.06 + 0.236 + 0.066 = 0.362: tinted (0.362, 0.362, 0.638)
         {{0.281f, 0.381f, 0.619f, 1}}},
        {"emboss-flat",
         L"Emboss",
         {{"contrast", 50.0f}, {"direction", 90.0f}},
         flat,
         {grey, grey, grey, skip}},
        {"emboss-flat-keeps-alpha",
         L"Emboss",
         {{"direction", 270.0f}},
         flatHalf,
         {Rgba{0.25f, 0.25f, 0.25f, 0.5f}, Rgba{0.25f, 0.25f, 0.25f, 0.5f}, Rgba{0.25f, 0.25f, 0.25f, 0.5f},
          skip}},
        {"emboss-no-contrast",
         L"Emboss",
         {{"contrast", -100.0f}},
         {kRamp[0], kRamp[1], kRamp[2]},
         std::vector<Rgba>(3, grey)},
        {"emboss-no-blend", L"Emboss", {{"blendAmount", 0.0f}}, kRamp, kRamp},
        {"threshold-lightness",
         L"Threshold",
         {},
         {{0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.4f, 0.4f, 0.4f, 0.5f}, {0, 0, 0, 0}},
         {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}}},
        {"threshold-red",
         L"Threshold",
         {{"source", 0}, {"color1", ColourValue(0, 1, 0)}, {"color2", ColourValue(0, 0, 1)}},
         {{0.5f, 0, 0, 1}, {0.49f, 1, 1, 1}},
         {{0, 1, 0, 1}, {0, 0, 1, 1}}},
        {"threshold-average",
         L"Threshold",
         {{"source", 5}, {"threshold", 40.0f}},
         {{0.9f, 0.3f, 0.0f, 1}, {0.9f, 0.2f, 0.0f, 1}},
         {{1, 1, 1, 1}, {0, 0, 0, 1}}},
        {"solarize-threshold-0",
         L"Solarize",
         {{"threshold", 0.0f}},
         {{0.2f, 0.4f, 0.6f, 1}},
         {{0.8f, 0.6f, 0.4f, 1}}},
        {"solarize-threshold-1",
         L"Solarize",
         {{"threshold", 1.0f}},
         {{0.2f, 1, 0.6f, 1}},
         {{0.2f, 1, 0.6f, 1}}},
        {"solarize-fold-above-half",
         L"Solarize",
         {{"threshold", 0.7f}},
         {{0.2f, 0.9f, 0.7f, 1}},
         {{0.2f, 0.5f, 0.7f, 1}}},
        {"solarize-stretch-below-half",
         L"Solarize",
         {{"threshold", 0.25f}},
         {{0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.2f, 0.3f, 0.5f}},
         {{0.6f, 0.6f, 0.4f, 1}, {0.3f, 0.3f, 0.2f, 0.5f}}},
        {"solarize-invert-grey-offset-brightness",
         L"Solarize",
         {{"threshold", 0.25f},
          {"invert", true},
          {"saturation", 0.0f},
          {"offset", 0.1f},
          {"brightness", 2.0f}},
         // inverted (0.4, 0.4, 0.6): P = 0.422, then (0.422 + 0.1) * 2
         {{0.2f, 0.4f, 0.6f, 1}},
         {{1.044f, 1.044f, 1.044f, 1}}},
    };
}

class Stylize : public ::glaro::testing::GlTest {};

TEST_F(Stylize, EachFormulaGivesItsValues) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

TEST_F(Stylize, MosaicBlocksTakeOneColourEach) {
    RealHost host;
    const auto mosaic = host.Effect(L"Mosaic");
    // Fatal on purpose: render dereferences mosaic later.
    ASSERT_TRUE(mosaic);
    const auto instance = host.NewEffectInstance(mosaic);
    Pixels pixels(8, 1);
    // Red rises and green falls along the row, so unblocked output would differ from pixel to
    // pixel. Alpha drops at x = 4, exactly where the two-block render splits.
    for (int x = 0; x < 8; ++x)
        pixels.Set(x, 0, {x / 8.0f, 1 - x / 8.0f, 0.5f, x < 4 ? 1.0f : 0.5f});
    const Texture source(pixels, GL_RGBA32F, 0);
    Target target(8, 1);
    // Both renders share one instance and one target, so the block counts are set again before
    // each.
    const auto render = [&](float columns) {
        instance->Properties().SetStaticValue("horizontalBlocks", columns);
        instance->Properties().SetStaticValue("verticalBlocks", 1.0f);
        return host.RenderEffect(*mosaic, instance.get(), source.Record(), target, {.width = 8, .height = 1});
    };
    // With a single block the whole row must equal pixel 0 exactly, hence the zero tolerance; the
    // colour itself is not checked here.
    const ImageRGBAF one = render(1);
    for (int x = 1; x < 8; ++x)
        EXPECT_PIXEL_NEAR(one, x, 0,
                          (Rgba{one.At(0, 0)[0], one.At(0, 0)[1], one.At(0, 0)[2], one.At(0, 0)[3]}), 0.0f);
    const ImageRGBAF two = render(2);
    for (int x = 0; x < 8; ++x) {
        // Each half is compared with its own first pixel, 0 or 4.
        const float* first = two.At(x < 4 ? 0 : 4, 0);
        EXPECT_PIXEL_NEAR(two, x, 0, (Rgba{first[0], first[1], first[2], first[3]}), 0.0f) << "pixel " << x;
    }
    // The tent around each block's centre: the left block's centre is texel 2 (s = 0.25, a
    // quarter block to either side reaches texels 1 and 3); alpha is filtered like colour.
    const float left =
        (4 * 2 / 8.0f + 2 * (1 / 8.0f + 3 / 8.0f + 2 * 2 / 8.0f) + 2 * (1 / 8.0f + 3 / 8.0f)) / 16;
    // The weights add up to 16 and the sum is (1 + 2 + 1) / 16 = 0.25. That equals texel 2 itself,
    // since the ramp is linear and the taps on either side balance.
    EXPECT_NEAR(two.At(0, 0)[0], left, kFloatTolerance);
    // Texels 1 to 3 all have alpha 1, so filtering must leave it at 1.
    EXPECT_NEAR(two.At(0, 0)[3], 1.0f, kFloatTolerance);
    // Only a bound: the right half's source alpha is 0.5, and the exact filtered value is left
    // open.
    EXPECT_LT(two.At(4, 0)[3], 1.0f);
}

} // namespace

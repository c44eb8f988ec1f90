// Color Balance and Color Temperature through the real host, and the black-body tint on the CPU
// against its published values.

#include "ColorTemperature.h"

#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

// Opaque, so the colour is the same with or without multiplication by alpha.
Rgba Grey(float v) {
    return {v, v, v, 1};
}

std::vector<PixelCase> Cases() {
    // The last pixel is half transparent and its colours are already multiplied by alpha, like
    // those in the expected values.
    const std::vector<Rgba> row = {{0.1f, 0.2f, 0.15f, 1}, {0.3f, 0.7f, 0.9f, 1}, {0.2f, 0.1f, 0.4f, 0.5f}};
    // Translucent pixels are corrected on their undivided colour: 0.0625 at alpha 0.5 stands for
    // 0.125, whose red becomes 0.3203125, and half of that is 0.16015625. The temperature rows
    // multiply by the tint and clamp: 0.5 at 1500 K gives 0.5 * 2.145, held at 1, and 0.5 * 0.517,
    // about 0.258.
    return {
        {"balance-neutral", L"Color Balance", {}, row, row},
        {"balance-ranges",
         L"Color Balance",
         {{"shadowRed", 100.0f}, {"midtoneGreen", -100.0f}, {"highlightBlue", -100.0f}},
         {Grey(0), Grey(0.125f), Grey(0.25f), Grey(0.5f), Grey(0.8f), {0.0625f, 0.0625f, 0.0625f, 0.5f}},
         {Grey(0),
          {0.3203125f, 0.125f, 0.125f, 1},
          {0.640625f, 0.25f, 0.25f, 1},
          {0.5f, 0.109375f, 0.5f, 1},
          {0.8f, 0.8f, 0.409375f, 1},
          {0.16015625f, 0.0625f, 0.0625f, 0.5f}}},
        {"balance-preserved-luminosity",
         L"Color Balance",
         {{"shadowRed", 50.0f}, {"shadowGreen", 50.0f}, {"shadowBlue", 50.0f}, {"preserveLuminosity", true}},
         row,
         row},
        {"temperature-default",
         L"Color Temperature",
         {},
         {Grey(0.5f), {0.25f, 0.25f, 0.25f, 0.5f}},
         {{0.514663f, 0.490639f, 0.512119f, 1}, {0.257332f, 0.245319f, 0.256060f, 0.5f}}},
        {"temperature-warm",
         L"Color Temperature",
         {{"temperatureShift", 1500.0f}},
         {Grey(0.5f)},
         {{1, 0.258431f, 0.012375f, 1}}},
        {"temperature-cold",
         L"Color Temperature",
         {{"temperatureShift", 13500.0f}},
         {Grey(0.4f)},
         {{0.319715f, 0.383212f, 0.861126f, 1}}},
    };
}

class BalanceAndTemperature : public ::glaro::testing::GlTest {};

TEST_F(BalanceAndTemperature, EachTintGivesItsColours) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

TEST(BlackBodyTint, MatchesTheTableAndTheKnownTints) {
    using namespace oxel::modules::color_temperature;
    // Table entries are literals and are compared exactly; the computed tints below get a
    // tolerance.
    EXPECT_EQ(kColourMatching[0][0], 0.0014);
    EXPECT_EQ(kColourMatching[0][1], 0.0);
    EXPECT_EQ(kColourMatching[0][2], 0.0065);
    EXPECT_EQ(kColourMatching[35][0], 0.5121); // 555 nm
    EXPECT_EQ(kColourMatching[35][1], 1.0);
    EXPECT_EQ(kColourMatching[35][2], 0.0057);
    // These tints also explain the pixel cases above: 0.4 at 13500 K has a blue of 0.4 * 2.153,
    // about 0.861.
    const struct {
        double kelvin, r, g, b;
    } known[] = {{4900, 1.029, 0.981, 1.024}, {1500, 2.145, 0.517, 0.025}, {13500, 0.799, 0.958, 2.153}};
    for (const auto& k : known) {
        double rgb[3];
        BlackBodyTint(k.kelvin, rgb);
        // The known values have three decimals, so 5e-4, half a unit of the last one, is the most
        // that rounding can account for.
        EXPECT_NEAR(rgb[0], k.r, 5e-4) << k.kelvin;
        EXPECT_NEAR(rgb[1], k.g, 5e-4) << k.kelvin;
        EXPECT_NEAR(rgb[2], k.b, 5e-4) << k.kelvin;
    }
}

} // namespace

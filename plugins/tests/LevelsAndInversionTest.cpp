// The six one-formula colour modules through the real host: a row of chosen premultiplied
// pixels per case, against the values the formulas give, including the unguarded-range cases
// (Black equal to White in both crushes).

#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace oxel::plugintest;

namespace {

const std::vector<PixelCase>& Cases() {
    static const std::vector<PixelCase> cases = {
        {"brightness-contrast-neutral",
         L"Brightness & Contrast",
         {{"brightness", 0.0f}, {"contrast", 0.0f}},
         {{0.1f, 0.5f, 0.9f, 1}, {0.1f, 0.05f, 0.025f, 0.5f}},
         {{0.1f, 0.5f, 0.9f, 1}, {0.1f, 0.05f, 0.025f, 0.5f}}},
        {"brightness-contrast-flat",
         L"Brightness & Contrast",
         {{"brightness", 37.0f}, {"contrast", -100.0f}},
         {{0.1f, 0.5f, 0.9f, 1}, {0.1f, 0.05f, 0.025f, 0.5f}},
         {{0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 0.5f}}},
        {"brightness-contrast-brightest",
         L"Brightness & Contrast",
         {{"brightness", 100.0f}, {"contrast", 0.0f}},
         {{0.1f, 0.5f, 0.9f, 1}},
         {{0.6f, 1, 1, 1}}},
        {"brightness-contrast-beyond-the-sliders",
         L"Brightness & Contrast",
         {{"brightness", 300.0f}, {"contrast", 400.0f}},
         {{0.1f, 0.2f, 0.3f, 1}},
         // b held at 0.5, c at 2: (x + 0.5 - 0.5) * 2 + 0.5
         {{0.7f, 0.9f, 1, 1}}},
        {"gamma",
         L"Gamma",
         {{"redGamma", 2.0f}, {"greenGamma", 0.0f}, {"blueGamma", 1.0f}},
         {{0.25f, 0.25f, 0.25f, 1}, {0.125f, 0.125f, 0.125f, 0.5f}},
         {{0.5f, 0, 0.25f, 1}, {0.25f, 0, 0.125f, 0.5f}}},
        {"crush",
         L"Crush Blacks & Whites",
         {{"inputBlack", 0.2f}, {"inputWhite", 0.8f}},
         {{0.1f, 0.5f, 0.9f, 1}, {0.1f, 0.4f, 0.1f, 0.5f}},
         {{0, 0.5f, 1, 1}, {0, 0.5f, 0, 0.5f}}},
        {"crush-equal-levels",
         L"Crush Blacks & Whites",
         {{"inputBlack", 0.4f}, {"inputWhite", 0.4f}},
         {{0.3f, 0.5f, 0.9f, 1}},
         {{0, 0.1f, 0.5f, 1}}},
        {"crush-alpha",
         L"Crush Blacks & Whites Alpha",
         {{"inputBlack", 0.2f}, {"inputWhite", 0.6f}},
         {{0.4f, 0.2f, 0.1f, 0.5f}, {0.1f, 0.1f, 0.1f, 0.1f}},
         {{0.6f, 0.3f, 0.15f, 0.75f}, {0, 0, 0, 0}}},
        {"crush-alpha-equal-levels",
         L"Crush Blacks & Whites Alpha",
         {{"inputBlack", 0.3f}, {"inputWhite", 0.3f}},
         {{0.4f, 0.2f, 0.1f, 0.5f}},
         {{0.16f, 0.08f, 0.04f, 0.2f}}},
        {"invert",
         L"Invert",
         {},
         {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 0.5f}},
         {{0, 0, 0, 0}, {0, 0, 0, 1}, {0.4f, 0.3f, 0.2f, 0.5f}}},
        {"invert-alpha",
         L"Invert Alpha",
         {},
         {{0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.2f, 0.3f, 0.5f}},
         {{0, 0, 0, 1}, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.5f}}},
    };
    return cases;
}

class LevelsAndInversion : public ::glaro::testing::GlTest {};

TEST_F(LevelsAndInversion, EachFormulaGivesItsValues) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

} // namespace

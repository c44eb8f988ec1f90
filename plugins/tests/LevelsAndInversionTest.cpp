// The six one-formula colour modules through the real host: a row of chosen premultiplied
// pixels per case, against the values the formulas give, including the unguarded-range cases
// (Black equal to White in both crushes); and where the per-pixel modules read a linearly filtered
// input: unfiltered on the texel grid, filtered off it.

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>

#include <gtest/gtest.h>

#include <QString>

#include <string>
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
        // Clamped as the straight colour, then scaled back by alpha: more colour than alpha comes
        // down to it, and a transparent pixel keeps no colour.
        {"brightness-contrast-more-colour-than-alpha",
         L"Brightness & Contrast",
         {{"brightness", 20.0f}, {"contrast", 0.0f}},
         {{0.6f, 0.3f, 0.1f, 0.5f}, {0.2f, 0.1f, 0, 0}},
         {{0.5f, 0.35f, 0.15f, 0.5f}, {0, 0, 0, 0}}},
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

// The engine's textures filter linearly. Each pixel of the gradient holds its own centre, so the
// picture tells where the module read: on the grid, each fragment its own texel; over a source twice
// as wide, the mean of the two texels under the fragment, which an unfiltered read would not give.
TEST_F(LevelsAndInversion, PerPixelModulesReadTheirOwnTexelOnTheGridAndFilterOffIt) {
    RealHost host;
    constexpr int kFrame = 8;
    for (const wchar_t* module : {L"Brightness & Contrast", L"Hue, Saturation & Lightness", L"Invert"}) {
        for (const int sourceWidth : {kFrame, 2 * kFrame}) {
            const std::string name = QString::fromWCharArray(module).toStdString() + " from " +
                                     std::to_string(sourceWidth) + " texels";
            SCOPED_TRACE(name);
            const auto plugin = host.Effect(module);
            ASSERT_TRUE(plugin);
            const auto instance = host.NewEffectInstance(plugin);
            const Texture source(Gradient(sourceWidth, 1));
            glBindTexture(GL_TEXTURE_2D, source.Name());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
            Target target(kFrame, 1);
            const ImageRGBAF image = host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                                       {.width = kFrame, .height = 1});
            const bool inverts = std::wstring(module) == L"Invert";
            ImageRGBAF expected(kFrame, 1);
            for (int x = 0; x < kFrame; ++x) {
                // The texel centre under the fragment, or the mean of the two texels it spans.
                const float read = sourceWidth == kFrame ? (float(x) + 0.5f) / float(kFrame)
                                                         : float(2 * x + 1) / float(sourceWidth);
                const float r = inverts ? 1.0f - read : read;
                SetPixel(expected, x, 0, {r, 0.5f, 0.5f, 1.0f});
            }
            EXPECT_TRUE(ImageNear(image, expected, kFloatTolerance, name));
        }
    }
}

} // namespace

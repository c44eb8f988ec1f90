// The three HSL modules through the real host: the group each range's keys drive, the blend
// between neighbouring ranges (also across the half-turn), and the whole-image adjustments.

#include <plugintest/PixelCases.h>

#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

using namespace oxel::plugintest;

namespace {

std::vector<PixelCase> Cases() {
    const Rgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1}, yellow = {1, 1, 0, 1}, cyan = {0, 1, 1, 1};
    const Rgba orange = {1, 0.5f, 0, 1};
    const Rgba grey = {0.4f, 0.4f, 0.4f, 1};
    const std::vector<Rgba> row = {red, orange, {0.3f, 0.2f, 0.05f, 0.5f}, grey};
    return {
        {"hsl-neutral", L"Hue, Saturation & Lightness", {}, row, row},
        // More colour than alpha: at its defaults the module still moves it back inside the cube
        // through HSL (lightness 0.8, saturation held at 1), not by clamping each channel.
        {"hsl-neutral-more-colour-than-alpha",
         L"Hue, Saturation & Lightness",
         {},
         {{0.6f, 0.2f, 0.2f, 0.5f}, {0.2f, 0.25f, 0.2f, 0.2f}},
         {{0.5f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 0.2f}}},
        // The same round trip for a grey beyond its alpha, a channel below zero (the lightness under
        // a half, so the other saturation formula) and a transparent pixel.
        {"hsl-neutral-outside-the-cube",
         L"Hue, Saturation & Lightness",
         {},
         {{0.6f, 0.6f, 0.6f, 0.5f}, {-0.1f, 0.2f, 0.3f, 1}, {0, 0, 0, 0}},
         {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0.15f, 0.2f, 1}, {0, 0, 0, 0}}},
        // Beyond alpha, the span the held saturation leaves: half of it above a lightness of 0.75,
        // none at a lightness held to 1, where the colour is the white of its alpha.
        {"hsl-neutral-span-held-by-the-lightness",
         L"Hue, Saturation & Lightness",
         {},
         {{0.5f, 0.3f, 0.1f, 0.4f}, {0.5f, 0.45f, 0.3f, 0.4f}, {0.2f, 0.1f, 0.1f, 0.1f}},
         {{0.4f, 0.3f, 0.2f, 0.4f}, {0.4f, 0.4f, 0.4f, 0.4f}, {0.1f, 0.1f, 0.1f, 0.1f}}},
        // Only the master saturation and lightness: the span about the lightness rescaled, held where
        // the saturation reaches 1 (orange), on the premultiplied colour too.
        {"hsl-master-saturation-up",
         L"Hue, Saturation & Lightness",
         {{"saturation", 20.0f}},
         {orange, {0.6f, 0.4f, 0.4f, 1}, {0.3f, 0.2f, 0.05f, 0.5f}, grey},
         {orange, {0.62f, 0.38f, 0.38f, 1}, {0.325f, 0.205f, 0.025f, 0.5f}, grey}},
        {"hsl-master-saturation-down",
         L"Hue, Saturation & Lightness",
         {{"saturation", -50.0f}},
         {red, {0.6f, 0.2f, 0.2f, 0.5f}},
         {{0.75f, 0.25f, 0.25f, 1}, {0.5f, 0.3f, 0.3f, 0.5f}}},
        // The span narrows as the lightness nears white or black, to none at either end.
        {"hsl-master-lightness",
         L"Hue, Saturation & Lightness",
         {{"lightness", 40.0f}},
         {red, grey, {0.3f, 0.2f, 0.05f, 0.5f}, {0.2f, 0.1f, 0, 0}},
         {{1, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.464286f, 0.392857f, 0.285714f, 0.5f}, {0, 0, 0, 0}}},
        {"hsl-master-lightness-to-white",
         L"Hue, Saturation & Lightness",
         {{"lightness", 100.0f}},
         {red},
         {{1, 1, 1, 1}}},
        {"hsl-master-lightness-to-black",
         L"Hue, Saturation & Lightness",
         {{"lightness", -100.0f}},
         {red},
         {{0, 0, 0, 1}}},
        {"hsl-master-saturation-and-lightness",
         L"Hue, Saturation & Lightness",
         {{"saturation", 100.0f}, {"lightness", -30.0f}},
         {orange},
         {{0.4f, 0.2f, 0, 1}}},
        // Outside the cube with the sum of the brightest and darkest beyond 2 (more colour than alpha)
        // or below 0, the saturation's denominator is below zero: the grey of the held lightness.
        {"hsl-master-outside-the-cube",
         L"Hue, Saturation & Lightness",
         {{"saturation", 20.0f}, {"lightness", -50.0f}},
         {{0.6f, 0.6f, 0.45f, 0.4f}, {-0.3f, 0.1f, 0.1f, 1}},
         {{0.325f, 0.325f, 0.325f, 0.4f}, {0, 0, 0, 1}}},
        // The grey threshold on the straight colour: at a quarter alpha a dark green 0.002 from
        // black is a colour (its saturation full, its span to nearly white), one 0.0008 away a grey.
        {"hsl-master-grey-threshold",
         L"Hue, Saturation & Lightness",
         {{"lightness", 50.0f}},
         {{0, 0.0005f, 0, 0.25f}, {0, 0.0002f, 0, 0.25f}},
         {{0.0005f, 0.25f, 0.0005f, 0.25f}, {0.1251f, 0.1251f, 0.1251f, 0.25f}}},
        {"hsl-red-lightness-lifts-grey",
         L"Hue, Saturation & Lightness",
         {{"redLightness", 50.0f}},
         {grey, green},
         {{0.9f, 0.9f, 0.9f, 1}, green}},
        // The "Yellow" group is stored under the magenta keys.
        {"hsl-yellow-group",
         L"Hue, Saturation & Lightness",
         {{"magentaShift", 30.0f}},
         {yellow, red, green, orange},
         {{0.5f, 1, 0, 1}, red, green, {1, 0.75f, 0, 1}}},
        // 330 degrees lies halfway from magenta to red: half the Red group's turn takes it to red.
        {"hsl-red-group-past-magenta",
         L"Hue, Saturation & Lightness",
         {{"redShift", 60.0f}},
         {{1, 0, 0.5f, 1}},
         {red}},
        {"hsl-magenta-keys-leave-yellow",
         L"Hue, Saturation & Lightness",
         {{"yellowShift", 30.0f}},
         {yellow, red},
         {yellow, red}},
        // Red +170 and Yellow -170 are 20 degrees apart through the half-turn: orange, halfway, turns by 180.
        {"hsl-blend-across-the-half-turn",
         L"Hue, Saturation & Lightness",
         {{"redShift", 170.0f}, {"magentaShift", -170.0f}},
         {orange},
         {{0, 0.5f, 1, 1}}},
        {"hsl-master-half-turn",
         L"Hue, Saturation & Lightness",
         {{"shift", 180.0f}},
         {red, green},
         {cyan, {1, 0, 1, 1}}},
        {"hsl-master-minus-half-turn",
         L"Hue, Saturation & Lightness",
         {{"shift", -180.0f}},
         {red, green},
         {cyan, {1, 0, 1, 1}}},
        {"hue-shift-full-turn", L"Hue Shift", {{"shift", 360.0f}}, row, row},
        {"hue-shift-third",
         L"Hue Shift",
         {{"shift", 120.0f}},
         {red, {0.5f, 0, 0, 0.5f}},
         {green, {0, 0.5f, 0, 0.5f}}},
        {"hue-shift-no-saturation", L"Hue Shift", {{"saturation", -100.0f}}, {red}, {{0.5f, 0.5f, 0.5f, 1}}},
        {"hue-shift-full-lightness",
         L"Hue Shift",
         {{"lightness", 100.0f}},
         {red, grey},
         {{1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"hue-colorize-none", L"Hue Colorize", {{"strength", 0.0f}}, row, row},
        {"hue-colorize-full",
         L"Hue Colorize",
         {{"hue", 120.0f}},
         {red, {0, 0, 0.5f, 0.5f}},
         {green, {0, 0.5f, 0, 0.5f}}},
        // A straight blend of the hue values: 0.1 and 0.9 meet at 0.5, not at 0.
        {"hue-colorize-straight-blend",
         L"Hue Colorize",
         {{"hue", 324.0f}, {"strength", 50.0f}},
         {{1, 0.6f, 0, 1}},
         {cyan}},
        {"hue-colorize-grey", L"Hue Colorize", {{"saturation", -100.0f}}, {orange}, {{0.5f, 0.5f, 0.5f, 1}}},
        {"hue-colorize-saturation-up",
         L"Hue Colorize",
         {{"saturation", 100.0f}, {"strength", 0.0f}},
         {{0.55f, 0.45f, 0.45f, 1}, grey},
         {red, {0.8f, 0, 0, 1}}},
    };
}

class HueSaturation : public ::glaro::testing::GlTest {};

TEST_F(HueSaturation, EachAdjustmentGivesItsColours) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

// With only the master saturation and lightness moved the module draws a closed form; over a grid
// of colours inside and outside the cube, at alphas down to none, it gives the general program's
// picture for the same values.
TEST_F(HueSaturation, MasterSaturationAndLightnessGiveTheGeneralProgramsColours) {
    RealHost host;
    const auto plugin = host.Effect(L"Hue, Saturation & Lightness");
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->Stage());
    constexpr int kSteps = 21; // -2/16 .. 18/16
    const auto level = [](int i) { return float(i - 2) / 16.0f; };
    const float alphas[] = {1.0f, 0.75f, 0.4f, 0.1f, 0.0f};
    const int width = kSteps * kSteps, height = kSteps * int(std::size(alphas));
    Pixels pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.Set(x, y, {level(x % kSteps), level(x / kSteps), level(y % kSteps), alphas[y / kSteps]});
    const Texture source(pixels);
    const EffectFrame frame{.width = width, .height = height};

    for (const float saturation : {-100.0f, -50.0f, 20.0f, 100.0f})
        for (const float lightness : {-100.0f, -30.0f, 0.0f, 40.0f, 100.0f}) {
            const std::string name =
                "saturation " + std::to_string(saturation) + " lightness " + std::to_string(lightness);
            SCOPED_TRACE(name);
            const auto instance = host.NewEffectInstance(plugin);
            instance->Properties().SetStaticValue("saturation", saturation);
            instance->Properties().SetStaticValue("lightness", lightness);
            Target closedTarget(width, height), generalTarget(width, height);
            const auto values =
                host.StageValuesOf(*plugin, instance.get(), source.Record(), closedTarget, frame);
            ASSERT_TRUE(values);
            EXPECT_NE(values->variant, 0) << "the general program drew it";
            const ImageRGBAF closed =
                host.RenderEffect(*plugin, instance.get(), source.Record(), closedTarget, frame);

            oxel::project::StageValues general;
            const auto vec3 = [](const char* uniform, float x, float y, float z) {
                oxel::project::StageUniform u{uniform, OxelUniformVec3};
                u.floats[0] = x, u.floats[1] = y, u.floats[2] = z;
                return u;
            };
            general.uniforms.push_back(
                vec3("STAGE_masterShift", 0.0f, saturation * 0.01f + 1.0f, lightness * 0.01f));
            for (int i = 0; i < 7; ++i)
                general.uniforms.push_back(
                    vec3(("STAGE_hueShifts[" + std::to_string(i) + "]").c_str(), 0.0f, 1.0f, 0.0f));
            const ImageRGBAF expected =
                host.RenderStage(*plugin->Stage(), general, source.Record(), generalTarget, frame);

            float worst = 0.0f;
            int worstAt = 0;
            for (std::size_t i = 0; i < closed.data.size(); ++i) {
                const float difference = std::abs(closed.data[i] - expected.data[i]);
                // NaN on either side counts as the worst.
                if (!(difference <= worst)) {
                    worst = std::isnan(difference) ? INFINITY : difference;
                    worstAt = int(i / 4);
                }
            }
            const float* in = pixels.At(worstAt % width, worstAt / width);
            const float* got = closed.At(worstAt % width, worstAt / width);
            const float* want = expected.At(worstAt % width, worstAt / width);
            EXPECT_LE(worst, 1.0f / 255.0f)
                << "at (" << in[0] << ", " << in[1] << ", " << in[2] << ", " << in[3] << "): (" << got[0]
                << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") for the general program's ("
                << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
        }
}

} // namespace

// The three HSL modules through the real host: the group each range's keys drive, the blend
// between neighbouring ranges (also across the half-turn), and the whole-image adjustments.

#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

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

} // namespace

// The four keying modules through the real host: rows of chosen pixels against the mattes and
// colours the formulas give, the wrap of the hue circle, and Min equal to Max as a step matte.

#include <plugintest/PixelCases.h>

#include <gtest/gtest.h>

using namespace oxel::plugintest;

namespace {

// Checks four keying effects against a table of pixel rows: Cases lists an effect, the settings
// that differ from its defaults, the input colours and the colours expected back, and one test
// passes the whole table to CheckPixelCases. Colours are premultiplied, so a matte scales all four
// channels; Grey builds such a pixel from a straight level and an alpha, and Grey(0.5, 0.5) holds
// 0.25 in each colour channel.
Rgba Grey(float v, float a = 1) {
    return {v * a, v * a, v * a, a};
}

// The luminance rows sit just below, on and just above the threshold, where the matte is 0, a half
// and 1. Brightness is judged on straight colour: the half-transparent 0.5 grey also gets a half
// matte, ending at alpha 0.25.
std::vector<PixelCase> Cases() {
    const Rgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1};
    const Rgba clear = {0, 0, 0, 0};
    // Hues of 18 and 342 degrees, 36 degrees apart through 0 but 324 the long way round. That is a
    // fifth of a half-turn, so a tolerance of 21 takes both and 19 leaves hue05.
    const Rgba hue05 = {1, 0.3f, 0, 1}, hue95 = {1, 0, 0.3f, 1};
    // For {0.2, 0.5, 0.3} green exceeds the larger other channel by 0.2, leaving 0.8; stretched
    // over 0.65 to 1 that is 0.15 / 0.35 = 0.428571. Gamma acts before the stretch: the square
    // root of 0.8 is 0.894427, which gives 0.698364. Swapping the two limits inverts the matte. In
    // the spill rows, extended suppression brings green down to the mean of red and blue, (0.2 +
    // 0.4) / 2 = 0.3, and lifts red to it; standard brings green down to red's 0.2, or to 0.5 at
    // half strength.
    return {
        {"luminance-key-defaults",
         L"Luminance Key",
         {},
         {Grey(0.49f), Grey(0.5f), Grey(0.51f), Grey(0.5f, 0.5f)},
         {clear, Grey(0.5f, 0.5f), Grey(0.51f), Grey(0.5f, 0.25f)}},
        {"luminance-key-brighter",
         L"Luminance Key",
         {{"keyType", 1}},
         {Grey(0.49f), Grey(0.5f), Grey(0.51f)},
         {Grey(0.49f), Grey(0.5f, 0.5f), clear}},
        {"luminance-key-intensity-of-white",
         L"Luminance Key",
         {{"brightnessUsed", 0}, {"threshold", 0.95f}},
         {Grey(1), Grey(0.5f)},
         {clear, clear}},
        {"luminance-key-view-matte",
         L"Luminance Key",
         {{"viewMatte", true}},
         {clear, Grey(0.5f), Grey(0.9f)},
         {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}}},
        {"hue-key-by-hue", L"Hue & RGB Key", {}, {red, green, {0.5f, 0, 0, 0.5f}}, {clear, green, clear}},
        {"hue-key-inverted", L"Hue & RGB Key", {{"invert", true}}, {red, green}, {red, clear}},
        {"hue-key-around-the-circle-inside",
         L"Hue & RGB Key",
         {{"leaveColor", ColourValue(1, 0, 0.3f)}, {"tolerance", 21.0f}},
         {hue05, hue95},
         {clear, clear}},
        {"hue-key-around-the-circle-outside",
         L"Hue & RGB Key",
         {{"leaveColor", ColourValue(1, 0, 0.3f)}, {"tolerance", 19.0f}},
         {hue05, hue95},
         {hue05, clear}},
        {"hue-key-achromatic-key-is-red",
         L"Hue & RGB Key",
         {{"leaveColor", ColourValue(0.5f, 0.5f, 0.5f)}},
         {red, green, Grey(0.3f)},
         {clear, green, clear}},
        {"hue-key-by-rgb",
         L"Hue & RGB Key",
         {{"matchColors", 0},
          {"leaveColor", ColourValue(1, 1, 1)},
          {"tolerance", 99.0f},
          {"edgeSoftness", 1.0f}},
         {Grey(1), Grey(0), Grey(0.5f)},
         {clear, Grey(0), clear}},
        {"hue-key-view-matte",
         L"Hue & RGB Key",
         {{"viewMatte", true}},
         {red, green, clear},
         {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}}},
        {"difference-key-green",
         L"Color Difference Key",
         {},
         {green, Grey(0.5f), {0.2f, 0.5f, 0.3f, 1}},
         {clear, Grey(0.5f), {0.2f * 0.428571f, 0.5f * 0.428571f, 0.3f * 0.428571f, 0.428571f}}},
        {"difference-key-gamma",
         L"Color Difference Key",
         {{"gamma", 2.0f}},
         {{0.2f, 0.5f, 0.3f, 1}},
         {{0.2f * 0.698364f, 0.5f * 0.698364f, 0.3f * 0.698364f, 0.698364f}}},
        {"difference-key-blue-and-red-screens",
         L"Color Difference Key",
         {{"screenColor", 2}},
         {{0.1f, 0.2f, 0.9f, 1}, red},
         {clear, red}},
        {"difference-key-min-equals-max",
         L"Color Difference Key",
         {{"matteMin", 0.7f}, {"matteMax", 0.7f}},
         {{0.2f, 0.5f, 0.3f, 1}, {0.2f, 0.6f, 0.2f, 1}, green},
         {{0.2f, 0.5f, 0.3f, 1}, clear, clear}},
        {"difference-key-min-above-max",
         L"Color Difference Key",
         {{"matteMin", 1.0f}, {"matteMax", 0.65f}},
         {green, Grey(0.5f)},
         {green, clear}},
        {"spill-green-extended",
         L"Spill Removal",
         {},
         {{0.2f, 0.8f, 0.4f, 1}, {0.1f, 0.4f, 0.2f, 0.5f}},
         {{0.3f, 0.3f, 0.4f, 1}, {0.15f, 0.15f, 0.2f, 0.5f}}},
        {"spill-green-standard",
         L"Spill Removal",
         {{"suppressionType", 0}},
         {{0.2f, 0.8f, 0.4f, 1}},
         {{0.2f, 0.2f, 0.4f, 1}}},
        {"spill-green-standard-half",
         L"Spill Removal",
         {{"suppressionType", 0}, {"strength", 0.5f}},
         {{0.2f, 0.8f, 0.4f, 1}},
         {{0.2f, 0.5f, 0.4f, 1}}},
        {"spill-blue-standard",
         L"Spill Removal",
         {{"suppressionType", 0}, {"screenColor", 2}},
         {{0.2f, 0.3f, 0.9f, 1}},
         {{0.2f, 0.3f, 0.3f, 1}}},
        {"spill-red-extended",
         L"Spill Removal",
         {{"screenColor", 0}},
         {{0.9f, 0.4f, 0.2f, 1}},
         {{0.3f, 0.4f, 0.3f, 1}}},
    };
}

class Keyers : public ::glaro::testing::GlTest {};

TEST_F(Keyers, EachMatteAndColourAsTheFormulasGive) {
    RealHost host;
    CheckPixelCases(host, Cases());
}

} // namespace

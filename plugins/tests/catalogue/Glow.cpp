/*
 * Describes one glow effect in a single static Registrar. The blend labels and values are kept as
 * named constants above it, and the remaining lists are written inline.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// This string and the vector below are read while glow is initialised, so both must stay above it.
// Their fifteen entries match by position.
const std::wstring kBlendItems =
    L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|"
    L"Lighten|Multiply|Overlay|Screen|Softlight|Subtract";
const std::vector<int> kBlendValues = {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12};

// Blend starts at 12: as a position that is Screen, whose value is 4, while the value 12 belongs
// to Subtract. Color Looping has four labels, separated by bars; the > signs are part of the text.
const Registrar glow(Row(
    "Glow", L"Glow", project::AbstractPlugin::TypeVideoEffect, "69edfe14-d1f9-451c-bec4-35adedcb4e26",
    L"Stylize", {1, 0, 1, 0}, 0,
    {
        Float(L"Intensity", "intensity", 1, 0, 5, 0.8f, 1),
        Float(L"Threshold", "threshold", 1, 0, 100, 40, 1, L"%"),
        Int(L"Radius", "radius", 1, 0, 512, 40),
        Choice(L"Blend", "blendType", 1, kBlendItems, kBlendValues, 12),
        Group(L"Per Channel Intensity"),
        Float(L"Red", "intensityRed", 1, 0, 2, 1, 2),
        Float(L"Green", "intensityGreen", 1, 0, 2, 1, 2),
        Float(L"Blue", "intensityBlue", 1, 0, 2, 1, 2),
        End(),
        Group(L"Advanced"),
        Choice(L"Direction", "dimension", 1, L"Horizontal & Vertical|Horizontal|Vertical", {0, 1, 2}, 0),
        Bool(L"Use A and B Colors", "useAandBColors", 1, false),
        Choice(L"Color Looping", "colorLoopingType", 1, L"A > B|B > A|A > B > A|B > A > B", {0, 1, 2, 3}, 0),
        Float(L"Color Loops", "colorLoops", 1, 1, 25, 1, 1),
        Colour(L"Color A", "colorA", 1, 1, 1, 1),
        Colour(L"Color B", "colorB", 1, 0, 0, 0),
        Float(L"A & B Midpoint", "ABMidpoint", 1, 0, 1, 0.5f, 1),
        Angle(L"Color Phase", "colorPhase", 1, false, 0),
        End(),
    }));

} // namespace
} // namespace oxel::plugintest::catalogue

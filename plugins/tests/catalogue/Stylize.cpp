/*
 * Describes five Stylize video effects, each as a Row handed to its own Registrar during static
 * initialization. Nothing here reads the objects later, and the rows share only the plug-in type
 * constant. Similar controls differ in scale from row to row, so values cannot be carried over
 * unchanged.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// A compile-time constant, ready before any Registrar below is constructed.
constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Black starts mapped to black and white to white, with the amount at 50 percent.
const Registrar tint(
    Row("Tint", L"Tint", kEffect, "a1d3d96c-632a-45c3-81b7-01e0e31f9a72", L"Stylize", {1, 0, 0, 0}, 0,
        {
            Choice(L"Brightness used", "brightnessUsed", 1, L"Intensity|Lightness|Luminosity", {0, 1, 2}, 2),
            Colour(L"Map Black To", "newBlack", 1, 0, 0, 0),
            Colour(L"Map White To", "newWhite", 1, 1, 1, 1),
            Float(L"Amount to Tint", "amountToTint", 1, 0, 100, 50, 1, L"%"),
        }));

// Edge Width cannot reach 0; its range begins at 0.1.
const Registrar emboss(Row("Emboss", L"Emboss", kEffect, "8bbf57d6-2a84-459f-9b93-17c60cd66b2a", L"Stylize",
                           {1, 0, 0, 0}, 0,
                           {
                               Angle(L"Direction", "direction", 1, false, 45),
                               Float(L"Blend Amount", "blendAmount", 1, 0, 100, 100, 1, L"%"),
                               Float(L"Contrast", "contrast", 1, -100, 100, 0, 1),
                               Float(L"Edge Width", "edgeWidth", 1, 0.1f, 5, 1, 2),
                           }));

// The closing 4 selects Lightness, which has the value 1 in the tint's list, so the two sets of
// numbers are not interchangeable.
const Registrar threshold(Row(
    "Threshold", L"Threshold", kEffect, "0b15fd93-d597-4356-9d2f-a0609fc189cf", L"Stylize", {1, 0, 0, 0}, 0,
    {
        Float(L"Threshold", "threshold", 1, 0, 100, 50, 1, L"%"),
        Colour(L"Color 1", "color1", 1, 1, 1, 1),
        Colour(L"Color 2", "color2", 1, 0, 0, 0),
        Choice(L"Source", "source", 1, L"Red|Green|Blue|Luminance|Lightness|Average", {0, 1, 2, 3, 4, 5}, 4),
    }));

// Threshold is a fraction here: its starting 0.5 is the middle of 0 to 1, where the row above
// writes the middle as 50 percent.
const Registrar solarize(Row("Solarize", L"Solarize", kEffect, "41e60767-a1c7-47f0-99ea-47bb29daf40b",
                             L"Stylize", {1, 0, 0, 0}, 0,
                             {
                                 Float(L"Threshold", "threshold", 1, 0, 1, 0.5f, 2),
                                 Float(L"Saturation", "saturation", 1, 0, 5, 1, 2),
                                 Bool(L"Invert", "invert", 1, false),
                                 Float(L"Brightness", "brightness", 1, 0, 5, 1, 2),
                                 Float(L"Offset", "offset", 1, -1, 1, 0, 2),
                             }));

// Both block controls begin at 1, so neither can be 0, and both start at 200.
const Registrar mosaic(Row("Mosaic", L"Mosaic", kEffect, "0d0201c7-6014-4f3f-be24-ebe367f2ad1b", L"Stylize",
                           {1, 0, 0, 0}, 0,
                           {
                               Float(L"Horizontal Blocks", "horizontalBlocks", 1, 1, 2048, 200, 1, L"px"),
                               Float(L"Vertical Blocks", "verticalBlocks", 1, 1, 2048, 200, 1, L"px"),
                           }));

} // namespace
} // namespace oxel::plugintest::catalogue

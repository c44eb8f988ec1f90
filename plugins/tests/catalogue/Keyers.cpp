/*
 * Describes four Keying effects, each as a Row of identity, category and controls that is handed
 * to its own Registrar. The Registrars are built during static initialization and nothing here
 * reads them afterwards, so construction is their whole use. They share one plug-in type constant
 * but no control lists.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// A compile-time constant, so it has its value before any Registrar below is constructed.
constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Tolerance has a lower bound of 0.001, above zero, while Threshold may reach 0.
const Registrar luminanceKey(
    Row("luminance-key", L"Luminance Key", kEffect, "e1fee0cb-c0de-43bf-88bb-c8e254be6b9a", L"Keying",
        {1, 0, 0, 0}, 0,
        {
            Choice(L"Key Type", "keyType", 1, L"Key Out Darker|Key Out Brighter", {0, 1}, 0),
            Float(L"Threshold", "threshold", 1, 0, 1, 0.5f, 2),
            Float(L"Tolerance", "tolerance", 1, 0.001f, 1, 0.01f, 2),
            Bool(L"View Matte", "viewMatte", 0, false),
            Choice(L"Brightness used", "brightnessUsed", 1, L"Intensity|Lightness|Luminosity", {0, 1, 2}, 2),
        }));

// Tolerance and Edge Softness are percentages up to 100 here, whereas the luminance key's
// tolerance is a fraction up to 1. The colour 1, 0, 0 is pure red.
const Registrar hueKey(Row("hue-key", L"Hue & RGB Key", kEffect, "a19e35fe-4d3d-4a85-9cc0-2f9bfd7fbfdc",
                           L"Keying", {1, 0, 0, 0}, 0,
                           {
                               Colour(L"Color", "leaveColor", 1, 1, 0, 0),
                               Float(L"Tolerance", "tolerance", 1, 0, 100, 20, 1, L"%"),
                               Float(L"Edge Softness", "edgeSoftness", 1, 0.01f, 100, 0.01f, 1, L"%"),
                               Choice(L"Match Colors By", "matchColors", 1, L"RGB|Hue", {0, 1}, 1),
                               Bool(L"Invert", "invert", 1, false),
                               Bool(L"View Matte", "viewMatte", 0, false),
                           }));

// Red, Green and Blue stand for 0, 1 and 2, so the closing 1 starts on Green. Gamma's range begins
// at 0.01, not at 0.
const Registrar
    colourDifferenceKey(Row("color-difference-key", L"Color Difference Key", kEffect,
                            "879186ec-6d8d-4327-a763-302520661085", L"Keying", {1, 0, 0, 0}, 0,
                            {
                                Choice(L"Screen Color", "screenColor", 1, L"Red|Green|Blue", {0, 1, 2}, 1),
                                Float(L"Min", "matteMin", 1, 0, 1, 0.65f, 2),
                                Float(L"Max", "matteMax", 1, 0, 1, 1, 2),
                                Float(L"Gamma", "gamma", 1, 0.01f, 5, 1, 2),
                                Bool(L"View Matte", "viewMatte", 0, false),
                            }));

// Repeats the screen colour list of the colour difference key as a separate copy; a change to one
// must be made in the other to keep them alike.
const Registrar
    spillRemoval(Row("spill-suppressor", L"Spill Removal", kEffect, "420d31a1-1ebe-4edf-bf0f-bad61a89c0cb",
                     L"Keying", {1, 0, 0, 0}, 0,
                     {
                         Choice(L"Screen Color", "screenColor", 1, L"Red|Green|Blue", {0, 1, 2}, 1),
                         Float(L"Strength", "strength", 1, 0, 1, 1, 2),
                         Choice(L"Suppression Type", "suppressionType", 1, L"Standard|Extended", {0, 1}, 1),
                     }));

} // namespace
} // namespace oxel::plugintest::catalogue

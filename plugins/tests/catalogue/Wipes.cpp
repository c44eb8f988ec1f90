/*
 * Describes four video transitions, three filed under Wipe, plus an iris. Each Row goes to its own
 * Registrar during static initialization.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kTransition = project::AbstractPlugin::TypeVideoTransition;

// Feather begins at 1, so it cannot be set to 0.
const Registrar linearWipe(Row("linear-wipe", L"Linear Wipe", kTransition,
                               "dc4a2a0c-a2af-467d-8c48-e42ff6f316db", L"Wipe", {1, 0, 0, 0}, 0,
                               {Angle(L"Direction", "angle", 1, false, 90),
                                Float(L"Feather", "edgeWidth", 1, 1, 500, 10, 2)}));
// Corner values follow the label order, so 0 starts at Top Left.
const Registrar radialWipe(Row("radial-wipe", L"Radial Wipe", kTransition,
                               "8f823dd2-ae1a-4b64-8eac-87de2b1c175f", L"Wipe", {1, 0, 0, 0}, 0,
                               {Choice(L"Corner", "corner", 0, L"Top Left|Top Right|Bottom Left|Bottom Right",
                                       {0, 1, 2, 3}, 0),
                                Bool(L"Reverse", "reverse", 0, false)}));
// Shares the property name reverse with the radial wipe, and both start unreversed.
const Registrar clockWipe(Row("clock-wipe", L"Clock Wipe", kTransition,
                              "602501b2-8643-4d63-b8ec-9a6a9818ed12", L"Wipe", {1, 0, 0, 0}, 0,
                              {Point(L"Position", "position", 0, 0, 0), Angle(L"Angle", "angle", 0, false, 0),
                               Bool(L"Reverse", "reverse", 0, false)}));
// The shape list has no Circle, so its numbers are one lower than in the Magnify effect's
// irisShape: Octogon is 5 here and 6 there. The shape starts on Octogon and the direction, with 1,
// on Out.
const Registrar iris(Row(
    "Iris", L"Iris", kTransition, "fd71e37d-7e86-49c2-8681-7434af3ce604", L"", {1, 0, 0, 0}, 0,
    {Choice(L"Shape", "irisShape", 0, L"Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon",
            {0, 1, 2, 3, 4, 5, 6, 7}, 5),
     Angle(L"Rotation", "irisRotation", 0, false, 0), Float(L"Curvature", "irisCurvature", 0, -8, 50, 0, 2),
     Float(L"Pinch", "irisPinch", 0, 0.01f, 25, 1, 2), Float(L"Shift", "irisShift", 0, 0.01f, 0.99f, 0.5f, 2),
     Choice(L"Direction", "irisMovement", 0, L"In|Out", {0, 1}, 1)}));

} // namespace
} // namespace oxel::plugintest::catalogue

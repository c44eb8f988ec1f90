/*
 * Describes one Stylize video effect with a colour, size controls and a blend choice, registered
 * by constructing a single object during static initialization.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Expansion and Radius have the same range and the same start of 40. The blend values are out of
// label order, so each new label needs its value at the same place in the list; Screen, for
// instance, is at place 12 and has the value 4.
const Registrar neonGlow(Row("neon-glow", L"Neon Glow", project::AbstractPlugin::TypeVideoEffect,
                             "6949013f-839d-48c3-b933-d46310db133c", L"Stylize", {1, 0, 0, 0}, 2,
                             {
                                 Float(L"Intensity", "intensity", 1, 0, 1, 0.8f, 1),
                                 Colour(L"Color", "color", 1, 1, 1, 1),
                                 Float(L"Expansion", "edgeShift", 1, 0, 512, 40, 1),
                                 Float(L"Radius", "radius", 1, 0, 512, 40, 1),
                                 Choice(L"Blend", "blendType", 1,
                                        L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|"
                                        L"Hardlight|Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                                        {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 12),
                                 Bool(L"Clamp to Edge", "clampToEdge", 1, false),
                             }));

} // namespace
} // namespace oxel::plugintest::catalogue

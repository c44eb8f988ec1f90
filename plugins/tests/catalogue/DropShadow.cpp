/*
 * Describes one shadow effect and its eight parameters in a single static Registrar.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Labels and keys part ways in places: Penumbra is radius, Shadow Color is shadowColor and Scale
// Pivot is just pivot. Distance and Penumbra are whole pixels, while Opacity is a fraction from 0
// to 1 that starts at 0.5.
const Registrar dropShadow(Row("drop-shadow", L"Drop Shadow", project::AbstractPlugin::TypeVideoEffect,
                               "268da79f-afab-4556-bde9-b52d277a567c", L"Generate", {1, 0, 0, 0}, 2,
                               {
                                   Angle(L"Angle", "angle", 1, false, 180),
                                   Int(L"Distance", "distance", 1, 0, 1024, 5, L"px"),
                                   Colour(L"Shadow Color", "shadowColor", 1, 0, 0, 0),
                                   Float(L"Opacity", "opacity", 1, 0, 1, 0.5f, 2),
                                   Float(L"Scale", "scale", 1, 0, 10, 1, 2),
                                   Point(L"Scale Pivot", "pivot", 1, 0, 0),
                                   Int(L"Penumbra", "radius", 1, 0, 512, 2, L"px"),
                                   Bool(L"Shadow Only", "isShadowOnly", 1, false),
                               }));

} // namespace
} // namespace oxel::plugintest::catalogue

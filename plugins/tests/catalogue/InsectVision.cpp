/*
 * Describes one Distort video effect as a Row of identity, category and controls, and passes it to
 * a Registrar built during static initialization. No code here reads the object again, so its
 * construction is its whole use.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Group and End must stay paired: they enclose only Position and Use Layer. Wrap matches labels to
// values by place, so its closing 2 means Reflect.
const Registrar insectVision(Row("fly-eye", L"Insect Vision", project::AbstractPlugin::TypeVideoEffect,
                                 "89c15dc9-f505-4118-8bfc-6c1e531bd19f", L"Distort", {1, 0, 1, 0}, 0,
                                 {
                                     Group(L"Center"),
                                     Point(L"Position", "center", 1, 0, 0),
                                     Layer(L"Use Layer", "centerUseLayer", 0),
                                     End(),
                                     Angle(L"Rotation", "irisRotation", 1, true, 0),
                                     Float(L"Lens Size", "irisRadius", 1, 5, 100, 50, 0, L"px"),
                                     Float(L"Zoom", "irisZoom", 1, 0.01f, 2, 0.2f, 2),
                                     Float(L"Bulge", "irisBulge", 1, 0, 10, 1.5f, 2),
                                     Choice(L"Wrap", "wrap", 1, L"No|Tile|Reflect", {0, 1, 2}, 2),
                                 }));

} // namespace
} // namespace oxel::plugintest::catalogue

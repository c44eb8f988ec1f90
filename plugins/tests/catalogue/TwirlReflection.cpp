/*
 * Describes two Distort video effects that share the same centre controls, each passed as a Row to
 * its own Registrar during static initialization. Each row spells out its own copy of those
 * controls.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Radius begins at 1, so it cannot be 0. End closes the centre group before Radius, leaving it
// outside.
const Registrar twirl(Row("Twirl", L"Twirl", project::AbstractPlugin::TypeVideoEffect,
                          "73ff2e7f-a1ce-4771-9479-45a21ef527a8", L"Distort", {1, 0, 1, 0}, 0,
                          {
                              Angle(L"Angle", "angle", 1, true, 180),
                              Group(L"Center"),
                              Point(L"Position", "center", 1, 0, 0),
                              Layer(L"Use Layer", "centerUseLayer", 0),
                              End(),
                              Float(L"Radius", "radius", 1, 1, 2000, 500, 1),
                          }));

// The centre group comes first here, and the property names center and centerUseLayer match the
// twirl's.
const Registrar reflection(Row("Reflection", L"Reflection", project::AbstractPlugin::TypeVideoEffect,
                               "60bd3c2f-47b4-4ee0-b5f1-487f1276511a", L"Distort", {1, 0, 1, 0}, 0,
                               {
                                   Group(L"Center"),
                                   Point(L"Position", "center", 1, 0, 0),
                                   Layer(L"Use Layer", "centerUseLayer", 0),
                                   End(),
                                   Angle(L"Angle", "angle", 1, false, 90),
                               }));

} // namespace
} // namespace oxel::plugintest::catalogue

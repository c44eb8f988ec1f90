/*
 * Describes one blur effect and its four parameters in a single static Registrar.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The row is named box-blur but labelled Blur. Iterations start at 1, while Radius may be 0.
// Dimension pairs 0 with both axes, 1 with horizontal and 2 with vertical.
const Registrar blur(Row("box-blur", L"Blur", project::AbstractPlugin::TypeVideoEffect,
                         "69edfe14-d1f9-451c-85a0-10f865e88dd3", L"Blur & Sharpen", {1, 0, 0, 0}, 2,
                         {
                             Int(L"Radius", "radius", 1, 0, 1024, 5, L"px"),
                             Int(L"Iterations", "iterations", 1, 1, 15, 2),
                             Choice(L"Dimension", "dimension", 1,
                                    L"Horizontal & Vertical|Horizontal|Vertical", {0, 1, 2}, 0),
                             Bool(L"Clamp to Edge", "clampToEdge", 1, true),
                         }));

} // namespace
} // namespace oxel::plugintest::catalogue

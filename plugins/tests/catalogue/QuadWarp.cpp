/*
 * Describes one Distort video effect built around four corner points, registered by constructing a
 * single object.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The top corners have the larger second coordinate, 45 over -190 on the left and 300 over -330 on
// the right, so y grows upwards. The starting shape is uneven, not a rectangle.
const Registrar quadWarp(Row("quad-warp", L"Quad Warp", project::AbstractPlugin::TypeVideoEffect,
                             "65e96f64-7f4a-4141-a02a-76eb1fb42996", L"Distort", {1, 0, 0, 0}, 2,
                             {
                                 Point(L"Top Left", "topLeftPoint", 1, -180, 45),
                                 Point(L"Top Right", "topRightPoint", 1, 250, 300),
                                 Point(L"Bottom Left", "bottomLeftPoint", 1, -280, -190),
                                 Point(L"Bottom Right", "bottomRightPoint", 1, 150, -330),
                                 Bool(L"Perspective", "isPerspective", 1, true),
                                 Bool(L"Flip Overlap Order", "flipOrder", 1, false),
                             }));

} // namespace
} // namespace oxel::plugintest::catalogue

/*
 * Describes one distortion effect in a single static Registrar, with its parameters in a flat list
 * where Group and End entries mark the nesting. Those two must stay paired when entries are added
 * or moved.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The Shape choice stands before the group that is also called Shape, and its nine labels match
// values 0 to 8. Several keys say iris where the label does not, so Radius is irisRadius. Plateau
// stops at 99.9, short of a full 100 percent, and Shift stays within 0.01 to 0.99, clear of both 0
// and 1.
const Registrar
    bulge(Row("Bulge", L"Bulge", project::AbstractPlugin::TypeVideoEffect,
              "e33c2635-d03b-4f34-a99b-66cba314a4e7", L"Distort", {1, 0, 1, 0}, 4,
              {
                  Group(L"Center"),
                  Point(L"Position", "center", 1, 0, 0),
                  Layer(L"Use Layer", "centerUseLayer", 0),
                  End(),
                  Float(L"Bulge", "bulge", 1, -10, 10, 1, 2),
                  Float(L"Radius", "irisRadius", 1, 0, 1000, 200, 0, L"px"),
                  Float(L"Plateau", "taperRadius", 1, 0, 99.9f, 0, 0, L"%"),
                  Choice(L"Wrap", "wrap", 1, L"No|Tile|Reflect", {0, 1, 2}, 0),
                  Choice(L"Shape", "irisShape", 0,
                         L"Circle|Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon",
                         {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0),
                  Group(L"Shape"),
                  Angle(L"Rotation", "irisRotation", 3, true, 0),
                  Float(L"Curvature", "irisCurvature", 3, -8, 50, 0, 2),
                  Float(L"Pinch", "irisPinch", 3, 0.01f, 25, 1, 2),
                  Float(L"Shift", "irisShift", 3, 0.01f, 0.99f, 0.5f, 2),
                  End(),
                  Group(L"Scale"),
                  Float(L"X", "scaleX", 1, 0.2f, 5, 1, 2),
                  Float(L"Y", "scaleY", 1, 0.2f, 5, 1, 2),
                  End(),
              }));

} // namespace
} // namespace oxel::plugintest::catalogue

/*
 * Describes one Distort video effect, whose Row holds two control groups among loose controls and
 * goes to a Registrar during static initialization. The order of the list matters, because Group
 * and End mark which controls belong together.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The choice labelled Shape stands before the group of the same label, not in it. In Blend,
// Stencil has the value 101, out of line with its neighbours; the closing 2 is the place of
// Stencil but the value of Add, so inserting a label shifts one reading and not the other.
const Registrar
    magnify(Row("Magnify", L"Magnify", project::AbstractPlugin::TypeVideoEffect,
                "c09dabbf-97cc-46bd-a30e-f7d437401bbd", L"Distort", {1, 0, 1, 0}, 4,
                {
                    Group(L"Center"),
                    Point(L"Center", "center", 1, 0, 0),
                    Layer(L"Use Layer", "centerUseLayer", 0),
                    End(),
                    Float(L"Radius", "irisRadius", 1, 0, 1000, 100, 0),
                    Float(L"Magnification", "irisZoom", 1, 0.25f, 10, 2, 2),
                    Float(L"Bulge", "irisBulge", 1, -1, 1, 0, 2),
                    Choice(L"Wrap", "wrap", 1, L"No|Tile|Reflect", {0, 1, 2}, 2),
                    Choice(L"Shape", "irisShape", 0,
                           L"Circle|Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon",
                           {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0),
                    Group(L"Shape"),
                    Angle(L"Rotation", "irisRotation", 3, true, 0),
                    Float(L"Curvature", "irisCurvature", 3, -8, 50, 0, 2),
                    Float(L"Pinch", "irisPinch", 3, 0.01f, 25, 1, 2),
                    Float(L"Shift", "irisShift", 3, 0.01f, 0.99f, 0.5f, 2),
                    End(),
                    Choice(L"Blend", "tansferMode", 1,
                           L"None|Normal|Stencil|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|"
                           L"Hardlight|Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                           {0, 1, 101, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 2),
                }));

} // namespace
} // namespace oxel::plugintest::catalogue

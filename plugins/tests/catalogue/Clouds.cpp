/*
 * Describes one generated cloud effect in a single static Registrar. Its flat parameter list is
 * divided by Group and End pairs into centre, shape, speed and appearance sections.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The fifteen Blend labels pair with fifteen values by position, and the values are not in numeric
// order: Color Burn is fourth and carries 11, while Lighten is tenth and carries 3. A new label
// therefore needs its value at the same place. Background Color uses color1 and Cloud Color uses
// color2, the reverse of their order in the list.
const Registrar
    clouds(Row("Clouds", L"Clouds", project::AbstractPlugin::TypeVideoEffect,
               "d2edd732-a726-4d67-ada0-f595a3f8b8ae", L"Generate", {1, 0, 2, 0}, 4,
               {
                   Group(L"Center"),
                   Point(L"Position", "center", 1, 0, 0),
                   Layer(L"Use Layer", "centerUseLayer", 0),
                   End(),
                   Group(L"Shape"),
                   Float(L"Frequency", "size", 1, 0.1f, 20, 1, 2),
                   Float(L"Frequency Rel X", "freqRelX", 1, 0.1f, 10, 0.4f, 2),
                   Int(L"Iterations", "iterations", 1, 1, 10, 6),
                   Float(L"Seed", "seed", 1, 0, 10000, 0, 2),
                   End(),
                   Group(L"Speed"),
                   Float(L"X", "shiftSpeedX", 1, -4096, 4096, 100, 2),
                   Float(L"Y", "shiftSpeedY", 1, -4096, 4096, 0, 2),
                   End(),
                   Group(L"Appearance"),
                   Choice(L"Blend", "blendType", 1,
                          L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|"
                          L"Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                          {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 0),
                   Float(L"Cloud Brightness", "brightness", 1, 0, 5, 1, 2),
                   Float(L"Offset", "offset", 1, -1, 1, 0, 2),
                   Colour(L"Cloud Color", "color2", 1, 1, 1, 1),
                   Colour(L"Background Color", "color1", 1, 0, 0, 0),
                   End(),
               }));

} // namespace
} // namespace oxel::plugintest::catalogue

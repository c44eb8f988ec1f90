/*
 * Describes one Keying effect with a layer control and a blend choice, registered by constructing
 * a single object.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Blend values do not follow the order of the labels: the fourth, Color Burn, is 11. The closing
// 12 is the place of Screen counted from 0, but the value of Subtract, so keep places and values
// apart.
const Registrar
    lightWrap(Row("light-wrap", L"Light Wrap", project::AbstractPlugin::TypeVideoEffect,
                  "6308b018-cecb-438a-a88a-3ad284c4fc56", L"Keying", {1, 0, 1, 0}, 1,
                  {
                      Layer(L"Source Layer", "sourceLayer", 0),
                      Float(L"Radius", "radius", 1, 0, 128, 20, 1),
                      Float(L"Opacity", "opacity", 1, 0, 1, 1, 2),
                      Choice(L"Blend", "blendType", 1,
                             L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|"
                             L"Hardlight|Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                             {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 12),
                  }));

} // namespace
} // namespace oxel::plugintest::catalogue

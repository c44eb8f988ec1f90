/*
 * Describes one light ray effect in a single static Registrar, with its main settings first and
 * two Group and End sections, position and colorize, after them.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Blend starts at 2, the Add entry. Ray Length runs from -100 to 100, so it may be negative.
// Minimum Value and Maximum Value start at the two ends of the 0 to 1 range. The layer key is
// plain useLayer, without the name of its point as a prefix, so it must not be renamed to match
// the centre key.
const Registrar
    gleam(Row("Gleam", L"Gleam", project::AbstractPlugin::TypeVideoEffect,
              "5081b3d2-cedd-4742-997b-137a19c71c98", L"Generate", {1, 0, 1, 1}, 0,
              {
                  Float(L"Ray Length", "gleamLength", 1, -100, 100, 50, 1),
                  Float(L"Intensity", "intensity", 1, 0, 10, 1, 1),
                  Float(L"Minimum Value", "minIntensity", 1, 0, 1, 0, 2),
                  Float(L"Maximum Value", "maxIntensity", 1, 0, 1, 1, 2),
                  Float(L"Quality", "quality", 1, 10, 100, 100, 1, L"%"),
                  Choice(L"Blend", "tansferMode", 1,
                         L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|"
                         L"Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                         {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 2),
                  Group(L"Position"),
                  Point(L"Center", "center", 1, 0, 0),
                  Layer(L"Use Layer", "useLayer", 0),
                  End(),
                  Group(L"Colorize"),
                  Bool(L"Enable", "isColorized", 1, false),
                  Colour(L"Color", "colorizeColor", 1, 1, 1, 1),
                  End(),
              }));

} // namespace
} // namespace oxel::plugintest::catalogue

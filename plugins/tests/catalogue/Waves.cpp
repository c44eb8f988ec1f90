/*
 * Describes one Distort video effect with a long control list, passed as a Row to a single
 * Registrar during static initialization. Three groups, for centre, illumination and distortion
 * map, stand among loose controls. The order of the list decides which group a control falls in.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// The Illumination switch stands just before the group of that label, not inside it. Two controls
// are labelled Angle but have separate property names: angle is an Angle starting at 90,
// lightAngle a Float limited to 0 to 90 and starting at 22.5. The two layer controls likewise
// differ by name, phasePositionUseLayer and sourceLayer. Channel's closing 4 means Luminance, the
// fifth label.
const Registrar waves(Row("Waves", L"Waves", project::AbstractPlugin::TypeVideoEffect,
                          "35aae5fc-3ae5-4e22-9e0a-0df6d35372d1", L"Distort", {1, 0, 1, 0}, 5,
                          {
                              Float(L"Amplitude", "amplitude", 1, 0, 500, 10, 2),
                              Float(L"Frequency", "frequency", 1, 0, 100, 10, 2),
                              Angle(L"Angle", "angle", 1, true, 90),
                              Angle(L"Displace Angle", "displaceAngle", 1, true, 90),
                              Group(L"Center"),
                              Point(L"Position", "phasePosition", 1, 0, 0),
                              Layer(L"Use Layer", "phasePositionUseLayer", 0),
                              End(),
                              Float(L"Phase Speed", "phaseSpeed", 0, 0, 5, 0, 2),
                              Float(L"Distance to Image", "zDist", 1, 0.1f, 5, 1, 2),
                              Choice(L"Wrap X", "wrapX", 1, L"No|Tile|Reflect", {0, 1, 2}, 2),
                              Choice(L"Wrap Y", "wrapY", 1, L"No|Tile|Reflect", {0, 1, 2}, 2),
                              Bool(L"Illumination", "useIllumination", 1, false),
                              Group(L"Illumination"),
                              Float(L"Angle", "lightAngle", 3, 0, 90, 22.5f, 1),
                              Angle(L"Direction", "lightDirection", 3, true, 90),
                              Float(L"Shadow brightness", "lightMinBrightness", 3, 0, 2, 0, 2),
                              Float(L"Light brightness", "lightMaxBrightness", 3, 0, 2, 1, 2),
                              End(),
                              Group(L"Distortion Map"),
                              Layer(L"Source Layer", "sourceLayer", 0),
                              Float(L"Blur", "blurSource", 1, 0, 512, 5, 2),
                              Choice(L"Channel:", "sourceChannel", 0,
                                     L"Red|Green|Blue|Alpha|Luminance|Hue|Lightness|Saturation|Average",
                                     {0, 1, 2, 3, 4, 5, 6, 7, 8}, 4),
                              Bool(L"Invert", "invertSource", 1, false),
                              End(),
                          }));

} // namespace
} // namespace oxel::plugintest::catalogue

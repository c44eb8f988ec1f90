/*
 * Describes three blur effects, each with its own static Registrar and parameter list. The radial
 * and zoom blurs both take a centre, given as a point plus a layer entry, whereas the angle blur
 * takes a direction and a length.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Angle is a bounded Float here, 0 to 90 starting at 5, and not the Angle entry type that
// angleBlur uses under the same key.
const Registrar radialBlur(Row("radial-blur", L"Radial Blur", kEffect, "457c7786-74c9-4897-81a7-b5f722cbe9a4",
                               L"Blur & Sharpen", {1, 0, 1, 0}, 0,
                               {
                                   Group(L"Center"),
                                   Point(L"Position", "center", 1, 0, 0),
                                   Layer(L"Use Layer", "centerUseLayer", 0),
                                   End(),
                                   Float(L"Angle", "angle", 1, 0, 90, 5, 1),
                               }));

// The centre group repeats the keys of radialBlur but comes last here. Strength may be negative,
// from -100 to 100, while Quality never drops below 10 percent.
const Registrar zoomBlur(Row("zoom-blur", L"Zoom Blur", kEffect, "6fdbded4-d779-4b3c-a899-5a050bfa9899",
                             L"Blur & Sharpen", {1, 0, 1, 0}, 0,
                             {
                                 Float(L"Quality", "quality", 1, 10, 100, 100, 1, L"%"),
                                 Float(L"Strength", "strength", 1, -100, 100, 5, 1),
                                 Group(L"Center"),
                                 Point(L"Position", "center", 1, 0, 0),
                                 Layer(L"Use Layer", "centerUseLayer", 0),
                                 End(),
                             }));

// Angle is given no limits, only a flag and a start of 0.
const Registrar angleBlur(Row("angle-blur", L"Angle Blur", kEffect, "b1195f5f-c851-4b2d-be2f-6f737b58b119",
                              L"Blur & Sharpen", {1, 0, 0, 0}, 2,
                              {
                                  Angle(L"Angle", "angle", 1, false, 0),
                                  Int(L"Length", "length", 1, 0, 256, 10, L"px"),
                                  Bool(L"Clamp to Edge", "clampToEdge", 1, true),
                              }));

} // namespace
} // namespace oxel::plugintest::catalogue

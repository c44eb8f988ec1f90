/*
 * Describes two keying effects, each with its own static Registrar and an inline parameter list.
 * The two rows share no parameters.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Direction lists both axes first, so 0 means horizontal and vertical together, 1 horizontal alone
// and 2 vertical alone.
const Registrar chromaBlur(Row("chroma-blur", L"Chroma UV Blur", project::AbstractPlugin::TypeVideoEffect,
                               "e6b63260-58f5-4e77-bd53-534834668b2f", L"Keying", {1, 0, 0, 0}, 0,
                               {
                                   Int(L"Radius", "radius", 1, 0, 128, 2),
                                   Choice(L"Direction", "direction", 1,
                                          L"Horizontal & Vertical|Horizontal|Vertical", {0, 1, 2}, 0),
                               }));

// Choke cannot go negative: it runs from 0 to 63 px and starts at 0.
const Registrar erodeWhite(Row("erode-white", L"Erode White", project::AbstractPlugin::TypeVideoEffect,
                               "dcd4da7a-4fb5-4f9f-8f7c-6f212ac7b35c", L"Keying", {1, 0, 0, 0}, 0,
                               {
                                   Float(L"Choke", "choke", 1, 0, 63, 0, 1, L"px"),
                                   Bool(L"View Matte", "viewMatte", 0, false),
                               }));

} // namespace
} // namespace oxel::plugintest::catalogue

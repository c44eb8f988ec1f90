/*
 * Describes six effects that adjust or invert colour and alpha, four filed under Color and two
 * under Keying. Each Row goes to its own Registrar during static initialization, and nothing here
 * reads the objects later. The two inversions are rows without a control list.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Both controls run evenly around their starting 0, from -100 to 100.
const Registrar brightnessContrast(Row("brightness-contrast", L"Brightness & Contrast", kEffect,
                                       "5a7f5517-84d0-446e-aa52-adace07f4a58", L"Color", {1, 0, 0, 0}, 0,
                                       {
                                           Float(L"Brightness", "brightness", 1, -100, 100, 0, 1),
                                           Float(L"Contrast", "contrast", 1, -100, 100, 0, 1),
                                       }));

// One control per channel, with the same range and the same starting 1, so the channels begin
// equal.
const Registrar gamma(Row("Gamma", L"Gamma", kEffect, "59bd54b1-ef43-4dbb-b1b3-f9a64e5e34b3", L"Color",
                          {1, 0, 0, 0}, 0,
                          {
                              Float(L"Red Gamma", "redGamma", 1, 0, 5, 1, 1),
                              Float(L"Green Gamma", "greenGamma", 1, 0, 5, 1, 1),
                              Float(L"Blue Gamma", "blueGamma", 1, 0, 5, 1, 1),
                          }));

// Starts at the two ends of the range, Black at 0 and White at 1.
const Registrar crush(Row("crush-blacks-whites", L"Crush Blacks & Whites", kEffect,
                          "7ce70e33-1738-48a8-9384-26eb2e0bebbf", L"Color", {1, 0, 0, 0}, 0,
                          {
                              Float(L"Black", "inputBlack", 1, 0, 1, 0, 2),
                              Float(L"White", "inputWhite", 1, 0, 1, 1, 2),
                          }));

// Reuses the property names inputBlack and inputWhite of the row above under other labels, so only
// the row's name or identifier tells the two effects apart.
const Registrar crushAlpha(Row("crush-blacks-whites-alpha", L"Crush Blacks & Whites Alpha", kEffect,
                               "7429896d-73ca-47eb-8ea1-6d7bfe09c469", L"Keying", {1, 0, 0, 0}, 0,
                               {
                                   Float(L"Transparent", "inputBlack", 1, 0, 1, 0, 2),
                                   Float(L"Opaque", "inputWhite", 1, 0, 1, 1, 2),
                               }));

// The control list is left out of the call altogether, as it is in the alpha variant below.
const Registrar invert(Row("Invert", L"Invert", kEffect, "846382e5-f35e-4a2a-a55f-820b96df3b5e", L"Color",
                           {1, 0, 0, 0}, 0));

const Registrar invertAlpha(Row("invert-alpha", L"Invert Alpha", kEffect,
                                "595353dd-c91d-4b03-8f2d-5525e0304f92", L"Keying", {1, 0, 0, 0}, 0));

} // namespace
} // namespace oxel::plugintest::catalogue

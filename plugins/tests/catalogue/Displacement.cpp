/*
 * Describes one distortion effect in a single static Registrar, with a channel list shared by its
 * horizontal and vertical choices.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Must stay above displacement: the string is constructed at run time, and objects in one source
// file are initialised from top to bottom.
const std::wstring kChannels = L"Red|Green|Blue|Alpha|Luminance|Hue|Lightness|Saturation|Off";

// Horizontal starts at 0, Red, and vertical at 1, Green. Wrap Pixels starts at 2, Reflect.
const Registrar displacement(
    Row("displacement-map", L"Displacement", project::AbstractPlugin::TypeVideoEffect,
        "69edfe14-d1f9-451c-3da2-bc3f8a024ba1", L"Distort", {1, 0, 0, 0}, 1,
        {
            Layer(L"Source Layer", "sourceLayer", 0),
            Choice(L"Horizontal Displacement", "horizontalDisplacement", 1, kChannels,
                   {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0),
            Float(L"Max Horizontal Displacement", "maxHorizontalDisplacement", 1, -1024, 1024, 5, 1, L"px"),
            Choice(L"Vertical Displacement", "verticalDisplacement", 1, kChannels,
                   {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1),
            Float(L"Max Vertical Displacement", "maxVerticalDisplacement", 1, -1024, 1024, 5, 1, L"px"),
            Choice(L"Wrap Pixels", "wrapPixels", 1, L"No|Tile|Reflect", {0, 1, 2}, 2),
        }));

} // namespace
} // namespace oxel::plugintest::catalogue

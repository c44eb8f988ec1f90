#pragma once
// What Crush Blacks & Whites and its alpha form share: two animatable levels from 0 to 1,
// "inputBlack" and "inputWhite", that the module's single-pass fragment stage stretches to 0 and 1
// (the colour channels or alpha). Only the labels, the stage and the names differ.

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::framework {

// Message 2: the two levels under the module's labels.
std::int32_t DefineCrushLevels(OxelHost* host, tagOxelAPI* api, const char16_t* blackLabel,
                               const char16_t* whiteLabel);
// Message 10: the named program over the input with the levels at the record's time.
std::int32_t RenderCrushLevels(OxelHost* host, tagOxelAPI* api, const char* programName);

} // namespace oxel::framework

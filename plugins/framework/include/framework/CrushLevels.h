#pragma once
// What Crush Blacks & Whites and its alpha form share: two animatable levels from 0 to 1,
// "inputBlack" and "inputWhite", that the module's pixel stage stretches to 0 and 1 (the colour
// channels or alpha) as its uniforms STAGE_inputBlack and STAGE_inputWhite. Only the labels, the
// stage and the names differ.

#include <framework/PixelStage.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::framework {

// Message 2: the two levels under the module's labels.
std::int32_t DefineCrushLevels(OxelHost* host, tagOxelAPI* api, const char16_t* blackLabel,
                               const char16_t* whiteLabel);
// The stage's values: the levels at the record's time.
std::int32_t CrushLevelsValues(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                               StageUniforms& uniforms);

} // namespace oxel::framework

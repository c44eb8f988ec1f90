/*
 * Adjusts each pixel in HSL with a GLSL stage and leaves its alpha as it was. QueryProperties
 * declares the parameters in degrees and percent, Values converts them into a hue offset in turns,
 * a saturation factor and a lightness offset, and kMain applies them. Both HSL conversions are put
 * in front of kMain in kStage because it calls them.
 */
#include "HueShift.h"

#include <framework/GlslSources.h>
#include <framework/PixelStage.h>

#include <algorithm>

namespace oxel::modules::hue_shift {

namespace fw = oxel::framework;

namespace {

const std::string kUniforms = "uniform float STAGE_shift;\n"
                              "uniform float STAGE_saturation;\n"
                              "uniform float STAGE_lightness;\n";

// Works on straight colour and multiplies by alpha again at the end. fract wraps the hue either
// way: 0.1 with a shift of -0.25 gives 0.85. Saturation and lightness can leave the range, such as
// 0.8 * 2 = 1.6, so hsl is clamped before the way back to RGB.
const std::string kMain = "vec4 STAGE_Apply(vec4 c)\n"
                          "{\n"
                          "\tif (c.a > 0.0)\n"
                          "\t\tc.rgb /= c.a;\n"
                          "\tfloat achromatic = 0.0;\n"
                          "\tvec3 hsl = STAGE_RGBToHSL(c.rgb, achromatic);\n"
                          "\thsl.x = fract(hsl.x + STAGE_shift);\n"
                          "\thsl.y *= STAGE_saturation;\n"
                          "\thsl.z += STAGE_lightness;\n"
                          "\thsl = clamp(hsl, 0.0, 1.0);\n"
                          "\treturn vec4(STAGE_HSLToRGB(hsl) * c.a, c.a);\n"
                          "}\n";

const std::string kStage = kUniforms + fw::StageRGBToHSLSource() + fw::StageHSLToRGBSource() + kMain;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Hue Shift", "shift", 1, false, 0.0f);
    define.Float(u"Saturation", "saturation", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Lightness", "lightness", 1, -100.0f, 100.0f, 0.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    // Degrees to turns, so 90 gives 0.25; whole turns need no reduction here, since the shader
    // takes the fraction.
    const float shift = api->getAngle(host, "shift", time) / 360.0f;
    // -100 gives 0 (grey), 0 gives 1 (no change) and 100 gives 2.
    const float saturation = std::clamp(api->getFloat(host, "saturation", time) * 0.01f + 1.0f, 0.0f, 2.0f);
    const float lightness = std::clamp(api->getFloat(host, "lightness", time) * 0.01f, -1.0f, 1.0f);
    uniforms.SetUniform1f("STAGE_shift", shift);
    uniforms.SetUniform1f("STAGE_saturation", saturation);
    uniforms.SetUniform1f("STAGE_lightness", lightness);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Hue Shift Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xD291D933, 0x4138FD02, 0x22A24BA3, 0xBEFE3FD5},
         u"Hue Shift",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::hue_shift

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hue_shift::Definition())

/*
 * Scales each pixel's alpha by a ramp over its brightness. Values hands the parameters to the GLSL
 * stage as they are, without scaling, and the shader picks the brightness formula and the
 * direction from the choice values.
 */
#include "LuminanceKey.h"

#include <framework/PixelStage.h>

namespace oxel::modules::luminance_key {

namespace fw = oxel::framework;

namespace {

const char* const kStage =
    "uniform float STAGE_threshold;\n"
    "uniform float STAGE_tolerance;\n"
    "uniform int STAGE_viewMatte;\n"
    "uniform int STAGE_keyType;\n"
    "uniform int STAGE_brightnessUsed;\n"
    "vec4 STAGE_Apply(vec4 c)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tfloat l;\n"
    "\tif (STAGE_brightnessUsed == 0)\n"
    "\t\tl = 0.3 * (c.r + c.g + c.b);\n"
    "\telse if (STAGE_brightnessUsed == 1)\n"
    "\t\tl = 0.5 * (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b));\n"
    "\telse\n"
    "\t\tl = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
    "\tfloat m = clamp((l - STAGE_threshold) / (STAGE_tolerance * 2.0) + 0.5, 0.0, 1.0);\n"
    "\tif (STAGE_keyType == 1)\n"
    "\t\tm = 1.0 - m;\n"
    "\tc.a *= m;\n"
    "\tif (STAGE_viewMatte > 0)\n"
    "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
    "\treturn vec4(c.rgb * c.a, c.a);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // These numbers are compared in the shader, where 0 keeps the bright side and 1 the dark side.
    static const std::int32_t kKeyTypes[2] = {0, 1};
    static const std::int32_t kBrightnessValues[3] = {0, 1, 2};
    define.Choice(u"Key Type", "keyType", 1, u"Key Out Darker|Key Out Brighter", kKeyTypes, 0);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 1.0f, 0.5f, 2);
    // Above zero, because the shader divides by twice the tolerance.
    define.Float(u"Tolerance", "tolerance", 1, 0.001f, 1.0f, 0.01f, 2);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    define.Choice(u"Brightness used", "brightnessUsed", 1, u"Intensity|Lightness|Luminosity",
                  kBrightnessValues, 2);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float threshold = api->getFloat(host, "threshold", time);
    const float tolerance = api->getFloat(host, "tolerance", time);
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    const int keyType = api->getChoice(host, "keyType", time);
    const int brightnessUsed = api->getChoice(host, "brightnessUsed", time);
    uniforms.SetUniform1f("STAGE_threshold", threshold);
    uniforms.SetUniform1f("STAGE_tolerance", tolerance);
    uniforms.SetUniform1i("STAGE_viewMatte", viewMatte);
    uniforms.SetUniform1i("STAGE_keyType", keyType);
    uniforms.SetUniform1i("STAGE_brightnessUsed", brightnessUsed);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Static like the definition, which points to it.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Luminance Key Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xE1FEE0CB, 0x43BFC0DE, 0xE2C8BB88, 0x9A6BBE54},
         u"Luminance Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::luminance_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::luminance_key::Definition())

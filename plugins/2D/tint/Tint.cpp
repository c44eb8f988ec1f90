/*
 * Reduces each pixel to one brightness, uses it to pick a colour between two chosen ones, and
 * mixes that with the original colour. Values supplies the colours, the amount and the brightness
 * formula as uniforms for the current frame, and the GLSL text applies them per pixel. The module
 * has no render callback of its own, as the definition points to this pair as a stage.
 */
#include "Tint.h"

#include <framework/PixelStage.h>

namespace oxel::modules::tint {

namespace fw = oxel::framework;

namespace {

// Works on straight colour and multiplies by alpha again at the end, so the alpha is kept. With
// the default colours and formula, pure red has brightness 0.11 * 0 + 0.59 * 0 + 0.3 = 0.3 and
// maps to grey 0.3; an amount of 0.5 then gives (0.65, 0.15, 0.15). Brightness 0 gives newBlack
// and 1 gives newWhite.
const char* const kStage = "uniform vec3 STAGE_newWhite;\n"
                           "uniform vec3 STAGE_newBlack;\n"
                           "uniform float STAGE_amountToTint;\n"
                           "uniform int STAGE_brightnessUsed;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tfloat b;\n"
                           "\tif (STAGE_brightnessUsed == 0)\n"
                           "\t\tb = 0.3 * (c.r + c.g + c.b);\n"
                           "\telse if (STAGE_brightnessUsed == 1)\n"
                           "\t\tb = (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b)) * 0.5;\n"
                           "\telse\n"
                           "\t\tb = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                           "\tvec3 tinted = mix(STAGE_newBlack, STAGE_newWhite, b);\n"
                           "\tc.rgb = mix(c.rgb, tinted, STAGE_amountToTint);\n"
                           "\treturn vec4(c.rgb * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // Each value selects a formula in the shader, in label order. Its last branch takes 2 and any
    // other number, so a new entry needs a branch of its own.
    static const std::int32_t kBrightnessValues[3] = {0, 1, 2};
    define.Choice(u"Brightness used", "brightnessUsed", 1, u"Intensity|Lightness|Luminosity",
                  kBrightnessValues, 2);
    define.Color(u"Map Black To", "newBlack", 1, 0.0f, 0.0f, 0.0f);
    define.Color(u"Map White To", "newWhite", 1, 1.0f, 1.0f, 1.0f);
    define.Float(u"Amount to Tint", "amountToTint", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float white[3], black[3];
    api->getColor(host, "newWhite", time, &white[0], &white[1], &white[2]);
    api->getColor(host, "newBlack", time, &black[0], &black[1], &black[2]);
    // Percentage to mix factor: 0 leaves the colour as it was, and 100 replaces it by the tinted
    // one.
    const float amount = api->getFloat(host, "amountToTint", time) * 0.01f;
    const int used = api->getChoice(host, "brightnessUsed", time);
    uniforms.SetUniform3f("STAGE_newWhite", white[0], white[1], white[2]);
    uniforms.SetUniform3f("STAGE_newBlack", black[0], black[1], black[2]);
    uniforms.SetUniform1f("STAGE_amountToTint", amount);
    uniforms.SetUniform1i("STAGE_brightnessUsed", used);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The definition keeps this object's address, so it cannot be an ordinary local.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Tint Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xA1D3D96C, 0x45C3632A, 0xE001B781, 0x729A1FE3},
         u"Tint",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::tint

OXEL_MODULE_ENTRY_POINTS(oxel::modules::tint::Definition())

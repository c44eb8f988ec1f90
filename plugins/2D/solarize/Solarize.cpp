/*
 * Folds the tones of each colour channel around a threshold and then grades the result, as a
 * per-pixel stage without a render callback of its own. The definition points to a stage made of
 * the GLSL text and the Values callback, which reads the properties at the frame's time and fills
 * the uniforms that the text declares. Property keys link QueryProperties to Values, and uniform
 * names link Values to the shader, so a rename has to be made on both sides.
 */
#include "Solarize.h"

#include <framework/PixelStage.h>

namespace oxel::modules::solarize {

namespace fw = oxel::framework;

namespace {

const char* const kStage = "uniform float STAGE_threshold;\n"
                           "uniform float STAGE_saturation;\n"
                           "uniform float STAGE_brightness;\n"
                           "uniform float STAGE_offset;\n"
                           "uniform int STAGE_invert;\n"
                           "float STAGE_Fold(float x)\n"
                           "{\n"
                           "\tif (STAGE_threshold >= 0.5)\n"
                           "\t{\n"
                           "\t\tif (x >= STAGE_threshold)\n"
                           "\t\t\tx = 2.0 * STAGE_threshold - x;\n"
                           "\t}\n"
                           "\telse if (x >= STAGE_threshold)\n"
                           "\t\tx = 1.0 - x;\n"
                           "\telse if (STAGE_threshold > 0.0)\n"
                           "\t\tx = (x / STAGE_threshold) * (1.0 - STAGE_threshold);\n"
                           "\treturn x;\n"
                           "}\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tvec3 rgb = vec3(STAGE_Fold(c.r), STAGE_Fold(c.g), STAGE_Fold(c.b));\n"
                           "\tif (STAGE_invert > 0)\n"
                           "\t\trgb = 1.0 - rgb;\n"
                           "\tfloat p = 0.33 * rgb.r + 0.56 * rgb.g + 0.11 * rgb.b;\n"
                           "\trgb = p + (rgb - p) * STAGE_saturation;\n"
                           "\trgb += STAGE_offset;\n"
                           "\trgb *= STAGE_brightness;\n"
                           "\treturn vec4(rgb * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 1.0f, 0.5f, 2);
    define.Float(u"Saturation", "saturation", 1, 0.0f, 5.0f, 1.0f, 2);
    define.Bool(u"Invert", "invert", 1, false);
    define.Float(u"Brightness", "brightness", 1, 0.0f, 5.0f, 1.0f, 2);
    // The shader adds the offset before it multiplies by brightness, so brightness scales it too:
    // 0.4 with offset 0.1 and brightness 2 gives 1.0.
    define.Float(u"Offset", "offset", 1, -1.0f, 1.0f, 0.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float threshold = api->getFloat(host, "threshold", time);
    const float saturation = api->getFloat(host, "saturation", time);
    const float brightness = api->getFloat(host, "brightness", time);
    const float offset = api->getFloat(host, "offset", time);
    // Passed as an integer because the shader declares the uniform as int and tests it against 0.
    const int invert = api->getBool(host, "invert", time) ? 1 : 0;
    uniforms.SetUniform1f("STAGE_threshold", threshold);
    uniforms.SetUniform1f("STAGE_saturation", saturation);
    uniforms.SetUniform1f("STAGE_brightness", brightness);
    uniforms.SetUniform1f("STAGE_offset", offset);
    uniforms.SetUniform1i("STAGE_invert", invert);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Static like the definition below, which keeps its address.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Solarize Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x41E60767, 0x47F0A1C7, 0xBB47EA99, 0x0BF4DA29},
         u"Solarize",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::solarize

OXEL_MODULE_ENTRY_POINTS(oxel::modules::solarize::Definition())

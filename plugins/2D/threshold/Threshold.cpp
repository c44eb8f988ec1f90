/*
 * Turns each pixel into one of two colours, depending on whether a brightness or channel value
 * reaches the threshold, and keeps its alpha. The work is a per-pixel stage: Values reads the
 * properties at the frame's time and sets the uniforms, and the GLSL text does the comparison. The
 * definition ties the two together through a pointer to the stage.
 */
#include "Threshold.h"

#include <framework/PixelStage.h>

namespace oxel::modules::threshold {

namespace fw = oxel::framework;

namespace {

const char* const kStage = "uniform float STAGE_threshold;\n"
                           "uniform vec3 STAGE_color1;\n"
                           "uniform vec3 STAGE_color2;\n"
                           "uniform int STAGE_source;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tfloat value = 0.0;\n"
                           "\tif (STAGE_source == 0)\n"
                           "\t\tvalue = c.r;\n"
                           "\telse if (STAGE_source == 1)\n"
                           "\t\tvalue = c.g;\n"
                           "\telse if (STAGE_source == 2)\n"
                           "\t\tvalue = c.b;\n"
                           "\telse if (STAGE_source == 3)\n"
                           "\t\tvalue = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                           "\telse if (STAGE_source == 4)\n"
                           "\t\tvalue = (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b)) * 0.5;\n"
                           "\telse if (STAGE_source == 5)\n"
                           "\t\tvalue = (c.r + c.g + c.b) * 0.3333333;\n"
                           "\tc.rgb = value >= STAGE_threshold ? STAGE_color1 : STAGE_color2;\n"
                           "\treturn vec4(clamp(c.rgb, 0.0, 1.0) * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // The values match the source numbers tested in the shader, in the order of the labels below;
    // the default 4 is Lightness.
    static const std::int32_t kSourceValues[6] = {0, 1, 2, 3, 4, 5};
    define.Float(u"Threshold", "threshold", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    define.Color(u"Color 1", "color1", 1, 1.0f, 1.0f, 1.0f);
    define.Color(u"Color 2", "color2", 1, 0.0f, 0.0f, 0.0f);
    define.Choice(u"Source", "source", 1, u"Red|Green|Blue|Luminance|Lightness|Average", kSourceValues, 4);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float one[3], two[3];
    api->getColor(host, "color1", time, &one[0], &one[1], &one[2]);
    api->getColor(host, "color2", time, &two[0], &two[1], &two[2]);
    // Brings the percentage to the 0 to 1 scale of the colour channels, so 50 is compared as 0.5.
    // At 0, every pixel with a value of 0 or more takes color1.
    const float threshold = api->getFloat(host, "threshold", time) * 0.01f;
    const int source = api->getChoice(host, "source", time);
    uniforms.SetUniform1f("STAGE_threshold", threshold);
    uniforms.SetUniform3f("STAGE_color1", one[0], one[1], one[2]);
    uniforms.SetUniform3f("STAGE_color2", two[0], two[1], two[2]);
    uniforms.SetUniform1i("STAGE_source", source);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Kept static because the definition below refers to it by address.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Threshold Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x0B15FD93, 0x4356D597, 0x60A02F9D, 0xCF89C19F},
         u"Threshold",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::threshold

OXEL_MODULE_ENTRY_POINTS(oxel::modules::threshold::Definition())

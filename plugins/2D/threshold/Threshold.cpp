#include "Threshold.h"

#include <framework/SinglePass.h>

namespace oxel::modules::threshold {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "Threshold";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float threshold;\n"
                              "uniform vec3 color1;\n"
                              "uniform vec3 color2;\n"
                              "uniform int source;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tfloat value = 0.0;\n"
                              "\tif (source == 0)\n"
                              "\t\tvalue = c.r;\n"
                              "\telse if (source == 1)\n"
                              "\t\tvalue = c.g;\n"
                              "\telse if (source == 2)\n"
                              "\t\tvalue = c.b;\n"
                              "\telse if (source == 3)\n"
                              "\t\tvalue = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                              "\telse if (source == 4)\n"
                              "\t\tvalue = (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b)) * 0.5;\n"
                              "\telse if (source == 5)\n"
                              "\t\tvalue = (c.r + c.g + c.b) * 0.3333333;\n"
                              "\tc.rgb = value >= threshold ? color1 : color2;\n"
                              "\tgl_FragColor = vec4(clamp(c.rgb, 0.0, 1.0) * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kSourceValues[6] = {0, 1, 2, 3, 4, 5};
    define.Float(u"Threshold", "threshold", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    define.Color(u"Color 1", "color1", 1, 1.0f, 1.0f, 1.0f);
    define.Color(u"Color 2", "color2", 1, 0.0f, 0.0f, 0.0f);
    define.Choice(u"Source", "source", 1, u"Red|Green|Blue|Luminance|Lightness|Average", kSourceValues, 4);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Threshold Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    float one[3], two[3];
    api->getColor(host, "color1", time, &one[0], &one[1], &one[2]);
    api->getColor(host, "color2", time, &two[0], &two[1], &two[2]);
    const float threshold = api->getFloat(host, "threshold", time) * 0.01f;
    const int source = api->getChoice(host, "source", time);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("threshold", threshold);
        data.SetUniform3f("color1", one[0], one[1], one[2]);
        data.SetUniform3f("color2", two[0], two[1], two[2]);
        data.SetUniform1i("source", source);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x0B15FD93, 0x4356D597, 0x60A02F9D, 0xCF89C19F},
         u"Threshold",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::threshold

OXEL_MODULE_ENTRY_POINTS(oxel::modules::threshold::Definition())

#include "Solarize.h"

#include <framework/SinglePass.h>

namespace oxel::modules::solarize {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "solarize";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float threshold;\n"
                              "uniform float saturation;\n"
                              "uniform float brightness;\n"
                              "uniform float offset;\n"
                              "uniform int invert;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "float Fold(float x)\n"
                              "{\n"
                              "\tif (threshold >= 0.5)\n"
                              "\t{\n"
                              "\t\tif (x >= threshold)\n"
                              "\t\t\tx = 2.0 * threshold - x;\n"
                              "\t}\n"
                              "\telse if (x >= threshold)\n"
                              "\t\tx = 1.0 - x;\n"
                              "\telse if (threshold > 0.0)\n"
                              "\t\tx = (x / threshold) * (1.0 - threshold);\n"
                              "\treturn x;\n"
                              "}\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tvec3 rgb = vec3(Fold(c.r), Fold(c.g), Fold(c.b));\n"
                              "\tif (invert > 0)\n"
                              "\t\trgb = 1.0 - rgb;\n"
                              "\tfloat p = 0.33 * rgb.r + 0.56 * rgb.g + 0.11 * rgb.b;\n"
                              "\trgb = p + (rgb - p) * saturation;\n"
                              "\trgb += offset;\n"
                              "\trgb *= brightness;\n"
                              "\tgl_FragColor = vec4(rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 1.0f, 0.5f, 2);
    define.Float(u"Saturation", "saturation", 1, 0.0f, 5.0f, 1.0f, 2);
    define.Bool(u"Invert", "invert", 1, false);
    define.Float(u"Brightness", "brightness", 1, 0.0f, 5.0f, 1.0f, 2);
    define.Float(u"Offset", "offset", 1, -1.0f, 1.0f, 0.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Solarize Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float threshold = api->getFloat(host, "threshold", time);
    const float saturation = api->getFloat(host, "saturation", time);
    const float brightness = api->getFloat(host, "brightness", time);
    const float offset = api->getFloat(host, "offset", time);
    const int invert = api->getBool(host, "invert", time) ? 1 : 0;
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("threshold", threshold);
        data.SetUniform1f("saturation", saturation);
        data.SetUniform1f("brightness", brightness);
        data.SetUniform1f("offset", offset);
        data.SetUniform1i("invert", invert);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x41E60767, 0x47F0A1C7, 0xBB47EA99, 0x0BF4DA29},
         u"Solarize",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::solarize

OXEL_MODULE_ENTRY_POINTS(oxel::modules::solarize::Definition())

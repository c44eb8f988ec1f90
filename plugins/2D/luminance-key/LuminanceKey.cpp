#include "LuminanceKey.h"

#include <framework/SinglePass.h>

namespace oxel::modules::luminance_key {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "luminance-key";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float threshold;\n"
                              "uniform float tolerance;\n"
                              "uniform int viewMatte;\n"
                              "uniform int keyType;\n"
                              "uniform int brightnessUsed;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tfloat l;\n"
                              "\tif (brightnessUsed == 0)\n"
                              "\t\tl = 0.3 * (c.r + c.g + c.b);\n"
                              "\telse if (brightnessUsed == 1)\n"
                              "\t\tl = 0.5 * (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b));\n"
                              "\telse\n"
                              "\t\tl = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                              "\tfloat m = clamp((l - threshold) / (tolerance * 2.0) + 0.5, 0.0, 1.0);\n"
                              "\tif (keyType == 1)\n"
                              "\t\tm = 1.0 - m;\n"
                              "\tc.a *= m;\n"
                              "\tif (viewMatte > 0)\n"
                              "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
                              "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kKeyTypes[2] = {0, 1};
    static const std::int32_t kBrightnessValues[3] = {0, 1, 2};
    define.Choice(u"Key Type", "keyType", 1, u"Key Out Darker|Key Out Brighter", kKeyTypes, 0);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 1.0f, 0.5f, 2);
    define.Float(u"Tolerance", "tolerance", 1, 0.001f, 1.0f, 0.01f, 2);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    define.Choice(u"Brightness used", "brightnessUsed", 1, u"Intensity|Lightness|Luminosity",
                  kBrightnessValues, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Luminance Key Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float threshold = api->getFloat(host, "threshold", time);
    const float tolerance = api->getFloat(host, "tolerance", time);
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    const int keyType = api->getChoice(host, "keyType", time);
    const int brightnessUsed = api->getChoice(host, "brightnessUsed", time);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("threshold", threshold);
        data.SetUniform1f("tolerance", tolerance);
        data.SetUniform1i("viewMatte", viewMatte);
        data.SetUniform1i("keyType", keyType);
        data.SetUniform1i("brightnessUsed", brightnessUsed);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xE1FEE0CB, 0x43BFC0DE, 0xE2C8BB88, 0x9A6BBE54},
         u"Luminance Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::luminance_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::luminance_key::Definition())

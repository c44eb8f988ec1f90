#include "Tint.h"

#include <framework/SinglePass.h>

namespace oxel::modules::tint {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "tint";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform vec3 newWhite;\n"
                              "uniform vec3 newBlack;\n"
                              "uniform float amountToTint;\n"
                              "uniform int brightnessUsed;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tfloat b;\n"
                              "\tif (brightnessUsed == 0)\n"
                              "\t\tb = 0.3 * (c.r + c.g + c.b);\n"
                              "\telse if (brightnessUsed == 1)\n"
                              "\t\tb = (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b)) * 0.5;\n"
                              "\telse\n"
                              "\t\tb = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                              "\tvec3 tinted = mix(newBlack, newWhite, b);\n"
                              "\tc.rgb = mix(c.rgb, tinted, amountToTint);\n"
                              "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kBrightnessValues[3] = {0, 1, 2};
    define.Choice(u"Brightness used", "brightnessUsed", 1, u"Intensity|Lightness|Luminosity",
                  kBrightnessValues, 2);
    define.Color(u"Map Black To", "newBlack", 1, 0.0f, 0.0f, 0.0f);
    define.Color(u"Map White To", "newWhite", 1, 1.0f, 1.0f, 1.0f);
    define.Float(u"Amount to Tint", "amountToTint", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Tint Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    float white[3], black[3];
    api->getColor(host, "newWhite", time, &white[0], &white[1], &white[2]);
    api->getColor(host, "newBlack", time, &black[0], &black[1], &black[2]);
    const float amount = api->getFloat(host, "amountToTint", time) * 0.01f;
    const int used = api->getChoice(host, "brightnessUsed", time);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform3f("newWhite", white[0], white[1], white[2]);
        data.SetUniform3f("newBlack", black[0], black[1], black[2]);
        data.SetUniform1f("amountToTint", amount);
        data.SetUniform1i("brightnessUsed", used);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xA1D3D96C, 0x45C3632A, 0xE001B781, 0x729A1FE3},
         u"Tint",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::tint

OXEL_MODULE_ENTRY_POINTS(oxel::modules::tint::Definition())

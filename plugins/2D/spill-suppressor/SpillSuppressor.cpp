#include "SpillSuppressor.h"

#include <framework/SinglePass.h>

namespace oxel::modules::spill_suppressor {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "spill-suppressor";

// Works on the premultiplied values directly, as the screen colour was mixed in premultiplied.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform int screenColor;\n"
                              "uniform int suppressionType;\n"
                              "uniform float strength;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tvec4 o = c;\n"
                              "\tfloat v;\n"
                              "\tif (screenColor == 0)\n"
                              "\t{\n"
                              "\t\tif (suppressionType == 0)\n"
                              "\t\t\tc.r = min(c.r, c.b);\n"
                              "\t\telse\n"
                              "\t\t{\n"
                              "\t\t\tv = (c.g + c.b) * 0.5;\n"
                              "\t\t\tif (c.r > v)\n"
                              "\t\t\t{\n"
                              "\t\t\t\tc.r = v;\n"
                              "\t\t\t\tif (c.g > c.b)\n"
                              "\t\t\t\t\tc.b = v;\n"
                              "\t\t\t}\n"
                              "\t\t}\n"
                              "\t}\n"
                              "\telse if (screenColor == 1)\n"
                              "\t{\n"
                              "\t\tif (suppressionType == 0)\n"
                              "\t\t\tc.g = min(c.r, c.g);\n"
                              "\t\telse\n"
                              "\t\t{\n"
                              "\t\t\tv = (c.b + c.r) * 0.5;\n"
                              "\t\t\tif (c.g > v)\n"
                              "\t\t\t{\n"
                              "\t\t\t\tc.g = v;\n"
                              "\t\t\t\tif (c.b > c.r)\n"
                              "\t\t\t\t\tc.r = v;\n"
                              "\t\t\t}\n"
                              "\t\t}\n"
                              "\t}\n"
                              "\telse\n"
                              "\t{\n"
                              "\t\tif (suppressionType == 0)\n"
                              "\t\t\tc.b = min(c.g, c.b);\n"
                              "\t\telse\n"
                              "\t\t{\n"
                              "\t\t\tv = (c.g + c.r) * 0.5;\n"
                              "\t\t\tif (c.b > v)\n"
                              "\t\t\t{\n"
                              "\t\t\t\tc.b = v;\n"
                              "\t\t\t\tif (c.g > c.r)\n"
                              "\t\t\t\t\tc.r = v;\n"
                              "\t\t\t}\n"
                              "\t\t}\n"
                              "\t}\n"
                              "\tgl_FragColor = mix(o, c, strength);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kScreenValues[3] = {0, 1, 2};
    static const std::int32_t kTypeValues[2] = {0, 1};
    define.Choice(u"Screen Color", "screenColor", 1, u"Red|Green|Blue", kScreenValues, 1);
    define.Float(u"Strength", "strength", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Choice(u"Suppression Type", "suppressionType", 1, u"Standard|Extended", kTypeValues, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Spill Removal Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const int screen = api->getChoice(host, "screenColor", time);
    const int type = api->getChoice(host, "suppressionType", time);
    const float strength = api->getFloat(host, "strength", time);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1i("screenColor", screen);
        data.SetUniform1i("suppressionType", type);
        data.SetUniform1f("strength", strength);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x420D31A1, 0x4EDF1EBE, 0xD6BA0FBF, 0xCBC0891A},
         u"Spill Removal",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::spill_suppressor

OXEL_MODULE_ENTRY_POINTS(oxel::modules::spill_suppressor::Definition())

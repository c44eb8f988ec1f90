#include "ColorDifferenceKey.h"

#include <framework/SinglePass.h>

namespace oxel::modules::color_difference_key {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "colorDiffKey";

// Min equal to Max would divide by zero: the matte is then a step at Min. Min above Max keeps
// working as an inverted ramp.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float matteMin;\n"
                              "uniform float matteMax;\n"
                              "uniform float gamma;\n"
                              "uniform int viewMatte;\n"
                              "uniform int screenColor;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tvec3 p;\n"
                              "\tif (screenColor == 0)\n"
                              "\t\tp = c.grb;\n"
                              "\telse if (screenColor == 1)\n"
                              "\t\tp = c.rgb;\n"
                              "\telse\n"
                              "\t\tp = c.rbg;\n"
                              "\tfloat m = 1.0 - (p.y - max(p.x, p.z));\n"
                              "\tm = pow(m, 1.0 / gamma);\n"
                              "\tfloat range = matteMax - matteMin;\n"
                              "\tif (abs(range) < 1e-6)\n"
                              "\t\tm = m >= matteMin ? 1.0 : 0.0;\n"
                              "\telse\n"
                              "\t\tm = clamp((m - matteMin) / range, 0.0, 1.0);\n"
                              "\tc.a *= m;\n"
                              "\tif (viewMatte > 0)\n"
                              "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
                              "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kScreenValues[3] = {0, 1, 2};
    define.Choice(u"Screen Color", "screenColor", 1, u"Red|Green|Blue", kScreenValues, 1);
    define.Float(u"Min", "matteMin", 1, 0.0f, 1.0f, 0.65f, 2);
    define.Float(u"Max", "matteMax", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Float(u"Gamma", "gamma", 1, 0.01f, 5.0f, 1.0f, 2);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Color Difference Key Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float matteMin = api->getFloat(host, "matteMin", time);
    const float matteMax = api->getFloat(host, "matteMax", time);
    const float gamma = api->getFloat(host, "gamma", time);
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    const int screen = api->getChoice(host, "screenColor", time);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("matteMin", matteMin);
        data.SetUniform1f("matteMax", matteMax);
        data.SetUniform1f("gamma", gamma);
        data.SetUniform1i("viewMatte", viewMatte);
        data.SetUniform1i("screenColor", screen);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x879186EC, 0x43276D8D, 0x253063A7, 0x85106620},
         u"Color Difference Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::color_difference_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::color_difference_key::Definition())

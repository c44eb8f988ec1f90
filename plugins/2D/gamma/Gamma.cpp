#include "Gamma.h"

#include <framework/SinglePass.h>

namespace oxel::modules::gamma {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "gamma";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float redGammaExponent;\n"
                              "uniform float greenGammaExponent;\n"
                              "uniform float blueGammaExponent;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "float Raise(float x, float e)\n"
                              "{\n"
                              "\tif (e == 0.0)\n"
                              "\t\treturn 0.0;\n"
                              "\treturn pow(x, e);\n"
                              "}\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tc.rgb = vec3(Raise(c.r, redGammaExponent), Raise(c.g, greenGammaExponent),\n"
                              "\t\tRaise(c.b, blueGammaExponent));\n"
                              "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Red Gamma", "redGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    define.Float(u"Green Gamma", "greenGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    define.Float(u"Blue Gamma", "blueGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Gamma Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const int time = fw::RenderRecordOf(api).time;
    // Gamma 0 blacks the channel out (exponent 0 is the shader's sign for it).
    const auto exponent = [&](const char* key) {
        const float g = api->getFloat(host, key, time);
        return g == 0.0f ? 0.0f : 1.0f / g;
    };
    const float r = exponent("redGamma"), g = exponent("greenGamma"), b = exponent("blueGamma");
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("redGammaExponent", r);
        data.SetUniform1f("greenGammaExponent", g);
        data.SetUniform1f("blueGammaExponent", b);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x59BD54B1, 0x4DBBEF43, 0xA6F9B3B1, 0xB3345E4E},
         u"Gamma",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::gamma

OXEL_MODULE_ENTRY_POINTS(oxel::modules::gamma::Definition())

#include "Fill.h"

#include <framework/SinglePass.h>

namespace oxel::modules::fill {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "Fill";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform vec3 fillColor;\n"
                              "uniform float blendAmount;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tc.rgb = mix(c.rgb, fillColor * c.a, blendAmount);\n"
                              "\tgl_FragColor = c;\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Color(u"Color", "fillColor", 1, 1.0f, 1.0f, 1.0f);
    define.Float(u"Blend Amount", "blendAmount", 1, 0.0f, 100.0f, 75.0f, 1, u"%");
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Fill Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    float colour[3];
    api->getColor(host, "fillColor", time, &colour[0], &colour[1], &colour[2]);
    const float amount = api->getFloat(host, "blendAmount", time) * 0.01f;
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform3f("fillColor", colour[0], colour[1], colour[2]);
        data.SetUniform1f("blendAmount", amount);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x08CF3DA2, 0x4A5759FB, 0xF331B2AC, 0x93D4EF4C},
         u"Fill Color",
         u"Generate",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::fill

OXEL_MODULE_ENTRY_POINTS(oxel::modules::fill::Definition())

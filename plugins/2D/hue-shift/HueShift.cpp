#include "HueShift.h"

#include <framework/GlslSources.h>
#include <framework/SinglePass.h>

#include <algorithm>

namespace oxel::modules::hue_shift {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "hue-shift";

const std::string kUniforms = "uniform sampler2D textureMap;\n"
                              "uniform float shift;\n"
                              "uniform float saturation;\n"
                              "uniform float lightness;\n"
                              "varying vec2 ex_TexCoord;\n";

const std::string kMain = "void main()\n"
                          "{\n"
                          "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                          "\tif (c.a > 0.0)\n"
                          "\t\tc.rgb /= c.a;\n"
                          "\tfloat achromatic = 0.0;\n"
                          "\tvec3 hsl = RGBToHSL(c.rgb, achromatic);\n"
                          "\thsl.x = fract(hsl.x + shift);\n"
                          "\thsl.y *= saturation;\n"
                          "\thsl.z += lightness;\n"
                          "\thsl = clamp(hsl, 0.0, 1.0);\n"
                          "\tgl_FragColor = vec4(HSLToRGB(hsl) * c.a, c.a);\n"
                          "}\n";

const std::string kFragment = kUniforms + fw::RGBToHSLSource() + fw::HSLToRGBSource() + kMain;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Hue Shift", "shift", 1, false, 0.0f);
    define.Float(u"Saturation", "saturation", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Lightness", "lightness", 1, -100.0f, 100.0f, 0.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Hue Shift Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float shift = api->getAngle(host, "shift", time) / 360.0f;
    const float saturation = std::clamp(api->getFloat(host, "saturation", time) * 0.01f + 1.0f, 0.0f, 2.0f);
    const float lightness = std::clamp(api->getFloat(host, "lightness", time) * 0.01f, -1.0f, 1.0f);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("shift", shift);
        data.SetUniform1f("saturation", saturation);
        data.SetUniform1f("lightness", lightness);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xD291D933, 0x4138FD02, 0x22A24BA3, 0xBEFE3FD5},
         u"Hue Shift",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::hue_shift

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hue_shift::Definition())

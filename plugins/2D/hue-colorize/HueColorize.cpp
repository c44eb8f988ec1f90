/*
 * Each pixel is converted to HSL in one shader pass, its hue pulled towards a chosen one, its
 * saturation scaled and its lightness shifted, and then converted back with alpha kept. Render
 * turns the host's parameter values into the shader's ranges and passes them as uniforms to the
 * program RenderSetup built.
 */
#include "HueColorize.h"

#include <framework/GlslSources.h>
#include <framework/SinglePass.h>

#include <algorithm>

namespace oxel::modules::hue_colorize {

namespace fw = oxel::framework;

namespace {

// RenderSetup registers the program under this name and Render looks it up by it.
const char* const kProgram = "hue-colorize";

const std::string kUniforms = "uniform sampler2D textureMap;\n"
                              "uniform float hue;\n"
                              "uniform float strength;\n"
                              "uniform float saturation;\n"
                              "uniform float lightness;\n"
                              "varying vec2 ex_TexCoord;\n";

// The hue moves straight along 0 to 1, not round the wheel: 0.9 halfway to 0.1 gives 0.5. A
// saturation factor of 1 changes nothing, while 1.5 turns 0.2 into (0.2 + 0.25) * 1.5 = 0.675 and
// gives even greys some colour. Factors below 1 can go negative, which the clamp holds at 0.
const std::string kMain = "void main()\n"
                          "{\n"
                          "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                          "\tif (c.a > 0.0)\n"
                          "\t\tc.rgb /= c.a;\n"
                          "\tfloat achromatic = 0.0;\n"
                          "\tvec3 hsl = RGBToHSL(c.rgb, achromatic);\n"
                          "\thsl.x = mix(hsl.x, fract(hue), strength);\n"
                          "\thsl.y = (hsl.y + (saturation - 1.0) * 0.5) * saturation;\n"
                          "\thsl.z += lightness;\n"
                          "\thsl = clamp(hsl, 0.0, 1.0);\n"
                          "\tgl_FragColor = vec4(HSLToRGB(hsl) * c.a, c.a);\n"
                          "}\n";

// GLSL needs the conversion functions declared before main calls them.
const std::string kFragment = kUniforms + fw::RGBToHSLSource() + fw::HSLToRGBSource() + kMain;

// The defaults are not neutral: full strength at hue 0 turns coloured pixels red, while greys stay
// grey.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Hue", "hue", 1, false, 0.0f);
    define.Float(u"Hue Strength", "strength", 1, 0.0f, 100.0f, 100.0f, 1, u"%");
    define.Float(u"Saturation", "saturation", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Lightness", "lightness", 1, -100.0f, 100.0f, 0.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Hue Colorize Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    // Turns rather than degrees, left unclamped because the shader keeps the fraction: 450 degrees
    // gives 1.25, read as 0.25.
    const float hue = api->getAngle(host, "hue", time) / 360.0f;
    const float strength = std::clamp(api->getFloat(host, "strength", time) * 0.01f, 0.0f, 1.0f);
    // -100 becomes 0, 0 becomes 1 and 100 becomes 2.
    const float saturation = std::clamp(api->getFloat(host, "saturation", time) * 0.01f + 1.0f, 0.0f, 2.0f);
    const float lightness = std::clamp(api->getFloat(host, "lightness", time) * 0.01f, -1.0f, 1.0f);
    // The lambda captures locals by reference, so it must not be kept beyond this call.
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("hue", hue);
        data.SetUniform1f("strength", strength);
        data.SetUniform1f("saturation", saturation);
        data.SetUniform1f("lightness", lightness);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x564BB76E, 0x4962BDAB, 0xC55AA3AF, 0xAB575A58},
         u"Hue Colorize",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::hue_colorize

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hue_colorize::Definition())

#include "BrightnessContrast.h"

#include <framework/SinglePass.h>

#include <algorithm>

namespace oxel::modules::brightness_contrast {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "brightContrast";

// The straight colour's clamp(rgb * contrast + value, 0, 1) scaled by alpha, worked on the
// premultiplied colour as it is: no division, and so no branch for a transparent pixel, which the
// software rasteriser would run for every pixel anyway.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float contrast;\n"
                              "uniform float value;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tfloat a = max(c.a, 0.0);\n"
                              "\tgl_FragColor = vec4(clamp(c.rgb * contrast + value * a, 0.0, a), c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Brightness", "brightness", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Contrast", "contrast", 1, -100.0f, 100.0f, 0.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Brightness & Contrast Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const int time = fw::RenderRecordOf(api).time;
    // Clamped as well, since expressions can take the values beyond the sliders.
    const float b = std::clamp(api->getFloat(host, "brightness", time) * 0.005f, -0.5f, 0.5f);
    const float c = std::clamp(api->getFloat(host, "contrast", time) * 0.01f + 1.0f, 0.0f, 2.0f);
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("contrast", c);
        data.SetUniform1f("value", (b - 0.5f) * c + 0.5f);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x5A7F5517, 0x446E84D0, 0xACAD52AA, 0x584A7FE0},
         u"Brightness & Contrast",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::brightness_contrast

OXEL_MODULE_ENTRY_POINTS(oxel::modules::brightness_contrast::Definition())

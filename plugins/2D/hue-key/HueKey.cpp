#include "HueKey.h"

#include <framework/GlslSources.h>
#include <framework/SinglePass.h>

namespace oxel::modules::hue_key {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "hue-key";

const std::string kUniforms = "uniform sampler2D textureMap;\n"
                              "uniform vec3 leaveColor;\n"
                              "uniform float tolerance;\n"
                              "uniform float edgeSoftness;\n"
                              "uniform int matchColors;\n"
                              "uniform int invert;\n"
                              "uniform int viewMatte;\n"
                              "varying vec2 ex_TexCoord;\n";

const std::string kMain = "void main()\n"
                          "{\n"
                          "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                          "\tif (c.a > 0.0)\n"
                          "\t\tc.rgb /= c.a;\n"
                          "\tfloat d;\n"
                          "\tif (matchColors == 0)\n"
                          "\t\td = length(c.rgb - leaveColor) * 0.577350268;\n"
                          "\telse\n"
                          "\t{\n"
                          "\t\tfloat achromatic = 0.0;\n"
                          "\t\tfloat keyHue = RGBToHSL(leaveColor, achromatic).x;\n"
                          "\t\tfloat hue = RGBToHSL(c.rgb, achromatic).x;\n"
                          "\t\td = abs(keyHue - hue);\n"
                          "\t\td = min(d, 1.0 - d) * 2.0;\n"
                          "\t}\n"
                          "\td = clamp((d - tolerance) / edgeSoftness, 0.0, 1.0);\n"
                          "\tfloat k = invert == 1 ? 1.0 - d : d;\n"
                          "\tc.a = clamp(mix(c.a, 0.0, k), 0.0, 1.0);\n"
                          "\tif (viewMatte > 0)\n"
                          "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
                          "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                          "}\n";

const std::string kFragment = kUniforms + fw::RGBToHSLSource() + kMain;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kMatchValues[2] = {0, 1};
    define.Color(u"Color", "leaveColor", 1, 1.0f, 0.0f, 0.0f);
    define.Float(u"Tolerance", "tolerance", 1, 0.0f, 100.0f, 20.0f, 1, u"%");
    define.Float(u"Edge Softness", "edgeSoftness", 1, 0.01f, 100.0f, 0.01f, 1, u"%");
    define.Choice(u"Match Colors By", "matchColors", 1, u"RGB|Hue", kMatchValues, 1);
    define.Bool(u"Invert", "invert", 1, false);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Hue Key Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    float colour[3];
    api->getColor(host, "leaveColor", time, &colour[0], &colour[1], &colour[2]);
    const float tolerance = api->getFloat(host, "tolerance", time) * 0.01f;
    const float softness = api->getFloat(host, "edgeSoftness", time) * 0.01f;
    const int match = api->getChoice(host, "matchColors", time);
    // The shader's "invert" is set while the parameter is off: it then keys the colour out.
    const int invert = api->getBool(host, "invert", time) ? 0 : 1;
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform3f("leaveColor", colour[0], colour[1], colour[2]);
        data.SetUniform1f("tolerance", tolerance);
        data.SetUniform1f("edgeSoftness", softness);
        data.SetUniform1i("matchColors", match);
        data.SetUniform1i("invert", invert);
        data.SetUniform1i("viewMatte", viewMatte);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xA19E35FE, 0x4A854D3D, 0x9B2FC09C, 0xDCBF7FFD},
         u"Hue & RGB Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::hue_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hue_key::Definition())

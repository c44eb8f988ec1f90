/*
 * Fades pixels by how far their colour lies from a chosen one, on the GPU. QueryProperties
 * declares the parameters, Values turns them into uniforms for a render, and the GLSL in kStage
 * does the work pixel by pixel. Definition ties the three together. The uniform names in
 * kUniforms, kMain and Values have to agree, as they are matched by string.
 */
#include "HueKey.h"

#include <framework/GlslSources.h>
#include <framework/PixelStage.h>

namespace oxel::modules::hue_key {

namespace fw = oxel::framework;

namespace {

const std::string kUniforms = "uniform vec3 STAGE_leaveColor;\n"
                              "uniform float STAGE_tolerance;\n"
                              "uniform float STAGE_edgeSoftness;\n"
                              "uniform int STAGE_matchColors;\n"
                              "uniform int STAGE_invert;\n"
                              "uniform int STAGE_viewMatte;\n";

const std::string kMain = "vec4 STAGE_Apply(vec4 c)\n"
                          "{\n"
                          "\tif (c.a > 0.0)\n"
                          "\t\tc.rgb /= c.a;\n"
                          "\tfloat d;\n"
                          "\tif (STAGE_matchColors == 0)\n"
                          "\t\td = length(c.rgb - STAGE_leaveColor) * 0.577350268;\n"
                          "\telse\n"
                          "\t{\n"
                          "\t\tfloat achromatic = 0.0;\n"
                          "\t\tfloat keyHue = STAGE_RGBToHSL(STAGE_leaveColor, achromatic).x;\n"
                          "\t\tfloat hue = STAGE_RGBToHSL(c.rgb, achromatic).x;\n"
                          "\t\td = abs(keyHue - hue);\n"
                          "\t\td = min(d, 1.0 - d) * 2.0;\n"
                          "\t}\n"
                          "\td = clamp((d - STAGE_tolerance) / STAGE_edgeSoftness, 0.0, 1.0);\n"
                          "\tfloat k = STAGE_invert == 1 ? 1.0 - d : d;\n"
                          "\tc.a = clamp(mix(c.a, 0.0, k), 0.0, 1.0);\n"
                          "\tif (STAGE_viewMatte > 0)\n"
                          "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
                          "\treturn vec4(c.rgb * c.a, c.a);\n"
                          "}\n";

// Uniforms and the HSL helper come before kMain, since GLSL needs a name declared before its use.
const std::string kStage = kUniforms + fw::StageRGBToHSLSource() + kMain;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const std::int32_t kMatchValues[2] = {0, 1};
    define.Color(u"Color", "leaveColor", 1, 1.0f, 0.0f, 0.0f);
    define.Float(u"Tolerance", "tolerance", 1, 0.0f, 100.0f, 20.0f, 1, u"%");
    // The minimum of 0.01 % keeps the shader's divisor above zero; at that value the edge is
    // practically hard.
    define.Float(u"Edge Softness", "edgeSoftness", 1, 0.01f, 100.0f, 0.01f, 1, u"%");
    define.Choice(u"Match Colors By", "matchColors", 1, u"RGB|Hue", kMatchValues, 1);
    define.Bool(u"Invert", "invert", 1, false);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float colour[3];
    api->getColor(host, "leaveColor", time, &colour[0], &colour[1], &colour[2]);
    // Percent to the shader's 0 to 1 distance: 20 % becomes 0.2.
    const float tolerance = api->getFloat(host, "tolerance", time) * 0.01f;
    const float softness = api->getFloat(host, "edgeSoftness", time) * 0.01f;
    const int match = api->getChoice(host, "matchColors", time);
    // The shader's "invert" is set while the parameter is off: it then keys the colour out.
    const int invert = api->getBool(host, "invert", time) ? 0 : 1;
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    uniforms.SetUniform3f("STAGE_leaveColor", colour[0], colour[1], colour[2]);
    uniforms.SetUniform1f("STAGE_tolerance", tolerance);
    uniforms.SetUniform1f("STAGE_edgeSoftness", softness);
    uniforms.SetUniform1i("STAGE_matchColors", match);
    uniforms.SetUniform1i("STAGE_invert", invert);
    uniforms.SetUniform1i("STAGE_viewMatte", viewMatte);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Static, because the definition below holds a pointer to it.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Hue Key Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xA19E35FE, 0x4A854D3D, 0x9B2FC09C, 0xDCBF7FFD},
         u"Hue & RGB Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::hue_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::hue_key::Definition())

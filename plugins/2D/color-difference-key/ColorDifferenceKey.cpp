/*
 * Makes a matte from how far the screen channel rises above the larger of the other two, and
 * multiplies it into alpha. The shader reorders the channels so that the screen colour sits in
 * p.y, which lets one formula serve all three screens. Values uploads the settings that
 * QueryProperties declares, and the framework runs both the shader and Values through the stage
 * definition.
 */
#include "ColorDifferenceKey.h"

#include <framework/PixelStage.h>

namespace oxel::modules::color_difference_key {

namespace fw = oxel::framework;

namespace {

// Min equal to Max would divide by zero: the matte is then a step at Min. Min above Max keeps
// working as an inverted ramp.
const char* const kStage = "uniform float STAGE_matteMin;\n"
                           "uniform float STAGE_matteMax;\n"
                           "uniform float STAGE_gamma;\n"
                           "uniform int STAGE_viewMatte;\n"
                           "uniform int STAGE_screenColor;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tvec3 p;\n"
                           "\tif (STAGE_screenColor == 0)\n"
                           "\t\tp = c.grb;\n"
                           "\telse if (STAGE_screenColor == 1)\n"
                           "\t\tp = c.rgb;\n"
                           "\telse\n"
                           "\t\tp = c.rbg;\n"
                           "\tfloat m = 1.0 - (p.y - max(p.x, p.z));\n"
                           "\tm = pow(m, 1.0 / STAGE_gamma);\n"
                           "\tfloat range = STAGE_matteMax - STAGE_matteMin;\n"
                           "\tif (abs(range) < 1e-6)\n"
                           "\t\tm = m >= STAGE_matteMin ? 1.0 : 0.0;\n"
                           "\telse\n"
                           "\t\tm = clamp((m - STAGE_matteMin) / range, 0.0, 1.0);\n"
                           "\tc.a *= m;\n"
                           "\tif (STAGE_viewMatte > 0)\n"
                           "\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
                           "\treturn vec4(c.rgb * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // These numbers are what the shader compares against, in the order of the labels; it treats
    // anything other than 0 or 1 as blue.
    static const std::int32_t kScreenValues[3] = {0, 1, 2};
    define.Choice(u"Screen Color", "screenColor", 1, u"Red|Green|Blue", kScreenValues, 1);
    // With the defaults a green-screen pixel (0.1, 0.8, 0.2) has m = 1 - (0.8 - 0.2) = 0.4, below
    // Min, and vanishes. A pixel of (0.3, 0.5, 0.4) has m = 0.9 and keeps (0.9 - 0.65) / 0.35 =
    // 0.71 of its alpha.
    define.Float(u"Min", "matteMin", 1, 0.0f, 1.0f, 0.65f, 2);
    define.Float(u"Max", "matteMax", 1, 0.0f, 1.0f, 1.0f, 2);
    // The lower limit keeps the exponent 1 / gamma finite, at most 100. Gamma above 1 lifts values
    // of m between 0 and 1, so more of the partly keyed areas stays.
    define.Float(u"Gamma", "gamma", 1, 0.01f, 5.0f, 1.0f, 2);
    define.Bool(u"View Matte", "viewMatte", 0, false);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float matteMin = api->getFloat(host, "matteMin", time);
    const float matteMax = api->getFloat(host, "matteMax", time);
    const float gamma = api->getFloat(host, "gamma", time);
    // The matte view shows the final alpha as opaque grey, so the layer's own transparency is
    // included in it.
    const int viewMatte = api->getBool(host, "viewMatte", time) ? 1 : 0;
    const int screen = api->getChoice(host, "screenColor", time);
    uniforms.SetUniform1f("STAGE_matteMin", matteMin);
    uniforms.SetUniform1f("STAGE_matteMax", matteMax);
    uniforms.SetUniform1f("STAGE_gamma", gamma);
    uniforms.SetUniform1i("STAGE_viewMatte", viewMatte);
    uniforms.SetUniform1i("STAGE_screenColor", screen);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Has to outlive this call, since the module definition stores its address.
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Color Difference Key Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x879186EC, 0x43276D8D, 0x253063A7, 0x85106620},
         u"Color Difference Key",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::color_difference_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::color_difference_key::Definition())

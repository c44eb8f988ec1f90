/*
 * Raises each colour channel to its own power in a colour stage that the framework runs per pixel.
 * Values turns the gammas declared by QueryProperties into exponents, so the shader needs no
 * division by gamma.
 */
#include "Gamma.h"

#include <framework/PixelStage.h>

namespace oxel::modules::gamma {

namespace fw = oxel::framework;

namespace {

// The power has to act on colour freed from its alpha, which is multiplied back in afterwards. Red
// 0.25 at alpha 0.5 with exponent 0.5 becomes 0.5, then 0.707, then 0.354. At alpha 0 the division
// is skipped and the final product is 0 anyway.
const char* const kStage =
    "uniform float STAGE_redGammaExponent;\n"
    "uniform float STAGE_greenGammaExponent;\n"
    "uniform float STAGE_blueGammaExponent;\n"
    "float STAGE_Raise(float x, float e)\n"
    "{\n"
    "\tif (e == 0.0)\n"
    "\t\treturn 0.0;\n"
    "\treturn pow(x, e);\n"
    "}\n"
    "vec4 STAGE_Apply(vec4 c)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tc.rgb = vec3(STAGE_Raise(c.r, STAGE_redGammaExponent), STAGE_Raise(c.g, STAGE_greenGammaExponent),\n"
    "\t\tSTAGE_Raise(c.b, STAGE_blueGammaExponent));\n"
    "\treturn vec4(c.rgb * c.a, c.a);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Red Gamma", "redGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    define.Float(u"Green Gamma", "greenGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    define.Float(u"Blue Gamma", "blueGamma", 1, 0.0f, 5.0f, 1.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    // Gamma 0 blacks the channel out (exponent 0 is the shader's sign for it).
    const auto exponent = [&](const char* key) {
        const float g = api->getFloat(host, key, time);
        // Gamma 2 gives exponent 0.5 and lifts the mid tones, gamma 0.5 gives 2 and darkens them,
        // and gamma 1 changes nothing. The test for 0 also keeps the division from yielding
        // infinity.
        return g == 0.0f ? 0.0f : 1.0f / g;
    };
    const float r = exponent("redGamma"), g = exponent("greenGamma"), b = exponent("blueGamma");
    uniforms.SetUniform1f("STAGE_redGammaExponent", r);
    uniforms.SetUniform1f("STAGE_greenGammaExponent", g);
    uniforms.SetUniform1f("STAGE_blueGammaExponent", b);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Gamma Plugin", {kStage}, Values};
    // Points to stage, so both are static and live as long as the reference returned here.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x59BD54B1, 0x4DBBEF43, 0xA6F9B3B1, 0xB3345E4E},
         u"Gamma",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::gamma

OXEL_MODULE_ENTRY_POINTS(oxel::modules::gamma::Definition())

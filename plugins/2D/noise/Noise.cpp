/*
 * Supplies a pixel stage instead of render callbacks of its own: kStage is the shader text and
 * Values sets its uniforms. The shader divides the colour by alpha, adds a hash value centred on
 * zero, clamps to 0 ... 1 and multiplies by alpha again, so fully transparent pixels stay empty.
 */
#include "Noise.h"

#include <framework/PixelStage.h>

namespace oxel::modules::noise {

namespace fw = oxel::framework;

namespace {

// The pixel's place in the frame picks its noise: the same at every pixel centre whatever texture
// the layer's picture lies in.
const char* const kStage =
    "uniform float STAGE_amount;\n"
    "uniform float STAGE_time;\n"
    "uniform int STAGE_isColorNoise;\n"
    "uniform vec2 STAGE_assetSize;\n"
    "float STAGE_Hash(vec2 p, float time)\n"
    "{\n"
    "\treturn fract(sin(dot(vec3(p, time), vec3(12.9898, 78.233, 0.013758))) * 43758.5453);\n"
    "}\n"
    "vec4 STAGE_Apply(vec4 c, vec2 position)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tvec2 q = ((floor(position) + ceil(position)) * 0.5) / STAGE_assetSize;\n"
    "\tfloat k1 = STAGE_Hash(q, STAGE_time);\n"
    "\tif (STAGE_isColorNoise == 0)\n"
    "\t\tc.rgb += (k1 - 0.5) * STAGE_amount;\n"
    "\telse\n"
    "\t{\n"
    "\t\tfloat k2 = STAGE_Hash(q + vec2(1.0, 1.0), STAGE_time);\n"
    "\t\tfloat k3 = STAGE_Hash(q + vec2(2.0, 2.0), STAGE_time);\n"
    "\t\tc.rgb += (vec3(k1, k2, k3) - 0.5) * STAGE_amount;\n"
    "\t}\n"
    "\treturn vec4(clamp(c.rgb, 0.0, 1.0) * c.a, c.a);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Amount", "amount", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    define.Bool(u"Monochrome", "isMonochrome", 1, false);
    define.Int(u"Seed", "seed", 1, 0, 10000, 0);
    return OxelNotifySuccess;
}

// The uniform names and types have to match the declarations in kStage. The amount is a
// percentage: 50 becomes 0.5, and as the hash lies between 0 and 1 and has 0.5 taken off, a
// channel then shifts by at most 0.25 either way.
std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float amount = api->getFloat(host, "amount", time) * 0.01f;
    // Inverted, because the shader's switch asks for colour noise while the setting asks for
    // monochrome.
    const int colour = api->getBool(host, "isMonochrome", time) ? 0 : 1;
    // Each seed step moves the hash's time input by 0.05: time 1250 with seed 10 gives 250 + 0.5 =
    // 250.5.
    const int seed = api->getInt(host, "seed", time);
    // The remainder keeps the sign of the time, so the pattern repeats every 500 ms.
    const float noiseTime = float(time % 500) + float(seed) * 0.05f;
    uniforms.SetUniform1f("STAGE_amount", amount);
    uniforms.SetUniform1i("STAGE_isColorNoise", colour);
    uniforms.SetUniform1f("STAGE_time", noiseTime);
    uniforms.SetUniform2f("STAGE_assetSize", float(record.width), float(record.height));
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The definition below keeps the address of this object, so it has to be static as well and
    // outlive the call.
    static const fw::PixelStageDefinition stage{OxelStageColourAtPosition, "Noise Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x23D0F855, 0x44B052C4, 0x961E85BA, 0x14A02AAE},
         u"Noise",
         u"Noise & Grain",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::noise

OXEL_MODULE_ENTRY_POINTS(oxel::modules::noise::Definition())

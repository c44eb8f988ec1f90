#include "Noise.h"

#include <framework/SinglePass.h>

namespace oxel::modules::noise {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "noise";

const char* const kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform float amount;\n"
    "uniform float time;\n"
    "uniform int isColorNoise;\n"
    "uniform vec2 maxTexCoord;\n"
    "uniform vec2 assetSize;\n"
    "varying vec2 ex_TexCoord;\n"
    "\n"
    "float Hash(vec2 p, float time)\n"
    "{\n"
    "\treturn fract(sin(dot(vec3(p, time), vec3(12.9898, 78.233, 0.013758))) * 43758.5453);\n"
    "}\n"
    "\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tvec2 q = (ex_TexCoord / maxTexCoord) * assetSize;\n"
    "\tq = ((floor(q) + ceil(q)) * 0.5) / assetSize;\n"
    "\tfloat k1 = Hash(q, time);\n"
    "\tif (isColorNoise == 0)\n"
    "\t\tc.rgb += (k1 - 0.5) * amount;\n"
    "\telse\n"
    "\t{\n"
    "\t\tfloat k2 = Hash(q + vec2(1.0, 1.0), time);\n"
    "\t\tfloat k3 = Hash(q + vec2(2.0, 2.0), time);\n"
    "\t\tc.rgb += (vec3(k1, k2, k3) - 0.5) * amount;\n"
    "\t}\n"
    "\tgl_FragColor = vec4(clamp(c.rgb, 0.0, 1.0) * c.a, c.a);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Amount", "amount", 1, 0.0f, 100.0f, 50.0f, 1, u"%");
    define.Bool(u"Monochrome", "isMonochrome", 1, false);
    define.Int(u"Seed", "seed", 1, 0, 10000, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Noise Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float amount = api->getFloat(host, "amount", time) * 0.01f;
    const int colour = api->getBool(host, "isMonochrome", time) ? 0 : 1;
    const int seed = api->getInt(host, "seed", time);
    // The remainder keeps the sign of the time, so the pattern repeats every 500 ms.
    const float noiseTime = float(time % 500) + float(seed) * 0.05f;
    const tagOxelTexture& source = *record.source;
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("amount", amount);
        data.SetUniform1i("isColorNoise", colour);
        data.SetUniform1f("time", noiseTime);
        data.SetUniform2f("maxTexCoord", source.sMax, source.tMax);
        data.SetUniform2f("assetSize", float(record.width), float(record.height));
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x23D0F855, 0x44B052C4, 0x961E85BA, 0x14A02AAE},
         u"Noise",
         u"Noise & Grain",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::noise

OXEL_MODULE_ENTRY_POINTS(oxel::modules::noise::Definition())

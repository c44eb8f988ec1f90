#include "ClockWipe.h"

#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

namespace oxel::modules::clock_wipe {

namespace fw = oxel::framework;

namespace {

constexpr float kDegreesToRadians = 0.017453132f;

// The sweep value of a point grows from 0 straight up (+y) towards +x. A pixel whose four corner
// samples span the hand is mixed by where the hand falls between them; one on the seam where the
// value wraps from 1 to 0 is mixed by how far the seam lies from its lowest sample.
const char* const kFragment = "uniform sampler2D textureMapA;\n"
                              "uniform sampler2D textureMapB;\n"
                              "uniform float transitionAmount;\n"
                              "uniform vec2 textureMapDim;\n"
                              "uniform vec2 center;\n"
                              "uniform float angleShift;\n"
                              "uniform int reverse;\n"
                              "varying vec2 ex_TexCoord0;\n"
                              "varying vec2 ex_TexCoord1;\n"
                              "float Sweep(vec2 p)\n"
                              "{\n"
                              "\tfloat r = atan(p.x, p.y) - angleShift;\n"
                              "\tif (reverse == 1)\n"
                              "\t\tr = -r;\n"
                              "\treturn fract(r / (3.14159265 * 2.0));\n"
                              "}\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 a = texture2D(textureMapA, ex_TexCoord0);\n"
                              "\tvec4 b = texture2D(textureMapB, ex_TexCoord1);\n"
                              "\tvec2 q = ex_TexCoord0 * textureMapDim - center;\n"
                              "\tfloat alpha = Sweep(q);\n"
                              "\tfloat s0 = Sweep(q + vec2(0.707, 0.707) * 0.5);\n"
                              "\tfloat s1 = Sweep(q + vec2(0.707, -0.707) * 0.5);\n"
                              "\tfloat s2 = Sweep(q + vec2(-0.707, -0.707) * 0.5);\n"
                              "\tfloat s3 = Sweep(q + vec2(-0.707, 0.707) * 0.5);\n"
                              "\tfloat m = min(min(s0, s1), min(s2, s3));\n"
                              "\tfloat d = max(max(s0, s1), max(s2, s3)) - m;\n"
                              "\tif (d > 0.5 && transitionAmount > 0.0 && transitionAmount < 1.0)\n"
                              "\t\tgl_FragColor = mix(a, b, clamp(-m / d, -0.5, 0.5) + 0.5);\n"
                              "\telse if (d > 0.0)\n"
                              "\t\tgl_FragColor = mix(a, b, clamp((transitionAmount - m) / d, 0.0, 1.0));\n"
                              "\telse\n"
                              "\t\tgl_FragColor = alpha >= transitionAmount ? a : b;\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Point(u"Position", "position", 0, 0.0f, 0.0f);
    define.Angle(u"Angle", "angle", 0, false, 0.0f);
    define.Bool(u"Reverse", "reverse", 0, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildPairTransitionProgram(api, "Clock Wipe Plugin", kFragment, "clock-wipe");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    const float shift = api->getAngle(host, "angle", record.time) * kDegreesToRadians;
    const bool reverse = api->getBool(host, "reverse", record.time) != 0;
    float x = 0.0f, y = 0.0f;
    api->getPoint(host, "position", record.time, &x, &y);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& a = *record.outgoing;
    fw::RenderTransitionPair(fw::DataOf(api), record, [&](fw::EffectData& data) {
        data.SetUniform2f("textureMapDim", w / a.sMax, h / a.tMax);
        data.SetUniform2f("center", w * 0.5f + x, h * 0.5f + y);
        data.SetUniform1f("angleShift", shift);
        data.SetUniform1i("reverse", reverse ? 1 : 0);
    });
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x602501b2, 0x4d638643, 0x6a9aecb8, 0x12ed1898},
         u"Clock Wipe",
         u"Wipe",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::clock_wipe

OXEL_MODULE_ENTRY_POINTS(oxel::modules::clock_wipe::Definition())

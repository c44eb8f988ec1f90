/*
 * Mixes two clips by comparing a pixel's angle about a centre, as a fraction of a turn, with the
 * progress of the transition. QueryProperties declares the parameters, Values reads them at the
 * current time and turns them into the stage's uniforms, and the GLSL stage does the mixing. The
 * parameter keys and uniform names are plain strings that have to agree between these three
 * places.
 */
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
const char* const kStage = "uniform float STAGE_amount;\n"
                           "uniform vec2 STAGE_center;\n"
                           "uniform float STAGE_angleShift;\n"
                           "uniform int STAGE_reverse;\n"
                           "float STAGE_Sweep(vec2 p)\n"
                           "{\n"
                           "\tfloat r = atan(p.x, p.y) - STAGE_angleShift;\n"
                           "\tif (STAGE_reverse == 1)\n"
                           "\t\tr = -r;\n"
                           "\treturn fract(r / (3.14159265 * 2.0));\n"
                           "}\n"
                           "vec4 STAGE_Apply(vec4 a, vec4 b, vec2 position)\n"
                           "{\n"
                           "\tvec2 q = position - STAGE_center;\n"
                           "\tfloat alpha = STAGE_Sweep(q);\n"
                           "\tfloat s0 = STAGE_Sweep(q + vec2(0.707, 0.707) * 0.5);\n"
                           "\tfloat s1 = STAGE_Sweep(q + vec2(0.707, -0.707) * 0.5);\n"
                           "\tfloat s2 = STAGE_Sweep(q + vec2(-0.707, -0.707) * 0.5);\n"
                           "\tfloat s3 = STAGE_Sweep(q + vec2(-0.707, 0.707) * 0.5);\n"
                           "\tfloat m = min(min(s0, s1), min(s2, s3));\n"
                           "\tfloat d = max(max(s0, s1), max(s2, s3)) - m;\n"
                           "\tif (d > 0.5 && STAGE_amount > 0.0 && STAGE_amount < 1.0)\n"
                           "\t\treturn mix(a, b, clamp(-m / d, -0.5, 0.5) + 0.5);\n"
                           "\telse if (d > 0.0)\n"
                           "\t\treturn mix(a, b, clamp((STAGE_amount - m) / d, 0.0, 1.0));\n"
                           "\treturn alpha >= STAGE_amount ? a : b;\n"
                           "}\n";

// The keys given here are the ones Values reads back. Position defaults to 0, 0, which Values
// takes as the middle of the frame.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Point(u"Position", "position", 0, 0.0f, 0.0f);
    define.Angle(u"Angle", "angle", 0, false, 0.0f);
    define.Bool(u"Reverse", "reverse", 0, false);
    return OxelNotifySuccess;
}

// The angle shift is subtracted before the reverse flag negates the result, so reversing changes
// the direction of the sweep but not where it starts. With an angle of 90 degrees the hand starts
// at +x; a point a quarter turn further on has the sweep value 0.25, or 0.75 when reversed.
std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelTransitionContext& record,
                    fw::StageUniforms& uniforms) {
    const float shift = api->getAngle(host, "angle", record.time) * kDegreesToRadians;
    const bool reverse = api->getBool(host, "reverse", record.time) != 0;
    float x = 0.0f, y = 0.0f;
    api->getPoint(host, "position", record.time, &x, &y);
    uniforms.SetUniform1f("STAGE_amount",
                          fw::TransitionAmount(record.time, record.startTime, record.endTime));
    // The position is an offset in pixels from the middle: in a 1920 x 1080 frame, (100, -50) puts
    // the centre at (1060, 490).
    uniforms.SetUniform2f("STAGE_center", float(record.width) * 0.5f + x, float(record.height) * 0.5f + y);
    uniforms.SetUniform1f("STAGE_angleShift", shift);
    uniforms.SetUniform1i("STAGE_reverse", reverse ? 1 : 0);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The definition stores the address of this object, so it has to be static as well to outlive
    // the call.
    static const fw::PixelStageDefinition stage{"Clock Wipe Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x602501b2, 0x4d638643, 0x6a9aecb8, 0x12ed1898},
         u"Clock Wipe",
         u"Wipe",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::clock_wipe

OXEL_MODULE_ENTRY_POINTS(oxel::modules::clock_wipe::Definition())

/*
 * Blends a single clip towards a colour by an amount worked out from the transition's times.
 * Values reads the colour and the frame rate from the host, calls FadeAmount, and passes the
 * result to the stage together with the side that says which clip to use.
 */
#include "Fade.h"

#include <framework/GlslSources.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

namespace oxel::modules::fade {

namespace fw = oxel::framework;

namespace {

// The clip of the side (the incoming one for side 1, the outgoing one for side 2; none for another)
// keeps its alpha; its colour goes towards the fade colour.
const char* const kStage =
    "uniform float STAGE_amount;\n"
    "uniform vec3 STAGE_fadeColor;\n"
    "uniform int STAGE_side;\n"
    "vec4 STAGE_Apply(vec4 outgoing, vec4 incoming, vec2 position)\n"
    "{\n"
    "\tif (STAGE_side != 1 && STAGE_side != 2)\n"
    "\t\treturn vec4(0.0);\n"
    "\tvec4 t = STAGE_side == 1 ? incoming : outgoing;\n"
    "\treturn t * (1.0 - STAGE_amount) + vec4(STAGE_fadeColor * t.a, t.a) * STAGE_amount;\n"
    "}\n";

// Used when the host cannot say the timeline's frame rate.
constexpr double kFallbackFrameRate = 29.7;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Color(u"Color", "fadeColor", OxelOptionAnimatable, 0.0f, 0.0f, 0.0f);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelTransitionContext& record,
                    fw::StageUniforms& uniforms) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    api->getColor(host, "fadeColor", record.time, &r, &g, &b);
    // The fallback stands unless the host offers the call, the call succeeds and the rate is
    // positive, which also keeps the division 1000 / frameRate valid.
    double frameRate = kFallbackFrameRate;
    tagOxelTimelineSettings settings{};
    if (api->getTimelineSettings && api->getTimelineSettings(host, &settings) == OxelCallbackOK &&
        settings.frameRate > 0.0)
        frameRate = settings.frameRate;
    uniforms.SetUniform1f("STAGE_amount", FadeAmount(record.time, record.startTime, record.cutTime,
                                                     record.endTime, record.side, 1000.0 / frameRate));
    // The stage multiplies this colour by the clip's alpha itself, so it is passed as read.
    uniforms.SetUniform3f("STAGE_fadeColor", r, g, b);
    uniforms.SetUniform1i("STAGE_side", record.side);
    return OxelNotifySuccess;
}

} // namespace

float FadeAmount(int c, int s, int m, int e, int selector, double frameMs) {
    // A start that differs from the cut means two clips; the selector and the frame length play no
    // part then.
    if (s != m)
        return fw::TransitionAmountWithCut(c, s, m, e, 2);
    // Taking off one frame lets the last frame reach the full amount. From 0 to 1000 ms at 25
    // frames per second the length is 960, so time 480 gives 0.5 and time 960 gives 1.
    double length = double(e - s) - frameMs;
    if (length <= 0.0)
        length = double(e - s);
    const float amount = length > 0.0 ? float(double(c - s) / length) : 1.0f;
    // The incoming clip runs the other way, from full colour to none; for an empty transition it
    // therefore gets 0, the plain clip.
    return selector == 1 ? 1.0f - amount : amount;
}

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{"Fade to Color Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xdf54d72a, 0x4b7b9c09, 0x7f983e8a, 0xb2c7a7de},
         u"Fade to Color",
         u"",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::fade

OXEL_MODULE_ENTRY_POINTS(oxel::modules::fade::Definition())

#include "RadialWipe.h"

#include <framework/RenderTargets.h>
#include <framework/TransitionStages.h>
#include <framework/Transitions.h>

#include <cmath>

namespace oxel::modules::radial_wipe {

namespace fw = oxel::framework;

namespace {

constexpr float kPi = 3.141564f;
const std::int32_t kCornerValues[4] = {0, 1, 2, 3};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Choice(u"Corner", "corner", 0, u"Top Left|Top Right|Bottom Left|Bottom Right", kCornerValues, 0);
    define.Bool(u"Reverse", "reverse", 0, false);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelTransitionContext& record,
                    fw::StageUniforms& uniforms) {
    const int corner = api->getChoice(host, "corner", record.time);
    const bool reverse = api->getBool(host, "reverse", record.time) != 0;
    float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    if (reverse)
        t = 1.0f - t;
    const float a = t * kPi;
    // The corner the edge turns about, and the edge's direction at the start.
    struct Corner {
        float x, y, phase;
    };
    const Corner corners[4] = {
        {0.0f, 1.0f, 3.141564f}, {1.0f, 1.0f, 4.712346f}, {0.0f, 0.0f, 1.570782f}, {1.0f, 0.0f, 0.0f}};
    float x = 0.0f, y = 0.0f, phi = a;
    if (corner >= 0 && corner < 4) {
        x = corners[corner].x;
        y = corners[corner].y;
        phi = a / 2.0f + corners[corner].phase;
    }
    if (reverse)
        phi += kPi;
    const float s = std::sin(phi), c = std::cos(phi);
    const float w = float(record.width), h = float(record.height);
    // A fixed softness of 5 pixels.
    const float scalar =
        std::sqrt((std::fabs(s) * w) * (std::fabs(s) * w) + (std::fabs(c) * h) * (std::fabs(c) * h)) / 5.0f;
    uniforms.SetUniform2f("STAGE_frameSize", w, h);
    uniforms.SetUniform2f("STAGE_position", x, y);
    uniforms.SetUniform2f("STAGE_direction", s, c);
    uniforms.SetUniform1f("STAGE_vectorScalar", scalar);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{"Radial Wipe Plugin", {fw::kEdgeWipeStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x8f823dd2, 0x4b64ae1a, 0xde87ac8e, 0x5f171c2b},
         u"Radial Wipe",
         u"Wipe",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::radial_wipe

OXEL_MODULE_ENTRY_POINTS(oxel::modules::radial_wipe::Definition())

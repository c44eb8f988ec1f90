/*
 * Moves a straight, feathered edge across the frame. Values turns the angle and the feather width
 * into a position, a direction and a ramp factor for the framework's edge stage, and EdgeEnds
 * supplies the start and end of the position for one axis at a time. Positions are fractions of
 * the frame, while the feather is in pixels.
 */
#include "LinearWipe.h"

#include <framework/RenderTargets.h>
#include <framework/TransitionStages.h>
#include <framework/Transitions.h>

#include <cmath>

namespace oxel::modules::linear_wipe {

namespace fw = oxel::framework;

namespace {

constexpr float kDegreesToRadians = 0.017453132f;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Direction", "angle", OxelOptionAnimatable, false, 90.0f);
    define.Float(u"Feather", "edgeWidth", OxelOptionAnimatable, 1.0f, 500.0f, 10.0f, 2);
    return OxelNotifySuccess;
}

// Where the edge starts and ends along one axis: just outside the frame before it, at the far
// side after it.
void EdgeEnds(float component, float edge, float size, float& start, float& end) {
    // The sign of the component decides which side the edge comes from. For component 1, edge 10
    // and size 1920 it runs from about -0.0052 to 1; for component -1 it runs from about 1.0052 to
    // 0.
    if (component >= 0.0f) {
        start = -component * edge / size;
        end = 1.0f;
    } else {
        start = 1.0f - component * edge / size;
        end = 0.0f;
    }
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelTransitionContext& record,
                    fw::StageUniforms& uniforms) {
    const float theta = api->getAngle(host, "angle", record.time) * kDegreesToRadians;
    const float edge = api->getFloat(host, "edgeWidth", record.time);
    const float s = std::sin(theta), c = std::cos(theta);
    const float w = float(record.width), h = float(record.height);
    const float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    // Converts a distance in frame fractions into the ramp: a horizontal wipe over 1920 pixels
    // with feather 10 gives 192, so the ramp spans 1/192 of the width, 10 pixels. The parameter's
    // minimum of 1 keeps the divisor above zero.
    const float scalar =
        std::sqrt((std::fabs(s) * w) * (std::fabs(s) * w) + (std::fabs(c) * h) * (std::fabs(c) * h)) / edge;
    float px, qx, py, qy;
    EdgeEnds(s, edge, w, px, qx);
    EdgeEnds(c, edge, h, py, qy);
    uniforms.SetUniform2f("STAGE_frameSize", w, h);
    // Runs linearly from the start at t = 0 to the end at t = 1.
    uniforms.SetUniform2f("STAGE_position", t * qx + (1.0f - t) * px, t * qy + (1.0f - t) * py);
    uniforms.SetUniform2f("STAGE_direction", s, c);
    uniforms.SetUniform1f("STAGE_vectorScalar", scalar);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{"Linear Wipe Plugin", {fw::kEdgeWipeStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xdc4a2a0c, 0x467da2af, 0x2fe4488c, 0xdb16f3f6},
         u"Linear Wipe",
         u"Wipe",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::linear_wipe

OXEL_MODULE_ENTRY_POINTS(oxel::modules::linear_wipe::Definition())

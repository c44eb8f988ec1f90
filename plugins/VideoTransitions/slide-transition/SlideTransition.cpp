#include "SlideTransition.h"

#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

#include <cmath>

namespace oxel::modules::slide_transition {

namespace fw = oxel::framework;

namespace {

constexpr float kDegreesToRadians = 0.017453132f;
const std::int32_t kSlideValues[2] = {0, 1};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Direction", "angle", OxelOptionAnimatable, false, 90.0f);
    define.Choice(u"Slide", "slide", OxelOptionAnimatable, u"In|Out", kSlideValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildClipMoveProgram(api, "Slide Plugin", "slide-transition");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int mode = api->getChoice(host, "slide", record.time);
    const float theta = api->getAngle(host, "angle", record.time) * kDegreesToRadians;
    const float s = std::sin(theta), c = std::cos(theta);
    const float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    // The larger component of the direction is +-1: the clip travels exactly one frame along it.
    const float m = std::fabs(s) > std::fabs(c) ? std::fabs(s) : std::fabs(c);
    const bool out = mode == 1;
    const float f = out ? t : -(1.0f - t);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& still = out ? *record.incoming : *record.outgoing;
    const tagOxelTexture& moving = out ? *record.outgoing : *record.incoming;
    fw::BeginClipDraws(data, record);
    data.SetUniform2f("translation", 0.0f, 0.0f);
    fw::DrawClip(still.name, fw::TextureRectQuad(still, 0.0f, 0.0f, w, h));
    data.SetUniform2f("translation", w * s / m * f, h * c / m * f);
    fw::DrawClip(moving.name, fw::TextureRectQuad(moving, 0.0f, 0.0f, w, h));
    fw::EndClipDraws(data);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x15da34de, 0x4b362d05, 0xe985c2aa, 0xf90dc900},
         u"Slide",
         u"Motion",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::slide_transition

OXEL_MODULE_ENTRY_POINTS(oxel::modules::slide_transition::Definition())

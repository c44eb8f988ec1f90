#include "PushTransition.h"

#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

namespace oxel::modules::push_transition {

namespace fw = oxel::framework;

namespace {

const std::int32_t kDirectionValues[4] = {0, 1, 2, 3};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Choice(u"Direction", "direction", OxelOptionAnimatable, u"Right|Left|Up|Down", kDirectionValues,
                  0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildClipMoveProgram(api, "Push Plugin", "push-transition");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int direction = api->getChoice(host, "direction", record.time);
    const float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    const float w = float(record.width), h = float(record.height);
    float dx = 0.0f, dy = 0.0f; // A's offset; B follows one frame behind it
    float bx = 0.0f, by = 0.0f;
    switch (direction) {
    case 0:
        dx = w * t;
        bx = dx - w;
        break;
    case 1:
        dx = -w * t;
        bx = dx + w;
        break;
    case 2:
        dy = h * t;
        by = dy - h;
        break;
    case 3:
        dy = -h * t;
        by = dy + h;
        break;
    default:
        break;
    }
    fw::BeginClipDraws(data, record);
    data.SetUniform2f("translation", dx, dy);
    fw::DrawClip(record.outgoing->name, fw::TextureRectQuad(*record.outgoing, 0.0f, 0.0f, w, h));
    data.SetUniform2f("translation", bx, by);
    fw::DrawClip(record.incoming->name, fw::TextureRectQuad(*record.incoming, 0.0f, 0.0f, w, h));
    fw::EndClipDraws(data);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x3a98a255, 0x4c109297, 0xcf76a8af, 0x8c9f7845},
         u"Push",
         u"Motion",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::push_transition

OXEL_MODULE_ENTRY_POINTS(oxel::modules::push_transition::Definition())

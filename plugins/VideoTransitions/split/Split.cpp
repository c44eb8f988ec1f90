#include "Split.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <framework/TransitionStages.h>
#include <framework/Transitions.h>

namespace oxel::modules::split {

namespace fw = oxel::framework;

namespace {

const std::int32_t kDirectionValues[2] = {0, 1};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Border Radius", "borderRadius", 0, 0.0f, 25.0f, 0.0f, 0);
    define.Color(u"Border Color", "borderColor", 0, 1.0f, 0.0f, 0.0f);
    define.Choice(u"Direction", "direction", 0, u"Horizontal|Vertical", kDirectionValues, 0);
    define.Bool(u"Reverse", "reverse", 0, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Split Plugin");
    return fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), fw::kBorderStage,
                                        api->loggingEnabled != 0, "split");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const bool reverse = api->getBool(host, "reverse", record.time) != 0;
    float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    if (reverse)
        t = 1.0f - t;
    const float r = api->getFloat(host, "borderRadius", record.time);
    float cr = 0.0f, cg = 0.0f, cb = 0.0f;
    api->getColor(host, "borderColor", record.time, &cr, &cg, &cb);
    const int direction = api->getChoice(host, "direction", record.time);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& background = reverse ? *record.outgoing : *record.incoming;
    const tagOxelTexture& x = reverse ? *record.incoming : *record.outgoing;

    // The two halves of the splitting clip, each with its half of the texture range.
    fw::Quad halves[2];
    if (direction == 1) {
        const float u = h * 0.5f * t;
        halves[0] = fw::RectQuad(0.0f, -u, w, h / 2.0f - u, x.sMin, x.tMin, x.sMax, x.tMax * 0.5f);
        halves[1] = fw::RectQuad(0.0f, h / 2.0f + u, w, h + u, x.sMin, x.tMax * 0.5f, x.sMax, x.tMax);
    } else {
        const float u = w * 0.5f * t;
        halves[0] = fw::RectQuad(-u, 0.0f, w / 2.0f - u, h, x.sMin, x.tMin, x.sMax * 0.5f, x.tMax);
        halves[1] = fw::RectQuad(w / 2.0f + u, 0.0f, w + u, h, x.sMax * 0.5f, x.tMin, x.sMax, x.tMax);
    }

    fw::BeginClipDraws(data, record);
    data.SetUniform1i("drawBorder", 0);
    data.SetUniform3f("borderColor", cr, cg, cb);
    fw::DrawClip(background.name, fw::TextureRectQuad(background, 0.0f, 0.0f, w, h));
    data.SetUniform1i("drawBorder", 1);
    for (const fw::Quad& half : halves)
        fw::DrawQuad(
            fw::RectQuad(half[0].x - r, half[0].y - r, half[3].x + r, half[3].y + r, 0.0f, 0.0f, 0.0f, 0.0f));
    data.SetUniform1i("drawBorder", 0);
    for (const fw::Quad& half : halves)
        fw::DrawClip(x.name, half);
    fw::EndClipDraws(data);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x91f68f34, 0x480caf70, 0xfc7d6788, 0x09d9c16c},
         u"Split",
         u"Motion",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::split

OXEL_MODULE_ENTRY_POINTS(oxel::modules::split::Definition())

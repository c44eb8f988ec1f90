#include "Zoom.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <framework/TransitionStages.h>
#include <framework/Transitions.h>

namespace oxel::modules::zoom {

namespace fw = oxel::framework;

namespace {

const std::int32_t kDirectionValues[2] = {0, 1};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Point(u"Offset", "offset", 0, 0.0f, 0.0f);
    define.Float(u"Border Radius", "borderRadius", 0, 0.0f, 25.0f, 0.0f, 0);
    define.Color(u"Border Color", "borderColor", 0, 1.0f, 0.0f, 0.0f);
    define.Choice(u"Direction", "direction", 0, u"In|Out", kDirectionValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Zoom Plugin");
    return fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), fw::kBorderStage,
                                        api->loggingEnabled != 0, "zoom");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    float ox = 0.0f, oy = 0.0f;
    api->getPoint(host, "offset", record.time, &ox, &oy);
    const float r = api->getFloat(host, "borderRadius", record.time);
    float cr = 0.0f, cg = 0.0f, cb = 0.0f;
    api->getColor(host, "borderColor", record.time, &cr, &cg, &cb);
    const bool out = api->getChoice(host, "direction", record.time) == 1;
    const float w = float(record.width), h = float(record.height);
    // In: B grows from the offset point; Out: A shrinks into it.
    const tagOxelTexture& background = out ? *record.incoming : *record.outgoing;
    const tagOxelTexture& zooming = out ? *record.outgoing : *record.incoming;
    const float k = out ? 1.0f - t : t;
    const float travelled = out ? t : 1.0f - t;
    const float cx = w / 2.0f + ox * travelled, cy = h / 2.0f + oy * travelled;
    const float x0 = cx - w * k / 2.0f, x1 = cx + w * k / 2.0f, y0 = cy - h * k / 2.0f,
                y1 = cy + h * k / 2.0f;

    fw::BeginClipDraws(data, record);
    data.SetUniform1i("drawBorder", 0);
    data.SetUniform3f("borderColor", cr, cg, cb);
    fw::DrawClip(background.name, fw::TextureRectQuad(background, 0.0f, 0.0f, w, h));
    data.SetUniform1i("drawBorder", 1);
    fw::DrawQuad(fw::RectQuad(x0 - r, y0 - r, x1 + r, y1 + r, 0.0f, 0.0f, 0.0f, 0.0f));
    data.SetUniform1i("drawBorder", 0);
    fw::DrawClip(zooming.name, fw::TextureRectQuad(zooming, x0, y0, x1, y1));
    fw::EndClipDraws(data);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x9bd7be42, 0x4f73bf4d, 0x3e9ad1a2, 0xf433f8e2},
         u"Zoom",
         u"Zoom",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::zoom

OXEL_MODULE_ENTRY_POINTS(oxel::modules::zoom::Definition())

/*
 * Draws one clip per frame as an enlarged rectangle, switching clips at the midpoint where the
 * enlargement peaks. It supplies its own setup and render callbacks instead of a pixel stage:
 * RenderSetup builds a plain copy program, and Render does the zoom purely by moving the corners
 * of the quad.
 */
#include "CrossZoom.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

#include <cmath>

namespace oxel::modules::cross_zoom {

namespace fw = oxel::framework;

namespace {

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Point(u"Offset A", "offsetA", 0, 0.0f, 0.0f);
    define.Point(u"Offset B", "offsetB", 0, 0.0f, 0.0f);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Cross Zoom Plugin");
    return fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), fw::CopyFragmentSource(),
                                        api->loggingEnabled != 0, "cross-zoom");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    // The corners are divided by k, so a smaller k means a larger picture. In a 1920 wide frame
    // without offset, t = 0.25 gives k = 0.5 and a quad from -960 to 2880, twice the frame's
    // width.
    const float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    // The scale falls to 1/1000 at the middle, where the clips change.
    float k = 2.0f * std::fabs(t - 0.5f);
    // Keeps the divisions below away from zero at t = 0.5.
    if (k < 0.001f)
        k = 0.001f;
    const bool first = t < 0.5f;
    const tagOxelTexture& clip = first ? *record.outgoing : *record.incoming;
    float ox = 0.0f, oy = 0.0f;
    api->getPoint(host, first ? "offsetA" : "offsetB", record.time, &ox, &oy);
    const float w = float(record.width), h = float(record.height);
    // This point stays in place while the corners move away from it; the offsets count from the
    // middle of the frame.
    const float px = w / 2.0f + ox, py = h / 2.0f + oy;
    fw::BeginClipDraws(data, record);
    fw::DrawClip(clip.name, fw::TextureRectQuad(clip, px + (0.0f - px) / k, py + (0.0f - py) / k,
                                                px + (w - px) / k, py + (h - py) / k));
    fw::EndClipDraws(data);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x3a2a846c, 0x42dc53bf, 0xb775e49e, 0xb4b8ecd8},
         u"Cross Zoom",
         u"Zoom",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::cross_zoom

OXEL_MODULE_ENTRY_POINTS(oxel::modules::cross_zoom::Definition())

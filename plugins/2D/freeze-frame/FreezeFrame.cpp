/*
 * Rounds the frame index down to a multiple of the run length and shows that input frame, so the
 * picture changes once per run. Both parameters are read at the current time, so animating them
 * regroups the frames as it plays.
 */
#include "FreezeFrame.h"

#include <framework/RenderTargets.h>

#include <algorithm>

namespace oxel::modules::freeze_frame {

namespace fw = oxel::framework;

namespace {

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // With the default of 1 and a start of 0 each frame shows itself.
    define.Int(u"Freeze Frames", "freeze-frames", 1, 1, 100, 1);
    define.Int(u"Frame Start", "frameStart", 1, 0, 99, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildShowFrameProgram(api, "freeze-frame Plugin", "freeze-frame");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    // A run length below 1 (a hand-edited project) would divide by zero.
    const int runLength = std::max(1, api->getInt(host, "freeze-frames", record.time));
    const int start = api->getInt(host, "frameStart", record.time);
    // The integer division does the rounding. With runs of 4 and start 0, frames 0 to 3 show input
    // frame 0 and frames 4 to 7 show 4. With start 2, frames 0 and 1 show 0 and frames 2 to 5 show
    // 4: the start is not subtracted again, so the frame shown can lie ahead of the current one.
    return fw::ShowInputFrame(host, api, runLength * ((start + record.layerFrame) / runLength), false);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x5bf24834, 0x41c12565, 0x9841cf84, 0x9614dd04},
         u"Stutter",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::freeze_frame

OXEL_MODULE_ENTRY_POINTS(oxel::modules::freeze_frame::Definition())

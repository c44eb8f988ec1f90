/*
 * Replaces each frame with the input frame at the mirrored position in the layer's time, drawn by
 * the framework's show-frame helpers.
 */
#include "Reverse.h"

#include <framework/RenderTargets.h>

namespace oxel::modules::reverse {

namespace fw = oxel::framework;

namespace {

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildShowFrameProgram(api, "Reverse Plugin", "reverse");
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    // Frame numbers count from zero, hence the minus one: with 100 frames, frame 0 asks for 99 and
    // frame 99 asks for 0.
    return fw::ShowInputFrame(host, api, record.layerFrameCount - record.layerFrame - 1, false);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xdce39229, 0x4abf189c, 0x5274299e, 0xea5bfe47},
         u"Time Reverse",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::reverse

OXEL_MODULE_ENTRY_POINTS(oxel::modules::reverse::Definition())

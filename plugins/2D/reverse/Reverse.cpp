#include "Reverse.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

namespace oxel::modules::reverse {

namespace fw = oxel::framework;

namespace {

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Reverse Plugin");
    fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), fw::CopyFragmentSource(),
                                 api->loggingEnabled != 0, "reverse");
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    return fw::ShowInputFrame(host, api, record.layerFrameCount - record.layerFrame - 1, false);
}

fw::ModuleDefinition MakeDefinition() {
    fw::ModuleDefinition d;
    d.identity = {OxelModuleVideoEffect, {0xdce39229, 0x4abf189c, 0x5274299e, 0xea5bfe47},
                  u"Time Reverse",       u"Temporal",
                  {1, 0, 0, 0},          OxelFeatureReadsOtherFrames};
    d.handlers.renderSetup = RenderSetup;
    d.handlers.render = Render;
    return d;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition = MakeDefinition();
    return definition;
}

} // namespace oxel::modules::reverse

OXEL_MODULE_ENTRY_POINTS(oxel::modules::reverse::Definition())

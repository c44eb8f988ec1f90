#include "CrossDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::cross_dissolve {

namespace fw = oxel::framework;

namespace {

const std::string kFragment =
    fw::DissolveFragmentSource("\tgl_FragColor = a * (1.0 - transitionAmount) + b * transitionAmount;\n");

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildPairTransitionProgram(api, "Cross Dissolve Plugin", kFragment, "cross-dissolve");
}

} // namespace

const char* FragmentSource() {
    return kFragment.c_str();
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xe24bf6ab, 0x41389513, 0xe6e733b2, 0x529ed789},
         u"Cross Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {.renderSetup = RenderSetup, .render = fw::RenderPlainPairTransition},
    };
    return definition;
}

} // namespace oxel::modules::cross_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::cross_dissolve::Definition())

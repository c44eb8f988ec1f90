#include "AdditiveDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::additive_dissolve {

namespace fw = oxel::framework;

namespace {

const std::string kFragment =
    fw::DissolveFragmentSource("\tfloat s1 = clamp(transitionAmount * 2.0, 0.0, 1.0);\n"
                               "\tfloat s2 = clamp(transitionAmount * 2.0 - 1.0, 0.0, 1.0);\n"
                               "\tgl_FragColor = a + b * s1 - a * s2;\n");

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildPairTransitionProgram(api, "Additive Dissolve Plugin", kFragment, "addDissolve");
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x0a4c6215, 0x40ebbea8, 0x421c4a82, 0xa9b300ae},
         u"Additive Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {.renderSetup = RenderSetup, .render = fw::RenderPlainPairTransition},
    };
    return definition;
}

} // namespace oxel::modules::additive_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::additive_dissolve::Definition())

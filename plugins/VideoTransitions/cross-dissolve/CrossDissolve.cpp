/*
 * Defines a dissolve whose two weights add up to 1, and exposes the complete fragment source built
 * from it.
 */
#include "CrossDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::cross_dissolve {

namespace fw = oxel::framework;

namespace {

// At amount 0.25 the result is 0.75a + 0.25b.
const std::string kStage = fw::DissolveStageSource("\treturn a * (1.0 - STAGE_amount) + b * STAGE_amount;\n");

} // namespace

// Goes through Definition(), so the source comes from the same stage the module registers; the 0
// picks its first and sole pass.
std::string FragmentSource() {
    return fw::StagePassFragmentSource(*Definition().stage, 0);
}

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{"Cross Dissolve Plugin", {kStage}, fw::DissolveStageValues};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xe24bf6ab, 0x41389513, 0xe6e733b2, 0x529ed789},
         u"Cross Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::cross_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::cross_dissolve::Definition())

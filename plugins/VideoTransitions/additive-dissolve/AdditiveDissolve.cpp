/*
 * Supplies the blend formula of a dissolve and the module definition the entry points hand out;
 * the shared dissolve stage wraps the formula and sets its amount.
 */
#include "AdditiveDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::additive_dissolve {

namespace fw = oxel::framework;

namespace {

// At amount 0.25 this gives a + 0.5b, at 0.5 it gives a + b, and at 0.75 it gives 0.5a + b.
const std::string kStage = fw::DissolveStageSource("\tfloat s1 = clamp(STAGE_amount * 2.0, 0.0, 1.0);\n"
                                                   "\tfloat s2 = clamp(STAGE_amount * 2.0 - 1.0, 0.0, 1.0);\n"
                                                   "\treturn a + b * s1 - a * s2;\n");

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{
        "Additive Dissolve Plugin", {kStage}, fw::DissolveStageValues};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x0a4c6215, 0x40ebbea8, 0x421c4a82, 0xa9b300ae},
         u"Additive Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::additive_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::additive_dissolve::Definition())

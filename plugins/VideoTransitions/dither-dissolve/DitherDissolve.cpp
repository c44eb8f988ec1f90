/*
 * Defines a dissolve that picks one clip or the other for a pixel, without mixing them.
 */
#include "DitherDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::dither_dissolve {

namespace fw = oxel::framework;

namespace {

// n depends on uv alone, so a pixel keeps its threshold throughout. It lies in [0, 1): amount 0
// shows all of a, amount 1 all of b, and a pixel with n = 0.3 switches once the amount passes 0.3.
const std::string kStage =
    fw::DissolveStageSource("\tfloat n = fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453);\n"
                            "\treturn n >= STAGE_amount ? a : b;\n");

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{"Dither Dissolve Plugin", {kStage}, fw::DissolveStageValues};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x9092ce38, 0x4b1f7f41, 0x7649918b, 0x29bba301},
         u"Dither Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::dither_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::dither_dissolve::Definition())

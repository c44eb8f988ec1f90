#include "DitherDissolve.h"

#include <framework/Transitions.h>

namespace oxel::modules::dither_dissolve {

namespace fw = oxel::framework;

namespace {

const std::string kFragment = fw::DissolveFragmentSource(
    "\tfloat n = fract(sin(dot(ex_TexCoord0, vec2(12.9898, 78.233))) * 43758.5453);\n"
    "\tgl_FragColor = n >= transitionAmount ? a : b;\n");

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildPairTransitionProgram(api, "Dither Dissolve Plugin", kFragment, "dither-dissolve");
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0x9092ce38, 0x4b1f7f41, 0x7649918b, 0x29bba301},
         u"Dither Dissolve",
         u"Dissolve",
         {1, 0, 0, 0},
         0},
        {.renderSetup = RenderSetup, .render = fw::RenderPlainPairTransition},
    };
    return definition;
}

} // namespace oxel::modules::dither_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::dither_dissolve::Definition())

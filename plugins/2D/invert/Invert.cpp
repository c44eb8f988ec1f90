/*
 * Inverts colour in a single GLSL stage that needs neither parameters nor a division by alpha: for
 * straight colour s, a * (1 - s) equals a - a * s. Red 0.2 at alpha 0.5 is 0.4 straight and
 * becomes 0.3, which is 0.6 straight.
 */
#include "Invert.h"

#include <framework/PixelStage.h>

namespace oxel::modules::invert {

namespace fw = oxel::framework;

namespace {

// Inverting within alpha keeps the result premultiplied, so transparent pixels stay transparent.
const char* const kStage = "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\treturn vec4(c.a - c.r, c.a - c.g, c.a - c.b, c.a);\n"
                           "}\n";

// Has no uniforms to set, yet the stage definition takes a function here.
std::int32_t Values(OxelHost*, tagOxelAPI*, const tagOxelRenderContext&, fw::StageUniforms&) {
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Invert Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x846382E5, 0x4A2AF35E, 0x0B825FA5, 0x5E3BDF96},
         u"Invert",
         u"Color",
         {1, 0, 0, 0},
         0},
        {},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::invert

OXEL_MODULE_ENTRY_POINTS(oxel::modules::invert::Definition())

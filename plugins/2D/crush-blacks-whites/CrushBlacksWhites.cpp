/*
 * Stretches the straight colour between two levels and keeps alpha unchanged. Alpha is divided out
 * before the levels apply, so a half-transparent pixel is judged by its true colour and not by its
 * darkened premultiplied one. Sliders and uniform upload are shared framework code, with this
 * module adding labels and shader.
 */
#include "CrushBlacksWhites.h"

#include <framework/CrushLevels.h>

namespace oxel::modules::crush_blacks_whites {

namespace fw = oxel::framework;

namespace {

// Black equal to White would divide by zero: the colour is then only shifted by the black level.
const char* const kStage = "uniform float STAGE_inputBlack;\n"
                           "uniform float STAGE_inputWhite;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tvec3 x = c.rgb - STAGE_inputBlack;\n"
                           "\tfloat d = STAGE_inputWhite - STAGE_inputBlack;\n"
                           "\tif (d != 0.0)\n"
                           "\t\tx /= d;\n"
                           "\tc.rgb = clamp(x, 0.0, 1.0);\n"
                           "\treturn vec4(c.rgb * c.a, c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    return fw::DefineCrushLevels(host, api, u"Black", u"White");
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // With levels 0.1 and 0.9 a channel of 0.3 becomes (0.3 - 0.1) / 0.8 = 0.25, and anything from
    // 0.9 up becomes 1. White below black makes the divisor negative and so inverts the ramp.
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Crush Blacks & Whites Plugin", {kStage}, fw::CrushLevelsValues};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x7CE70E33, 0x48A81738, 0xEB268493, 0xBFEB0B2E},
         u"Crush Blacks & Whites",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::crush_blacks_whites

OXEL_MODULE_ENTRY_POINTS(oxel::modules::crush_blacks_whites::Definition())

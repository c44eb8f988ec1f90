/*
 * Stretches alpha between two levels and leaves the straight colour as it was. The shader divides
 * out the old alpha first and multiplies by the new one at the end, so the colour stays correctly
 * premultiplied. The sliders and the upload of both levels come from the shared crush-levels code;
 * this module supplies the labels and the shader.
 */
#include "CrushBlacksWhitesAlpha.h"

#include <framework/CrushLevels.h>

namespace oxel::modules::crush_blacks_whites_alpha {

namespace fw = oxel::framework;

namespace {

// The same stretch on alpha; without a range the alpha is only shifted by the transparent level.
const char* const kStage = "uniform float STAGE_inputBlack;\n"
                           "uniform float STAGE_inputWhite;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb /= c.a;\n"
                           "\tfloat a = c.a - STAGE_inputBlack;\n"
                           "\tfloat d = STAGE_inputWhite - STAGE_inputBlack;\n"
                           "\tif (d != 0.0)\n"
                           "\t\ta /= d;\n"
                           "\ta = clamp(a, 0.0, 1.0);\n"
                           "\treturn vec4(c.rgb * a, a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    return fw::DefineCrushLevels(host, api, u"Transparent", u"Opaque");
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // The shader has to keep the uniform names STAGE_inputBlack and STAGE_inputWhite, which the
    // shared Values function serves. With levels 0.2 and 0.8 an alpha of 0.5 stays (0.5 - 0.2) /
    // 0.6 = 0.5, while 0.35 drops to 0.25.
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Crush Blacks & Whites Plugin", {kStage}, fw::CrushLevelsValues};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x7429896D, 0x47EB73CA, 0x7B6DA18E, 0x69C409FE},
         u"Crush Blacks & Whites Alpha",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::crush_blacks_whites_alpha

OXEL_MODULE_ENTRY_POINTS(oxel::modules::crush_blacks_whites_alpha::Definition())

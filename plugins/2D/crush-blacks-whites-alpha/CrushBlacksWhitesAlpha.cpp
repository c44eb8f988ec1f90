#include "CrushBlacksWhitesAlpha.h"

#include <framework/CrushLevels.h>
#include <framework/SinglePass.h>

namespace oxel::modules::crush_blacks_whites_alpha {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "crushBlackWhiteAlpha";

// The same stretch on alpha; without a range the alpha is only shifted by the transparent level.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float inputBlack;\n"
                              "uniform float inputWhite;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tfloat a = c.a - inputBlack;\n"
                              "\tfloat d = inputWhite - inputBlack;\n"
                              "\tif (d != 0.0)\n"
                              "\t\ta /= d;\n"
                              "\ta = clamp(a, 0.0, 1.0);\n"
                              "\tgl_FragColor = vec4(c.rgb * a, a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    return fw::DefineCrushLevels(host, api, u"Transparent", u"Opaque");
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Crush Blacks & Whites Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    return fw::RenderCrushLevels(host, api, kProgram);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x7429896D, 0x47EB73CA, 0x7B6DA18E, 0x69C409FE},
         u"Crush Blacks & Whites Alpha",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::crush_blacks_whites_alpha

OXEL_MODULE_ENTRY_POINTS(oxel::modules::crush_blacks_whites_alpha::Definition())

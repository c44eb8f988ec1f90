#include "CrushBlacksWhites.h"

#include <framework/CrushLevels.h>
#include <framework/SinglePass.h>

namespace oxel::modules::crush_blacks_whites {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "crushBlackWhite";

// Black equal to White would divide by zero: the colour is then only shifted by the black level.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float inputBlack;\n"
                              "uniform float inputWhite;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tvec3 x = c.rgb - inputBlack;\n"
                              "\tfloat d = inputWhite - inputBlack;\n"
                              "\tif (d != 0.0)\n"
                              "\t\tx /= d;\n"
                              "\tc.rgb = clamp(x, 0.0, 1.0);\n"
                              "\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    return fw::DefineCrushLevels(host, api, u"Black", u"White");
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
         {0x7CE70E33, 0x48A81738, 0xEB268493, 0xBFEB0B2E},
         u"Crush Blacks & Whites",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::crush_blacks_whites

OXEL_MODULE_ENTRY_POINTS(oxel::modules::crush_blacks_whites::Definition())

#include "Invert.h"

#include <framework/SinglePass.h>

namespace oxel::modules::invert {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "Invert";

// Inverting within alpha keeps the result premultiplied, so transparent pixels stay transparent.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tgl_FragColor = vec4(c.a - c.r, c.a - c.g, c.a - c.b, c.a);\n"
                              "}\n";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Invert Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost*, tagOxelAPI* api) {
    return fw::RenderPerPixelPass(api, kProgram, [](fw::EffectData&) {});
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x846382E5, 0x4A2AF35E, 0x0B825FA5, 0x5E3BDF96},
         u"Invert",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::invert

OXEL_MODULE_ENTRY_POINTS(oxel::modules::invert::Definition())

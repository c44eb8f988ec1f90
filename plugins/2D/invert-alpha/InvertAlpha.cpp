#include "InvertAlpha.h"

#include <framework/SinglePass.h>

namespace oxel::modules::invert_alpha {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "invert-alpha";

const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb = clamp(c.rgb / c.a, 0.0, 1.0);\n"
                              "\tfloat a = 1.0 - c.a;\n"
                              "\tgl_FragColor = vec4(c.rgb * a, a);\n"
                              "}\n";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Invert Alpha Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost*, tagOxelAPI* api) {
    return fw::RenderPerPixelPass(api, kProgram, [](fw::EffectData&) {});
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x595353DD, 0x4B03C91D, 0x25552D8F, 0x924F30E0},
         u"Invert Alpha",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::invert_alpha

OXEL_MODULE_ENTRY_POINTS(oxel::modules::invert_alpha::Definition())

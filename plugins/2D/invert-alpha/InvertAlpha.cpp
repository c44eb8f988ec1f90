/*
 * Replaces each pixel's alpha by one minus it in a single GLSL stage without parameters.
 */
#include "InvertAlpha.h"

#include <framework/PixelStage.h>

namespace oxel::modules::invert_alpha {

namespace fw = oxel::framework;

namespace {

const char* const kStage = "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tif (c.a > 0.0)\n"
                           "\t\tc.rgb = clamp(c.rgb / c.a, 0.0, 1.0);\n"
                           "\tfloat a = 1.0 - c.a;\n"
                           "\treturn vec4(c.rgb * a, a);\n"
                           "}\n";

// The stage has no uniforms, so there is nothing to set.
std::int32_t Values(OxelHost*, tagOxelAPI*, const tagOxelRenderContext&, fw::StageUniforms&) {
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Invert Alpha Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x595353DD, 0x4B03C91D, 0x25552D8F, 0x924F30E0},
         u"Invert Alpha",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::invert_alpha

OXEL_MODULE_ENTRY_POINTS(oxel::modules::invert_alpha::Definition())

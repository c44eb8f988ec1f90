#include "CrossDissolve.h"

#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

namespace oxel::modules::cross_dissolve {

namespace {

const char* const kFragment = "uniform sampler2D textureMapA;\n"
                              "uniform sampler2D textureMapB;\n"
                              "uniform float transitionAmount;\n"
                              "varying vec2 ex_TexCoord0;\n"
                              "varying vec2 ex_TexCoord1;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec4 a = texture2D(textureMapA, ex_TexCoord0);\n"
                              "\tvec4 b = texture2D(textureMapB, ex_TexCoord1);\n"
                              "\tgl_FragColor = a * (1.0 - transitionAmount) + b * transitionAmount;\n"
                              "}\n";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return framework::BuildPairTransitionProgram(api, "Cross Dissolve Plugin", kFragment, "cross-dissolve");
}

std::int32_t Render(OxelHost*, tagOxelAPI* api) {
    framework::RenderTransitionPair(framework::DataOf(api), framework::TransitionRecordOf(api), nullptr);
    return OxelNotifySuccess;
}

framework::ModuleDefinition MakeDefinition() {
    framework::ModuleDefinition d;
    d.identity = {OxelModuleVideoTransition,
                  {0xe24bf6ab, 0x41389513, 0xe6e733b2, 0x529ed789},
                  u"Cross Dissolve",
                  u"Dissolve",
                  {1, 0, 0, 0},
                  0};
    d.handlers.renderSetup = RenderSetup;
    d.handlers.render = Render;
    return d;
}

} // namespace

const char* FragmentSource() {
    return kFragment;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition = MakeDefinition();
    return definition;
}

} // namespace oxel::modules::cross_dissolve

OXEL_MODULE_ENTRY_POINTS(oxel::modules::cross_dissolve::Definition())

/*
 * Supplies a per-pixel colour function instead of a render callback of its own: the definition
 * carries a stage, made of the shader text and the Values function that fills its uniforms. Values
 * reads the parameters at the record's time, under the same names that QueryProperties declares.
 */
#include "Fill.h"

#include <framework/PixelStage.h>

namespace oxel::modules::fill {

namespace fw = oxel::framework;

namespace {

// The pixel is premultiplied, so the fill colour is multiplied by alpha before mixing. With white
// at 75%, a pixel of value 0.2 and alpha 0.5 becomes 0.2 x 0.25 + 0.5 x 0.75 = 0.425.
const char* const kStage = "uniform vec3 STAGE_fillColor;\n"
                           "uniform float STAGE_blendAmount;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tc.rgb = mix(c.rgb, STAGE_fillColor * c.a, STAGE_blendAmount);\n"
                           "\treturn c;\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Color(u"Color", "fillColor", 1, 1.0f, 1.0f, 1.0f);
    define.Float(u"Blend Amount", "blendAmount", 1, 0.0f, 100.0f, 75.0f, 1, u"%");
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float colour[3];
    api->getColor(host, "fillColor", time, &colour[0], &colour[1], &colour[2]);
    const float amount = api->getFloat(host, "blendAmount", time) * 0.01f;
    uniforms.SetUniform3f("STAGE_fillColor", colour[0], colour[1], colour[2]);
    uniforms.SetUniform1f("STAGE_blendAmount", amount);
    return OxelNotifySuccess;
}

} // namespace

// The definition keeps the address of the stage, so the stage is static as well and lives as long.
const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{OxelStageColour, "Fill Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x08CF3DA2, 0x4A5759FB, 0xF331B2AC, 0x93D4EF4C},
         u"Fill Color",
         u"Generate",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::fill

OXEL_MODULE_ENTRY_POINTS(oxel::modules::fill::Definition())

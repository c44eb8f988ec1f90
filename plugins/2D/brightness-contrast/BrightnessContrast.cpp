#include "BrightnessContrast.h"

#include <framework/PixelStage.h>

#include <algorithm>

namespace oxel::modules::brightness_contrast {

namespace fw = oxel::framework;

namespace {

// The straight colour's clamp(rgb * contrast + value, 0, 1) scaled by alpha, worked on the
// premultiplied colour as it is: no division, and so no branch for a transparent pixel, which the
// software rasteriser would run for every pixel anyway.
const char* const kStage = "uniform float STAGE_contrast;\n"
                           "uniform float STAGE_value;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tfloat a = max(c.a, 0.0);\n"
                           "\treturn vec4(clamp(c.rgb * STAGE_contrast + STAGE_value * a, 0.0, a), c.a);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Brightness", "brightness", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Contrast", "contrast", 1, -100.0f, 100.0f, 0.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    // Clamped as well, since expressions can take the values beyond the sliders.
    const float b = std::clamp(api->getFloat(host, "brightness", record.time) * 0.005f, -0.5f, 0.5f);
    const float c = std::clamp(api->getFloat(host, "contrast", record.time) * 0.01f + 1.0f, 0.0f, 2.0f);
    uniforms.SetUniform1f("STAGE_contrast", c);
    uniforms.SetUniform1f("STAGE_value", (b - 0.5f) * c + 0.5f);
    // Then the stage is clamp(c, 0, a), which gives back every colour inside the cube.
    if (c == 1.0f && b == 0.0f)
        uniforms.SayKeepsCube();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const fw::PixelStageDefinition stage{
        OxelStageColour, "Brightness & Contrast Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x5A7F5517, 0x446E84D0, 0xACAD52AA, 0x584A7FE0},
         u"Brightness & Contrast",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::brightness_contrast

OXEL_MODULE_ENTRY_POINTS(oxel::modules::brightness_contrast::Definition())

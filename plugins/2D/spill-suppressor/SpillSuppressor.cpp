/*
 * Limits the chosen screen colour channel of each pixel by the other two channels and blends the
 * outcome with the original pixel. It runs as a per-pixel stage: the definition points to the GLSL
 * text and to Values, which copies three properties into its uniforms for the frame being drawn.
 * The shader only takes minimums, averages and mixes, which scale along with alpha, so
 * premultiplied input gives the same hue change as straight colour would.
 */
#include "SpillSuppressor.h"

#include <framework/PixelStage.h>

namespace oxel::modules::spill_suppressor {

namespace fw = oxel::framework;

namespace {

// Works on the premultiplied values directly, as the screen colour was mixed in premultiplied.
const char* const kStage = "uniform int STAGE_screenColor;\n"
                           "uniform int STAGE_suppressionType;\n"
                           "uniform float STAGE_strength;\n"
                           "vec4 STAGE_Apply(vec4 c)\n"
                           "{\n"
                           "\tvec4 o = c;\n"
                           "\tfloat v;\n"
                           "\tif (STAGE_screenColor == 0)\n"
                           "\t{\n"
                           "\t\tif (STAGE_suppressionType == 0)\n"
                           "\t\t\tc.r = min(c.r, c.b);\n"
                           "\t\telse\n"
                           "\t\t{\n"
                           "\t\t\tv = (c.g + c.b) * 0.5;\n"
                           "\t\t\tif (c.r > v)\n"
                           "\t\t\t{\n"
                           "\t\t\t\tc.r = v;\n"
                           "\t\t\t\tif (c.g > c.b)\n"
                           "\t\t\t\t\tc.b = v;\n"
                           "\t\t\t}\n"
                           "\t\t}\n"
                           "\t}\n"
                           "\telse if (STAGE_screenColor == 1)\n"
                           "\t{\n"
                           "\t\tif (STAGE_suppressionType == 0)\n"
                           "\t\t\tc.g = min(c.r, c.g);\n"
                           "\t\telse\n"
                           "\t\t{\n"
                           "\t\t\tv = (c.b + c.r) * 0.5;\n"
                           "\t\t\tif (c.g > v)\n"
                           "\t\t\t{\n"
                           "\t\t\t\tc.g = v;\n"
                           "\t\t\t\tif (c.b > c.r)\n"
                           "\t\t\t\t\tc.r = v;\n"
                           "\t\t\t}\n"
                           "\t\t}\n"
                           "\t}\n"
                           "\telse\n"
                           "\t{\n"
                           "\t\tif (STAGE_suppressionType == 0)\n"
                           "\t\t\tc.b = min(c.g, c.b);\n"
                           "\t\telse\n"
                           "\t\t{\n"
                           "\t\t\tv = (c.g + c.r) * 0.5;\n"
                           "\t\t\tif (c.b > v)\n"
                           "\t\t\t{\n"
                           "\t\t\t\tc.b = v;\n"
                           "\t\t\t\tif (c.g > c.r)\n"
                           "\t\t\t\t\tc.r = v;\n"
                           "\t\t\t}\n"
                           "\t\t}\n"
                           "\t}\n"
                           "\treturn mix(o, c, STAGE_strength);\n"
                           "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // The numbers are the branch numbers in the shader, so labels, arrays and if-chain must change
    // together. The shader treats any screen colour other than 0 or 1 as blue, and any type other
    // than 0 as extended.
    static const std::int32_t kScreenValues[3] = {0, 1, 2};
    static const std::int32_t kTypeValues[2] = {0, 1};
    define.Choice(u"Screen Color", "screenColor", 1, u"Red|Green|Blue", kScreenValues, 1);
    // This is the mix between the untouched and the corrected pixel: 0 returns the input, and 0.5
    // moves a green of 0.8 that was corrected to 0.3 only as far as 0.55.
    define.Float(u"Strength", "strength", 1, 0.0f, 1.0f, 1.0f, 2);
    // Standard caps the screen channel at one other channel: red by blue, green by red, blue by
    // green. Extended caps it at the average of the other two and may also raise one of them. For
    // a green screen, (0.2, 0.8, 0.4) becomes (0.2, 0.2, 0.4) in standard mode. In extended mode
    // the average is 0.3, and as blue exceeds red, red is lifted as well, giving (0.3, 0.3, 0.4).
    define.Choice(u"Suppression Type", "suppressionType", 1, u"Standard|Extended", kTypeValues, 1);
    return OxelNotifySuccess;
}

// Runs with the record of the current frame, so animated properties are read at its time. The
// uniform names must match the declarations in kStage letter for letter.
std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const int screen = api->getChoice(host, "screenColor", time);
    const int type = api->getChoice(host, "suppressionType", time);
    const float strength = api->getFloat(host, "strength", time);
    uniforms.SetUniform1i("STAGE_screenColor", screen);
    uniforms.SetUniform1i("STAGE_suppressionType", type);
    uniforms.SetUniform1f("STAGE_strength", strength);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Must outlive this call, because the definition stores a pointer to it; both statics are set
    // up once, on the first call.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Spill Removal Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x420D31A1, 0x4EDF1EBE, 0xD6BA0FBF, 0xCBC0891A},
         u"Spill Removal",
         u"Keying",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::spill_suppressor

OXEL_MODULE_ENTRY_POINTS(oxel::modules::spill_suppressor::Definition())

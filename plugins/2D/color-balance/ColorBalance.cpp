/*
 * Adds a colour offset to each pixel, chosen by the pixel's own brightness. QueryProperties
 * declares nine sliders from the kRanges table, and Values walks the same table to turn them into
 * three vec3 uniforms for the shader stage. There is no render callback: the stage definition
 * hands the shader and Values to the framework.
 */
#include "ColorBalance.h"

#include <framework/PixelStage.h>

namespace oxel::modules::color_balance {

namespace fw = oxel::framework;

namespace {

const char* const kStage =
    "uniform vec3 STAGE_shadowBalance;\n"
    "uniform vec3 STAGE_midtoneBalance;\n"
    "uniform vec3 STAGE_highlightBalance;\n"
    "uniform int STAGE_preserveLuminosity;\n"
    "vec4 STAGE_Apply(vec4 c)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tfloat l = 0.333333 * c.r + 0.333333 * c.g + 0.3333333 * c.b;\n"
    "\tvec3 b;\n"
    "\tif (l < 0.25)\n"
    "\t\tb = mix(vec3(0.0, 0.0, 0.0), STAGE_shadowBalance, l * 4.0);\n"
    "\telse if (l < 0.5)\n"
    "\t\tb = mix(STAGE_shadowBalance, STAGE_midtoneBalance, (l - 0.25) * 4.0);\n"
    "\telse\n"
    "\t\tb = mix(STAGE_midtoneBalance, STAGE_highlightBalance, clamp((l - 0.5) * 4.0, 0.0, 1.0));\n"
    "\tc.rgb += b;\n"
    "\tif (STAGE_preserveLuminosity != 0)\n"
    "\t\tc.rgb += l - (0.333333 * c.r + 0.333333 * c.g + 0.3333333 * c.b);\n"
    "\tc.rgb = clamp(c.rgb, 0.0, 1.0);\n"
    "\treturn vec4(c.rgb * c.a, c.a);\n"
    "}\n";

// One tonal range: its group label, its parameter keys in red, green, blue order, and the shader
// uniform they feed. The key order matters, as Values packs them straight into the vec3.
struct Range {
    const char16_t* label;
    const char* keys[3];
    const char* uniform;
};

// The sliders' hundreds become 1/256ths: +-100 is an offset of +-0.390625.
const Range kRanges[3] = {
    {u"Shadows", {"shadowRed", "shadowGreen", "shadowBlue"}, "STAGE_shadowBalance"},
    {u"Midtones", {"midtoneRed", "midtoneGreen", "midtoneBlue"}, "STAGE_midtoneBalance"},
    {u"Highlights", {"highlightRed", "highlightGreen", "highlightBlue"}, "STAGE_highlightBalance"},
};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    for (const Range& range : kRanges) {
        define.BeginGroup(range.label);
        define.Float(u"Red Balance", range.keys[0], 1, -100.0f, 100.0f, 0.0f, 1);
        define.Float(u"Green Balance", range.keys[1], 1, -100.0f, 100.0f, 0.0f, 1);
        define.Float(u"Blue Balance", range.keys[2], 1, -100.0f, 100.0f, 0.0f, 1);
        define.EndGroup();
    }
    define.Bool(u"Preserve Luminosity", "preserveLuminosity", 1, false);
    return OxelNotifySuccess;
}

std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    float offsets[3][3];
    // Rows are ranges and columns are channels, both in table order.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            offsets[i][k] = api->getFloat(host, kRanges[i].keys[k], time) * 0.00390625f;
    const int preserve = api->getBool(host, "preserveLuminosity", time) ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        uniforms.SetUniform3f(kRanges[i].uniform, offsets[i][0], offsets[i][1], offsets[i][2]);
    uniforms.SetUniform1i("STAGE_preserveLuminosity", preserve);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Static because the module definition keeps a pointer to it; both are built once, on the
    // first call.
    static const fw::PixelStageDefinition stage{OxelStageColour, "Color Balance Plugin", {kStage}, Values};
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x4FC75B02, 0x4315CC9A, 0x87D1999F, 0x77371A71},
         u"Color Balance",
         u"Color",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::color_balance

OXEL_MODULE_ENTRY_POINTS(oxel::modules::color_balance::Definition())

/*
 * Each pixel is replaced by a weighted average of nine taps around the centre of its grid cell, so
 * a whole cell comes out in one colour. RenderSetup compiles the fragment shader under kProgram
 * and Render asks for it by the same name, so setup has to run first. The lambda given to
 * RenderSinglePass fills the uniforms of that one pass.
 */
#include "Mosaic.h"

#include <framework/SinglePass.h>

namespace oxel::modules::mosaic {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "Mosaic";

// The block grid covers 0 ... 1 of texture space; the taps are held within the input's range.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform vec2 blocks;\n"
                              "uniform vec4 minMaxUV;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "vec4 Tap(vec2 p)\n"
                              "{\n"
                              "\treturn texture2D(textureMap, clamp(p, minMaxUV.xy, minMaxUV.zw));\n"
                              "}\n"
                              "void main()\n"
                              "{\n"
                              "\tvec2 centre = clamp(floor(ex_TexCoord * blocks) / blocks + 1.0 / (2.0 * "
                              "blocks), minMaxUV.xy, minMaxUV.zw);\n"
                              "\tfloat d = 1.0 / (4.0 * blocks.x);\n"
                              "\tvec4 sum = 4.0 * texture2D(textureMap, centre);\n"
                              "\tsum += 2.0 * (Tap(centre + vec2(-d, 0.0)) + Tap(centre + vec2(d, 0.0)) + "
                              "Tap(centre + vec2(0.0, d)) +\n"
                              "\t\tTap(centre + vec2(0.0, -d)));\n"
                              "\tsum += Tap(centre + vec2(-d, d)) + Tap(centre + vec2(d, d)) + Tap(centre + "
                              "vec2(-d, -d)) + Tap(centre + vec2(d, -d));\n"
                              "\tgl_FragColor = 0.0625 * sum;\n"
                              "}\n";

// The shader divides by both counts, so a minimum of 0 would bring in a division by zero.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Horizontal Blocks", "horizontalBlocks", 1, 1.0f, 2048.0f, 200.0f, 1, u"px");
    define.Float(u"Vertical Blocks", "verticalBlocks", 1, 1.0f, 2048.0f, 200.0f, 1, u"px");
    return OxelNotifySuccess;
}

// The tap weights, one 4, four 2s and four 1s, add up to 16; the factor 0.0625 brings the sum back
// to 1, so flat areas keep their brightness.
std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Mosaic Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float columns = api->getFloat(host, "horizontalBlocks", time);
    const float rows = api->getFloat(host, "verticalBlocks", time);
    const tagOxelTexture& source = *record.source;
    return fw::RenderSinglePass(api, kProgram, [&](fw::EffectData& data) {
        // With 200 columns, s = 0.5034 gives floor(100.68) = 100 and a centre of 100 / 200 + 1 /
        // 400 = 0.5025, the same for the whole cell from 0.5 up to 0.505.
        data.SetUniform2f("blocks", columns, rows);
        data.SetUniform4f("minMaxUV", source.sMin, source.tMin, source.sMax, source.tMax);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x0D0201C7, 0x4F3F6014, 0xE3EB24BE, 0x1BADF267},
         u"Mosaic",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::mosaic

OXEL_MODULE_ENTRY_POINTS(oxel::modules::mosaic::Definition())

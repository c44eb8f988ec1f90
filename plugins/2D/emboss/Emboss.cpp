/*
 * Renders in a single pass: Render turns the four animated parameters into uniforms, and the
 * fragment shader compares each pixel with one neighbour on either side along the chosen
 * direction. The program is built once under kProgram by RenderSetup and looked up by the same
 * name in Render, so both must keep using that constant. The uniform names in kFragment must
 * likewise match the strings set in Render.
 */
#include "Emboss.h"

#include <framework/SinglePass.h>

#include <algorithm>

namespace oxel::modules::emboss {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "Emboss";

// The sample weights 2, -1 and -1 sum to zero, so an evenly coloured area gives exactly 0.5, a mid
// grey, whatever the contrast. Straight undoes the premultiplied alpha first, so that a soft edge
// doesn't read as a change of colour, and skips the division where alpha is 0. The result is
// multiplied by the centre sample's alpha, which leaves the layer's outline unchanged.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float contrast;\n"
                              "uniform float edgeWidth;\n"
                              "uniform float direction;\n"
                              "uniform float blendAmount;\n"
                              "uniform vec2 textureMapDim;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "vec4 Straight(vec2 p)\n"
                              "{\n"
                              "\tvec4 c = texture2D(textureMap, p);\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\treturn c;\n"
                              "}\n"
                              "void main()\n"
                              "{\n"
                              "\tvec2 v = vec2(sin(direction), cos(direction)) * textureMapDim * edgeWidth;\n"
                              "\tvec4 s1 = Straight(ex_TexCoord - v);\n"
                              "\tvec4 s2 = Straight(ex_TexCoord);\n"
                              "\tvec4 s3 = Straight(ex_TexCoord + v);\n"
                              "\tvec3 e = (s1.rgb * 2.0 - s2.rgb - s3.rgb) * contrast + 0.5;\n"
                              "\te = mix(s2.rgb, e, blendAmount);\n"
                              "\tgl_FragColor = vec4(e * s2.a, s2.a);\n"
                              "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Direction", "direction", 1, false, 45.0f);
    define.Float(u"Blend Amount", "blendAmount", 1, 0.0f, 100.0f, 100.0f, 1, u"%");
    define.Float(u"Contrast", "contrast", 1, -100.0f, 100.0f, 0.0f, 1);
    define.Float(u"Edge Width", "edgeWidth", 1, 0.1f, 5.0f, 1.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Emboss Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    // Maps -100..100 to a factor of 0..2: -50 gives 0.5, and -100 gives 0, which flattens the
    // relief to plain grey.
    const float contrast = std::clamp(1.0f + api->getFloat(host, "contrast", time) * 0.01f, 0.0f, 2.0f);
    const float edgeWidth = api->getFloat(host, "edgeWidth", time);
    const float direction = api->getAngle(host, "direction", time) * 3.1415927f / 180.0f;
    const float blend = api->getFloat(host, "blendAmount", time) * 0.01f;
    // The size of one pixel in texture coordinates, so that edgeWidth counts pixels. Dividing by
    // the pixel aspect keeps the horizontal reach in proportion when pixels aren't square.
    const float dimS = record.source->sMax / float(record.width) / record.pixelAspect;
    const float dimT = record.source->tMax / float(record.height);
    return fw::RenderSinglePass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1f("contrast", contrast);
        data.SetUniform1f("edgeWidth", edgeWidth);
        data.SetUniform1f("direction", direction);
        data.SetUniform1f("blendAmount", blend);
        data.SetUniform2f("textureMapDim", dimS, dimT);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x8BBF57D6, 0x459F2A84, 0xC617939B, 0x2A6BD60C},
         u"Emboss",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::emboss

OXEL_MODULE_ENTRY_POINTS(oxel::modules::emboss::Definition())

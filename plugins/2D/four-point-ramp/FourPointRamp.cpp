#include "FourPointRamp.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/SinglePass.h>

#include <algorithm>

namespace oxel::modules::four_point_ramp {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "four-point-ramp";

const std::string kHead =
    "uniform sampler2D textureMap;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 texMapDim;\n"
    "uniform vec2 point1;\n"
    "uniform vec2 point2;\n"
    "uniform vec2 point3;\n"
    "uniform vec2 point4;\n"
    "uniform vec3 color1;\n"
    "uniform vec3 color2;\n"
    "uniform vec3 color3;\n"
    "uniform vec3 color4;\n"
    "uniform float blend;\n"
    "uniform float opacity;\n"
    "uniform float rampScatter;\n"
    "uniform int tansferMode;\n"
    "varying vec2 ex_TexCoord;\n"
    "float Weight(vec2 uv, vec2 p)\n"
    "{\n"
    "\treturn pow(1.0 / (1.0 + length((uv - p) * texMapDim)), blend);\n"
    "}\n"
    "float Noise(vec2 coord)\n"
    "{\n"
    "\treturn fract(sin(dot(coord, vec2(12.9898, 78.233))) * 43758.5453);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = ex_TexCoord;\n"
    "\tfloat w1 = Weight(uv, point1);\n"
    "\tfloat w2 = Weight(uv, point2);\n"
    "\tfloat w3 = Weight(uv, point3);\n"
    "\tfloat w4 = Weight(uv, point4);\n"
    "\tif (rampScatter > 0.0)\n"
    "\t{\n"
    "\t\tvec2 coord = uv * 0.25;\n"
    "\t\tw1 *= 1.0 + (Noise(coord) - 0.5) * rampScatter;\n"
    "\t\tw2 *= 1.0 + (Noise(coord + vec2(0.25, 0.25)) - 0.5) * rampScatter;\n"
    "\t\tw3 *= 1.0 + (Noise(coord + vec2(0.5, 0.5)) - 0.5) * rampScatter;\n"
    "\t\tw4 *= 1.0 + (Noise(coord + vec2(0.75, 0.75)) - 0.5) * rampScatter;\n"
    "\t}\n"
    "\tvec3 g = (color1 * w1 + color2 * w2 + color3 * w3 + color4 * w4) / (w1 + w2 + w3 + w4);\n"
    "\tvec4 o = texture2D(textureMap, uv * texCoordScale);\n"
    "\tvec4 blendColour = vec4(g * o.a, o.a) * opacity;\n"
    "\tint blendType = tansferMode;\n"
    "\tvec4 inputBaseColor = o;\n"
    "\tvec3 inputBaseColorRGB = o.rgb;\n"
    "\tvec4 inputBlendColor = blendColour;\n"
    "\tvec3 inputBlendColorRGB = blendColour.rgb;\n"
    "\tvec4 outputColor;\n";

const std::string kTail = "\tgl_FragColor = outputColor;\n"
                          "}\n";

struct Corner {
    const char* point;
    const char* layer;
    const char* colour;
    const char* uniformPoint;
};

const Corner kCorners[4] = {
    {"point1", "point1UseLayer", "color1", "point1"},
    {"point2", "point2UseLayer", "color2", "point2"},
    {"point3", "point3UseLayer", "color3", "point3"},
    {"point4", "point4UseLayer", "color4", "point4"},
};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const char16_t* const kGroups[4] = {u"Point 1", u"Point 2", u"Point 3", u"Point 4"};
    static const float kDefaults[4][5] = {
        {-200.0f, 200.0f, 1.0f, 0.0f, 0.0f},
        {200.0f, 200.0f, 0.0f, 1.0f, 0.0f},
        {200.0f, -200.0f, 1.0f, 1.0f, 0.0f},
        {-200.0f, -200.0f, 0.0f, 0.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        const float* d = kDefaults[i];
        define.BeginGroup(kGroups[i]);
        define.Point(u"Position", kCorners[i].point, 1, d[0], d[1]);
        define.Layer(u"Use Layer", kCorners[i].layer, 0);
        define.Color(u"Color", kCorners[i].colour, 1, d[2], d[3], d[4]);
        define.EndGroup();
    }
    define.Float(u"Color Blend", "blend", 1, 1.0f, 25.0f, 15.0f, 1);
    define.Float(u"Ramp Scatter", "rampScatter", 1, 0.0f, 100.0f, 0.0f, 1, u"%");
    define.Float(u"Opacity", "opacity", 1, 0.0f, 100.0f, 100.0f, 1, u"%");
    // The key is stored in projects as spelt here.
    define.Choice(u"Blend", "tansferMode", 1, fw::kBlendItems, fw::kBlendValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    // Put together here, not at load: the blend block is another file's static text.
    return fw::BuildSinglePassProgram(api, "4-Point Color Gradient Plugin",
                                      kHead + fw::BlendFunctionSource() + kTail, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float blend = api->getFloat(host, "blend", time);
    const float opacity = api->getFloat(host, "opacity", time) * 0.01f;
    const float scatter = std::clamp(api->getFloat(host, "rampScatter", time) * 0.0025f, 0.0f, 1.0f);
    const int mode = api->getChoice(host, "tansferMode", time);
    float points[4][2], colours[4][3];
    for (int i = 0; i < 4; ++i) {
        fw::PointWithLayer(host, api, time, kCorners[i].point, kCorners[i].layer, points[i][0], points[i][1]);
        fw::PixelToTexCoord(record, points[i][0], points[i][1]);
        api->getColor(host, kCorners[i].colour, time, &colours[i][0], &colours[i][1], &colours[i][2]);
    }
    fw::EffectData& data = fw::DataOf(api);
    const tagOxelTexture& source = *record.source;
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("blend", blend);
    data.SetUniform1f("opacity", opacity);
    data.SetUniform1f("rampScatter", scatter);
    data.SetUniform1i("tansferMode", mode);
    for (int i = 0; i < 4; ++i) {
        data.SetUniform2f(kCorners[i].uniformPoint, points[i][0], points[i][1]);
        data.SetUniform3f(kCorners[i].colour, colours[i][0], colours[i][1], colours[i][2]);
    }
    data.SetUniform2f("texCoordScale", source.sMax, source.tMax);
    // Distances in square pixels: the longer side of the frame spans more than one unit.
    const float w = float(record.width), h = float(record.height);
    const float p = record.pixelAspect * w / source.sMax, q = h / source.tMax;
    if (q < p)
        data.SetUniform2f("texMapDim", p / q, 1.0f);
    else
        data.SetUniform2f("texMapDim", 1.0f, q / p);
    const fw::Quad quad = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, {w, 0.0f, 1.0f, 0.0f}, {0.0f, h, 0.0f, 1.0f}, {w, h, 1.0f, 1.0f}}};
    fw::BindTextureUnit(0, source.name);
    fw::DrawQuad(quad);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x49B32290, 0x47118416, 0x3F31D194, 0x45E3D736},
         u"4-Point Color Gradient",
         u"Generate",
         {1, 0, 2, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::four_point_ramp

OXEL_MODULE_ENTRY_POINTS(oxel::modules::four_point_ramp::Definition())

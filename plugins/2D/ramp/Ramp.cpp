#include "Ramp.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/SinglePass.h>

#include <algorithm>
#include <string>

namespace oxel::modules::ramp {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "ramp";

// The pixel's offset from the frame centre, y negated like the points.
const std::string kVertex = "in vec4 in_Position;\n"
                            "in vec2 in_TexCoord;\n"
                            "uniform mat4 clipMatrix;\n"
                            "uniform mat4 eyeMatrix;\n"
                            "uniform vec2 texPositionOffset;\n"
                            "varying vec2 ex_TexCoord;\n"
                            "varying vec2 ex_currentPos;\n"
                            "void main()\n"
                            "{\n"
                            "\tex_TexCoord = in_TexCoord;\n"
                            "\tex_currentPos = in_Position.xy - texPositionOffset;\n"
                            "\tex_currentPos.y *= -1.0;\n"
                            "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                            "}\n";

// Coincident points would divide by a zero length: the gradient then shows its start colour.
const std::string kHead = "uniform sampler2D textureMap;\n"
                          "uniform float blendStrength;\n"
                          "uniform vec2 startPosition;\n"
                          "uniform vec2 endPosition;\n"
                          "uniform vec3 startColor;\n"
                          "uniform vec3 endColor;\n"
                          "uniform float rampScatter;\n"
                          "uniform bool radial;\n"
                          "uniform int tansferMode;\n"
                          "uniform vec2 PAR;\n"
                          "varying vec2 ex_TexCoord;\n"
                          "varying vec2 ex_currentPos;\n"
                          "void main()\n"
                          "{\n"
                          "\tvec2 d = (endPosition - startPosition) * PAR;\n"
                          "\tvec2 c = (ex_currentPos - startPosition) * PAR;\n"
                          "\tfloat t = 0.0;\n"
                          "\tif (length(d) >= 1e-6)\n"
                          "\t{\n"
                          "\t\tif (!radial)\n"
                          "\t\t\tt = dot(d, c) / dot(d, d);\n"
                          "\t\telse\n"
                          "\t\t\tt = length(c) / length(d);\n"
                          "\t}\n"
                          "\tif (rampScatter > 0.0)\n"
                          "\t{\n"
                          "\t\tfloat n = fract(sin(dot(ex_TexCoord, vec2(12.9898, 78.233))) * 43758.5453);\n"
                          "\t\tt += (n - 0.5) * rampScatter;\n"
                          "\t}\n"
                          "\tt = clamp(t, 0.0, 1.0);\n"
                          "\tvec4 base = texture2D(textureMap, ex_TexCoord);\n"
                          "\tvec4 g = vec4(mix(startColor, endColor, t), base.a * blendStrength);\n"
                          "\tvec4 blend = vec4(g.rgb * g.a, g.a);\n"
                          "\tint blendType = tansferMode;\n"
                          "\tvec4 inputBaseColor = base;\n"
                          "\tvec3 inputBaseColorRGB = base.rgb;\n"
                          "\tvec4 inputBlendColor = blend;\n"
                          "\tvec3 inputBlendColorRGB = blend.rgb;\n"
                          "\tvec4 outputColor;\n";

const std::string kTail = "\tgl_FragColor = outputColor;\n"
                          "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.BeginGroup(u"Start Point");
    define.Point(u"Position", "startPoint", 1, -300.0f, 200.0f);
    define.Layer(u"Use Layer", "startPointUseLayer", 0);
    define.EndGroup();
    define.BeginGroup(u"End Point");
    define.Point(u"Position", "endPoint", 1, 200.0f, -300.0f);
    define.Layer(u"Use Layer", "endPointUseLayer", 0);
    define.EndGroup();
    define.Color(u"Start Color", "startColor", 1, 0.0f, 0.0f, 0.0f);
    define.Color(u"End Color", "endColor", 1, 1.0f, 1.0f, 1.0f);
    define.Bool(u"Radial", "isRadial", 1, false);
    define.Float(u"Ramp Scatter", "rampScatter", 1, 0.0f, 100.0f, 0.0f, 1, u"%");
    define.Float(u"Opacity", "blendStrength", 1, 0.0f, 100.0f, 75.0f, 1, u"%");
    // The key is stored in projects as spelt here.
    define.Choice(u"Blend", "tansferMode", 1, fw::kBlendItems, fw::kBlendValues, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Color Gradient Plugin");
    return fw::DataOf(api).BuildProgram(kVertex, kHead + fw::BlendFunctionSource() + kTail,
                                        api->loggingEnabled != 0, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float opacity = std::clamp(api->getFloat(host, "blendStrength", time) * 0.01f, 0.0f, 1.0f);
    const int mode = api->getChoice(host, "tansferMode", time);
    float start[2], end[2];
    fw::ResolvePointParameter(api, host, time, "startPoint", "startPointUseLayer", start[0], start[1]);
    fw::ResolvePointParameter(api, host, time, "endPoint", "endPointUseLayer", end[0], end[1]);
    if (record.isGradeOrText) {
        start[0] /= record.pixelAspect;
        end[0] /= record.pixelAspect;
    }
    float startColour[3], endColour[3];
    api->getColor(host, "startColor", time, &startColour[0], &startColour[1], &startColour[2]);
    api->getColor(host, "endColor", time, &endColour[0], &endColour[1], &endColour[2]);
    const float scatter = std::clamp(api->getFloat(host, "rampScatter", time) * 0.0025f, 0.0f, 1.0f);
    const int radial = api->getBool(host, "isRadial", time) ? 1 : 0;
    return fw::RenderPerPixelPass(api, kProgram, [&](fw::EffectData& data) {
        data.SetUniform1i("tansferMode", mode);
        data.SetUniform1f("blendStrength", opacity);
        data.SetUniform2f("startPosition", start[0], -start[1]);
        data.SetUniform2f("endPosition", end[0], -end[1]);
        data.SetUniform3f("startColor", startColour[0], startColour[1], startColour[2]);
        data.SetUniform3f("endColor", endColour[0], endColour[1], endColour[2]);
        data.SetUniform2f("texPositionOffset", float(record.width) * 0.5f, float(record.height) * 0.5f);
        data.SetUniform1f("rampScatter", scatter);
        data.SetUniform1i("radial", radial);
        data.SetUniform2f("PAR", record.pixelAspect, 1.0f);
    });
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0x8F010A43, 0x2D37A865},
         u"Color Gradient",
         u"Generate",
         {1, 0, 2, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::ramp

OXEL_MODULE_ENTRY_POINTS(oxel::modules::ramp::Definition())

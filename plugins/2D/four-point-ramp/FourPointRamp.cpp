/*
 * Supplies a colour stage instead of a render callback: a shader function colours each pixel from
 * four weighted points and hands the result to the framework's blend block. QueryProperties
 * declares the parameters, and Values reads them at the frame's time and writes them to the STAGE_
 * uniforms. The keys and uniform names of the points come from one table that both walk; the other
 * keys are spelt out in each and have to match. Definition joins the shader text, whose head ends
 * by declaring the local variables that the blend block works on.
 */
#include "FourPointRamp.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/PixelStage.h>
#include <framework/Quads.h>

#include <algorithm>

namespace oxel::modules::four_point_ramp {

namespace fw = oxel::framework;

namespace {

// The weights of the four points at the pixel's place in the frame (0 to 1 across it), the scatter's
// noise there too.
const std::string kHead =
    "uniform vec2 STAGE_frameSize;\n"
    "uniform vec2 STAGE_texMapDim;\n"
    "uniform vec2 STAGE_point1;\n"
    "uniform vec2 STAGE_point2;\n"
    "uniform vec2 STAGE_point3;\n"
    "uniform vec2 STAGE_point4;\n"
    "uniform vec3 STAGE_color1;\n"
    "uniform vec3 STAGE_color2;\n"
    "uniform vec3 STAGE_color3;\n"
    "uniform vec3 STAGE_color4;\n"
    "uniform float STAGE_blend;\n"
    "uniform float STAGE_opacity;\n"
    "uniform float STAGE_rampScatter;\n"
    "uniform int STAGE_tansferMode;\n"
    "float STAGE_Weight(vec2 uv, vec2 p)\n"
    "{\n"
    "\treturn pow(1.0 / (1.0 + length((uv - p) * STAGE_texMapDim)), STAGE_blend);\n"
    "}\n"
    "float STAGE_Noise(vec2 coord)\n"
    "{\n"
    "\treturn fract(sin(dot(coord, vec2(12.9898, 78.233))) * 43758.5453);\n"
    "}\n"
    "vec4 STAGE_Apply(vec4 o, vec2 position)\n"
    "{\n"
    "\tvec2 uv = position / STAGE_frameSize;\n"
    "\tfloat w1 = STAGE_Weight(uv, STAGE_point1);\n"
    "\tfloat w2 = STAGE_Weight(uv, STAGE_point2);\n"
    "\tfloat w3 = STAGE_Weight(uv, STAGE_point3);\n"
    "\tfloat w4 = STAGE_Weight(uv, STAGE_point4);\n"
    "\tif (STAGE_rampScatter > 0.0)\n"
    "\t{\n"
    "\t\tvec2 coord = uv * 0.25;\n"
    "\t\tw1 *= 1.0 + (STAGE_Noise(coord) - 0.5) * STAGE_rampScatter;\n"
    "\t\tw2 *= 1.0 + (STAGE_Noise(coord + vec2(0.25, 0.25)) - 0.5) * STAGE_rampScatter;\n"
    "\t\tw3 *= 1.0 + (STAGE_Noise(coord + vec2(0.5, 0.5)) - 0.5) * STAGE_rampScatter;\n"
    "\t\tw4 *= 1.0 + (STAGE_Noise(coord + vec2(0.75, 0.75)) - 0.5) * STAGE_rampScatter;\n"
    "\t}\n"
    "\tvec3 g = (STAGE_color1 * w1 + STAGE_color2 * w2 + STAGE_color3 * w3 + STAGE_color4 * w4) / (w1 + w2 + "
    "w3 + w4);\n"
    "\tvec4 blendColour = vec4(g * o.a, o.a) * STAGE_opacity;\n"
    "\tint blendType = STAGE_tansferMode;\n"
    "\tvec4 inputBaseColor = o;\n"
    "\tvec3 inputBaseColorRGB = o.rgb;\n"
    "\tvec4 inputBlendColor = blendColour;\n"
    "\tvec3 inputBlendColorRGB = blendColour.rgb;\n"
    "\tvec4 outputColor;\n";

// Closes STAGE_Apply, which kHead leaves open. kHead declares outputColor without a value, so the
// blend block placed between the two has to set it.
const std::string kTail = "\treturn outputColor;\n"
                          "}\n";

// Ties the parameter keys of one point to the uniforms that carry its values, so that declaring
// and reading cannot drift apart.
struct Corner {
    const char* point;
    const char* layer;
    const char* colour;
    const char* uniformPoint;
    const char* uniformColour;
};

// The row number also picks the group title and the defaults in QueryProperties, so the rows of
// all three tables must stay in the same order.
const Corner kCorners[4] = {
    {"point1", "point1UseLayer", "color1", "STAGE_point1", "STAGE_color1"},
    {"point2", "point2UseLayer", "color2", "STAGE_point2", "STAGE_color2"},
    {"point3", "point3UseLayer", "color3", "STAGE_point3", "STAGE_color3"},
    {"point4", "point4UseLayer", "color4", "STAGE_point4", "STAGE_color4"},
};

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    static const char16_t* const kGroups[4] = {u"Point 1", u"Point 2", u"Point 3", u"Point 4"};
    // Each row holds x, y, red, green and blue. The points start on the corners of a 400 by 400
    // square.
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
    // Used as the exponent of 1 / (1 + distance), so a high value gives each point a flatter patch
    // with a sharper border. For distances 0 and 1 the weights are 1 and 0.5 at blend 1, but 1 and
    // about 0.00003 at blend 15.
    define.Float(u"Color Blend", "blend", 1, 1.0f, 25.0f, 15.0f, 1);
    define.Float(u"Ramp Scatter", "rampScatter", 1, 0.0f, 100.0f, 0.0f, 1, u"%");
    define.Float(u"Opacity", "opacity", 1, 0.0f, 100.0f, 100.0f, 1, u"%");
    // The key is stored in projects as spelt here.
    define.Choice(u"Blend", "tansferMode", 1, fw::kBlendItems, fw::kBlendValues, 0);
    return OxelNotifySuccess;
}

// Sets each uniform that kHead declares; one added to the shader has to be set here as well.
std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float blend = api->getFloat(host, "blend", time);
    const float opacity = api->getFloat(host, "opacity", time) * 0.01f;
    // 100 % becomes 0.25. The shader multiplies this by noise between -0.5 and 0.5, so a weight
    // changes by at most 12.5 % either way. At 0 the shader skips the noise altogether.
    const float scatter = std::clamp(api->getFloat(host, "rampScatter", time) * 0.0025f, 0.0f, 1.0f);
    const int mode = api->getChoice(host, "tansferMode", time);
    uniforms.SetUniform1f("STAGE_blend", blend);
    uniforms.SetUniform1f("STAGE_opacity", opacity);
    uniforms.SetUniform1f("STAGE_rampScatter", scatter);
    uniforms.SetUniform1i("STAGE_tansferMode", mode);
    for (const Corner& corner : kCorners) {
        float point[2], colour[3];
        fw::PointWithLayer(host, api, time, corner.point, corner.layer, point[0], point[1]);
        // Converts the point in place, after the layer has been taken into account: the shader
        // subtracts it from the pixel's position divided by the frame size, so pixels would be the
        // wrong unit there.
        fw::PixelToTexCoord(record, point[0], point[1]);
        api->getColor(host, corner.colour, time, &colour[0], &colour[1], &colour[2]);
        uniforms.SetUniform2f(corner.uniformPoint, point[0], point[1]);
        uniforms.SetUniform3f(corner.uniformColour, colour[0], colour[1], colour[2]);
    }
    const float w = float(record.width), h = float(record.height);
    uniforms.SetUniform2f("STAGE_frameSize", w, h);
    // Distances in square pixels: the longer side of the frame spans more than one unit. The ratio
    // is the frame's, not that of the texture it sits in: the cache may hand out any larger one.
    const float p = record.pixelAspect * w, q = h;
    // The shorter side stays at 1 and the longer one is scaled up. With square pixels a 1920 by
    // 1080 frame gives (1.78, 1) and a 1080 by 1920 frame gives (1, 1.78).
    if (q < p)
        uniforms.SetUniform2f("STAGE_texMapDim", p / q, 1.0f);
    else
        uniforms.SetUniform2f("STAGE_texMapDim", 1.0f, q / p);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Put together here, not at load: the blend block is another file's static text.
    static const fw::PixelStageDefinition stage{OxelStageColourAtPosition,
                                                "4-Point Color Gradient Plugin",
                                                {kHead + fw::BlendFunctionSource() + kTail},
                                                Values};
    // Keeps a pointer to stage, which therefore has to be static too. No render callback is given,
    // as the drawing is described by the stage.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x49B32290, 0x47118416, 0x3F31D194, 0x45E3D736},
         u"4-Point Color Gradient",
         u"Generate",
         {1, 0, 2, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::four_point_ramp

OXEL_MODULE_ENTRY_POINTS(oxel::modules::four_point_ramp::Definition())

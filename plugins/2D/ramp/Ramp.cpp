/*
 * A two-colour gradient, straight or radial, is computed per pixel and blended over the layer.
 * There is no render handler here: Definition hands over a pixel stage made of shader text and the
 * Values callback, which fills the stage's uniforms from the parameters. The shader text is kHead,
 * the shared blend block and kTail joined into one function, so the variables kHead declares at
 * its end are the block's inputs and output. The gradient's alpha follows the layer's, so
 * transparent areas stay free of it.
 */
#include "Ramp.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/PixelStage.h>

#include <algorithm>
#include <string>

namespace oxel::modules::ramp {

namespace fw = oxel::framework;

namespace {

// The pixel's offset from the frame centre, y negated like the points. Coincident points would
// divide by a zero length: the gradient then shows its start colour. The scatter's noise follows the
// pixel's place in the frame.
const std::string kHead =
    "uniform float STAGE_blendStrength;\n"
    "uniform vec2 STAGE_startPosition;\n"
    "uniform vec2 STAGE_endPosition;\n"
    "uniform vec3 STAGE_startColor;\n"
    "uniform vec3 STAGE_endColor;\n"
    "uniform float STAGE_rampScatter;\n"
    "uniform bool STAGE_radial;\n"
    "uniform int STAGE_tansferMode;\n"
    "uniform vec2 STAGE_PAR;\n"
    "uniform vec2 STAGE_frameCentre;\n"
    "vec4 STAGE_Apply(vec4 base, vec2 position)\n"
    "{\n"
    "\tvec2 current = (position - STAGE_frameCentre) * vec2(1.0, -1.0);\n"
    "\tvec2 d = (STAGE_endPosition - STAGE_startPosition) * STAGE_PAR;\n"
    "\tvec2 c = (current - STAGE_startPosition) * STAGE_PAR;\n"
    "\tfloat t = 0.0;\n"
    "\tif (length(d) >= 1e-6)\n"
    "\t{\n"
    "\t\tif (!STAGE_radial)\n"
    "\t\t\tt = dot(d, c) / dot(d, d);\n"
    "\t\telse\n"
    "\t\t\tt = length(c) / length(d);\n"
    "\t}\n"
    "\tif (STAGE_rampScatter > 0.0)\n"
    "\t{\n"
    "\t\tvec2 uv = position / (2.0 * STAGE_frameCentre);\n"
    "\t\tfloat n = fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453);\n"
    "\t\tt += (n - 0.5) * STAGE_rampScatter;\n"
    "\t}\n"
    "\tt = clamp(t, 0.0, 1.0);\n"
    "\tvec4 g = vec4(mix(STAGE_startColor, STAGE_endColor, t), base.a * STAGE_blendStrength);\n"
    "\tvec4 blend = vec4(g.rgb * g.a, g.a);\n"
    "\tint blendType = STAGE_tansferMode;\n"
    "\tvec4 inputBaseColor = base;\n"
    "\tvec3 inputBaseColorRGB = base.rgb;\n"
    "\tvec4 inputBlendColor = blend;\n"
    "\tvec3 inputBlendColorRGB = blend.rgb;\n"
    "\tvec4 outputColor;\n";

// Closes the function opened in kHead. outputColor is declared there without a value, so the blend
// block placed between the two has to assign it for every mode.
const std::string kTail = "\treturn outputColor;\n"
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

// The uniform names must match the declarations in kHead letter for letter, including the odd
// spelling of the blend mode.
std::int32_t Values(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                    fw::StageUniforms& uniforms) {
    const int time = record.time;
    const float opacity = std::clamp(api->getFloat(host, "blendStrength", time) * 0.01f, 0.0f, 1.0f);
    const int mode = api->getChoice(host, "tansferMode", time);
    float start[2], end[2];
    fw::ResolvePointParameter(api, host, time, "startPoint", "startPointUseLayer", start[0], start[1]);
    fw::ResolvePointParameter(api, host, time, "endPoint", "endPointUseLayer", end[0], end[1]);
    // The shader multiplies x distances by the pixel aspect, so in this case the points are first
    // brought to the frame's own pixels.
    if (record.isGradeOrText) {
        start[0] /= record.pixelAspect;
        end[0] /= record.pixelAspect;
    }
    float startColour[3], endColour[3];
    api->getColor(host, "startColor", time, &startColour[0], &startColour[1], &startColour[2]);
    api->getColor(host, "endColor", time, &endColour[0], &endColour[1], &endColour[2]);
    // Full scatter of 100% becomes 0.25, and with noise centred on zero that moves t by at most
    // 0.125 either way. The noise depends on place alone, so the grain does not flicker between
    // frames.
    const float scatter = std::clamp(api->getFloat(host, "rampScatter", time) * 0.0025f, 0.0f, 1.0f);
    const int radial = api->getBool(host, "isRadial", time) ? 1 : 0;
    uniforms.SetUniform1i("STAGE_tansferMode", mode);
    uniforms.SetUniform1f("STAGE_blendStrength", opacity);
    // With the default points and square pixels the shader sees (-300, -200) and (200, 300). The
    // frame centre then has c = (300, 200) against d = (500, 500), so t = 250000 / 500000 = 0.5,
    // halfway between the colours.
    uniforms.SetUniform2f("STAGE_startPosition", start[0], -start[1]);
    uniforms.SetUniform2f("STAGE_endPosition", end[0], -end[1]);
    uniforms.SetUniform3f("STAGE_startColor", startColour[0], startColour[1], startColour[2]);
    uniforms.SetUniform3f("STAGE_endColor", endColour[0], endColour[1], endColour[2]);
    // The shader also doubles this to get the frame size, which scales the noise coordinates to
    // 0..1.
    uniforms.SetUniform2f("STAGE_frameCentre", float(record.width) * 0.5f, float(record.height) * 0.5f);
    uniforms.SetUniform1f("STAGE_rampScatter", scatter);
    // A GLSL bool uniform may be set through the integer call, with 0 as false.
    uniforms.SetUniform1i("STAGE_radial", radial);
    uniforms.SetUniform2f("STAGE_PAR", record.pixelAspect, 1.0f);
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Put together here, not at load: the blend block is another file's static text.
    static const fw::PixelStageDefinition stage{OxelStageColourAtPosition,
                                                "Color Gradient Plugin",
                                                {kHead + fw::BlendFunctionSource() + kTail},
                                                Values};
    // Keeps a pointer to stage, which is why stage is static as well: a local would be gone once
    // the function returns.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0x8F010A43, 0x2D37A865},
         u"Color Gradient",
         u"Generate",
         {1, 0, 2, 0},
         0},
        {.queryProperties = QueryProperties},
        &stage,
    };
    return definition;
}

} // namespace oxel::modules::ramp

OXEL_MODULE_ENTRY_POINTS(oxel::modules::ramp::Definition())

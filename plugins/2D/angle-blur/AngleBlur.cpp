/*
 * Averages samples taken along a straight line through each pixel, in one shader pass. Render and
 * RenderGrowth both get their pads from PadsAt, so the growth reported and the quad drawn follow
 * from the same angle, length and pixel aspect. Setup has to build the program before Render can
 * select it by name. Clamping zeroes the growth in both handlers and also changes how the shader
 * counts samples beyond the image.
 */
#include "AngleBlur.h"

#include <framework/SinglePass.h>

#include <cmath>

namespace oxel::modules::angle_blur {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "angle-blur";

// The loop visits both ends of the line: a length uniform of 5 gives 11 samples, and 0 gives one,
// the pixel itself. A sample outside textureBounds adds no colour. Without clamping it still
// counts in the divisor, so edges fade out; with clamping it is left out and the mean covers only
// samples inside. The final test avoids dividing by zero when no sample counted.
const char* const kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform vec4 textureBounds;\n"
    "uniform float angle;\n"
    "uniform float length;\n"
    "uniform bool clampToEdge;\n"
    "uniform vec2 textureMapDim;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 colour = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\tfloat counter = 0.0;\n"
    "\tvec2 step = vec2(-sin(angle), -cos(angle)) * textureMapDim;\n"
    "\tvec2 p = ex_TexCoord - step * length;\n"
    "\tfor (float i = -length; i <= length; i += 1.0)\n"
    "\t{\n"
    "\t\tif (p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y && p.y <= "
    "textureBounds.w)\n"
    "\t\t{\n"
    "\t\t\tcolour += texture2D(textureMap, p);\n"
    "\t\t\tcounter += 1.0;\n"
    "\t\t}\n"
    "\t\telse if (!clampToEdge)\n"
    "\t\t\tcounter += 1.0;\n"
    "\t\tp += step;\n"
    "\t}\n"
    "\tgl_FragColor = counter > 0.0 ? colour / counter : vec4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

// The angle in radians with the module's own approximation of pi, half the length, and the pads
// the smear needs outside the layer.
struct Pads {
    float angle = 0.0f;
    // Goes to the shader as its length uniform, which is the reach to either side of the pixel.
    float half = 0.0f;
    int horizontal = 0;
    int vertical = 0;
};

// The casts truncate towards zero and abs drops the sign of the sine or cosine, as the smear
// reaches equally far both ways. Length 10 at 45 degrees with pixel aspect 1 gives half 5, then
// 3.53 cut to 3 for both pads.
Pads PadsAt(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record) {
    Pads pads;
    pads.angle = api->getAngle(host, "angle", record.time) * (3.14156392f / 180.0f);
    pads.half = float(api->getInt(host, "length", record.time)) * 0.5f;
    pads.horizontal = std::abs(static_cast<int>(std::sin(pads.angle) * pads.half / record.pixelAspect));
    pads.vertical = std::abs(static_cast<int>(std::cos(pads.angle) * pads.half));
    return pads;
}

// Message 9's record carries no textures, only the time, the pixel aspect and the outputs.
std::int32_t RenderGrowth(OxelHost* host, tagOxelAPI* api) {
    // The time at which the parameters are read comes from the record, so nothing can be worked
    // out without it.
    if (!api->messageData)
        throw fw::PluginException();
    const auto& record = *static_cast<const tagOxelRenderContext*>(api->messageData);
    const Pads pads = PadsAt(host, api, record);
    const bool clamp = api->getBool(host, "clampToEdge", record.time) != 0;
    int* outputs[4] = {record.growLeft, record.growRight, record.growTop, record.growBottom};
    const int values[4] = {pads.horizontal, pads.horizontal, pads.vertical, pads.vertical};
    // A null output is skipped; the others are written even when clamping, with 0.
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = clamp ? 0 : values[i];
    return OxelNotifySuccess;
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    // The names given here are the keys PadsAt, RenderGrowth and Render read the values by, so
    // they must change together.
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Angle", "angle", 1, false, 0.0f);
    define.Int(u"Length", "length", 1, 0, 256, 10, u"px");
    define.Bool(u"Clamp to Edge", "clampToEdge", 1, true);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Angle Blur Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const Pads pads = PadsAt(host, api, record);
    const bool clamp = api->getBool(host, "clampToEdge", time) != 0;
    fw::EffectData& data = fw::DataOf(api);
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("angle", pads.angle);
    data.SetUniform1i("clampToEdge", clamp ? 1 : 0);
    data.SetUniform1f("length", pads.half);
    const tagOxelTexture& source = *record.source;
    // The edges of the image, not of the allocated storage, so texels in the unused part count as
    // outside.
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    fw::Quad quad;
    // Must follow the same clamp rule as RenderGrowth, or the quad would not fit the growth
    // reported there.
    const int h = clamp ? 0 : pads.horizontal, v = clamp ? 0 : pads.vertical;
    fw::MakeGrownQuad(quad, record, h, h, v, v);
    // One output pixel per step, the horizontal steps shortened by the pixel aspect.
    const float usedWidth = float(record.target->width), usedHeight = float(record.target->height);
    // The used size cancels out: a coordinate span of 1.0 across a width of 1920 at pixel aspect 1
    // gives a step of 1/1920.
    data.SetUniform2f("textureMapDim",
                      ((quad[3].s - quad[0].s) / usedWidth) *
                          (usedWidth / (float(record.width) * record.pixelAspect)),
                      ((quad[3].t - quad[0].t) / usedHeight) * (usedHeight / float(record.height)));
    fw::BindTextureUnit(0, source.name);
    fw::DrawQuad(quad);
    fw::DisableTextureUnit0();
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xB1195F5F, 0x4B2DC851, 0x736F2FBE, 0x19B1587B},
         u"Angle Blur",
         u"Blur & Sharpen",
         {1, 0, 0, 0},
         OxelFeatureRenderGrowth},
        {.queryProperties = QueryProperties,
         .renderSetup = RenderSetup,
         .renderGrowth = RenderGrowth,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::angle_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::angle_blur::Definition())

/*
 * Each output pixel becomes the mean of samples taken along an arc through it around the centre.
 * Render turns the angle into a loop limit and a scale and converts the centre to texture
 * coordinates, and the fragment shader rotates the pixel's offset step by step. DrawInTiles then
 * draws the frame piecewise with the program and uniforms that Render has set.
 */
#include "RadialBlur.h"

#include <framework/LayerAlignment.h>
#include <framework/SinglePass.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::radial_blur {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "radial-blur";

// The offset is divided by textureMapDim before the rotation and multiplied by it after, because
// turning raw texture coordinates would trace ellipses on a frame that is not square. Samples
// outside the layer are not counted, so its borders do not fade.
const char* const kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform vec4 textureBounds;\n"
    "uniform float angle;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform vec2 center;\n"
    "uniform float angleScale;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 colour = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\tfloat counter = 0.0;\n"
    "\tfor (float i = -angle; i <= angle; i += 0.2)\n"
    "\t{\n"
    "\t\tvec2 d = (ex_TexCoord - center) / textureMapDim;\n"
    "\t\tfloat rot = i * (3.14156392 / 180.0) * angleScale;\n"
    "\t\td = vec2(d.x * cos(rot) - d.y * sin(rot), d.x * sin(rot) + d.y * cos(rot));\n"
    "\t\tvec2 p = d * textureMapDim + center;\n"
    "\t\tif (p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y && p.y <= "
    "textureBounds.w)\n"
    "\t\t{\n"
    "\t\t\tcolour += texture2D(textureMap, p);\n"
    "\t\t\tcounter += 1.0;\n"
    "\t\t}\n"
    "\t}\n"
    "\tgl_FragColor = counter > 0.0 ? colour / counter : vec4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

// Tiles of about 128 x 128 output pixels keep each submission short while the loop runs long.
void DrawInTiles(const tagOxelRenderContext& record) {
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, *record.source, float(record.width), float(record.height));
    fw::BindTextureUnit(0, record.source->name);
    // A 1920 x 1080 target gives 15 x 8 tiles; the minimum of 1 covers targets under 128 pixels,
    // where the division yields 0.
    fw::DrawTiled(quad, std::max(1, record.target->width / 128), std::max(1, record.target->height / 128));
    fw::DisableTextureUnit0();
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup();

    define.Float(u"Angle", "angle", 1, 0.0f, 90.0f, 5.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Radial Blur Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float half = api->getFloat(host, "angle", time) * 0.5f;
    // The loop limit is rounded up to whole degrees and angleScale shrinks the arc back to the
    // true angle. Angle 5 gives half = 2.5, a = 3 and a scale of 0.833, so steps from -3 to 3
    // cover -2.5 to 2.5 degrees. Angle 0 leaves a single sample, the pixel itself.
    const float a = std::ceil(half);
    const float angleScale = a > 0.0f ? half / a : 0.0f;
    float cx = 0.0f, cy = 0.0f;
    fw::PointWithLayer(host, api, time, "center", "centerUseLayer", cx, cy);
    fw::PixelToTexCoord(record, cx, cy, true);
    fw::EffectData& data = fw::DataOf(api);
    const tagOxelTexture& source = *record.source;
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("angle", a);
    data.SetUniform1f("angleScale", angleScale);
    data.SetUniform2f("center", cx, cy);
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    // The width is multiplied by the pixel aspect so that the arcs stay circular when pixels are
    // not square.
    data.SetUniform2f("textureMapDim", record.downsampleX / (float(record.width) * record.pixelAspect),
                      record.downsampleY / float(record.height));
    DrawInTiles(record);
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x457C7786, 0x489774C9, 0xF7B5A781, 0xA4E9CB22},
         u"Radial Blur",
         u"Blur & Sharpen",
         {1, 0, 1, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::radial_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::radial_blur::Definition())

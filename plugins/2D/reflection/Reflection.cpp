/*
 * Draws the layer with one side of a line through a centre replaced by the mirror image of the
 * other side. QueryProperties declares the centre and angle, RenderSetup compiles one shader, and
 * Render reads the settings at the frame's time and hands them over as uniforms. The mirroring is
 * done per pixel by moving the lookup position, so no intermediate texture is used. RenderSetup
 * has to run first, because Render selects the program it built by index 0.
 */
#include "Reflection.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <cmath>

namespace oxel::modules::reflection {

namespace fw = oxel::framework;

namespace {

// The module's single-precision value of 3.141564.
constexpr float kPi = 3.1415639f;

// Dividing by textureMapDim turns the offset from the centre into square units, where a reflection
// keeps its shape. At the default 90 degrees the line direction is about (1, 0), so the side test
// comes down to t.y: an offset of (3, -2) is fetched from (3, 2), while (3, 2) stays as it is. A
// mirrored position outside the texture bounds gives transparent black.
const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform vec2 centre;\n"
    "uniform vec2 reflectionVector;\n"
    "uniform vec4 minMaxTexCoord;\n"
    "uniform vec2 textureMapDim;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec2 t = (ex_TexCoord - centre) / textureMapDim;\n"
    "\tif (dot(vec2(-reflectionVector.y, reflectionVector.x), t) < 0.0)\n"
    "\t\tt = 2.0 * dot(reflectionVector, t) * reflectionVector - t;\n"
    "\tt = t * textureMapDim + centre;\n"
    "\tif (t.x >= minMaxTexCoord.x && t.x <= minMaxTexCoord.z && t.y >= minMaxTexCoord.y &&\n"
    "\t\tt.y <= minMaxTexCoord.w)\n"
    "\t\tgl_FragColor = texture2D(textureMap, t);\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup();
    define.Angle(u"Angle", "angle", 1, false, 90.0f);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Reflection Plugin");
    fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kFragment, api->loggingEnabled != 0,
                                 "reflection");
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const float w = float(record.width), h = float(record.height);
    const float a = api->getAngle(host, "angle", record.time) * kPi / 180.0f;
    float cx = 0.0f, cy = 0.0f;
    fw::PointWithLayer(host, api, record.time, "center", "centerUseLayer", cx, cy);
    fw::PixelToTexCoord(record, cx, cy, true);

    const tagOxelTexture& source = *record.source;
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform4f("minMaxTexCoord", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform2f("centre", cx, cy);
    data.SetUniform2f("reflectionVector", std::sin(a), std::cos(a));
    // Texture coordinates per square unit: a source with sMax 1 and width 1920 at aspect 1 gives
    // 1/1920. Without the aspect, slanted lines would skew the mirror image on non-square pixels.
    data.SetUniform2f("textureMapDim", source.sMax / w / record.pixelAspect, source.tMax / h);
    fw::DrawInputFullFrame(record);
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x60BD3C2F, 0x4EE047B4, 0x7F48F1B5, 0x1A517612},
         u"Reflection",
         u"Distort",
         {1, 0, 1, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::reflection

OXEL_MODULE_ENTRY_POINTS(oxel::modules::reflection::Definition())

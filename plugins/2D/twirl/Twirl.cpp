/*
 * Swirls the layer by sampling each pixel from a position rotated around the centre, with less
 * rotation the farther out it lies. QueryProperties declares the settings, RenderSetup compiles
 * the one program, and Render converts angle, radius and centre into the shader's units before
 * drawing the full frame. The program must exist before Render selects it by index 0.
 */
#include "Twirl.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

namespace oxel::modules::twirl {

namespace fw = oxel::framework;

namespace {

// The module's single-precision value of 3.141564.
constexpr float kPi = 3.1415639f;

// The offset is scaled by the aspect before the rotation and scaled back after it, so that the
// swirl stays round. The rotation falls linearly: a full angle of 180 degrees is 90 at half the
// radius and 0 from the radius outward. The final clamp repeats edge texels where the lookup
// leaves the source.
const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform vec2 centre;\n"
    "uniform float angle;\n"
    "uniform float radius;\n"
    "uniform vec4 minMaxTexCoord;\n"
    "uniform float PAR;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec2 aspect = vec2(PAR, 1.0);\n"
    "\tvec2 t = (ex_TexCoord - centre) * aspect / minMaxTexCoord.zw;\n"
    "\tfloat f = clamp(length(t) / radius, 0.0, 1.0);\n"
    "\tfloat r = mix(angle, 0.0, f);\n"
    "\tt = vec2(t.x * cos(r) + t.y * sin(r), -t.x * sin(r) + t.y * cos(r)) * minMaxTexCoord.zw;\n"
    "\tt = clamp(t / aspect + centre, minMaxTexCoord.xy, minMaxTexCoord.zw);\n"
    "\tgl_FragColor = texture2D(textureMap, t);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Angle", "angle", 1, true, 180.0f);
    // Render reads center and centerUseLayer, which the other definitions here do not name, so
    // this group has to supply them.
    define.CenterGroup();
    // The lower limit of 1 keeps the shader from dividing by a zero radius.
    define.Float(u"Radius", "radius", 1, 1.0f, 2000.0f, 500.0f, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Twirl Plugin");
    fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kFragment, api->loggingEnabled != 0, "twirl");
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const float w = float(record.width), h = float(record.height);
    // The shader rotates the lookup position, so the picture turns the opposite way; this sign
    // decides the direction of a positive angle.
    const float angle = -api->getAngle(host, "angle", record.time) * kPi / 180.0f;
    const float radius = api->getFloat(host, "radius", record.time) / w;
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
    data.SetUniform1f("angle", angle);
    data.SetUniform1f("radius", radius);
    // Width over height in square units: 1920 by 1080 at pixel aspect 1 gives about 1.778.
    data.SetUniform1f("PAR", record.pixelAspect * w / h);
    fw::DrawInputFullFrame(record);
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x73FF2E7F, 0x4771A1CE, 0xA2457994, 0xA827F51E},
         u"Twirl",
         u"Distort",
         {1, 0, 1, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::twirl

OXEL_MODULE_ENTRY_POINTS(oxel::modules::twirl::Definition())

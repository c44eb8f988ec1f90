/*
 * Turns the layer into flat bands of colour with painted outlines, in two trips through one pair
 * of float targets. The first trip smooths the layer, runs phase 0 of the shader to find edges and
 * parks the edge map in the output texture. The second starts again from the source, smooths it by
 * its own amount, posterizes it in phase 1 and in phase 2 mixes in the edge colour by the parked
 * map. Only then is the output overwritten with the finished picture, so the order of the two
 * trips matters.
 */
#include "Cartoon.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

namespace oxel::modules::cartoon {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// RenderSetup builds the blur programs under these names and Smooth looks them up by them, so both
// must use the same pair.
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";

// At a threshold of 0 (Threshold 1) only an edge value of 0 or less takes the edge colour, fully.
const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform float edgeThreshold;\n"
    "uniform float posterize;\n"
    "uniform float posterizePhase;\n"
    "uniform float smoothPosterize;\n"
    "uniform float saturation;\n"
    "uniform float brightness;\n"
    "uniform int phase;\n"
    "uniform vec3 edgeColor;\n"
    "varying vec2 ex_TexCoord;\n"
    "vec4 At(float i, float j)\n"
    "{\n"
    "\treturn texture2D(textureMap, ex_TexCoord + vec2(i * textureMapDim.x, j * textureMapDim.y));\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tif (phase == 0)\n"
    "\t{\n"
    "\t\tvec4 horizontal = At(1.0, -1.0) + 2.0 * At(1.0, 0.0) + At(1.0, 1.0) - At(-1.0, -1.0) - 2.0 * "
    "At(-1.0, "
    "0.0) - At(-1.0, 1.0);\n"
    "\t\tvec4 vertical = At(-1.0, 1.0) + 2.0 * At(0.0, 1.0) + At(1.0, 1.0) - At(-1.0, -1.0) - 2.0 * At(0.0, "
    "-1.0) "
    "- At(1.0, -1.0);\n"
    "\t\tvec3 edge = sqrt(horizontal.rgb * horizontal.rgb + vertical.rgb * vertical.rgb);\n"
    "\t\tfloat edgeValue = 1.0 - (edge.r + edge.g + edge.b) * 0.333;\n"
    "\t\tgl_FragColor = vec4(edgeValue);\n"
    "\t}\n"
    "\telse if (phase == 1)\n"
    "\t{\n"
    "\t\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\t\tif (c.a > 0.0)\n"
    "\t\t\tc.rgb /= c.a;\n"
    "\t\tfloat f = fract(posterizePhase);\n"
    "\t\tvec3 v = c.rgb * posterize * 0.99999;\n"
    "\t\tvec3 q = floor(v - f);\n"
    "\t\tif (smoothPosterize > 0.0)\n"
    "\t\t{\n"
    "\t\t\tvec3 t = (v - q - f) - 0.5;\n"
    "\t\t\tvec3 w = clamp(1.0 - (1.0 - abs(t) * 2.0) / smoothPosterize, 0.0, 1.0);\n"
    "\t\t\tq = mix(q, q + 0.5 * sign(t), w);\n"
    "\t\t}\n"
    "\t\tq = (q + f) / (posterize - 1.0);\n"
    "\t\tgl_FragColor = vec4(q * c.a, c.a);\n"
    "\t}\n"
    "\telse\n"
    "\t{\n"
    "\t\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\t\tif (c.a > 0.0)\n"
    "\t\t\tc.rgb /= c.a;\n"
    "\t\tfloat e = texture2D(textureMap2, ex_TexCoord * texCoordScale).r;\n"
    "\t\tif (e <= edgeThreshold)\n"
    "\t\t\tc.rgb = mix(edgeColor, c.rgb, edgeThreshold > 0.0 ? e / edgeThreshold : 0.0);\n"
    "\t\tc.rgb *= brightness;\n"
    "\t\tfloat P = 0.33 * c.r + 0.56 * c.g + 0.11 * c.b;\n"
    "\t\tc.rgb = P + (c.rgb - P) * saturation;\n"
    "\t\tgl_FragColor = vec4(c.rgb * c.a, c.a);\n"
    "\t}\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.BeginGroup(u"Edge");
    define.Color(u"Color", "edgeColor", 1, 0.0f, 0.0f, 0.0f);
    // Sets both the smoothing before the edge search and, times Size, the distance between its
    // samples.
    define.Float(u"Detail Scale", "scale", 1, 0.0f, 10.0f, 2.0f, 2);
    define.Float(u"Size", "edgeSize", 1, 0.0f, 2.0f, 1.5f, 2);
    define.Float(u"Threshold", "edgeThreshold", 1, 0.01f, 1.0f, 0.5f, 2);
    define.EndGroup();
    define.BeginGroup(u"Fill");
    define.Float(u"Smooth Source", "fillBlur", 1, 0.0f, 100.0f, 5.0f, 2);
    // From 2 up, the shader's divisor, posterize - 1, is at least 1. With 8 levels and no phase,
    // 0.5 becomes 3.99996, falls in band 3 and is written as 3/7; the factor 0.99999 keeps full
    // white in band 7, not 8.
    define.Float(u"Posterize", "posterize", 1, 2.0f, 256.0f, 8.0f, 0);
    // The share of each band's half width that blends into its neighbour. At 0.3 the middle 70
    // percent of a band stays flat, and towards a border the level moves by up to half a step, so
    // two neighbours meet at the same value. At 0 the steps are hard and the division by it is
    // skipped.
    define.Float(u"Smooth Posterize", "smoothPosterize", 1, 0.0f, 1.0f, 0.3f, 2);
    define.Angle(u"Posterize Phase", "posterizePhase", 1, true, 0.0f);
    define.EndGroup();
    define.Float(u"Saturation", "saturation", 1, 0.0f, 10.0f, 1.0f, 2);
    define.Float(u"Brightness", "brightness", 1, 0.0f, 10.0f, 1.0f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Cartoon Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, "Cartoon");
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// The controls at one moment, read once and used by both stages; threshold and phase are already
// converted for the shader.
struct Settings {
    float scale, edgeSize, threshold, posterize, phase, smoothPosterize, fillBlur, saturation, brightness;
    float edgeColor[3] = {0.0f, 0.0f, 0.0f};
};

// Two box passes in a row give a triangular falloff and reach twice the radius, which is why the
// callers pass half of their control's value. The state and the quad go by reference, as the next
// draw reads the blurred image through them.
void Smooth(fw::PingPongState& state, fw::EffectData& data, fw::Quad& quad,
            const tagOxelRenderContext& record, float radius, int workWidth, int workHeight) {
    fw::BoxBlur blur;
    blur.radius = radius;
    blur.iterations = 2;
    blur.clampToEdge = true;
    blur.frameWidth = float(record.width);
    blur.frameHeight = float(record.height);
    blur.workWidth = float(workWidth);
    blur.workHeight = float(workHeight);
    blur.pixelAspect = record.pixelAspect;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::BlurByBoxes(state, data, quad, blur);
}

// Call this after Smooth, which draws with the blur's own programs. It loads the uniforms shared
// by the phases, so a later change of phase alone is enough; textureMapDim, textureMap2 and
// texCoordScale are left to Render.
void UseCartoon(fw::EffectData& data, const tagOxelRenderContext& record, const Settings& s, int phase) {
    data.UseProgramByName("Cartoon");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("edgeThreshold", s.threshold);
    data.SetUniform1f("posterize", s.posterize);
    data.SetUniform1f("posterizePhase", s.phase);
    data.SetUniform1f("smoothPosterize", s.smoothPosterize);
    data.SetUniform3f("edgeColor", s.edgeColor[0], s.edgeColor[1], s.edgeColor[2]);
    data.SetUniform1f("brightness", s.brightness);
    data.SetUniform1f("saturation", s.saturation);
    data.SetUniform1i("phase", phase);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    Settings s{};
    s.scale = api->getFloat(host, "scale", time);
    s.edgeSize = api->getFloat(host, "edgeSize", time);
    // Inverted, because the edge map is 1 on flat areas and falls as edges get stronger. A control
    // of 0.5 gives 0.5, and a map value of 0.25 then takes half of the edge colour; raising the
    // control leaves fewer edges.
    s.threshold = 1.0f - api->getFloat(host, "edgeThreshold", time);
    s.posterize = api->getFloat(host, "posterize", time);
    // In turns, so 90 degrees shift the bands by a quarter of a step; the shader keeps only the
    // fraction.
    s.phase = api->getAngle(host, "posterizePhase", time) / 360.0f;
    s.smoothPosterize = api->getFloat(host, "smoothPosterize", time);
    s.fillBlur = api->getFloat(host, "fillBlur", time);
    s.saturation = api->getFloat(host, "saturation", time);
    s.brightness = api->getFloat(host, "brightness", time);
    api->getColor(host, "edgeColor", time, &s.edgeColor[0], &s.edgeColor[1], &s.edgeColor[2]);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;
    // Copies the description of the target, not its pixels: the texture holds the edge map first
    // and the final picture last.
    tagOxelTexture output = *record.target;

    fw::Quad quad;
    fw::BuildTextureQuad(quad, source, w, h);
    int workWidth = 0, workHeight = 0;
    fw::WorkingSize(record, workWidth, workHeight);
    tagOxelTexture a{}, b{};
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, a);
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, b);
    fw::PingPongState& state = data.PingPong();

    // Edge stage: the edge map ends in the output texture.
    fw::BeginPingPong(state, record.source, &a, &b);
    Smooth(state, data, quad, record, s.scale * 0.5f, workWidth, workHeight);
    UseCartoon(data, record, s, 0);
    // Texture coordinates per frame pixel times the sample distance: the defaults 2 and 1.5 put
    // the samples 3 pixels apart from the centre. At a scale of 0 the samples coincide, the
    // gradients cancel and the map is 1 throughout, so no edge is painted.
    data.SetUniform2f("textureMapDim",
                      (quad[3].s - quad[0].s) / w * s.scale * s.edgeSize / record.pixelAspect,
                      (quad[3].t - quad[0].t) / h * s.scale * s.edgeSize);
    fw::DrawQuad(quad);
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);

    // Fill stage: smoothed, posterized, composed against the edge map.
    fw::BuildTextureQuad(quad, source, w, h);
    // Both targets are reused from here, so the edge map must already be in the output.
    fw::BeginPingPong(state, record.source, &a, &b);
    Smooth(state, data, quad, record, s.fillBlur * 0.5f, workWidth, workHeight);
    UseCartoon(data, record, s, 1);
    data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / w / record.pixelAspect,
                      (quad[3].t - quad[0].t) / h);
    fw::DrawQuad(quad);
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);
    // The program and its other uniforms stay as UseCartoon left them; the input is now the
    // posterized image.
    data.SetUniform1i("phase", 2);
    data.SetUniform1i("textureMap2", 1);
    fw::BindTextureUnit(1, output.name);
    // Converts the coordinates of the current input to those of the edge map, so it must be taken
    // after the swap, from the quad as it then stands.
    data.SetUniform2f("texCoordScale", output.sMax / quad[3].s, output.tMax / quad[3].t);
    Gl().ActiveTexture(GL_TEXTURE0);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    fw::DrawQuad(quad);
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);
    // Replaces the edge map, which phase 2 has finished reading.
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// The callbacks are wrapped by WithPingPongData because Render fetches its data through
// PingPongDataOf.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x3A7876CD, 0x450C075F, 0xD9D335B0, 0x317FCC34},
         u"Cartoon",
         u"Stylize",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::cartoon

OXEL_MODULE_ENTRY_POINTS(oxel::modules::cartoon::Definition())

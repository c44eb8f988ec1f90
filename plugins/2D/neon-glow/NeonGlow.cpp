/*
 * Turns the layer's alpha into a coloured halo by drawing back and forth between two float
 * targets: threshold to a solid shape, blur and threshold again to widen it, blur twice more, then
 * tint. With a blend type above 0 a last pass combines the halo with the untouched source;
 * otherwise the halo alone is the result. RenderGrowth reports how far the halo may spread beyond
 * the frame and stores the frame's size, from which Render works out where the layer lies in the
 * grown frame.
 */
#include "NeonGlow.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/GrowthInstanceData.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::neon_glow {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// RenderSetup builds the blur programs under these names and EdgeSwitchBlur asks for them by the
// same ones, so both uses have to agree.
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";

// The pass uniform picks the job: -1 makes a hard mask, 2 smooths with a 3 x 3 kernel and tints.
// The alpha is scaled by the intensity but capped at it and at 1: at intensity 0.8 a blurred alpha
// of 0.5 becomes 0.4. The colour is multiplied by that alpha, so (1, 0.5, 0) is written as (0.4,
// 0.2, 0, 0.4).
const std::string kNeonFragment =
    "uniform sampler2D textureMap;\n"
    "uniform int pass;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform vec4 textureBounds;\n"
    "uniform float glowIntensity;\n"
    "uniform vec3 colorA;\n"
    "varying vec2 ex_TexCoord;\n"
    "vec4 At(float i, float j)\n"
    "{\n"
    "\treturn texture2D(textureMap, ex_TexCoord + vec2(i * textureMapDim.x, j * textureMapDim.y));\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tif (pass == -1)\n"
    "\t\tgl_FragColor = texture2D(textureMap, ex_TexCoord).a > 0.01 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0);\n"
    "\telse if (pass == 2)\n"
    "\t{\n"
    "\t\tvec4 c = At(0.0, 0.0) * 4.0;\n"
    "\t\tc += (At(-1.0, 0.0) + At(1.0, 0.0) + At(0.0, -1.0) + At(0.0, 1.0)) * 2.0;\n"
    "\t\tc += At(-1.0, -1.0) + At(1.0, -1.0) + At(-1.0, 1.0) + At(1.0, 1.0);\n"
    "\t\tc *= 0.0625;\n"
    "\t\tc.a = min(c.a * glowIntensity, min(glowIntensity, 1.0));\n"
    "\t\tgl_FragColor = clamp(vec4(colorA * c.a, c.a), 0.0, c.a);\n"
    "\t}\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(0.0);\n"
    "}\n";

// Built on first use: the blend block is a string of the framework, made when its file is
// initialised.
const std::string& BlendFragment() {
    // textureMap1 holds the halo, textureMap2 the layer. Where the mapped position falls outside
    // the layer, as in grown margins, the base stays transparent instead of repeating edge texels.
    // The framework's blend code is pasted into main after outputColor is set, so the local
    // variables above it are in its scope; check that code before renaming them.
    static const std::string source = "uniform sampler2D textureMap1;\n"
                                      "uniform sampler2D textureMap2;\n"
                                      "uniform vec2 texCoordScale;\n"
                                      "uniform vec2 texCoordShift;\n"
                                      "uniform vec4 textureBounds;\n"
                                      "uniform int blendType;\n"
                                      "varying vec2 ex_TexCoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "\tvec2 p = ex_TexCoord * texCoordScale + texCoordShift;\n"
                                      "\tvec4 inputBaseColor = vec4(0.0);\n"
                                      "\tif (p.x > textureBounds.x && p.x < textureBounds.z && p.y > "
                                      "textureBounds.y && p.y < textureBounds.w)\n"
                                      "\t\tinputBaseColor = texture2D(textureMap2, p);\n"
                                      "\tvec4 inputBlendColor = texture2D(textureMap1, ex_TexCoord);\n"
                                      "\tvec3 inputBaseColorRGB = inputBaseColor.rgb;\n"
                                      "\tvec3 inputBlendColorRGB = inputBlendColor.rgb;\n"
                                      "\tvec4 outputColor = inputBlendColor;\n" +
                                      fw::BlendFunctionSource() +
                                      "\tgl_FragColor = outputColor;\n"
                                      "}\n";
    return source;
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Intensity(0.0f, 1.0f, 0.8f);
    define.Color(u"Color", "color", 1, 1.0f, 1.0f, 1.0f);
    define.Float(u"Expansion", "edgeShift", 1, 0.0f, 512.0f, 40.0f, 1);
    define.Float(u"Radius", "radius", 1, 0.0f, 512.0f, 40.0f, 1);
    define.Choice(u"Blend", "blendType", 1, fw::kBlendItems, fw::kBlendValues, 12);
    define.Bool(u"Clamp to Edge", "clampToEdge", 1, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    // The title this module has always logged.
    fw::LogModuleTitle(api, "Glow Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kNeonFragment, verbose, "neon-glow");
    data.BuildProgram(fw::StandardVertexSource(), BlendFragment(), verbose, "blend");
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// Truncation comes before doubling, so the margins are even: radius 2.5 at aspect 1 gives 4, not
// 5. Only the horizontal one is divided by the aspect: radius 20 at aspect 2 gives 20 across and
// 40 down.
void Margins(float radius, float aspect, int& x, int& y) {
    x = 2 * static_cast<int>(std::trunc(radius / aspect));
    y = 2 * static_cast<int>(std::trunc(radius));
}

// Needs the message record and all four output pointers, and throws if one is null. With the edge
// clamp on, the growth is 0; otherwise opposite sides grow alike, by 40 each for the default
// radius of 40 at aspect 1.
std::int32_t RenderGrowth(OxelHost* host, tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw fw::PluginException();
    const auto& record = *static_cast<const tagOxelRenderContext*>(api->messageData);
    if (!record.growLeft || !record.growRight || !record.growTop || !record.growBottom)
        throw fw::PluginException();
    // Render hands the same halved radius to the halo blur. If one factor changes, the other has
    // to follow, or the growth no longer fits the halo.
    const float r = api->getFloat(host, "radius", record.time) * 0.5f;
    int gx = 0, gy = 0;
    if (api->getBool(host, "clampToEdge", record.time) == 0)
        Margins(r, record.pixelAspect, gx, gy);
    *record.growLeft = *record.growRight = gx;
    *record.growTop = *record.growBottom = gy;
    if (fw::GrowthInstanceData* stored = fw::GrowthInstanceDataOf(api))
        *stored = {float(record.width), float(record.height), gx, gx, gy, gy};
    return OxelNotifySuccess;
}

// The box blur with the edge switch: off, the image gets margins of twice the radius (capped so
// that some of the frame stays inside them) that the blur may spread into.
void EdgeSwitchBlur(fw::PingPongState& state, fw::EffectData& data, fw::Quad& quad,
                    const tagOxelRenderContext& record, float radius, bool clampToEdge, int workWidth,
                    int workHeight) {
    fw::BoxBlur blur;
    blur.radius = radius;
    blur.clampToEdge = clampToEdge;
    if (!clampToEdge) {
        Margins(radius, record.pixelAspect, blur.padX, blur.padY);
        // (width - 1) / 2 leaves at least one column between the two margins: a width of 100
        // allows 49 on each side, which leaves 2, and a width of 1 allows none.
        blur.padX = std::min(blur.padX, (record.width - 1) / 2);
        blur.padY = std::min(blur.padY, (record.height - 1) / 2);
    }
    blur.frameWidth = float(record.width);
    blur.frameHeight = float(record.height);
    blur.workWidth = float(workWidth);
    blur.workHeight = float(workHeight);
    blur.pixelAspect = record.pixelAspect;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::BlurByBoxes(state, data, quad, blur);
}

// quad[0] and quad[3] serve as the low and high corners. textureMapDim is the step of one frame
// pixel in texture coordinates: a span of 0.5 over 100 pixels gives 0.005. A swap may change the
// quad, so Render calls this again before each neon pass.
void SetPassArea(fw::EffectData& data, const fw::Quad& quad, float w, float h) {
    data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
    data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / w, (quad[3].t - quad[0].t) / h);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int t = record.time;
    const float intensity = api->getFloat(host, "intensity", t);
    const float radius = api->getFloat(host, "radius", t);
    const float expansion = api->getFloat(host, "edgeShift", t);
    const bool clampToEdge = api->getBool(host, "clampToEdge", t) != 0;
    const int blendType = api->getChoice(host, "blendType", t);
    float colour[3] = {0.0f, 0.0f, 0.0f};
    api->getColor(host, "color", t, &colour[0], &colour[1], &colour[2]);
    const float w = float(record.width), h = float(record.height);
    // A frame size no growth request has stored yet (or no instance data) scales by 1.
    float sx = 1.0f, sy = 1.0f;
    if (const fw::GrowthInstanceData* stored = fw::GrowthInstanceDataOf(api)) {
        if (stored->width > 0.0f)
            sx = w / stored->width;
        if (stored->height > 0.0f)
            sy = h / stored->height;
    }
    const tagOxelTexture& source = *record.source;

    data.UseProgramByName("neon-glow");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform3f("colorA", colour[0], colour[1], colour[2]);
    data.SetUniform1f("glowIntensity", intensity);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    int workWidth = 0, workHeight = 0;
    fw::WorkingSizeWithinBoth(record, workWidth, workHeight);
    tagOxelTexture first{}, second{};
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, first);
    fw::AllocateFloatTargetSized(host, api, record, workWidth, workHeight, second);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &first, &second);
    // clipMatrix is looked up at each swap because uniform locations belong to a program, and the
    // program in use changes along the way.
    const auto swap = [&] { fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h); };

    Gl().Clear(GL_COLOR_BUFFER_BIT);
    data.SetUniform1i("pass", -1);
    SetPassArea(data, quad, w, h);
    fw::DrawQuad(quad);
    swap();
    // The clamp is forced on here, so this blur gets no margins from EdgeSwitchBlur, whatever the
    // setting says.
    EdgeSwitchBlur(state, data, quad, record, expansion * 0.5f, true, workWidth, workHeight);
    // The blur has put its own programs in use, so the neon program is selected again before its
    // uniforms are set.
    data.UseProgramByName("neon-glow");
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    // The second threshold turns the soft rim of the blur solid: whatever still has more than 0.01
    // alpha becomes opaque, which is what widens the shape.
    data.SetUniform1i("pass", -1);
    SetPassArea(data, quad, w, h);
    fw::DrawQuad(quad);
    swap();
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    EdgeSwitchBlur(state, data, quad, record, radius * 0.5f, clampToEdge, workWidth, workHeight);
    EdgeSwitchBlur(state, data, quad, record, 2.5f, false, workWidth, workHeight);
    data.UseProgramByName("neon-glow");
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    data.SetUniform1i("pass", 2);
    SetPassArea(data, quad, w, h);
    fw::DrawQuad(quad);

    if (blendType > 0) {
        data.UseProgramByName("blend");
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        data.SetUniform1i("textureMap1", 0);
        data.SetUniform1i("textureMap2", 1);
        data.SetUniform1i("blendType", blendType);
        fw::BindTextureUnit(1, source.name);
        // The swap makes the tinted halo the input of this pass. It comes after the switch to the
        // blend program, so that the clip matrix reaches that program, and before the lines below,
        // which read the swapped quad.
        swap();
        // Centres the layer in the grown frame. If the frame grew from 100 to 180 pixels, sx is
        // 1.8; with both texture maxima at 1, s becomes 1.8 * s - 0.4, so the layer lies between
        // 0.222 and 0.778, which is 40 pixels in from each side.
        data.SetUniform2f("texCoordScale", source.sMax * sx / quad[3].s, source.tMax * sy / quad[3].t);
        data.SetUniform2f("texCoordShift", source.sMax * (0.5f - 0.5f * sx),
                          source.tMax * (0.5f - 0.5f * sy));
        data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
        fw::DrawQuad(quad);
    }
    swap();
    tagOxelTexture output = *record.target;
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// The two wrappers go with the ping-pong and growth data that the callbacks fetch from the api, so
// they have to stay as long as Render and RenderGrowth use it.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x6949013f, 0x48c3839d, 0x63d433b9, 0x3c13db10},
         u"Neon Glow",
         u"Stylize",
         {1, 0, 0, 0},
         OxelFeatureRenderGrowth},
        fw::WithGrowthInstanceData(fw::WithPingPongData({.queryProperties = QueryProperties,
                                                         .renderSetup = RenderSetup,
                                                         .renderGrowth = RenderGrowth,
                                                         .render = Render})),
    };
    return definition;
}

} // namespace oxel::modules::neon_glow

OXEL_MODULE_ENTRY_POINTS(oxel::modules::neon_glow::Definition())

/*
 * Random values are drawn into a small region of a ping-pong target, blurred horizontally and
 * vertically in turn, then read back stretched and added to the layer's straight colour.
 * RenderSetup builds the programs by name and Render selects them in order, calling
 * SwapPingPongSized before each draw. The ping-pong state carries the size of the last region
 * drawn from one swap to the next, so a swap left out or added makes the following draw read the
 * wrong texture or area.
 */
#include "Grain.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <string>

namespace oxel::modules::grain {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// Repeatable: the same position and time give the same value, from 0 up to but not including 1. It
// stands before kGenNoise because these strings are built in file order.
const std::string kHash =
    "float Hash(vec2 p, float time)\n"
    "{\n"
    "\treturn fract(sin(dot(vec3(p, time), vec3(12.9898, 78.233, 0.013758))) * 43758.5453);\n"
    "}\n";

// In colour mode green keeps the monochrome value, while red and blue hash positions shifted by 2
// and 1. The coordinates span 0 to 1, so the shifted ones fall outside that span and the channels
// differ.
const std::string kGenNoise = "uniform float time;\n"
                              "uniform int isColorNoise;\n"
                              "varying vec2 ex_TexCoord;\n" +
                              kHash +
                              "void main()\n"
                              "{\n"
                              "\tfloat k1 = Hash(ex_TexCoord, time);\n"
                              "\tvec3 colour = vec3(k1, k1, k1);\n"
                              "\tif (isColorNoise != 0)\n"
                              "\t\tcolour = vec3(Hash(ex_TexCoord + vec2(1.0, 1.0), time), k1,\n"
                              "\t\t\tHash(ex_TexCoord + vec2(2.0, 2.0), time));\n"
                              "\tgl_FragColor = vec4(colour, 1.0);\n"
                              "}\n";

// Taps outside the noise region are left out of the average.
const std::string kBlur =
    "uniform sampler2D textureMap;\n"
    "uniform int pass;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform vec4 minMaxUV;\n"
    "uniform float sampleScale;\n"
    "varying vec2 ex_TexCoord;\n"
    "bool Inside(vec2 p)\n"
    "{\n"
    "\treturn p.x > minMaxUV.x && p.x < minMaxUV.y && p.y > minMaxUV.z && p.y < minMaxUV.w;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 d = sampleScale * textureMapDim * vec2(1.0 - float(pass), float(pass));\n"
    "\tvec4 sum = texture2D(textureMap, ex_TexCoord);\n"
    "\tfloat count = 1.0;\n"
    "\tif (Inside(ex_TexCoord - d))\n"
    "\t{\n"
    "\t\tsum += texture2D(textureMap, ex_TexCoord - d);\n"
    "\t\tcount += 1.0;\n"
    "\t}\n"
    "\tif (Inside(ex_TexCoord + d))\n"
    "\t{\n"
    "\t\tsum += texture2D(textureMap, ex_TexCoord + d);\n"
    "\t\tcount += 1.0;\n"
    "\t}\n"
    "\tgl_FragColor = vec4(sum.rgb / count, 1.0);\n"
    "}\n";

// Grain is added to straight colour and the result multiplied by alpha again, so coverage is
// unchanged and clear pixels stay clear. Subtracting 0.5 lets grain darken as well as brighten: a
// noise value of 0.9 at amount 0.2 adds 0.08.
const std::string kApply =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 grainCoordScale;\n"
    "uniform float amount;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tvec3 g = texture2D(textureMap, ex_TexCoord * grainCoordScale).rgb - vec3(0.5, 0.5, 0.5);\n"
    "\tvec3 rgb = clamp(c.rgb + g * amount, 0.0, 1.0);\n"
    "\tgl_FragColor = vec4(rgb * c.a, c.a);\n"
    "}\n";

// Render reads the values back by these keys, so a key must be changed in both places.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Amount", "amount", 1, 0.0f, 1000.0f, 20.0f, 1, u"%");
    define.Float(u"Size", "size", 1, 0.0f, 5.0f, 0.0f, 1);
    define.Bool(u"Monochrome", "isMonochrome", 1, false);
    define.Int(u"Seed", "seed", 1, 0, 10000, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Grain Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kApply, verbose, "applyGrain");
    data.BuildProgram(fw::StandardVertexSource(), kGenNoise, verbose, "genNoise");
    data.BuildProgram(fw::StandardVertexSource(), kBlur, verbose, "blurFrag");
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// The framework's swap, except that the viewport (and the size the next swap reads from) is the
// given size, or the new target's used size where the given value is 0: the noise passes draw
// into the lower-left corner only.
void SwapPingPongSized(fw::PingPongState& state, fw::Quad& quad, int clipLocation, float frameWidth,
                       float frameHeight, int width, int height) {
    // On even steps B is written and A read, on odd steps the reverse, so each draw reads what the
    // previous one wrote.
    state.step += 1;
    const bool intoB = state.step % 2 == 0;
    tagOxelTexture* target = intoB ? state.targetB : state.targetA;
    tagOxelTexture* source = intoB ? state.targetA : state.targetB;
    // Taken before the state's size is overwritten, while it still describes the region last drawn
    // into the texture now being read. A region 960 wide in an allocation of 1920 gives 0.5.
    const float s1 = float(state.width) / float(source->allocatedWidth);
    const float t1 = float(state.height) / float(source->allocatedHeight);
    state.width = width > 0 ? width : target->width;
    state.height = height > 0 ? height : target->height;
    float clipMatrix[16];
    fw::SetViewportOrtho(state.height, state.width, frameWidth, frameHeight, clipMatrix);
    fw::AttachTarget(target->name);
    fw::BindTextureUnit(0, source->name);
    // This sets a uniform of the program in use, so the caller must select its program before
    // swapping.
    fw::EffectData::SetUniformMatrix4At(clipLocation, clipMatrix);
    // Positions span the whole frame even for a small region, since the viewport does the
    // shrinking; only the texture coordinates are limited to the used part.
    quad[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    quad[1] = {frameWidth, 0.0f, s1, 0.0f};
    quad[2] = {0.0f, frameHeight, 0.0f, t1};
    quad[3] = {frameWidth, frameHeight, s1, t1};
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    const float amount = api->getFloat(host, "amount", time) * 0.01f;
    float size = api->getFloat(host, "size", time);
    const int colour = api->getBool(host, "isMonochrome", time) ? 0 : 1;
    const int seed = api->getInt(host, "seed", time);
    // Sizes below 1 keep one noise texel per pixel and only soften the grain.
    float softness = 1.0f;
    // A size of 0.4 becomes size 1 with softness 0.4. At size 0 the blur taps fall on the centre
    // pixel and the noise stays unsoftened.
    if (size < 1.0f) {
        softness = size;
        size = 1.0f;
    }
    const float w = float(record.width), h = float(record.height);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, *record.source, w, h);
    // This texture record lives on the stack, so nothing may use its address once Render returns.
    tagOxelTexture a{};
    fw::AllocateTargetLike(host, api, record, a);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &a, record.target);

    // The grain resolution: one noise texel per size x render-scale pixels, square on screen.
    const float aspect = record.pixelAspect;
    // With a pixel aspect of 2 and size 1 at full scale, a noise texel is one pixel wide and two
    // high, which is square when shown.
    const float u = float(record.target->width) * std::min(aspect, 1.0f) / (record.downsampleX * size);
    const float v = float(record.target->height) / (record.downsampleY * size * std::max(aspect, 1.0f));
    // At least one texel, so that a tiny frame cannot ask for an empty (and thus full) viewport.
    const int iu = std::max(1, static_cast<int>(u)), iv = std::max(1, static_cast<int>(v));
    // The whole texel count over the exact one: a width of 1920 at size 3.5 gives 548 / 548.57,
    // about 0.999. It exceeds 1 only where the minimum of one texel applies.
    const float rx = float(iu) / u, ry = float(iv) / v;
    // The pattern changes with time and repeats after 500 units. Twenty seed steps shift it about
    // as far as one unit of time, and a change of size can alter it too.
    const float noiseTime = rx + ry + softness + float(time % 500) + float(seed) * 0.05f;

    data.UseProgramByName("genNoise");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1f("time", noiseTime);
    data.SetUniform1i("isColorNoise", colour);
    SwapPingPongSized(state, quad, data.UniformLocation("clipMatrix"), w, h, iu, iv);
    // Replaces the coordinates the swap set for reading a texture: the noise reads none and needs
    // 0 to 1 across its region, whatever size was allocated.
    quad[0].s = 0.0f, quad[0].t = 0.0f;
    quad[1].s = 1.0f, quad[1].t = 0.0f;
    quad[2].s = 0.0f, quad[2].t = 1.0f;
    quad[3].s = 1.0f, quad[3].t = 1.0f;
    fw::DrawQuad(quad);

    data.UseProgramByName("blurFrag");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    // Three rounds of a horizontal pass followed by a vertical one.
    for (int p = 0; p < 6; ++p) {
        const int pass = p % 2;
        data.SetUniform1i("pass", pass);
        data.SetUniform1f("sampleScale", (pass == 0 ? rx : ry) * softness);
        SwapPingPongSized(state, quad, data.UniformLocation("clipMatrix"), w, h, iu, iv);
        // Must follow the swap, which attaches the target to be cleared. A clear is not limited by
        // the viewport, so it reaches beyond the noise region.
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        // The size of one noise texel in texture coordinates: a region of 960 ending at 0.5 gives
        // 0.5 / 960. The swap must come first, as it sets the quad used here.
        data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / float(iu),
                          (quad[3].t - quad[0].t) / float(iv));
        // The order is left, right, bottom, top, as Inside expects.
        data.SetUniform4f("minMaxUV", quad[0].s, quad[3].s, quad[0].t, quad[3].t);
        fw::DrawQuad(quad);
    }

    data.UseProgramByName("applyGrain");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("textureMap2", 1);
    data.SetUniform2f("grainCoordScale", rx, ry);
    data.SetUniform1f("amount", amount);
    fw::BindTextureUnit(1, record.source->name);
    // Zero sizes restore the full viewport, while the source coordinates still cover just the
    // blurred corner.
    SwapPingPongSized(state, quad, data.UniformLocation("clipMatrix"), w, h, 0, 0);
    // The quad's coordinates fit the grain texture, so they are rescaled for the layer: if the
    // grain ends at 0.5 and the layer at 1.0, the factor is 2.
    data.SetUniform2f("texCoordScale", record.source->sMax / quad[3].s, record.source->tMax / quad[3].t);
    fw::DrawQuad(quad);

    // Binds the finished image as the source for FinishPingPong.
    SwapPingPongSized(state, quad, data.UniformLocation("clipMatrix"), w, h, 0, 0);
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// Built on the first call and returned by reference afterwards. The callbacks go through
// WithPingPongData because Render fetches its data with PingPongDataOf.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x5120161D, 0x4C6A4161, 0x20335DA5, 0x39FB68A8},
         u"Grain",
         u"Noise & Grain",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::grain

OXEL_MODULE_ENTRY_POINTS(oxel::modules::grain::Definition())

/*
 * Rings of waves are summed into a float height field, and a second pass shifts the picture by
 * that field's slope. Render calls GenerateDrops for the current second and for the earlier ones
 * whose rings may still be alive, and DrawRipple then adds each landed droplet to the field by
 * additive blending. One fragment shader serves both passes, its phase uniform switching from
 * writing waves (1) to reading slopes (2). RenderSetup has to run first, because Render looks the
 * program up by name.
 */
#include "PondRipple.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <cmath>
#include <string>

namespace oxel::modules::pond_ripple {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const char* const kProgram = "pond-ripple";

// In phase 1 a ring is a sine that is zero at its outer edge, p == rippleEnd; a whole number of
// ripples makes the inner edge zero too, so neither edge leaves a step in the slope. At
// rippleWidth 1, p grows by 0.314 per pixel, which makes one wave 20 pixels long. In phase 2 a
// slope of 0.1 with displacement 0.2 moves the lookup by 2% of the layer's extent, and the clamp
// stops it at the layer's edge.
const char* const kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 rippleCoord;\n"
    "uniform vec2 texmapDim;\n"
    "uniform vec2 assetSize;\n"
    "uniform int phase;\n"
    "uniform float rippleStart;\n"
    "uniform float rippleEnd;\n"
    "uniform float scalar;\n"
    "uniform float falloff;\n"
    "uniform float rippleWidth;\n"
    "uniform float displacement;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\tvec2 g = vec2(dFdx(c.r), dFdy(c.r));\n"
    "\tif (phase == 1)\n"
    "\t{\n"
    "\t\tvec2 v = ex_TexCoord / texmapDim - rippleCoord;\n"
    "\t\tfloat d = length(v * assetSize);\n"
    "\t\tfloat p = max(d, 0.005) * 0.1 * 3.14159265 / rippleWidth;\n"
    "\t\tfloat w = 0.0;\n"
    "\t\tif (p > rippleStart && p < rippleEnd)\n"
    "\t\t\tw = -cos(p - rippleEnd - 3.14159265 * 0.5) / ((d * falloff) * (d * falloff) + 1.0);\n"
    "\t\tw *= scalar;\n"
    "\t\tgl_FragColor = vec4(w, w, w, 1.0);\n"
    "\t}\n"
    "\telse if (phase == 2)\n"
    "\t{\n"
    "\t\tvec2 q = clamp(ex_TexCoord * texCoordScale + g * texmapDim * displacement, vec2(0.0, 0.0), "
    "texmapDim);\n"
    "\t\tgl_FragColor = texture2D(textureMap2, q);\n"
    "\t}\n"
    "\telse\n"
    "\t\tgl_FragColor = c;\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Int(u"Seed", "seed", 1, 0, 10000, 0);
    define.Float(u"Droplets per second", "dripCount", 1, 0.0f, 50.0f, 5.0f, 1);
    define.BeginGroup(u"Droplet Shape");
    define.Float(u"Size", "rippleWidth", 1, 0.5f, 5.0f, 1.0f, 1);
    define.Float(u"Number of Ripples", "rippleCount", 1, 0.0f, 50.0f, 3.0f, 2);
    // The label is stored and shown as spelt here.
    define.Float(u"Viscocity", "falloff", 1, 0.0f, 1.0f, 0.1f, 2);
    define.Float(u"Displacement", "displacement", 1, 0.0f, 1.0f, 0.2f, 2);
    define.EndGroup();
    define.BeginGroup(u"Droplet Animation");
    define.Float(u"Speed", "rippleSpeed", 1, 0.5f, 5.0f, 1.0f, 1);
    define.Float(u"Lifetime", "longevity", 1, 0.5f, 20.0f, 5.0f, 2);
    define.EndGroup();
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Pond Ripple Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, kProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// Looked up once before the droplet loop, since these four change with each droplet; they hold for
// the program in use at that moment.
struct Locations {
    int scalar, rippleEnd, rippleStart, rippleCoord;
};

// One droplet's waves added into the height field; nothing when it is not alive.
void DrawRipple(const RippleDrop& drop, const fw::Quad& quad, float lifetime, float ripples, float speed,
                float now, const Locations& at) {
    // The age is scaled by the speed, so faster rings also end sooner: lifetime 5 at speed 2 is
    // over 2.5 seconds after landing.
    const float e = (now - drop.landingTime) * speed;
    if (e < 0.0f || e > lifetime)
        return;
    constexpr float kPi = 3.1415927f;
    fw::EffectData::SetUniformAt(at.scalar, 1.0f - e / lifetime);
    std::mt19937 generator(static_cast<std::uint32_t>(drop.generatorSeed));
    // The front advances two waves per unit of e. With 3 ripples at e = 1 the ring runs from -2 pi
    // to 4 pi and still covers the centre; after e = 1.5 the start turns positive and a calm
    // middle opens.
    fw::EffectData::SetUniformAt(at.rippleEnd, 2.0f * e * 2.0f * kPi);
    fw::EffectData::SetUniformAt(at.rippleStart, (2.0f * e - ripples) * 2.0f * kPi);
    // Two separate statements fix which draw becomes x; as arguments of one call their order would
    // be unspecified, and places could differ between builds.
    const float x = Uniform(generator);
    const float y = Uniform(generator);
    fw::EffectData::SetUniformAt(at.rippleCoord, x, y);
    fw::DrawQuad(quad);
    Gl().Flush();
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    const int seed = api->getInt(host, "seed", time);
    const float ripples = api->getFloat(host, "rippleCount", time);
    const float perSecond = api->getFloat(host, "dripCount", time);
    const float lifetime = api->getFloat(host, "longevity", time);
    // With the slider at 0.1 the shader gets 0.01, which halves a wave's height 100 pixels from
    // the centre: 1 / (1 * 1 + 1).
    const float falloff = api->getFloat(host, "falloff", time) * 0.1f;
    const float width = api->getFloat(host, "rippleWidth", time);
    const float speed = api->getFloat(host, "rippleSpeed", time);
    const float displacement = api->getFloat(host, "displacement", time);

    const float now = float(time) * 0.001f;
    const float second = std::trunc(now);
    // The extra second covers droplets that landed late in the oldest one. Lifetime 5 at speed 1
    // gives 6, so i runs from 0 to 5; anything from a still earlier second is past its lifetime.
    const float seconds = lifetime / speed + 1.0f;
    std::vector<RippleDrop> drops;
    for (float i = 0.0f; i == 0.0f || i < seconds; i += 1.0f)
        GenerateDrops(seed, second - i, perSecond, drops);

    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    tagOxelTexture field{};
    // Waves swing below zero and overlapping ones add up past one, which a fixed-point target
    // would clip.
    fw::AllocateFloatTarget(host, api, record, field);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &field, record.target);

    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("phase", 1);
    data.SetUniform1f("displacement", displacement);
    data.SetUniform1f("falloff", falloff);
    data.SetUniform1f("rippleWidth", width);
    data.SetUniform2f("texmapDim", source.sMax, source.tMax);
    // Distances are measured in square pixels, so the rings stay round when the pixels are not
    // square.
    data.SetUniform2f("assetSize", w * record.pixelAspect, h);

    // Only the field's slope is used, so whatever the clear colour is does not show.
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    Gl().Enable(GL_BLEND);
    Gl().BlendEquation(GL_FUNC_ADD);
    Gl().BlendFunc(GL_ONE, GL_ONE);
    const Locations at = {data.UniformLocation("scalar"), data.UniformLocation("rippleEnd"),
                          data.UniformLocation("rippleStart"), data.UniformLocation("rippleCoord")};
    for (const RippleDrop& drop : drops)
        if (drop.landingTime < now)
            DrawRipple(drop, quad, lifetime, ripples, speed, now, at);
    Gl().BlendEquation(GL_FUNC_ADD);
    Gl().BlendFunc(GL_ONE, GL_ONE);
    // Phase 2 must replace what the target holds; with blending left on, the displaced picture
    // would be added to it.
    Gl().Disable(GL_BLEND);

    const int clip = data.UniformLocation("clipMatrix");
    fw::SwapPingPong(state, quad, clip, w, h);
    data.SetUniform1i("phase", 2);
    data.SetUniform1i("textureMap2", 1);
    fw::BindTextureUnit(1, source.name);
    // Converts the quad's coordinates to the source's: a quad running to 1.0 over a source that
    // ends at 0.75 gives 0.75.
    data.SetUniform2f("texCoordScale", source.sMax / quad[3].s, source.tMax / quad[3].t);
    fw::DrawQuad(quad);
    fw::UnbindTextureUnit(1);
    fw::SwapPingPong(state, quad, clip, w, h);
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// Outputs from 4294967168 up round to 2^32 as floats, so those draw again; a call can therefore
// use up more than one output.
float Uniform(std::mt19937& generator) {
    for (;;) {
        const float x = static_cast<float>(generator()) / 4294967296.0f;
        if (x < 1.0f)
            return x;
    }
}

// All draws come from one generator in a fixed order, so raising the rate leaves the earlier
// candidates as they were and changes the list from the former last one on.
void GenerateDrops(int seed, float second, float perSecond, std::vector<RippleDrop>& drops) {
    // Whole seconds far beyond any clip are held so that the conversion stays defined.
    const float whole =
        std::isfinite(second) ? std::fmax(-1073741824.0f, std::fmin(second, 1073741824.0f)) : 0.0f;
    // The cast goes through a signed integer because converting a negative float straight to
    // unsigned is undefined; the unsigned sums may wrap freely.
    const std::uint32_t s =
        std::uint32_t(static_cast<std::int32_t>(whole)) * 457u + std::uint32_t(seed) * 13u;
    std::mt19937 generator(s);
    const float ceiling = std::ceil(perSecond);
    const int n = static_cast<int>(std::fmin(ceiling, 1e6f));
    if (n < 1)
        return;
    std::uint32_t h = std::uint32_t(seed) * 27u;
    for (int j = 1; j <= n; ++j) {
        bool keep = true;
        // A rate of 2.3 makes 3 candidates and drops the third when the draw is below 0.7, which
        // averages 2.3. A whole rate compares with 0 and keeps them all.
        if (j == n && Uniform(generator) < ceiling - perSecond)
            keep = false;
        h += static_cast<std::uint32_t>(std::floor(10000.0f * Uniform(generator)));
        if (keep)
            drops.push_back({static_cast<std::int32_t>(h), second + Uniform(generator)});
    }
}

const framework::ModuleDefinition& Definition() {
    // Render fetches its data with PingPongDataOf, which is why the handlers are wrapped by
    // WithPingPongData.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x309C3113, 0x4A3C59C0, 0x7E45CEA6, 0x9CDC9E7D},
         u"Pond Ripple",
         u"Distort",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::pond_ripple

OXEL_MODULE_ENTRY_POINTS(oxel::modules::pond_ripple::Definition())

/*
 * Averages neighbouring frames of the input with bell-shaped weights. TrailFrames decides which
 * frames take part and with what share, Render adds them one by one into a float texture, and a
 * final draw copies the sum to the target. The shares add up to 1, so a still image keeps its
 * brightness. The same shader serves both kinds of draw, with the share or 1 as its multiplier.
 */
#include "ForceMotionBlur.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::force_motion_blur {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const std::string kFragment = "uniform sampler2D textureMap;\n"
                              "uniform float mult;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tgl_FragColor = texture2D(textureMap, ex_TexCoord) * mult;\n"
                              "}\n";

// C(a, j) in double: the orders reach 80, beyond 64-bit integers; only ratios are used.
double Binomial(int a, int j) {
    if (j < 0 || j > a)
        return 0.0;
    if (j == 0 || j == a)
        return 1.0;
    // C(a, j) equals C(a, a - j), so the shorter product is used. Each round yields a whole
    // binomial again: C(6, 2) goes 5, then 5 x 6 / 2 = 15.
    j = std::min(j, a - j);
    double result = 1.0;
    for (int i = 1; i <= j; ++i)
        result = result * double(a - j + i) / double(i);
    return result;
}

// Reads row a of the binomial table at distance x from its middle, interpolating linearly between
// entries. B(0, 5) falls between C(5, 2) and C(5, 3) and gives 10. Positions outside the row count
// as 0.
double B(double x, int a) {
    const double q = a * 0.5 + x;
    const double fb = q - std::floor(q);
    return (1.0 - fb) * Binomial(a, int(std::floor(q))) + fb * Binomial(a, int(std::ceil(q)));
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Frame Radius", "frameRadius", 1, 0.0f, 20.0f, 3.0f, 2);
    define.Float(u"Phase", "phase", 1, 0.0f, 1.0f, 0.5f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "force-motion-blur Plugin");
    fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kFragment, api->loggingEnabled != 0,
                                 "motionBlur");
    return OxelNotifySuccess;
}

void SetMatrices(fw::EffectData& data, const tagOxelRenderContext& record, float mult) {
    data.UseProgramByName("motionBlur");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("mult", mult);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const std::vector<TrailFrame> frames =
        TrailFrames(api->getFloat(host, "frameRadius", record.time),
                    api->getFloat(host, "phase", record.time), record.layerFrame);

    // The clear colour is saved here and put back after the last draw. Clearing to zero matters
    // for the accumulation texture, since everything drawn later is added to it.
    GLfloat clearColor[4] = {};
    Gl().GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    Gl().ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    tagOxelTexture accumulation{};
    fw::AllocateFloatTarget(host, api, record, accumulation);
    fw::AttachTarget(accumulation.name);
    Gl().Viewport(0, 0, accumulation.width, accumulation.height);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    fw::RestoreTarget(record);

    for (const TrailFrame& trail : frames) {
        tagOxelTexture frame{};
        fw::FetchInputFrame(trail.frame, api, host, frame, true);
        // Repeated for each frame, since the multiplier differs and the previous round ended with
        // EndFrameDraw and the restored target.
        SetMatrices(data, record, trail.multiplier);
        fw::AttachTarget(accumulation.name);
        Gl().Viewport(0, 0, accumulation.width, accumulation.height);
        Gl().Enable(GL_BLEND);
        // Plain addition: the shader has already applied the share, so neither side is scaled
        // again.
        Gl().BlendFunc(GL_ONE, GL_ONE);
        Gl().BlendEquation(GL_FUNC_ADD);
        fw::DrawFrameTexture(record, frame);
        // Blending is off again before the target returns, so the final draw replaces instead of
        // adding.
        Gl().Disable(GL_BLEND);
        fw::RestoreTarget(record);
        fw::EndFrameDraw(data, record);
        // Each frame is given back as soon as it is added, so a wide radius doesn't hold dozens of
        // textures at once.
        if (api->releaseTexture)
            api->releaseTexture(host, &record, frame.name);
    }

    SetMatrices(data, record, 1.0f);
    fw::RestoreTarget(record);
    fw::DrawFrameTexture(record, accumulation);
    Gl().ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    return fw::EndFrameDraw(data, record);
}

} // namespace

// Phase sets how the window lies around frame c: 0.5 reaches equally both ways, 0 only backwards
// and 1 only forwards. Dividing by e + f keeps its length at twice the radius. With radius 3,
// phase 0.5 and c = 10, frames 7 to 13 get the weights 1, 6, 15, 20, 15, 6, 1, each divided by 64.
std::vector<TrailFrame> TrailFrames(float frameRadius, float phase, int c) {
    const float p = 1.0f - phase;
    const float e = p >= 0.5f ? 1.0f : 2.0f * p;
    const float f = p >= 0.5f ? 2.0f - 2.0f * p : 1.0f;
    float g = frameRadius * 2.0f / (e + f);
    // A radius that is not a number or endless would make an endless window.
    if (!std::isfinite(g) || g < 0.0f || g > 1000.0f)
        g = 0.0f;
    const float h = float(c);
    const int lo = fw::FrameIndexOf(std::floor(h - g)), hi = fw::FrameIndexOf(std::ceil(h + g));
    const double span = double(hi) - double(lo);
    const double order = double((h + g) - (h - g));
    const int orderLow = int(std::floor(order)), orderHigh = int(std::ceil(order));
    const double fo = order - orderLow;
    const int first = fw::FrameIndexOf(std::floor(h - g * e)), last = fw::FrameIndexOf(std::ceil(h + g * f));

    std::vector<TrailFrame> frames;
    std::vector<double> weights;
    double sum = 0.0;
    for (int k = first; k <= last; ++k) {
        const double x = double(k - lo) - span * 0.5;
        // A fractional order blends the two neighbouring rows, so an animated radius changes the
        // weights gradually. Radius 0 gives order 0 and leaves frame c alone with weight 1.
        const double w = (1.0 - fo) * B(x, orderLow) + fo * B(x, orderHigh);
        weights.push_back(w);
        frames.push_back({k, 0.0f});
        sum += w;
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].multiplier = sum > 0.0 ? float(weights[i] / sum) : 0.0f;
    return frames;
}

// The feature flag declares that rendering reads frames other than the current one.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x4bb98437, 0x4b7439a6, 0xf23a8ea3, 0xd69d495d},
         u"Motion Trails",
         u"Temporal",
         {1, 0, 0, 0},
         OxelFeatureReadsOtherFrames},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::force_motion_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::force_motion_blur::Definition())

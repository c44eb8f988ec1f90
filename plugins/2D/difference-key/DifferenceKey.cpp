/*
 * Keeps the parts of a layer that differ from a reference layer and makes matching parts
 * transparent. Render fetches the reference image, optionally blurs it and a copy of the input by
 * the same amount, and compares the two in one shader pass. The visible colour still comes from
 * the unblurred input, so blurring affects just the matte. If the reference turns out to be the
 * input texture itself, the layer passes through unchanged.
 */
#include "DifferenceKey.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

namespace oxel::modules::difference_key {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const char* const kProgram = "difference-key";

// The factor 0.577350269 is 1 / sqrt(3), so black against white gives a distance of 1. The ramp is
// centred on the threshold: with 0.25 and softness 0.1 it runs from 0 at a distance of 0.2 to 1 at
// 0.3. At softness 0 the minimum width of 0.001 avoids a division by zero and leaves an almost
// hard step. Alpha is divided out of all three samples, so differing transparency alone does not
// count as a difference in colour.
const char* const kFragment =
    "uniform sampler2D textureMap0;\n"
    "uniform sampler2D textureMap1;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale1;\n"
    "uniform vec2 texCoordScale2;\n"
    "uniform float threshold;\n"
    "uniform float softness;\n"
    "uniform int applyKey;\n"
    "varying vec2 ex_TexCoord;\n"
    "vec4 Straight(vec4 c)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\treturn c;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec4 colour = texture2D(textureMap0, ex_TexCoord);\n"
    "\tvec4 result = colour;\n"
    "\tif (applyKey == 1)\n"
    "\t{\n"
    "\t\tcolour = Straight(colour);\n"
    "\t\tvec4 s1 = Straight(texture2D(textureMap1, ex_TexCoord * texCoordScale1));\n"
    "\t\tvec4 s2 = Straight(texture2D(textureMap2, ex_TexCoord * texCoordScale2));\n"
    "\t\tfloat d = length(abs(s1.rgb - s2.rgb)) * 0.577350269;\n"
    "\t\td = (d - (threshold - softness * 0.5)) / max(softness, 0.001);\n"
    "\t\tfloat a = colour.a * clamp(d, 0.0, 1.0);\n"
    "\t\tresult = vec4(colour.rgb * a, a);\n"
    "\t}\n"
    "\tgl_FragColor = result;\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Layer(u"Source Layer", "sourceLayer", 0);
    define.Float(u"Blurred Comparison", "comparisonBlur", 1, 0.0f, 256.0f, 0.0f, 2);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 1.0f, 0.25f, 2);
    define.Float(u"Softness", "softness", 1, 0.0f, 1.0f, 0.1f, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Difference Key Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    // ComparisonBlur needs the blur programs and Render the key program, so all of them are built
    // here ahead of rendering.
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, kProgram);
    fw::BuildLayerAlignmentProgram(data, verbose);
    fw::BuildBlurPrograms(data, verbose);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// The host may not offer this callback, in which case nothing is released.
void Release(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, std::uint32_t name) {
    if (api->releaseTexture)
        api->releaseTexture(host, &record, name);
}

// A blurred copy of x in a new texture like the target; the two ping-pong targets are given back
// at once and the target is attached again.
tagOxelTexture ComparisonBlur(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record,
                              fw::PingPongEffectData& data, tagOxelTexture& x, float amount) {
    const float w = float(record.width), h = float(record.height);
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, x, w, h);
    tagOxelTexture result{}, a{}, b{};
    fw::AllocateTargetLike(host, api, record, result);
    fw::AllocateTargetLike(host, api, record, a, true);
    fw::AllocateTargetLike(host, api, record, b, true);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, &x, &a, &b);
    fw::BoxBlur blur;
    // The slider value is treated as a diameter: its maximum of 256 gives a radius of 128.
    blur.radius = amount * 0.5f;
    blur.frameWidth = w;
    blur.frameHeight = h;
    blur.workWidth = float(result.width);
    blur.workHeight = float(result.height);
    blur.pixelAspect = record.pixelAspect;
    fw::BlurByBoxes(state, data, quad, blur);
    // Moves the blurred image into the result texture. This has to come before the releases below,
    // as until then the image is held in one of the two temporary targets.
    fw::FinishPingPongInto(result, data, state, record.clipMatrix, record.eyeMatrix, quad);
    Release(host, api, record, a.name);
    Release(host, api, record, b.name);
    // The blur has drawn into its own textures; without this the caller's next draw would not
    // reach the effect's target.
    fw::RestoreTarget(record);
    return result;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    const float blur = api->getFloat(host, "comparisonBlur", time);
    const float threshold = api->getFloat(host, "threshold", time);
    const float softness = api->getFloat(host, "softness", time);
    tagOxelTexture& input = *record.source;

    tagOxelTexture s{};
    fw::LayerImage(record, "sourceLayer", s, api, host, data);
    tagOxelTexture reference = s;
    // Comparing names tells a separate layer image from the input itself. The test also ensures
    // that the input is never released here; the sharp layer image can go once its blurred copy
    // exists.
    if (blur > 0.0f && s.name != input.name) {
        reference = ComparisonBlur(host, api, record, data, s, blur);
        Release(host, api, record, s.name);
    }
    tagOxelTexture own = input;
    // Both sides get the same blur, so that fine detail and noise do not count as a difference.
    // This skips the work when there is nothing to compare with.
    if (blur > 0.0f && reference.name != input.name)
        own = ComparisonBlur(host, api, record, data, input, blur);

    // Selected after the blurs, which draw with programs of their own; the uniforms below have to
    // reach this program.
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1i("textureMap0", 0);
    data.SetUniform1i("textureMap1", 1);
    data.SetUniform1i("textureMap2", 2);
    fw::BindTextureUnit(1, reference.name);
    fw::BindTextureUnit(2, own.name);
    // The quad's coordinates fit the input, while the other textures may use a different part of
    // their storage. With input.sMax 0.75 and reference.sMax 0.9375 the scale is 1.25, so both far
    // edges meet.
    data.SetUniform2f("texCoordScale1", reference.sMax / input.sMax, reference.tMax / input.tMax);
    data.SetUniform2f("texCoordScale2", own.sMax / input.sMax, own.tMax / input.tMax);
    data.SetUniform1f("threshold", threshold);
    data.SetUniform1f("softness", softness);
    // With 0 the shader returns the input sample untouched, so the other two textures have no
    // effect.
    data.SetUniform1i("applyKey", reference.name != input.name ? 1 : 0);
    fw::DrawInputFullFrame(record);
    fw::UnbindTextureUnit(2);
    return fw::EndRender(data);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Declares that the effect reads other layers, and wraps the callbacks so that PingPongDataOf
    // finds the data that Render passes on to ComparisonBlur.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xB861AFE7, 0x446C9838, 0x26C12BA0, 0xEF0AE77A},
         u"Difference Key",
         u"Keying",
         {1, 0, 0, 1},
         OxelFeatureReadsLayers},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::difference_key

OXEL_MODULE_ENTRY_POINTS(oxel::modules::difference_key::Definition())

/*
 * Spills light from a source layer over the opaque parts of this one, in several passes of one
 * shader whose phase uniform picks the step. Render fetches the source, draws it aligned into the
 * target, then alternates between the target and a temporary texture: cut out, blur twice each
 * way, blend. The input stays on texture unit 1 during these passes, first as the mask and at the
 * end as the base. Without a separate source the input is copied. RenderSetup has to have built
 * the programs before Render selects them by name.
 */
#include "LightWrap.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <cmath>
#include <string>

namespace oxel::modules::light_wrap {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const char* const kProgram = "light-wrap";

const std::string kVertex = "in vec4 in_Position;\n"
                            "in vec2 in_TexCoord;\n"
                            "uniform mat4 clipMatrix;\n"
                            "varying vec2 ex_TexCoord;\n"
                            "void main()\n"
                            "{\n"
                            "\tex_TexCoord = in_TexCoord;\n"
                            "\tgl_Position = clipMatrix * in_Position;\n"
                            "}\n";

// Left open inside phase 3: the blend code goes in next and works on the local variables declared
// last, and kTail closes the braces. Phase 0 keeps straight colour with the source's alpha cut by
// the layer's, phases 1 and 2 average along x and y, and phase 3 blends. Samples outside the
// texture bounds are skipped and not counted, so the image edge doesn't darken. A phase outside 0
// to 3 returns the first texture unchanged.
const std::string kHead =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform vec4 textureBounds;\n"
    "uniform float radius;\n"
    "uniform float opacity;\n"
    "uniform int blendType;\n"
    "uniform int phase;\n"
    "varying vec2 ex_TexCoord;\n"
    "vec4 Straight(vec4 c)\n"
    "{\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\treturn c;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = ex_TexCoord;\n"
    "\tvec4 c = texture2D(textureMap, uv);\n"
    "\tvec4 c2 = texture2D(textureMap2, uv * texCoordScale);\n"
    "\tvec4 result = c;\n"
    "\tif (phase == 0)\n"
    "\t{\n"
    "\t\tresult = Straight(c);\n"
    "\t\tresult.a = c.a * (1.0 - c2.a);\n"
    "\t}\n"
    "\telse if (phase == 1 || phase == 2)\n"
    "\t{\n"
    "\t\tvec2 d = phase == 1 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);\n"
    "\t\tvec4 sum = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\t\tfloat count = 0.0;\n"
    "\t\tfor (float i = -radius; i <= radius; i += 1.0)\n"
    "\t\t{\n"
    "\t\t\tvec2 p = uv + i * textureMapDim * d;\n"
    "\t\t\tif (p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y && "
    "p.y <= textureBounds.w)\n"
    "\t\t\t{\n"
    "\t\t\t\tsum += texture2D(textureMap, p);\n"
    "\t\t\t\tcount += 1.0;\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tresult = count > 0.0 ? sum / count : vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\t}\n"
    "\telse if (phase == 3)\n"
    "\t{\n"
    "\t\tresult = c2;\n"
    "\t\tc.rgb *= c.a;\n"
    "\t\tif (c2.a > 0.0)\n"
    "\t\t{\n"
    "\t\t\tvec4 base = Straight(c2);\n"
    "\t\t\tvec4 blend = Straight(c * opacity * c2.a);\n"
    "\t\t\tvec4 inputBaseColor = base;\n"
    "\t\t\tvec3 inputBaseColorRGB = base.rgb;\n"
    "\t\t\tvec4 inputBlendColor = blend;\n"
    "\t\t\tvec3 inputBlendColorRGB = blend.rgb;\n"
    "\t\t\tvec4 outputColor = base;\n";

const std::string kTail = "\t\t\tresult = outputColor;\n"
                          "\t\t}\n"
                          "\t}\n"
                          "\tgl_FragColor = result;\n"
                          "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Layer(u"Source Layer", "sourceLayer", 0);
    define.Float(u"Radius", "radius", 1, 0.0f, 128.0f, 20.0f, 1);
    define.Float(u"Opacity", "opacity", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Choice(u"Blend", "blendType", 1, fw::kBlendItems, fw::kBlendValues, 12);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Light Wrap Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(kVertex, kHead + fw::BlendFunctionSource() + kTail, verbose, kProgram);
    fw::BuildLayerAlignmentProgram(data, verbose);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    const float radius = api->getFloat(host, "radius", time);
    const float opacity = api->getFloat(host, "opacity", time);
    const int blendType = api->getChoice(host, "blendType", time);
    tagOxelTexture& input = *record.source;
    const float w = float(record.width), h = float(record.height);

    tagOxelTexture fetched{};
    tagOxelLayerInfo own{}, other{};
    fw::FetchLayerImage(record, "sourceLayer", fetched, own, other, api, host);
    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, input, w, h);
    // The input's own texture coming back means there is no other layer to take light from.
    const bool hasSource = fetched.name != input.name;
    if (hasSource || fw::IsDegeneratePlacement(other)) {
        // The source placed in this layer's frame, drawn into the output, which the passes read.
        fw::SetAlignmentUniforms(other, data, record, api, host, fetched, own, "layerAlignment");
        // From here the quad carries the target's texture coordinates instead of the input's.
        fw::MakeFullFrameQuad(quad, *record.target, w, h);
    }

    // Steps of ceil(sqrt R) samples to each side, spread over +-R/2 texels.
    const int steps = radius > 1.0f ? static_cast<int>(std::ceil(std::sqrt(radius))) : 1;
    // Radius 20 gives 5 steps of 2 texels, reaching 10 to each side; radius 0 gives one step of 0,
    // which reads the same texel three times and blurs nothing.
    const float spacing = radius / (2.0f * float(steps));
    // Selected after the alignment pass, which draws with a program of its own.
    data.UseProgramByName(kProgram);
    const int clip = data.UniformLocation("clipMatrix");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("blendType", blendType);
    // The shader's radius is the number of steps, not the parameter.
    data.SetUniform1f("radius", float(steps));
    data.SetUniform1f("opacity", opacity);
    data.SetUniform1i("textureMap2", 1);

    if (!hasSource) {
        data.SetUniform1i("phase", -1);
        fw::BindTextureUnit(0, input.name);
        fw::DrawQuad(quad);
    } else {
        tagOxelTexture temporary{};
        fw::AllocateTargetLike(host, api, record, temporary);
        // Selected again after the allocation; the uniforms set above stay stored in the program.
        data.UseProgramByName(kProgram);
        fw::PingPongState& state = data.PingPong();
        fw::BeginPingPong(state, record.target, &temporary, record.target);
        fw::BindTextureUnit(1, input.name);
        fw::BindTextureUnit(0, record.target->name);
        // Cut out, blur along x and y twice, then blend; the second round turns the box blur into
        // a smoother, triangular falloff.
        for (int phase : {0, 1, 2, 1, 2, 3}) {
            Gl().Clear(GL_COLOR_BUFFER_BIT);
            data.SetUniform1i("phase", phase);
            // Set in each pass from the quad, which SwapPingPong also receives. The scale maps the
            // quad's far corner to the input's: maxima of 1.0 and 0.5 give 0.5.
            data.SetUniform2f("texCoordScale", input.sMax / quad[3].s, input.tMax / quad[3].t);
            data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
            // The size of a pixel in texture coordinates times the spacing; dividing x by the
            // pixel aspect makes the blur equally wide both ways on screen.
            data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / w * spacing / record.pixelAspect,
                              (quad[3].t - quad[0].t) / h * spacing);
            fw::DrawQuad(quad);
            fw::SwapPingPong(state, quad, clip, w, h);
        }
        fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
        fw::UnbindTextureUnit(1);
    }
    fw::BindTextureUnit(0, input.name);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Render uses PingPongDataOf, so the callbacks are wrapped by WithPingPongData.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x6308B018, 0x438ACECB, 0xD23A8AA8, 0x56FCC484},
         u"Light Wrap",
         u"Keying",
         {1, 0, 1, 0},
         OxelFeatureReadsLayers},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::light_wrap

OXEL_MODULE_ENTRY_POINTS(oxel::modules::light_wrap::Definition())

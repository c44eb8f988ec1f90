/*
 * Sharpens by pushing each pixel away from its two neighbours along one axis, in up to two passes
 * with the same shader. RenderSetup builds the sharpening program and the copy program, and Render
 * then runs the enabled passes through a ping-pong chain, where the output of one pass becomes the
 * input of the next. The quad and the chain state are shared by all the steps of that chain, so
 * begin, draw, swap and finish must keep their order.
 */
#include "Sharpen.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::modules::sharpen {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// These values are compared directly in Render, so they must keep the order of the labels: 0 is
// both axes, 1 horizontal, 2 vertical.
const std::int32_t kDimensionValues[3] = {0, 1, 2};

// The result is o * (counter + 1) minus the neighbours, so a flat area stays unchanged: 3 * 0.5 -
// 2 * 0.5 = 0.5. With neighbours of 0.4 it becomes 1.5 - 0.8 = 0.7, and a strength of 0.25 mixes
// that to 0.55. Neighbours outside the bounds are left out and counter drops with them, which
// keeps the weights balanced at the border. A fully transparent neighbour gets blend 0 and turns
// into o, so it adds no false edge. Colour is clamped before it is premultiplied again.
const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform int pass;\n"
    "uniform vec4 textureBounds;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform float strength;\n"
    "varying vec2 ex_TexCoord;\n"
    "bool Inside(vec2 p)\n"
    "{\n"
    "\treturn p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y &&\n"
    "\t\tp.y <= textureBounds.w;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec4 o = texture2D(textureMap, ex_TexCoord);\n"
    "\tif (o.a > 0.0)\n"
    "\t\to.rgb /= o.a;\n"
    "\tvec2 step = pass == 0 ? vec2(textureMapDim.x, 0.0) : vec2(0.0, textureMapDim.y);\n"
    "\tvec4 sharpened = vec4(0.0);\n"
    "\tfloat counter = 0.0;\n"
    "\tfor (int i = 0; i < 2; ++i)\n"
    "\t{\n"
    "\t\tvec2 p = i == 0 ? ex_TexCoord + step : ex_TexCoord - step;\n"
    "\t\tif (!Inside(p))\n"
    "\t\t\tcontinue;\n"
    "\t\tvec4 n = texture2D(textureMap, p);\n"
    "\t\tif (n.a > 0.0)\n"
    "\t\t\tn.rgb /= n.a;\n"
    "\t\tfloat blend = o.a > 0.0 ? n.a / o.a : 1.0;\n"
    "\t\tn = mix(o, n, blend);\n"
    "\t\tsharpened -= n;\n"
    "\t\tcounter += 1.0;\n"
    "\t}\n"
    "\tsharpened += o * (counter + 1.0);\n"
    "\tvec4 result = mix(o, sharpened, strength);\n"
    "\tresult.a = clamp(result.a, 0.0, 1.0);\n"
    "\tresult.rgb = clamp(result.rgb, 0.0, 1.0) * result.a;\n"
    "\tgl_FragColor = result;\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Strength", "strength", 1, 0.0f, 100.0f, 25.0f, 1, u"%");
    define.Choice(u"Dimension", "dimension", 1, u"Horizontal & Vertical|Horizontal|Vertical",
                  kDimensionValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Sharpen Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, "sharpen");
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    // The property is a percentage: the default of 25 becomes a mix factor of 0.25.
    const float strength = std::clamp(api->getFloat(host, "strength", record.time) * 0.01f, 0.0f, 1.0f);
    const int dimension = api->getChoice(host, "dimension", record.time);
    // Indexed by loop order and not by the shader's pass number: entry 0 is the vertical pass,
    // entry 1 the horizontal one. Choosing Vertical (2) gives {true, false} and a single pass.
    const bool passEnabled[2] = {dimension == 0 || dimension == 2, dimension == 0 || dimension == 1};
    const int passes = int(passEnabled[0]) + int(passEnabled[1]);
    const float w = float(record.width), h = float(record.height);

    data.UseProgramByName("sharpen");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    const int clipLocation = data.UniformLocation("clipMatrix");
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("strength", strength);
    const int passLocation = data.UniformLocation("pass");
    const int boundsLocation = data.UniformLocation("textureBounds");
    const int dimLocation = data.UniformLocation("textureMapDim");

    fw::Quad quad;
    fw::BuildTextureQuad(quad, *record.source, w, h);
    tagOxelTexture intermediate{};
    fw::AllocateTargetLike(host, api, record, intermediate);
    tagOxelTexture output = *record.target;

    // The chain must end in the output: an even number of passes starts there, an odd one in the
    // intermediate.
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &intermediate, &output);
    // The step, the recorded size and the bound target have to change together, or the first pass
    // would draw with the state of the other texture.
    if (passes % 2 == 0) {
        state.step = 0;
        state.width = output.width;
        state.height = output.height;
        fw::RestoreTarget(record);
    }
    Gl().Enable(GL_TEXTURE_2D);

    // Vertical (pass 1) first, then horizontal (pass 0).
    for (int i = 0; i < 2; ++i) {
        if (!passEnabled[i])
            continue;
        // Clears the target of this pass, so that old contents do not show where the quad leaves
        // pixels uncovered.
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        fw::EffectData::SetUniformAt(passLocation, i == 0 ? 1 : 0);
        // Bounds and texel step are taken from the quad again in every pass, because SwapPingPong
        // is given the quad between passes.
        fw::EffectData::SetUniformAt(boundsLocation, quad[0].s, quad[0].t, quad[3].s, quad[3].t);
        fw::EffectData::SetUniformAt(dimLocation, (quad[3].s - quad[0].s) / w / record.pixelAspect,
                                     (quad[3].t - quad[0].t) / h);
        fw::DrawQuad(quad);
        fw::SwapPingPong(state, quad, clipLocation, w, h);
    }
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// WithPingPongData has to stay around the callbacks, since Render fetches its data through
// PingPongDataOf.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0xF810A043, 0xD2738A65},
         u"Sharpen",
         u"Blur & Sharpen",
         {0, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::sharpen

OXEL_MODULE_ENTRY_POINTS(oxel::modules::sharpen::Definition())

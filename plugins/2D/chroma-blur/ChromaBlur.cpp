/*
 * Softens the colour of a layer while its detail stays sharp. Render converts the layer to luma
 * and chroma, blurs the whole converted image, then draws the unblurred conversion over it with
 * only red and alpha writable, which restores luma and alpha and leaves the chroma blurred. A last
 * pass converts back to premultiplied colour. The steps hand their images on through the ping-pong
 * state, so each swap belongs to the draw next to it.
 */
#include "ChromaBlur.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

namespace oxel::modules::chroma_blur {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const std::int32_t kDirectionValues[3] = {0, 1, 2};
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";

// Works on straight colour and shifts the signed chroma into 0 to 1, so grey sits at 0.5 and pure
// blue has a u of 1. The result is not multiplied by alpha again, so the blur averages chroma
// without weighting it by coverage.
const std::string kToYUV =
    "uniform sampler2D textureMap;\n"
    "varying vec2 ex_TexCoord;\n"
    "const float umax = 0.436;\n"
    "const float vmax = 0.615;\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tfloat y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;\n"
    "\tfloat u = -0.14713 * c.r - 0.28886 * c.g + 0.436 * c.b;\n"
    "\tfloat v = 0.615 * c.r - 0.51499 * c.g - 0.10001 * c.b;\n"
    "\tgl_FragColor = vec4(y, (u + umax) / (2.0 * umax), (v + vmax) / (2.0 * vmax), c.a);\n"
    "}\n";

// Undoes the shift and the matrix, then multiplies by the alpha, which by now is that of the
// unblurred layer.
const std::string kFromYUV =
    "uniform sampler2D textureMap;\n"
    "varying vec2 ex_TexCoord;\n"
    "const float umax = 0.436;\n"
    "const float vmax = 0.615;\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\tfloat u = (c.y - 0.5) * 2.0 * umax;\n"
    "\tfloat v = (c.z - 0.5) * 2.0 * vmax;\n"
    "\tvec3 rgb = vec3(c.x + 1.13983 * v, c.x - 0.39465 * u - 0.58060 * v, c.x + 2.03211 * u);\n"
    "\tgl_FragColor = vec4(rgb * c.a, c.a);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Int(u"Radius", "radius", 1, 0, 128, 2);
    define.Choice(u"Direction", "direction", 1, u"Horizontal & Vertical|Horizontal|Vertical",
                  kDirectionValues, 0);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Chroma Blur Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kToYUV, verbose, "convertToYUV");
    data.BuildProgram(fw::StandardVertexSource(), kFromYUV, verbose, "convertFromYUV");
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int radius = api->getInt(host, "radius", record.time);
    const int direction = api->getChoice(host, "direction", record.time);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;

    fw::Quad quad;
    fw::BuildTextureQuad(quad, source, w, h);
    int workWidth = 0, workHeight = 0;
    fw::WorkingSize(record, workWidth, workHeight);
    tagOxelTexture a{}, b{};
    fw::AllocateFloatTarget(host, api, record, a);
    fw::AllocateFloatTarget(host, api, record, b);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &a, &b);

    data.UseProgramByName("convertToYUV");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    fw::DrawQuad(quad);
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);

    fw::BoxBlur blur;
    // Two iterations of half the radius reach as far as the control says: 10 gives two boxes of
    // radius 5.
    blur.radius = float(radius) * 0.5f;
    blur.iterations = 2;
    blur.horizontal = direction == 0 || direction == 1;
    blur.vertical = direction == 0 || direction == 2;
    blur.clampToEdge = true;
    blur.frameWidth = w;
    blur.frameHeight = h;
    blur.workWidth = float(workWidth);
    blur.workHeight = float(workHeight);
    blur.pixelAspect = record.pixelAspect;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::BlurDirect(state, data, quad, blur);

    // Luma and alpha of the unblurred layer over the blurred image, chroma kept.
    data.UseProgramByName("convertToYUV");
    // Makes the blurred image the draw target again, so the masked draw below lands on top of it.
    // The program is chosen first because the clipMatrix location is looked up for this call.
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);
    // Red carries luma, green and blue the chroma. The mask is lasting GL state, so it is opened
    // again before the conversion back, which has to write the four channels.
    Gl().ColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
    fw::BindTextureUnit(0, source.name);
    // The swap set the quad up for a ping-pong texture, while this draw reads the source, so its
    // coordinates are built anew.
    fw::BuildTextureQuad(quad, source, w, h);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    fw::DrawQuad(quad);
    Gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    data.UseProgramByName("convertFromYUV");
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    fw::DrawQuad(quad);
    // Turns the converted picture from draw target into input, from which it is copied to the
    // output.
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);

    tagOxelTexture output = *record.target;
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

// Render takes its state from PingPongDataOf, so the callbacks have to go through
// WithPingPongData.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xE6B63260, 0x4E7758F5, 0x485353BD, 0x2F8B6634},
         u"Chroma UV Blur",
         u"Keying",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::chroma_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::chroma_blur::Definition())

/*
 * Works in 21 passes that swap between textures: the first turns alpha into two fields kept in red
 * and green, the next nineteen spread distances through them, and the last shifts both fields by
 * the choke and turns them back into alpha. One shader does all of it, switched by the phase
 * uniform. The untouched source stays on texture unit 1 throughout, because the last pass takes
 * its colour from there. A choke of zero skips the whole chain and draws the input directly.
 */
#include "ErodeWhite.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

namespace oxel::modules::erode_white {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// The working texture is lent with allocation option 1.
constexpr std::int32_t kAllocationOption = 1;
// One seeding pass, nineteen spreading passes and one resolving pass.
constexpr int kPasses = 21;

// In both fields 0.5 is the edge, higher is inside and lower is outside, and one pixel of distance
// is 1/128, so 64 pixels fit on each side. Propagate only moves a value towards 0.5, so repeated
// passes can't push a distance outwards again. For a hard edge, an opaque pixel 10 pixels in
// settles near 0.5 + 10/128 = 0.578. In phase 4 a choke of 4 leaves 0.547, which is still opaque,
// while a choke of 12 gives 0.484, which is transparent. Values within one unit of 0.5 become a
// soft ramp.
const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D originalTextureMap;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform vec4 minMaxUV;\n"
    "uniform int phase;\n"
    "uniform float choke;\n"
    "uniform float distFieldGenScalar;\n"
    "uniform int viewMatte;\n"
    "varying vec2 ex_TexCoord;\n"
    "const float unit = 1.0 / 128.0;\n"
    "void Propagate(inout vec4 c, vec2 p, float d)\n"
    "{\n"
    "\tif (p.x <= minMaxUV.x || p.x >= minMaxUV.y || p.y <= minMaxUV.z || p.y >= minMaxUV.w)\n"
    "\t\treturn;\n"
    "\tvec4 n = clamp(texture2D(textureMap, p), 0.0, 1.0);\n"
    "\tif (n.a <= 0.0)\n"
    "\t\treturn;\n"
    "\tc.r = c.r < 0.5 ? max(c.r, min(n.r, 0.5) - d) : min(c.r, max(n.r, 0.5) + d);\n"
    "\tc.g = c.g < 0.5 ? max(c.g, min(n.g, 0.5) - d) : min(c.g, max(n.g, 0.5) + d);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = clamp(texture2D(textureMap, ex_TexCoord), 0.0, 1.0);\n"
    "\tif (phase == -1)\n"
    "\t{\n"
    "\t\tif (viewMatte != 0)\n"
    "\t\t\tc = vec4(c.a, c.a, c.a, 1.0);\n"
    "\t}\n"
    "\telse if (phase == 0)\n"
    "\t{\n"
    "\t\tif (c.a <= 0.0)\n"
    "\t\t\tc = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "\t\telse if (c.a < 1.0)\n"
    "\t\t\tc = vec4(0.5 + 0.5 * c.a, 0.5 * c.a, 0.0, 1.0);\n"
    "\t\telse\n"
    "\t\t\tc = vec4(1.0, 1.0, 0.0, 1.0);\n"
    "\t}\n"
    "\telse if (phase == 1)\n"
    "\t{\n"
    "\t\tfloat step = unit * distFieldGenScalar;\n"
    "\t\tvec2 offset = textureMapDim * distFieldGenScalar;\n"
    "\t\tfloat diagonal = sqrt(2.0 * step * step);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(-offset.x, -offset.y), diagonal);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(0.0, -offset.y), step);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(offset.x, -offset.y), diagonal);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(-offset.x, 0.0), step);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(offset.x, 0.0), step);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(-offset.x, offset.y), diagonal);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(0.0, offset.y), step);\n"
    "\t\tPropagate(c, ex_TexCoord + vec2(offset.x, offset.y), diagonal);\n"
    "\t}\n"
    "\telse if (phase == 4)\n"
    "\t{\n"
    "\t\tc.r = clamp(c.r - choke * unit, 0.0, 1.0);\n"
    "\t\tc.g = clamp(c.g - choke * unit, 0.0, 1.0);\n"
    "\t\tfloat a;\n"
    "\t\tif (c.g > 0.5)\n"
    "\t\t\ta = (c.r > 0.5 && c.r < 0.5 + unit) ? clamp((c.r - 0.5) / unit, 0.0, 1.0) * 0.5 + 0.5 : 1.0;\n"
    "\t\telse if (c.r < 0.5)\n"
    "\t\t\ta = (c.g > 0.5 - unit && c.g < 0.5) ? clamp((c.g - 0.5 + unit) / unit, 0.0, 1.0) * 0.5 : 0.0;\n"
    "\t\telse\n"
    "\t\t{\n"
    "\t\t\tfloat dR = clamp(c.r - 0.5, 0.0, 0.5);\n"
    "\t\t\tfloat dG = clamp(0.5 - c.g, 0.0, 0.5);\n"
    "\t\t\ta = dR / (dR + dG);\n"
    "\t\t}\n"
    "\t\tvec4 o = clamp(texture2D(originalTextureMap, ex_TexCoord * texCoordScale), 0.0, 1.0);\n"
    "\t\tif (o.a > 0.0)\n"
    "\t\t\to.rgb /= o.a;\n"
    "\t\tc = viewMatte != 0 ? vec4(a, a, a, 1.0) : vec4(o.rgb * a, a);\n"
    "\t}\n"
    "\tgl_FragColor = c;\n"
    "}\n";

// The limit of 63 stays below the 64 pixels that half of the field's range can hold.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Choke", "choke", 1, 0.0f, 63.0f, 0.0f, 1, u"px");
    define.Bool(u"View Matte", "viewMatte", 0, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Erode White Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    // Render selects this program by index 0 rather than by name, so it is built before the
    // ping-pong copy program.
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, "erode-white");
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const float choke = api->getFloat(host, "choke", record.time);
    const int viewMatte = api->getBool(host, "viewMatte", record.time) != 0 ? 1 : 0;
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;
    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("viewMatte", viewMatte);
    // Nothing has to move, so the alpha is drawn as it is instead of being rebuilt from the
    // fields, and no working texture is allocated. Phase -1 still honours the matte view.
    if (choke == 0.0f) {
        data.SetUniform1i("phase", -1);
        fw::DrawInputFullFrame(record);
        data.UnbindProgram();
        return OxelNotifySuccess;
    }

    tagOxelTexture a{};
    fw::AllocateTargetLike(host, api, record, a, false, kAllocationOption);
    tagOxelTexture output = *record.target;
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &a, &output);
    // Unit 0 changes from pass to pass, so the original needs a unit of its own. Unit 0 is made
    // active again before the loop.
    data.SetUniform1i("originalTextureMap", 1);
    fw::BindTextureUnit(1, source.name);
    data.SetUniform1f("choke", choke);
    data.SetUniform4f("minMaxUV", source.sMin, source.sMax, source.tMin, source.tMax);
    fw::Quad quad;
    fw::BuildTextureQuad(quad, source, w, h);
    const int clipLocation = data.UniformLocation("clipMatrix");
    Gl().ActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < kPasses; ++i) {
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        const int phase = i == 0 ? 0 : i == kPasses - 1 ? 4 : 1;
        data.SetUniform1i("phase", phase);
        if (phase == 1) {
            // Passes 1 to 8 use k = 8 down to 1, passes 9 to 17 use 9 down to 1, and passes 18 and
            // 19 use 1. The reach is k squared pixels, so pass 5 with k = 4 looks 16 pixels away.
            // Long hops carry distances far in few passes, and the single-pixel steps at the end
            // fill in what they jumped over.
            const int k = 9 - i > 0 ? 9 - i : 18 - i > 0 ? 18 - i : 1;
            data.SetUniform1f("distFieldGenScalar", float(k * k));
        }
        // Converts the current quad's coordinates to those of the source, whose used area may
        // differ: with sMax 0.75 and a quad reaching 1.0 the scale is 0.75. It is worked out again
        // for each pass because the swap is handed the quad too.
        data.SetUniform2f("texCoordScale", source.sMax / quad[3].s, source.tMax / quad[3].t);
        data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / w / record.pixelAspect,
                          (quad[3].t - quad[0].t) / h);
        // Neighbours on or beyond these bounds are ignored in Propagate, so the border of the
        // frame doesn't count as a transparent edge.
        data.SetUniform4f("minMaxUV", quad[0].s, quad[3].s, quad[0].t, quad[3].t);
        fw::DrawQuad(quad);
        fw::SwapPingPong(state, quad, clipLocation, w, h);
        Gl().Flush();
    }
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// Render fetches its state through PingPongDataOf, so the callbacks have to be registered through
// WithPingPongData.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xDCD4DA7A, 0x4F9F4FB5, 0x216F7C8F, 0x5CB3C72A},
         u"Erode White",
         u"Keying",
         {1, 0, 0, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::erode_white

OXEL_MODULE_ENTRY_POINTS(oxel::modules::erode_white::Definition())

/*
 * Builds the glow in full-frame passes between two work textures: a threshold cuts out the bright
 * parts, a box blur spreads them, an optional pass maps brightness to two colours, another applies
 * the intensity, and a last one blends with the layer. One shader serves three of these, chosen by
 * its pass uniform. RenderSetup builds the programs under the names by which Render selects them.
 * Each draw is followed by a swap before the next step reads its result, so draws, swaps and
 * program changes depend on their order.
 */
#include "Glow.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::modules::glow {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

constexpr std::int32_t kRGBA32F = 0x8814;
// Matched by position with the item texts in QueryProperties. Render tests the numbers: 0 blurs
// both ways, 1 horizontally, 2 vertically.
const std::int32_t kDirectionValues[3] = {0, 1, 2};
const std::int32_t kLoopingValues[4] = {0, 1, 2, 3};
// The same two names go to BuildBlurPrograms in RenderSetup and to the blur in Render, so they
// must not differ.
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";

const std::string kGlowFragment = "uniform sampler2D textureMap;\n"
                                  "uniform int pass;\n"
                                  "uniform vec2 textureMapDim;\n"
                                  "uniform vec4 textureBounds;\n"
                                  "uniform float glowThreshold;\n"
                                  "uniform float glowIntensity;\n"
                                  "uniform float colorLoops;\n"
                                  "uniform float ABMidpoint;\n"
                                  "uniform float colorPhase;\n"
                                  "uniform int nColors;\n"
                                  "uniform vec3 colorA;\n"
                                  "uniform vec3 colorB;\n"
                                  "uniform vec3 channelIntensity;\n"
                                  "varying vec2 ex_TexCoord;\n"
                                  "float Loop(vec4 x)\n"
                                  "{\n"
                                  "\tfloat i = (0.3 * x.r + 0.59 * x.g + 0.11 * x.b) * 0.99;\n"
                                  "\ti = i + fract(colorPhase);\n"
                                  "\ti = fract(i * colorLoops);\n"
                                  "\tif (nColors == 3)\n"
                                  "\t{\n"
                                  "\t\ti = i - ABMidpoint;\n"
                                  "\t\tif (i < 0.0 && ABMidpoint > 0.0)\n"
                                  "\t\t\ti = i / ABMidpoint;\n"
                                  "\t\telse if (i > 0.0 && ABMidpoint < 1.0)\n"
                                  "\t\t\ti = i / (1.0 - ABMidpoint);\n"
                                  "\t\treturn abs(i);\n"
                                  "\t}\n"
                                  "\ti = i - (1.0 - ABMidpoint);\n"
                                  "\tif (i > 0.0 && ABMidpoint > 0.0)\n"
                                  "\t\ti = i / ABMidpoint * 0.5 + 0.5;\n"
                                  "\telse if (i < 0.0 && ABMidpoint < 1.0)\n"
                                  "\t\ti = i / (1.0 - ABMidpoint) * 0.5 + 0.5;\n"
                                  "\treturn fract(i);\n"
                                  "}\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tvec2 uv = ex_TexCoord;\n"
                                  "\tif (pass == -1)\n"
                                  "\t{\n"
                                  "\t\tvec4 c = clamp(texture2D(textureMap, uv), 0.0, 1.0);\n"
                                  "\t\tif (c.a > 0.0)\n"
                                  "\t\t\tc.rgb /= c.a;\n"
                                  "\t\tc.rgb = (c.rgb - glowThreshold) * 8.0 + glowThreshold;\n"
                                  "\t\tc = clamp(c, 0.0, 1.0);\n"
                                  "\t\tif (c.r + c.g + c.b == 0.0)\n"
                                  "\t\t\tc.a = 0.0;\n"
                                  "\t\tc.rgb *= c.a;\n"
                                  "\t\tgl_FragColor = c;\n"
                                  "\t}\n"
                                  "\telse if (pass == 2)\n"
                                  "\t{\n"
                                  "\t\tvec4 c = texture2D(textureMap, uv) * glowIntensity;\n"
                                  "\t\tc.rgb = clamp(c.rgb * channelIntensity, 0.0, c.a);\n"
                                  "\t\tgl_FragColor = c;\n"
                                  "\t}\n"
                                  "\telse if (pass == 3)\n"
                                  "\t{\n"
                                  "\t\tvec4 k = clamp(texture2D(textureMap, uv), 0.0, 1.0);\n"
                                  "\t\tfloat t = 0.2 * Loop(k);\n"
                                  "\t\tvec2 dx = vec2(1.5 * textureMapDim.x, 0.0);\n"
                                  "\t\tvec2 dy = vec2(0.0, 1.5 * textureMapDim.y);\n"
                                  "\t\tif (uv.x - dx.x > textureBounds.x)\n"
                                  "\t\t\tt += 0.2 * Loop(clamp(texture2D(textureMap, uv - dx), 0.0, 1.0));\n"
                                  "\t\tif (uv.x + dx.x < textureBounds.z)\n"
                                  "\t\t\tt += 0.2 * Loop(clamp(texture2D(textureMap, uv + dx), 0.0, 1.0));\n"
                                  "\t\tif (uv.y - dy.y > textureBounds.y)\n"
                                  "\t\t\tt += 0.2 * Loop(clamp(texture2D(textureMap, uv - dy), 0.0, 1.0));\n"
                                  "\t\tif (uv.y + dy.y < textureBounds.w)\n"
                                  "\t\t\tt += 0.2 * Loop(clamp(texture2D(textureMap, uv + dy), 0.0, 1.0));\n"
                                  "\t\tgl_FragColor = vec4(mix(colorB, colorA, t) * k.a, k.a);\n"
                                  "\t}\n"
                                  "\telse\n"
                                  "\t\tgl_FragColor = vec4(0.0);\n"
                                  "}\n";

// Built on first use: the blend block is a string of the framework, made when its file is
// initialised.
const std::string& BlendFragment() {
    // The glow in textureMap1 is the blend colour and the layer in textureMap2 the base.
    // outputColor starts as the glow, so it has a value even if the blend block were to leave it
    // alone.
    static const std::string source =
        "uniform sampler2D textureMap1;\n"
        "uniform sampler2D textureMap2;\n"
        "uniform vec2 texCoordScale;\n"
        "uniform int blendType;\n"
        "varying vec2 ex_TexCoord;\n"
        "void main()\n"
        "{\n"
        "\tvec4 inputBaseColor = clamp(texture2D(textureMap2, ex_TexCoord * texCoordScale), 0.0, 1.0);\n"
        "\tvec4 inputBlendColor = clamp(texture2D(textureMap1, ex_TexCoord), 0.0, 1.0);\n"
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
    // Takes no key, yet Render reads the value back as "intensity".
    define.Intensity(0.0f, 5.0f, 0.8f);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 100.0f, 40.0f, 1, u"%");
    define.Int(u"Radius", "radius", 1, 0, 512, 40);
    define.Choice(u"Blend", "blendType", 1, fw::kBlendItems, fw::kBlendValues, 12);
    define.BeginGroup(u"Per Channel Intensity");
    define.Float(u"Red", "intensityRed", 1, 0.0f, 2.0f, 1.0f, 2);
    define.Float(u"Green", "intensityGreen", 1, 0.0f, 2.0f, 1.0f, 2);
    define.Float(u"Blue", "intensityBlue", 1, 0.0f, 2.0f, 1.0f, 2);
    define.EndGroup();
    define.BeginGroup(u"Advanced");
    define.Choice(u"Direction", "dimension", 1, u"Horizontal & Vertical|Horizontal|Vertical",
                  kDirectionValues, 0);
    define.Bool(u"Use A and B Colors", "useAandBColors", 1, false);
    define.Choice(u"Color Looping", "colorLoopingType", 1, u"A > B|B > A|A > B > A|B > A > B", kLoopingValues,
                  0);
    // Multiplies the brightness before its fraction is taken, so 3 runs through the colours three
    // times between black and white.
    define.Float(u"Color Loops", "colorLoops", 1, 1.0f, 25.0f, 1.0f, 1);
    define.Color(u"Color A", "colorA", 1, 1.0f, 1.0f, 1.0f);
    define.Color(u"Color B", "colorB", 1, 0.0f, 0.0f, 0.0f);
    define.Float(u"A & B Midpoint", "ABMidpoint", 1, 0.0f, 1.0f, 0.5f, 1);
    define.Angle(u"Color Phase", "colorPhase", 1, false, 0.0f);
    define.EndGroup();
    return OxelNotifySuccess;
}

// Compiles everything Render will select by name; a program renamed here has to be renamed there
// too.
std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Glow Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kGlowFragment, verbose, "glow");
    data.BuildProgram(fw::StandardVertexSource(), BlendFragment(), verbose, "blend");
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

// Tells the shader which part of the texture the quad covers and how large one frame pixel is in
// texture units. It has to be called again after a swap, which is handed the quad and may change
// its coordinates. Coordinates from 0 to 0.9375 across 1920 pixels give a pixel width of 1/2048.
void SetPassArea(fw::EffectData& data, const fw::Quad& quad, float w, float h) {
    data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
    data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / w, (quad[3].t - quad[0].t) / h);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    // Relies on the effect data having been set up by WithPingPongData in Definition.
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int t = record.time;
    const auto number = [&](const char* key) { return api->getFloat(host, key, t); };
    const float intensity = number("intensity");
    // Percent to the 0 to 1 scale of the shader's colours; the clamp also holds values outside the
    // slider's range.
    const float threshold = std::clamp(number("threshold") * 0.01f, 0.0f, 1.0f);
    const float radius = float(api->getInt(host, "radius", t));
    const int blendType = api->getChoice(host, "blendType", t);
    const int direction = api->getChoice(host, "dimension", t);
    const bool useColors = api->getBool(host, "useAandBColors", t) != 0;
    const int looping = api->getChoice(host, "colorLoopingType", t);
    float colourA[3], colourB[3];
    api->getColor(host, "colorA", t, &colourA[0], &colourA[1], &colourA[2]);
    api->getColor(host, "colorB", t, &colourB[0], &colourB[1], &colourB[2]);
    // first and three turn the looping type into two choices: which colour goes to which uniform,
    // and whether the ramp is folded about the midpoint.
    const bool first = looping == 0 || looping == 3;
    const bool three = looping == 2 || looping == 3;
    // The shader mixes from b at 0 to a at 1. For type 0 the bright parts lean towards Color A and
    // the dark ones towards Color B; type 1 exchanges them.
    const float* a = first ? colourA : colourB;
    const float* b = first ? colourB : colourA;
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;

    data.UseProgramByName("glow");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1f("glowThreshold", threshold);
    data.SetUniform1f("glowIntensity", intensity);
    data.SetUniform3f("channelIntensity", number("intensityRed"), number("intensityGreen"),
                      number("intensityBlue"));
    data.SetUniform1i("nColors", three ? 3 : 2);
    data.SetUniform1f("colorLoops", number("colorLoops"));
    data.SetUniform1f("ABMidpoint", number("ABMidpoint"));
    // Degrees to turns: 90 becomes 0.25. The shader keeps only the fraction, so whole turns change
    // nothing.
    data.SetUniform1f("colorPhase", api->getAngle(host, "colorPhase", t) / 360.0f);
    data.SetUniform3f("colorA", a[0], a[1], a[2]);
    data.SetUniform3f("colorB", b[0], b[1], b[2]);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    int workWidth = 0, workHeight = 0;
    // The work textures can differ in size from the frame, which is why the blur below is given
    // both sizes.
    fw::WorkingSizeWithinBoth(record, workWidth, workHeight);
    // The colour pass multiplies brightness by up to 25 loops, which magnifies rounding steps in
    // the same measure, so that path works in 32-bit floats.
    const std::int32_t format = useColors ? kRGBA32F : fw::kHalfFloatFormat;
    tagOxelTexture first_{}, second{};
    fw::AllocateTargetSized(host, api, record, workWidth, workHeight, format, first_);
    fw::AllocateTargetSized(host, api, record, workWidth, workHeight, format, second);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &first_, &second);

    // The location is looked up at each call because glow and blend are separate programs, and a
    // uniform's location belongs to one program. The program for the next draw therefore has to be
    // selected before the swap.
    const auto swap = [&] { fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h); };
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    // The threshold runs on the unblurred layer; after the blur, bright and dark would already be
    // mixed.
    data.SetUniform1i("pass", -1);
    SetPassArea(data, quad, w, h);
    fw::DrawQuad(quad);
    swap();

    fw::BoxBlur blur;
    // The blur takes half the parameter: the default radius of 40 becomes 20.
    blur.radius = radius * 0.5f;
    // Direction 0 sets both flags, 1 and 2 only their own.
    blur.horizontal = direction == 0 || direction == 1;
    blur.vertical = direction == 0 || direction == 2;
    blur.frameWidth = w;
    blur.frameHeight = h;
    blur.workWidth = float(workWidth);
    blur.workHeight = float(workHeight);
    blur.pixelAspect = record.pixelAspect;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::BlurByBoxes(state, data, quad, blur);

    // The blur draws with its own programs, so glow has to be selected again. Its parameter
    // uniforms still hold, since OpenGL keeps them with the program; only the pass and its area
    // are set anew.
    data.UseProgramByName("glow");
    for (int i = 0; i < 2; ++i) {
        // The first round maps the colours, or is skipped as 0 when they are off. The second
        // always applies the intensity, so colours are mapped before they are scaled.
        const int pass = i == 0 ? (useColors ? 3 : 0) : 2;
        if (pass == 0)
            continue;
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        data.SetUniform1i("pass", pass);
        SetPassArea(data, quad, w, h);
        fw::DrawQuad(quad);
        // The intensity pass is not swapped here: its result is picked up by the swap in the blend
        // step or, without blending, by the one after it.
        if (i == 0)
            swap();
    }

    // Type 0 leaves out the blend, so the output is the glow alone without the layer.
    if (blendType > 0) {
        data.UseProgramByName("blend");
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        data.SetUniform1i("textureMap1", 0);
        data.SetUniform1i("textureMap2", 1);
        data.SetUniform1i("blendType", blendType);
        fw::BindTextureUnit(1, source.name);
        // Makes the finished glow the texture to read, with the blend program already selected.
        swap();
        // Follows the swap because it needs the quad's new coordinates. If the quad ends at 1 and
        // the layer's image at 0.9375 of its texture, the scale is 0.9375, and both pictures line
        // up.
        data.SetUniform2f("texCoordScale", source.sMax / quad[3].s, source.tMax / quad[3].t);
        fw::DrawQuad(quad);
    }
    // Turns the last result, blended or not, into the one that is read for the copy to the target.
    swap();
    tagOxelTexture output = *record.target;
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // WithPingPongData wraps the callbacks so that Render finds the ping-pong state it asks for
    // through PingPongDataOf.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0xAD35C4BE, 0x264ECBED},
         u"Glow",
         u"Stylize",
         {1, 0, 1, 0},
         0},
        fw::WithPingPongData(
            {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::glow

OXEL_MODULE_ENTRY_POINTS(oxel::modules::glow::Definition())

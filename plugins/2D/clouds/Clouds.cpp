/*
 * Renders cloud noise through a chain of full-frame passes and blends it onto the layer.
 * RenderSetup joins kHead, the framework's blend code and kTail into one shader whose "phase"
 * uniform picks the pass. Render starts from white, then for each octave darkens the image by
 * noise and softens it, with each pass reading what the last one wrote. A final pass turns the red
 * channel into colour and blends it with the source. With 6 octaves that makes 1 + 6 * 5 + 1 = 32
 * draws before the result is finished into the target.
 */
#include "Clouds.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <cmath>
#include <cstring>
#include <string>

namespace oxel::modules::clouds {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

const char* const kProgram = "clouds";

// Ends inside the open phase 3 branch, with the blend inputs filled and outputColor declared but
// unset, so the blend code inserted next has to assign it. The noise hashes cell corners and mixes
// two slices by the fraction of the seed: seed 2.25 takes 75% of slice 2 and 25% of slice 3. Tap
// falls back to the centre texel outside the bounds, so the blur draws in nothing from beyond the
// image. The blur offset is an eighth of a noise cell, converted back to texture coordinates.
const std::string kHead =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D textureMap2;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec2 scaleTexCoordNoise;\n"
    "uniform vec2 center;\n"
    "uniform vec2 shiftSpeed;\n"
    "uniform vec4 textureBounds;\n"
    "uniform int phase;\n"
    "uniform int blendType;\n"
    "uniform float time;\n"
    "uniform float mult;\n"
    "uniform float scale;\n"
    "uniform float seed;\n"
    "uniform float brightness;\n"
    "uniform float offset;\n"
    "uniform vec3 color1;\n"
    "uniform vec3 color2;\n"
    "varying vec2 ex_TexCoord;\n"
    "float Hash(vec2 c, float z)\n"
    "{\n"
    "\treturn fract(sin(dot(vec3(c.x, c.y, z), vec3(12.9898, 78.233, 0.013758))) * 43758.5453);\n"
    "}\n"
    "float ValueNoise(vec2 p, float z, float n)\n"
    "{\n"
    "\tvec2 c00 = floor(p * n) / n;\n"
    "\tvec2 f = (p - c00) * n;\n"
    "\tvec2 c10 = floor(p * n + vec2(1.0, 0.0)) / n;\n"
    "\tvec2 c01 = floor(p * n + vec2(0.0, 1.0)) / n;\n"
    "\tvec2 c11 = floor(p * n + vec2(1.0, 1.0)) / n;\n"
    "\treturn mix(mix(Hash(c00, z), Hash(c10, z), f.x), mix(Hash(c01, z), Hash(c11, z), f.x), f.y);\n"
    "}\n"
    "float SliceNoise(vec2 p, float s, float n)\n"
    "{\n"
    "\tfloat z0 = floor(s);\n"
    "\treturn mix(ValueNoise(p, z0, n), ValueNoise(p, z0 + 1.0, n), s - z0);\n"
    "}\n"
    "vec2 Tap(vec2 p)\n"
    "{\n"
    "\tif (p.x < textureBounds.x || p.y < textureBounds.y || p.x > textureBounds.z || p.y > "
    "textureBounds.w)\n"
    "\t\treturn ex_TexCoord;\n"
    "\treturn p;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec4 c = texture2D(textureMap, ex_TexCoord);\n"
    "\tif (phase == -1)\n"
    "\t\tgl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "\telse if (phase == 0)\n"
    "\t{\n"
    "\t\tvec2 q = (ex_TexCoord / textureBounds.zw - center) * scaleTexCoordNoise + time * shiftSpeed;\n"
    "\t\tfloat v = SliceNoise(q, seed, scale);\n"
    "\t\tgl_FragColor = c * (1.0 - v * mult);\n"
    "\t}\n"
    "\telse if (phase == 1 || phase == 2)\n"
    "\t{\n"
    "\t\tfloat d = 0.125 / scale;\n"
    "\t\tvec2 o = vec2(d * float(2 - phase), d * float(phase - 1)) / scaleTexCoordNoise * textureBounds.zw;\n"
    "\t\tgl_FragColor = (c + texture2D(textureMap, Tap(ex_TexCoord - o)) + texture2D(textureMap, "
    "Tap(ex_TexCoord + "
    "o))) / 3.0;\n"
    "\t}\n"
    "\telse if (phase == 3)\n"
    "\t{\n"
    "\t\tvec4 s = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
    "\t\tfloat value = clamp(c.r * brightness + offset, 0.0, 1.0);\n"
    "\t\tvec4 blend = vec4(mix(color1, color2, value) * s.a, s.a);\n"
    "\t\tif (blendType == 1)\n"
    "\t\t\tblend = vec4(color2, 1.0) * value * s.a;\n"
    "\t\tvec4 inputBaseColor = s;\n"
    "\t\tvec3 inputBaseColorRGB = s.rgb;\n"
    "\t\tvec4 inputBlendColor = blend;\n"
    "\t\tvec3 inputBlendColorRGB = blend.rgb;\n"
    "\t\tvec4 outputColor;\n";

// Closes the phase 3 branch and main(), so the braces balance only when this follows kHead. The
// clamp holds whatever the blend yields within 0 to 1; an unknown phase copies its input.
const std::string kTail = "\t\tgl_FragColor = clamp(outputColor, 0.0, 1.0);\n"
                          "\t}\n"
                          "\telse\n"
                          "\t\tgl_FragColor = c;\n"
                          "}\n";

// The keys are the link to Render and PropertyChanged, which read the values by the same strings.
// Note that "color1" is the background and "color2" the cloud colour, though the cloud colour is
// listed first.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup();
    define.BeginGroup(u"Shape");
    define.Float(u"Frequency", "size", 1, 0.1f, 20.0f, 1.0f, 2);
    define.Float(u"Frequency Rel X", "freqRelX", 1, 0.1f, 10.0f, 0.4f, 2);
    define.Int(u"Iterations", "iterations", 1, 1, 10, 6);
    define.Float(u"Seed", "seed", 1, 0.0f, 10000.0f, 0.0f, 2);
    define.EndGroup();
    define.BeginGroup(u"Speed");
    define.Float(u"X", "shiftSpeedX", 1, -4096.0f, 4096.0f, 100.0f, 2);
    define.Float(u"Y", "shiftSpeedY", 1, -4096.0f, 4096.0f, 0.0f, 2);
    define.EndGroup();
    define.BeginGroup(u"Appearance");
    define.Choice(u"Blend", "blendType", 1, fw::kBlendItems, fw::kBlendValues, 0);
    define.Float(u"Cloud Brightness", "brightness", 1, 0.0f, 5.0f, 1.0f, 2);
    define.Float(u"Offset", "offset", 1, -1.0f, 1.0f, 0.0f, 2);
    define.Color(u"Cloud Color", "color2", 1, 1.0f, 1.0f, 1.0f);
    define.Color(u"Background Color", "color1", 1, 0.0f, 0.0f, 0.0f);
    define.EndGroup();
    return OxelNotifySuccess;
}

// Normal lays the cloud colour alone over the layer: the background colour is hidden then.
std::int32_t PropertyChanged(OxelHost* host, tagOxelAPI* api) {
    const char* key = api->notifyInfo ? api->notifyInfo->key : nullptr;
    // Runs on notices about any parameter, so everything but a change of "blendType" is ignored,
    // as is a host that cannot show or hide parameters.
    if (!key || std::strcmp(key, "blendType") != 0 || !api->setParameterVisible)
        return OxelNotifySuccess;
    const std::uint8_t shown = api->getChoice(host, "blendType", 0) == 1 ? 0 : 1;
    api->setParameterVisible(host, "color1", &shown);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Clouds Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    // The order of the three parts matters: the blend code uses names declared at the end of kHead
    // and sits inside its open block.
    data.BuildProgram(fw::StandardVertexSource(), kHead + fw::BlendFunctionSource() + kTail, verbose,
                      kProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    const float n = api->getFloat(host, "size", time);
    const float relX = api->getFloat(host, "freqRelX", time);
    const int octaves = api->getInt(host, "iterations", time);
    const float seed = api->getFloat(host, "seed", time);
    const float brightness = api->getFloat(host, "brightness", time);
    float background[3], cloud[3];
    api->getColor(host, "color1", time, &background[0], &background[1], &background[2]);
    api->getColor(host, "color2", time, &cloud[0], &cloud[1], &cloud[2]);
    const float offset = api->getFloat(host, "offset", time);
    const int type = api->getChoice(host, "blendType", time);

    float x = 0.0f, y = 0.0f;
    fw::PointWithLayer(host, api, time, "center", "centerUseLayer", x, y);
    // Wrapped before the division by the frame size, so a huge centre cannot swamp the noise
    // coordinates and cost them their float precision.
    x = WrapCentre(x);
    y = WrapCentre(y);
    const float w = float(record.width), h = float(record.height);
    const float k = fw::AspectFactor(record);
    // Pixels from the middle of the frame become a fraction of the frame: 0 gives 0.5, and x = 192
    // at width 1920 with k = 1 gives (960 + 192) / 1920 = 0.6.
    const float cx = (w * k / 2.0f + x) / (w * k), cy = (h / 2.0f + y) / h;

    data.UseProgramByName(kProgram);
    const int clip = data.UniformLocation("clipMatrix");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform3f("color1", background[0], background[1], background[2]);
    data.SetUniform3f("color2", cloud[0], cloud[1], cloud[2]);
    data.SetUniform1f("seed", seed);
    data.SetUniform1f("time", float(time) * 0.001f);
    // Ties the cell size to pixels rather than to the frame size. At Frequency 1 the first octave
    // (scale 12.5) has cells 1000 / 12.5 = 80 pixels high, and with Frequency Rel X at 0.4 and
    // square pixels 80 / 0.4 = 200 pixels wide.
    data.SetUniform2f("scaleTexCoordNoise", w * n * relX * record.pixelAspect / 1000.0f, h * n / 1000.0f);
    data.SetUniform2f("center", cx, cy);
    // Negated because the shader adds the shift to the sampling position: moving that backwards
    // moves the pattern forwards. The shift is added after the frequency scaling, so the same
    // speed covers less of the frame at a higher frequency.
    data.SetUniform2f("shiftSpeed", -api->getFloat(host, "shiftSpeedX", time) / float(record.width),
                      -api->getFloat(host, "shiftSpeedY", time) / float(record.height));
    const tagOxelTexture& source = *record.source;
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform1f("brightness", brightness);
    data.SetUniform1f("offset", offset);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    tagOxelTexture a{};
    fw::AllocateTargetLike(host, api, record, a);
    fw::PingPongState& state = data.PingPong();
    // The passes alternate between one temporary texture and the real target, with the layer as
    // the first input.
    fw::BeginPingPong(state, record.source, &a, record.target);
    // One draw with the current uniforms, then a swap that makes its output the next input. The
    // bounds are taken from the quad again for each pass, because the swap is handed the quad and
    // the texture being read changes. Phase -1 ignores its input, so the source bounds set earlier
    // can stay.
    const auto pass = [&](int phase) {
        data.SetUniform1i("phase", phase);
        if (phase >= 0)
            data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
        Gl().Clear(GL_COLOR_BUFFER_BIT);
        fw::DrawQuad(quad);
        fw::SwapPingPong(state, quad, clip, w, h);
    };
    // The octaves multiply into the image, so it has to start at 1 everywhere; otherwise the
    // layer's own colours would show up in the noise.
    pass(-1);
    // Each further octave has cells half the size and 0.6 times the strength: scales 12.5, 25, 50
    // with amplitudes 1, 0.6, 0.36. As noise and amplitude stay within 0 to 1, the factor 1 - v *
    // mult never turns negative.
    float amplitude = 1.0f, scale = 12.5f;
    for (int i = 0; i < octaves; ++i) {
        if (i > 0) {
            amplitude *= 0.6f;
            scale *= 2.0f;
        }
        data.SetUniform1f("scale", scale);
        data.SetUniform1f("mult", amplitude);
        pass(0);
        // Phase 1 blurs horizontally and phase 2 vertically, twice over. The whole accumulated
        // image is softened, so early octaves are blurred again after each later one, by ever
        // smaller offsets.
        for (int phase : {1, 2, 1, 2})
            pass(phase);
        // Submits this octave's draws to the driver without waiting for them to finish.
        Gl().Flush();
    }
    data.SetUniform1i("phase", 3);
    data.SetUniform1i("blendType", type);
    data.SetUniform1i("textureMap2", 1);
    fw::BindTextureUnit(1, source.name);
    // The quad's coordinates fit the accumulated image, whose used area may differ from the
    // source's. The ratio converts them: 0.9375 / 0.75 = 1.25 takes the far corner at 0.75 to
    // 0.9375.
    data.SetUniform2f("texCoordScale", source.sMax / quad[3].s, source.tMax / quad[3].t);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    fw::DrawQuad(quad);
    // The blended image has to become the current input before the finishing step takes it over.
    fw::SwapPingPong(state, quad, clip, w, h);
    fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
    return fw::EndRender(data);
}

} // namespace

// The sign is kept, since fmod follows its first argument: 25 000 000 becomes 5 000 000 and -25
// 000 000 becomes -5 000 000. Exactly 10 000 000 passes unchanged, while 20 000 000 becomes 0.
float WrapCentre(float coordinate) {
    if (std::fabs(coordinate) <= 10000000.0f)
        return coordinate;
    return 10000000.0f * std::fmod(coordinate / 10000000.0f, 1.0f);
}

const framework::ModuleDefinition& Definition() {
    // PropertyChanged goes with the change-notices feature flag, and Render with WithPingPongData,
    // as it fetches its data through PingPongDataOf.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xD2EDD732, 0x4D67A726, 0x95F5A0AD, 0xAEB8F8A3},
         u"Clouds",
         u"Generate",
         {1, 0, 2, 0},
         OxelFeatureChangeNotices},
        fw::WithPingPongData({.queryProperties = QueryProperties,
                              .propertyChanged = PropertyChanged,
                              .renderSetup = RenderSetup,
                              .render = Render}),
    };
    return definition;
}

} // namespace oxel::modules::clouds

OXEL_MODULE_ENTRY_POINTS(oxel::modules::clouds::Definition())

/*
 * Displaces the layer along a moving sine wave, optionally shaded as if the wave were lit, and
 * optionally weakened by the brightness of another layer. Render turns the properties into
 * uniforms, fetches the map layer, blurs it if asked, and draws one full-frame quad with the
 * source on texture unit 0 and the map on unit 1. The blur shares the ping-pong state in the
 * effect data and redirects drawing, so it has to finish, with the target restored, before the
 * wave program is selected. PropertyChanged only affects which controls are visible.
 */
#include "Waves.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <cmath>
#include <cstring>

namespace oxel::modules::waves {

namespace fw = oxel::framework;

namespace {

// The module's own single-precision constants.
constexpr float kPi = 3.141564f;
// This is kPi / 180, so angles agree with the full turns built from kPi * 2: 90 degrees gives
// about 1.570782.
constexpr float kDegreesToRadians = 0.017453132f;

// Tested by WrapAxis in the shader: 1 repeats, 2 mirrors, and 0 leaves the coordinate alone, so
// positions beyond the image become transparent.
const std::int32_t kWrapValues[3] = {0, 1, 2};
const std::int32_t kChannelValues[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// These must match the keys of the light controls in QueryProperties, as PropertyChanged looks
// them up by name.
const char* const kLightKeys[4] = {"lightAngle", "lightDirection", "lightMinBrightness",
                                   "lightMaxBrightness"};

// Render sets these by name. hasSource has three states: 0 for no map, 1 for a map and 2 for an
// inverted map.
const std::string kUniforms = "uniform sampler2D textureMap0;\n"
                              "uniform sampler2D textureMap1;\n"
                              "uniform vec2 maxTexCoord1;\n"
                              "uniform vec2 waveDirection;\n"
                              "uniform vec2 displaceDirection;\n"
                              "uniform float phaseShift;\n"
                              "uniform float frequency;\n"
                              "uniform int hasSource;\n"
                              "uniform int sourceChannel;\n"
                              "uniform ivec2 wrap;\n"
                              "uniform vec4 textureBounds;\n"
                              "uniform vec2 textureMapDim;\n"
                              "uniform float zDist;\n"
                              "uniform vec2 phasePosition;\n"
                              "uniform vec3 lightDirection;\n"
                              "uniform float waveAngle;\n"
                              "uniform vec2 lightBrightness;\n"
                              "varying vec2 ex_TexCoord;\n";

// Item 7 ("Saturation") reads the saturation; the item keeps its stored value.
const std::string kChannelSelector = "float SelectChannel(vec4 c, int channel)\n"
                                     "{\n"
                                     "\tfloat achromatic = 0.0;\n"
                                     "\tif (channel == 0)\n"
                                     "\t\treturn c.r;\n"
                                     "\tif (channel == 1)\n"
                                     "\t\treturn c.g;\n"
                                     "\tif (channel == 2)\n"
                                     "\t\treturn c.b;\n"
                                     "\tif (channel == 3)\n"
                                     "\t\treturn c.a;\n"
                                     "\tif (channel == 4)\n"
                                     "\t\treturn 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                                     "\tif (channel == 5)\n"
                                     "\t\treturn RGBToHSL(c.rgb, achromatic).x;\n"
                                     "\tif (channel == 6)\n"
                                     "\t\treturn (max(max(c.r, c.g), c.b) + min(min(c.r, c.g), c.b)) * 0.5;\n"
                                     "\tif (channel == 7)\n"
                                     "\t\treturn RGBToHSL(c.rgb, achromatic).y;\n"
                                     "\tif (channel == 8)\n"
                                     "\t\treturn (c.r + c.g + c.b) * 0.3333333;\n"
                                     "\treturn 0.0;\n"
                                     "}\n";

// The map value m scales both the displacement and the slope. Except for the alpha channel, it is
// multiplied by the map's alpha after the inversion, so transparent map areas stay still even when
// inverted. The slope is cos(t), the derivative of the wave sin(t), and does not depend on the
// amplitude. For a coordinate of 1.25, tiling gives 0.25 and reflecting gives 0.75. The wrapped 0
// to 1 range is then inset by half a step at each end, so that filtering does not reach past the
// border.
const std::string kMain =
    "float WrapAxis(float p, int mode)\n"
    "{\n"
    "\tif (mode == 1)\n"
    "\t\treturn fract(p);\n"
    "\tif (mode == 2)\n"
    "\t\treturn 1.0 - abs(fract(p * 0.5) * 2.0 - 1.0);\n"
    "\treturn p;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tfloat m = 1.0;\n"
    "\tif (hasSource > 0)\n"
    "\t{\n"
    "\t\tvec4 s = texture2D(textureMap1, ex_TexCoord * maxTexCoord1);\n"
    "\t\tif (s.a > 0.0)\n"
    "\t\t\ts.rgb /= s.a;\n"
    "\t\tm = SelectChannel(s, sourceChannel);\n"
    "\t\tif (hasSource == 2)\n"
    "\t\t\tm = 1.0 - m;\n"
    "\t\tif (sourceChannel != 3)\n"
    "\t\t\tm *= s.a;\n"
    "\t}\n"
    "\tfloat t = dot(waveDirection, (ex_TexCoord - phasePosition) * frequency) - phaseShift;\n"
    "\tfloat slope = cos(t) * m;\n"
    "\tvec3 n = vec3(slope, 0.0, 1.0) / sqrt(1.0 + slope * slope);\n"
    "\tn.xy = vec2(n.x * cos(waveAngle) - n.y * sin(waveAngle), n.x * sin(waveAngle) + n.y * "
    "cos(waveAngle));\n"
    "\tfloat illumination = lightBrightness.x + (lightBrightness.y - lightBrightness.x) * "
    "max(dot(n, lightDirection), 0.0);\n"
    "\tvec2 p = ex_TexCoord + displaceDirection * sin(t) * m;\n"
    "\tp = (p - 0.5) * zDist + 0.5;\n"
    "\tp = vec2(WrapAxis(p.x, wrap.x), WrapAxis(p.y, wrap.y));\n"
    "\tp = p * (textureBounds.zw - textureMapDim) + textureMapDim * 0.5;\n"
    "\tif (p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y && p.y <= "
    "textureBounds.w)\n"
    "\t{\n"
    "\t\tvec4 color = texture2D(textureMap0, p);\n"
    "\t\tgl_FragColor = vec4(color.rgb * illumination, color.a);\n"
    "\t}\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

// The parts must be defined above this line, since objects at namespace scope in one file are
// initialised from top to bottom. Their order matters to GLSL too: SelectChannel calls RGBToHSL,
// which has to be declared before it.
const std::string kFragment =
    kUniforms + fw::RGBToHSLSource() + fw::HSLToRGBSource() + kChannelSelector + kMain;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Amplitude", "amplitude", 1, 0.0f, 500.0f, 10.0f, 2);
    define.Float(u"Frequency", "frequency", 1, 0.0f, 100.0f, 10.0f, 2);
    define.Angle(u"Angle", "angle", 1, true, 90.0f);
    // Counted from the wave angle, not from a fixed axis. With both at 90 degrees the wave runs
    // along x and shifts the picture along y.
    define.Angle(u"Displace Angle", "displaceAngle", 1, true, 90.0f);
    define.BeginGroup(u"Center");
    define.Point(u"Position", "phasePosition", 1, 0.0f, 0.0f);
    define.Layer(u"Use Layer", "phasePositionUseLayer", 0);
    define.EndGroup();
    define.Float(u"Phase Speed", "phaseSpeed", 0, 0.0f, 5.0f, 0.0f, 2);
    // Scales the lookup around the middle of the frame: at 2 the samples span twice the image, so
    // it appears at half size, and the wrap modes fill the rest.
    define.Float(u"Distance to Image", "zDist", 1, 0.1f, 5.0f, 1.0f, 2);
    define.Choice(u"Wrap X", "wrapX", 1, u"No|Tile|Reflect", kWrapValues, 2);
    define.Choice(u"Wrap Y", "wrapY", 1, u"No|Tile|Reflect", kWrapValues, 2);
    // PropertyChanged watches this key and shows or hides the four controls of the group that
    // follows.
    define.Bool(u"Illumination", "useIllumination", 1, false);
    define.BeginGroup(u"Illumination");
    define.Float(u"Angle", "lightAngle", 3, 0.0f, 90.0f, 22.5f, 1);
    define.Angle(u"Direction", "lightDirection", 3, true, 90.0f);
    define.Float(u"Shadow brightness", "lightMinBrightness", 3, 0.0f, 2.0f, 0.0f, 2);
    define.Float(u"Light brightness", "lightMaxBrightness", 3, 0.0f, 2.0f, 1.0f, 2);
    define.EndGroup();
    define.BeginGroup(u"Distortion Map");
    define.Layer(u"Source Layer", "sourceLayer", 0);
    define.Float(u"Blur", "blurSource", 1, 0.0f, 512.0f, 5.0f, 2);
    define.Choice(u"Channel:", "sourceChannel", 0,
                  u"Red|Green|Blue|Alpha|Luminance|Hue|Lightness|Saturation|Average", kChannelValues, 4);
    define.Bool(u"Invert", "invertSource", 1, false);
    define.EndGroup();
    return OxelNotifySuccess;
}

// Shows the light controls only while the illumination is on.
std::int32_t PropertyChanged(OxelHost* host, tagOxelAPI* api) {
    // The notice information may be absent, and strcmp must not be given a null key.
    const char* key = api->notifyInfo ? api->notifyInfo->key : nullptr;
    if (!key || std::strcmp(key, "useIllumination") != 0)
        return OxelNotifySuccess;
    // Read at time 0, since visibility is a single state and not animated. Without a getBool
    // callback the controls are hidden.
    const std::uint8_t shown = api->getBool && api->getBool(host, "useIllumination", 0) ? 1 : 0;
    for (const char* lightKey : kLightKeys)
        if (api->setParameterVisible)
            api->setParameterVisible(host, lightKey, &shown);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Waves Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    // Several programs end up in the same effect data, which is why Render selects this one by
    // name and not by index.
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, "waves");
    fw::BuildBlurPrograms(data, verbose);
    fw::EnsurePingPongCopyProgram(data, verbose);
    fw::BuildLayerAlignmentProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const int time = record.time;
    // These helpers read each property at the time of this frame, which keeps animated values in
    // step with one another.
    const auto number = [&](const char* key) { return api->getFloat(host, key, time); };
    const auto angle = [&](const char* key) { return api->getAngle(host, key, time); };
    const auto choice = [&](const char* key) { return api->getChoice(host, key, time); };
    const auto flag = [&](const char* key) { return api->getBool(host, key, time) != 0; };

    const float amplitude = number("amplitude");
    // Cycles become radians across the 0 to 1 coordinate range, so a frequency of 10 is about 62.8
    // radians, or ten waves over the frame.
    const float frequency = number("frequency") * kPi * 2.0f;
    const float waveAngle = angle("angle") * kDegreesToRadians;
    const float displaceAngle = angle("displaceAngle") * kDegreesToRadians + waveAngle;
    const float phaseSpeed = number("phaseSpeed") * kPi * 2.0f;
    const float blur = number("blurSource");
    const int channel = choice("sourceChannel");
    const bool invert = flag("invertSource");
    const float zDist = number("zDist");
    const bool lit = flag("useIllumination");
    const float lightDirection = angle("lightDirection") * kDegreesToRadians;
    const float elevation = number("lightAngle") * kDegreesToRadians;
    // With the light off both ends are 1, so the shader's illumination comes out as 1 and needs no
    // branch for that case.
    const float shadow = lit ? number("lightMinBrightness") : 1.0f;
    const float light = lit ? number("lightMaxBrightness") : 1.0f;

    float x = 0.0f, y = 0.0f;
    fw::PointWithLayer(host, api, time, "phasePosition", "phasePositionUseLayer", x, y);
    const float k = fw::AspectFactor(record);
    const float w = float(record.width), h = float(record.height);
    // The position is measured from the middle of the frame: x = 0 gives 0.5, and x = 480 with an
    // effective width of 1920 gives 0.75.
    const float phaseX = (w * k * 0.5f + x) / (w * k), phaseY = (h * 0.5f + y) / h;
    const int wrapX = choice("wrapX"), wrapY = choice("wrapY");

    // The distortion map, blurred into a float target when asked.
    tagOxelTexture map{};
    fw::LayerImage(record, "sourceLayer", map, api, host, data);
    // A map with the same texture name as the source counts as no map. The shader then keeps m at
    // 1, and the wave has its full strength everywhere.
    const bool hasMap = map.name != record.source->name;
    tagOxelTexture blurA{}, blurB{};
    // A radius of 0 skips both the allocation and the passes, and the map is used as it came.
    if (hasMap && blur > 0.0f) {
        fw::AllocateFloatTarget(host, api, record, blurA);
        fw::AllocateFloatTarget(host, api, record, blurB);
        fw::Quad quad;
        fw::MakeFullFrameQuad(quad, map, w, h);
        fw::PingPongState& state = data.PingPong();
        fw::BeginPingPong(state, &map, &blurA, &blurB);
        fw::BoxBlur settings;
        // The blur property is treated as a full width, so the default of 5 gives a radius of 2.5.
        settings.radius = blur * 0.5f;
        settings.frameWidth = w;
        settings.frameHeight = h;
        settings.workWidth = float(record.target->width);
        settings.workHeight = float(record.target->height);
        settings.pixelAspect = record.pixelAspect;
        fw::BlurByBoxes(state, data, quad, settings);
        fw::FinishPingPong(data, state, record.clipMatrix, record.eyeMatrix, quad);
        // The blur passes drew into their own textures, so the frame's target has to be bound
        // again before the waves are drawn.
        fw::RestoreTarget(record);
        // From here on, maxTexCoord1 and the binding of unit 1 use the blurred texture, so this
        // must come before both.
        map = blurB;
    }

    data.UseProgramByName("waves");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1i("textureMap0", 0);
    data.SetUniform1i("textureMap1", 1);
    data.SetUniform2f("maxTexCoord1", map.sMax, map.tMax);
    data.SetUniform2f("waveDirection", std::sin(waveAngle), std::cos(waveAngle));
    // The amplitude is in pixels and is divided by the frame size to become a coordinate offset:
    // 10 pixels at a height of 1080 is about 0.0093.
    data.SetUniform2f("displaceDirection", amplitude * std::sin(displaceAngle) / (w * k),
                      amplitude * std::cos(displaceAngle) / h);
    // The phase comes straight from the frame time, with no state kept between frames, so frames
    // can be drawn in any order. At speed 1, a time of 500 gives half a turn, about 3.14.
    data.SetUniform1f("phaseShift", float(time) * 0.001f * phaseSpeed);
    data.SetUniform1f("frequency", frequency);
    data.SetUniform2i("wrap", wrapX, wrapY);
    data.SetUniform1i("sourceChannel", channel);
    data.SetUniform1f("zDist", zDist);
    data.SetUniform1i("hasSource", !hasMap ? 0 : invert ? 2 : 1);
    data.SetUniform2f("phasePosition", phaseX, phaseY);
    // A unit vector, as the shader takes its dot product with a normalised surface direction. An
    // elevation of 0 gives (0, 0, 1), so still areas get the full light brightness.
    data.SetUniform3f("lightDirection", std::cos(lightDirection) * std::sin(elevation),
                      std::sin(lightDirection) * std::sin(elevation), std::cos(elevation));
    data.SetUniform2f("lightBrightness", shadow, light);
    data.SetUniform1f("waveAngle", waveAngle);
    const tagOxelTexture& source = *record.source;
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform2f("textureMapDim", 1.0f / (record.pixelAspect * w), 1.0f / h);

    // Coordinates run from 0 to 1 over the whole frame, not over the source bounds, because the
    // wave and wrap formulas expect that range. The shader maps to the bounds of each texture
    // itself.
    const fw::Quad quad = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, {w, 0.0f, 1.0f, 0.0f}, {0.0f, h, 0.0f, 1.0f}, {w, h, 1.0f, 1.0f}}};
    fw::BindTextureUnit(0, source.name);
    // Unit 1 is bound even without a map; it then holds the source texture, which the shader does
    // not read from there.
    fw::BindTextureUnit(1, map.name);
    fw::DrawQuad(quad);
    return fw::EndRender(data);
}

} // namespace

// The feature flags go with the callbacks: Render reads other layers, and PropertyChanged depends
// on change notices. WithPingPongData supplies the data type that Render fetches.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x35aae5fc, 0x4e223ae5, 0xf60d0a9e, 0xd17253d3},
         u"Waves",
         u"Distort",
         {1, 0, 1, 0},
         OxelFeatureReadsLayers | OxelFeatureChangeNotices},
        fw::WithPingPongData({.queryProperties = QueryProperties,
                              .propertyChanged = PropertyChanged,
                              .renderSetup = RenderSetup,
                              .render = Render}),
    };
    return definition;
}

// Returns a reference to the string in this file, so nothing is copied and it stays valid until
// the program's statics are destroyed. Initialisers in other source files should not call it, as
// the string may not be built yet.
const std::string& WaveFragmentSource() {
    return kFragment;
}

} // namespace oxel::modules::waves

OXEL_MODULE_ENTRY_POINTS(oxel::modules::waves::Definition())

/*
 * Draws the layer once with a shader that walks from each pixel along the line through the centre,
 * averages the samples within a brightness window and blends the average with the pixel. Render
 * turns the parameters into texture units first, since the walk runs in texture coordinates, and
 * Centre finds the point the rays are aimed at. The host's source texture has its sampling state
 * changed for the draw and put back afterwards, so it has to stay bound from the first change to
 * the last restore.
 */
#include "Gleam.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace oxel::modules::gleam {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// RenderSetup stores the program under this name and Render looks it up by it.
const char* const kProgram = "gleam";

// Every walked sample counts towards the average, also those outside the brightness window.
const std::string kHead =
    "uniform sampler2D textureMap;\n"
    "uniform vec2 textureBoundsMin;\n"
    "uniform vec2 textureBoundsMax;\n"
    "uniform vec2 texMapDim;\n"
    "uniform vec2 center;\n"
    "uniform float quality;\n"
    "uniform float gleamLength;\n"
    "uniform float intensity;\n"
    "uniform float minIntensity;\n"
    "uniform float maxIntensity;\n"
    "uniform int tansferMode;\n"
    "uniform int isColorized;\n"
    "uniform vec3 colorizeColor;\n"
    "varying vec2 ex_TexCoord;\n"
    "float Brightness(vec4 x)\n"
    "{\n"
    "\tfloat b = 0.3 * x.r + 0.59 * x.g + 0.11 * x.b;\n"
    "\tif (x.a > 0.0)\n"
    "\t\tb /= x.a;\n"
    "\treturn b;\n"
    "}\n"
    "vec4 Contribution(vec4 x)\n"
    "{\n"
    "\tif (isColorized != 0)\n"
    "\t\treturn vec4(colorizeColor * x.a * Brightness(x), x.a);\n"
    "\treturn x;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 uv = ex_TexCoord;\n"
    "\tvec4 o = texture2D(textureMap, uv);\n"
    "\tfloat b0 = Brightness(o);\n"
    "\tvec2 v = center - uv;\n"
    "\tfloat d = clamp(length(v * texMapDim), 0.0, length(textureBoundsMax * texMapDim));\n"
    "\tvec2 dir = d > 0.0 ? v / d : v;\n"
    "\tfloat reach = d * gleamLength;\n"
    "\tfloat step = quality;\n"
    "\tvec4 sum = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\tfloat n = 0.0;\n"
    "\tif (b0 >= minIntensity && b0 <= maxIntensity)\n"
    "\t{\n"
    "\t\tsum += Contribution(o);\n"
    "\t\tn += 1.0;\n"
    "\t}\n"
    "\twhile (abs(step) <= reach)\n"
    "\t{\n"
    "\t\tvec2 p = uv + dir * step;\n"
    "\t\tif (p.x > textureBoundsMin.x && p.y > textureBoundsMin.y && p.x < textureBoundsMax.x && "
    "p.y < textureBoundsMax.y)\n"
    "\t\t{\n"
    "\t\t\tvec4 x = texture2D(textureMap, p);\n"
    "\t\t\tfloat b = Brightness(x);\n"
    "\t\t\tif (b > minIntensity && b < maxIntensity)\n"
    "\t\t\t\tsum += Contribution(x);\n"
    "\t\t\tstep += quality;\n"
    "\t\t\tn += 1.0;\n"
    "\t\t}\n"
    "\t\telse\n"
    "\t\t\treach = 0.0;\n"
    "\t}\n"
    "\tvec4 colour = n > 0.0 ? sum / n : vec4(0.0, 0.0, 0.0, 0.0);\n"
    "\tcolour.rgb = clamp(colour.rgb * intensity, 0.0, 1.0) * colour.a;\n"
    "\tint blendType = tansferMode;\n"
    "\tvec4 inputBaseColor = o;\n"
    "\tvec3 inputBaseColorRGB = o.rgb;\n"
    "\tvec4 inputBlendColor = colour;\n"
    "\tvec3 inputBlendColorRGB = colour.rgb;\n"
    "\tvec4 outputColor;\n";

// Closes main, which kHead leaves open so that the blend block can run inside it and set
// outputColor.
const std::string kTail = "\tgl_FragColor = outputColor;\n"
                          "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    // The sign chooses the direction of the walk: positive goes towards the centre, negative away
    // from it.
    define.Float(u"Ray Length", "gleamLength", 1, -100.0f, 100.0f, 50.0f, 1);
    define.Float(u"Intensity", "intensity", 1, 0.0f, 10.0f, 1.0f, 1);
    define.Float(u"Minimum Value", "minIntensity", 1, 0.0f, 1.0f, 0.0f, 2);
    define.Float(u"Maximum Value", "maxIntensity", 1, 0.0f, 1.0f, 1.0f, 2);
    define.Float(u"Quality", "quality", 1, 10.0f, 100.0f, 100.0f, 1, u"%");
    // The key is stored in projects as spelt here.
    define.Choice(u"Blend", "tansferMode", 1, fw::kBlendItems, fw::kBlendValues, 2);
    define.BeginGroup(u"Position");
    define.Point(u"Center", "center", 1, 0.0f, 0.0f);
    define.Layer(u"Use Layer", "useLayer", 0);
    define.EndGroup();
    define.BeginGroup(u"Colorize");
    define.Bool(u"Enable", "isColorized", 1, false);
    define.Color(u"Color", "colorizeColor", 1, 1.0f, 1.0f, 1.0f);
    define.EndGroup();
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Gleam Plugin");
    // The parts are joined here and not in a static string, which might be initialised before the
    // framework's own text. The result of the build is passed on to the caller.
    return fw::DataOf(api).BuildProgram(fw::StandardVertexSource(), kHead + fw::BlendFunctionSource() + kTail,
                                        api->loggingEnabled != 0, kProgram);
}

// The centre point, moved by the chosen layer's origin as seen in this layer; unlike the shared
// point-with-layer routine, nothing is corrected for the pixel aspect.
void Centre(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, float& x, float& y) {
    api->getPoint(host, "center", record.time, &x, &y);
    // Zero-filled, so the text stays empty and counts as no layer when the host's table has no
    // getLayer.
    char chosen[OxelLayerTextChars] = {};
    if (api->getLayer)
        api->getLayer(host, "useLayer", record.time, chosen);
    // Ends the text within the buffer whatever was written to it; this has to come before the
    // comparison.
    chosen[OxelLayerTextChars - 1] = '\0';
    // Without a chosen layer the point keeps its own coordinates.
    if (chosen[0] == '\0' || std::strncmp(chosen, fw::kNoLayer, 36) == 0)
        return;
    tagOxelLayerInfo own{}, other{};
    float ox = 0.0f, oy = 0.0f;
    // The origin is added only when both placements and the projection succeed; a failure at any
    // step leaves the point as it was set. The first two report success as OxelCallbackOK, the
    // projection as 0.
    if (fw::FetchLayerPlacement(record.globalTime, chosen, host, api, record, other) == OxelCallbackOK &&
        fw::FetchLayerPlacement(record.globalTime, record.layerID, host, api, record, own) ==
            OxelCallbackOK &&
        fw::ProjectLayerOrigin(other, api, host, record, own, ox, oy) == 0) {
        x += ox;
        y += oy;
    }
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int time = record.time;
    // Lower quality means longer steps: 50 % gives 0.005 and 10 % gives 0.009. From 90 % upwards
    // the lower limit of 0.001 holds. That limit matters: with a step of 0 the shader's loop would
    // never move on or end.
    float step = std::clamp((100.0f - api->getFloat(host, "quality", time)) * 0.0001f, 0.001f, 0.01f);
    float length = api->getFloat(host, "gleamLength", time);
    const float intensity = api->getFloat(host, "intensity", time);
    const float minimum = api->getFloat(host, "minIntensity", time);
    const float maximum = api->getFloat(host, "maxIntensity", time);
    const int mode = api->getChoice(host, "tansferMode", time);
    // The direction is carried by the sign of the step alone. The shader compares its absolute
    // value with the reach, so the length has to be positive.
    if (length < 0.0f) {
        step = -step;
        length = -length;
    }
    // The share of the way to the centre that is walked. A pixel at distance 0.5 with length 50
    // has a reach of 0.25, which takes 50 samples at a step of 0.005.
    const float gleam = std::clamp(length * 0.01f, 0.0f, 1.0f);
    float cx = 0.0f, cy = 0.0f;
    Centre(host, api, record, cx, cy);
    // Converts in place and must follow Centre, which works in pixels and adds the layer's origin
    // in them.
    fw::PixelToTexCoord(record, cx, cy, true);
    const bool colorized = api->getBool(host, "isColorized", time) != 0;
    float colour[3];
    api->getColor(host, "colorizeColor", time, &colour[0], &colour[1], &colour[2]);

    const tagOxelTexture& source = *record.source;
    const float w = float(record.width), h = float(record.height);
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("isColorized", colorized ? 1 : 0);
    data.SetUniform3f("colorizeColor", colour[0], colour[1], colour[2]);
    data.SetUniform2f("textureBoundsMin", source.sMin, source.tMin);
    // The image may fill only part of its texture. The walk ends at the first sample outside these
    // bounds, so unused texels do not enter the average.
    data.SetUniform2f("textureBoundsMax", source.sMax, source.tMax);
    data.SetUniform1f("quality", step);
    data.SetUniform1f("gleamLength", gleam);
    data.SetUniform1f("intensity", intensity);
    data.SetUniform1f("minIntensity", minimum);
    data.SetUniform1f("maxIntensity", maximum);
    data.SetUniform1i("tansferMode", mode);
    // Scales horizontal texture distances to the unit of vertical ones. A 1920 by 1080 image with
    // square pixels that fills its texture gives 1.78. The same image in a 2048 by 2048 texture
    // gives 1, as dividing by sMax and tMax recovers the texture's full size.
    data.SetUniform2f("texMapDim", (record.pixelAspect * w / source.sMax) / (h / source.tMax), 1.0f);
    data.SetUniform2f("center", cx, cy);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    // Must come before the sampling changes below, which act on whatever texture is bound.
    fw::BindTextureUnit(0, source.name);
    // The walk needs exact texels and no repeats; the host's texture gets its sampling back.
    GLint saved[4];
    // names, wanted and saved are matched by index.
    const GLenum names[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                             GL_TEXTURE_MIN_FILTER};
    const GLint wanted[4] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST};
    for (int i = 0; i < 4; ++i) {
        // Each value is read before it is overwritten, so the loop below can put back exactly what
        // was there.
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &saved[i]); // GL 1.1; the shared GL table lacks it
        Gl().TexParameteri(GL_TEXTURE_2D, names[i], wanted[i]);
    }
    fw::DrawQuad(quad);
    // Runs after the draw and before the texture unit is disabled, while the source is still the
    // bound texture.
    for (int i = 0; i < 4; ++i)
        Gl().TexParameteri(GL_TEXTURE_2D, names[i], saved[i]);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    // Built on the first call and shared by later ones.
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x5081B3D2, 0x4742CEDD, 0x7A137B99, 0x981CC719},
         u"Gleam",
         u"Generate",
         {1, 0, 1, 1},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::gleam

OXEL_MODULE_ENTRY_POINTS(oxel::modules::gleam::Definition())

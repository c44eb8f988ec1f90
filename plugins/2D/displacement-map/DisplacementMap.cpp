#include "DisplacementMap.h"

#include <framework/GlslSources.h>
#include <framework/LayerAlignment.h>
#include <framework/RenderTargets.h>

#include <algorithm>

namespace oxel::modules::displacement_map {

namespace fw = oxel::framework;

namespace {

const std::int32_t kChannelValues[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const std::int32_t kWrapValues[3] = {0, 1, 2};
const char16_t* const kChannels = u"Red|Green|Blue|Alpha|Luminance|Hue|Lightness|Saturation|Off";

const std::string kFragment =
    "uniform sampler2D textureMap;\n"
    "uniform sampler2D displacementMap;\n"
    "uniform vec2 texCoordScale;\n"
    "uniform vec4 textureBounds;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform ivec2 displacementInput;\n"
    "uniform vec2 maxDisplacement;\n"
    "uniform int edgeWrap;\n"
    "varying vec2 ex_TexCoord;\n"
    "float GetDisplacement(vec4 m, int c)\n"
    "{\n"
    "\tfloat hi = max(max(m.r, m.g), m.b);\n"
    "\tfloat lo = min(min(m.r, m.g), m.b);\n"
    "\tfloat delta = hi - lo;\n"
    "\tfloat value = 0.5;\n"
    "\tif (c == 0)\n"
    "\t\tvalue = m.r;\n"
    "\telse if (c == 1)\n"
    "\t\tvalue = m.g;\n"
    "\telse if (c == 2)\n"
    "\t\tvalue = m.b;\n"
    "\telse if (c == 3)\n"
    "\t\tvalue = m.a;\n"
    "\telse if (c == 4)\n"
    "\t\tvalue = 0.3 * m.r + 0.59 * m.g + 0.11 * m.b;\n"
    "\telse if (c == 5)\n"
    "\t{\n"
    "\t\tvalue = 0.0;\n"
    "\t\tif (delta > 0.001)\n"
    "\t\t{\n"
    "\t\t\tfloat dR = ((hi - m.r) / 6.0 + delta / 2.0) / delta;\n"
    "\t\t\tfloat dG = ((hi - m.g) / 6.0 + delta / 2.0) / delta;\n"
    "\t\t\tfloat dB = ((hi - m.b) / 6.0 + delta / 2.0) / delta;\n"
    "\t\t\tif (m.r == hi)\n"
    "\t\t\t\tvalue = dB - dG;\n"
    "\t\t\telse if (m.g == hi)\n"
    "\t\t\t\tvalue = 1.0 / 3.0 + dR - dB;\n"
    "\t\t\telse\n"
    "\t\t\t\tvalue = 2.0 / 3.0 + dG - dR;\n"
    "\t\t\tif (value < 0.0)\n"
    "\t\t\t\tvalue += 1.0;\n"
    "\t\t\telse if (value > 1.0)\n"
    "\t\t\t\tvalue -= 1.0;\n"
    "\t\t}\n"
    "\t}\n"
    "\telse if (c == 6)\n"
    "\t\tvalue = (hi + lo) * 0.5;\n"
    "\telse if (c == 7)\n"
    "\t{\n"
    "\t\tvalue = 0.0;\n"
    "\t\tif (delta > 0.001)\n"
    "\t\t\tvalue = (hi + lo) * 0.5 < 0.5 ? delta / (hi + lo) : delta / (2.0 - hi - lo);\n"
    "\t}\n"
    "\telse if (c != 8)\n"
    "\t\tvalue = 0.5;\n"
    "\treturn value - 0.5;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec4 m = texture2D(displacementMap, ex_TexCoord * texCoordScale);\n"
    "\tif (m.a > 0.0)\n"
    "\t\tm.rgb /= m.a;\n"
    "\tvec2 p = ex_TexCoord / textureBounds.zw;\n"
    "\tvec2 d = vec2(GetDisplacement(m, displacementInput.x), GetDisplacement(m, displacementInput.y)) *\n"
    "\t\tmaxDisplacement * m.a;\n"
    "\tvec2 q = p + d;\n"
    "\tif (edgeWrap == 1)\n"
    "\t\tq = fract(q);\n"
    "\telse if (edgeWrap == 2)\n"
    "\t\tq = vec2(1.0, 1.0) - abs(fract(q * 0.5) * 2.0 - 1.0);\n"
    "\tq = q * (textureBounds.zw - textureMapDim) + textureMapDim * 0.5;\n"
    "\tif (q.x >= textureBounds.x && q.x <= textureBounds.z && q.y >= textureBounds.y && q.y <= "
    "textureBounds.w)\n"
    "\t\tgl_FragColor = texture2D(textureMap, q);\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
    "}\n";

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Layer(u"Source Layer", "sourceLayer", 0);
    define.Choice(u"Horizontal Displacement", "horizontalDisplacement", 1, kChannels, kChannelValues, 0);
    define.Float(u"Max Horizontal Displacement", "maxHorizontalDisplacement", 1, -1024.0f, 1024.0f, 5.0f, 1,
                 u"px");
    define.Choice(u"Vertical Displacement", "verticalDisplacement", 1, kChannels, kChannelValues, 1);
    define.Float(u"Max Vertical Displacement", "maxVerticalDisplacement", 1, -1024.0f, 1024.0f, 5.0f, 1,
                 u"px");
    define.Choice(u"Wrap Pixels", "wrapPixels", 1, u"No|Tile|Reflect", kWrapValues, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Displacement Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kFragment, verbose, "displacement-map");
    fw::BuildLayerAlignmentProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int time = record.time;
    const tagOxelTexture& source = *record.source;
    // The shader adds the displacement to the position within the layer's picture (0 to 1 across
    // its used texels), so the maxima are fractions of that used size. Divided by the texture's
    // allocation they would shrink with whatever margin the host's texture has around the picture,
    // and the same layer would move by another amount from one render to the next.
    const int horizontal = api->getChoice(host, "horizontalDisplacement", time);
    const float maxHorizontal =
        api->getFloat(host, "maxHorizontalDisplacement", time) / float(std::max(source.width, 1));
    const int vertical = api->getChoice(host, "verticalDisplacement", time);
    const float maxVertical =
        api->getFloat(host, "maxVerticalDisplacement", time) / float(std::max(source.height, 1));
    const int wrap = api->getChoice(host, "wrapPixels", time);

    tagOxelTexture map{};
    fw::AlignLayer(record, "sourceLayer", map, api, host, data);

    data.UseProgramByName("displacement-map");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetUniform1i("displacementMap", 1);
    fw::BindTextureUnit(1, map.name);
    data.SetSamplerUnit0("textureMap");
    const float w = float(record.width), h = float(record.height);
    data.SetUniform2f("textureMapDim", (source.sMax - source.sMin) / w, (source.tMax - source.tMin) / h);
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform2i("displacementInput", horizontal, vertical);
    data.SetUniform2f("maxDisplacement", maxHorizontal, maxVertical);
    data.SetUniform1i("edgeWrap", wrap);
    data.SetUniform2f("texCoordScale", map.sMax / source.sMax, map.tMax / source.tMax);
    fw::DrawInputFullFrame(record);
    return fw::EndRender(data);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x69EDFE14, 0x451CD1F9, 0x3FBCA23D, 0xA14B028A},
         u"Displacement",
         u"Distort",
         {1, 0, 0, 0},
         OxelFeatureReadsLayers},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::displacement_map

OXEL_MODULE_ENTRY_POINTS(oxel::modules::displacement_map::Definition())

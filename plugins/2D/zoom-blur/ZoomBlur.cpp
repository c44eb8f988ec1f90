/*
 * Blurs each fragment along the straight line through a chosen centre, by averaging texture
 * samples taken at even steps from the fragment. RenderSetup builds the shader under kProgram and
 * Render selects it by that same name, so the build has to come before the first draw. Render
 * turns the Quality and Strength settings into a signed step length and a strength from 0 to 1,
 * and the shader derives its sample count from both.
 */
#include "ZoomBlur.h"

#include <framework/LayerAlignment.h>
#include <framework/SinglePass.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::zoom_blur {

namespace fw = oxel::framework;

namespace {

const char* const kProgram = "zoom-blur";

// The count is divided by the step length, so the smear spans about 0.512 * strength * dist at any
// quality. Strength 0.05, dist 0.5 and step 0.001 give 12.8, hence 13 samples (i = 0 to 12).
// Sample 0 is the fragment itself, so zero strength averages that one alone. The walk ends at the
// first point on or beyond the bounds, and counter holds only the samples taken.
const char* const kFragment = "uniform sampler2D textureMap;\n"
                              "uniform vec2 textureBoundsMin;\n"
                              "uniform vec2 textureBoundsMax;\n"
                              "uniform float quality;\n"
                              "uniform float strength;\n"
                              "uniform vec2 center;\n"
                              "varying vec2 ex_TexCoord;\n"
                              "void main()\n"
                              "{\n"
                              "\tvec2 v = center - ex_TexCoord;\n"
                              "\tfloat dist = clamp(length(v), 0.0, length(textureBoundsMax));\n"
                              "\tif (length(v) > 0.0)\n"
                              "\t\tv = normalize(v);\n"
                              "\tfloat samples = 512.0 * strength * dist * abs(0.001 / quality);\n"
                              "\tvec4 colour = vec4(0.0, 0.0, 0.0, 0.0);\n"
                              "\tfloat counter = 0.0;\n"
                              "\tfor (float i = 0.0; i <= samples; i += 1.0)\n"
                              "\t{\n"
                              "\t\tvec2 p = ex_TexCoord + v * quality * i;\n"
                              "\t\tif (p.x > textureBoundsMin.x && p.x < textureBoundsMax.x && p.y > "
                              "textureBoundsMin.y && p.y < textureBoundsMax.y)\n"
                              "\t\t{\n"
                              "\t\t\tcolour += texture2D(textureMap, p);\n"
                              "\t\t\tcounter += 1.0;\n"
                              "\t\t}\n"
                              "\t\telse\n"
                              "\t\t\tbreak;\n"
                              "\t}\n"
                              "\tgl_FragColor = counter > 0.0 ? colour / counter : colour;\n"
                              "}\n";

using kcore::gl::Gl;

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Quality", "quality", 1, 10.0f, 100.0f, 100.0f, 1, u"%");
    define.Float(u"Strength", "strength", 1, -100.0f, 100.0f, 5.0f, 1);

    define.CenterGroup();
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildSinglePassProgram(api, "Zoom Blur Plugin", kFragment, kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float strengthValue = api->getFloat(host, "strength", time);
    // The step is a distance in texture coordinates: Quality 50 gives 0.005, while 100 would give
    // 0 and is lifted to 0.001. The shader divides by this value, so it must not reach zero.
    const float step = std::clamp((100.0f - api->getFloat(host, "quality", time)) * 0.0001f, 0.001f, 0.01f);
    // The sign of Strength travels in the step: positive walks towards the centre, negative away
    // from it. The strength uniform carries the magnitude alone.
    const float quality = strengthValue < 0.0f ? -step : step;
    const float strength = std::clamp(std::fabs(strengthValue) * 0.01f, 0.0f, 1.0f);
    float cx = 0.0f, cy = 0.0f;
    fw::PointWithLayer(host, api, time, "center", "centerUseLayer", cx, cy);
    // The shader subtracts ex_TexCoord from the centre, so the point has to be in texture
    // coordinates before it is uploaded.
    fw::PixelToTexCoord(record, cx, cy, true);
    fw::EffectData& data = fw::DataOf(api);
    const tagOxelTexture& source = *record.source;
    data.UseProgramByName(kProgram);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform2f("textureBoundsMin", source.sMin, source.tMin);
    data.SetUniform2f("textureBoundsMax", source.sMax, source.tMax);
    data.SetUniform1f("quality", quality);
    data.SetUniform1f("strength", strength);
    data.SetUniform2f("center", cx, cy);

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, float(record.width), float(record.height));
    fw::BindTextureUnit(0, source.name);
    // The input is the host's texture: its sampling is set back after the draw.
    GLint saved[4];
    // Texture parameters belong to the bound texture, so the source is bound before they are read
    // and changed. The three arrays share one index.
    const GLenum names[4] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                             GL_TEXTURE_MIN_FILTER};
    const GLint wanted[4] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST};
    for (int i = 0; i < 4; ++i) {
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &saved[i]); // GL 1.1; the shared GL table lacks it
        Gl().TexParameteri(GL_TEXTURE_2D, names[i], wanted[i]);
    }
    // A 1920 by 1080 target gives 15 and 8; a side under 128 divides to 0 and is raised to 1.
    fw::DrawTiled(quad, std::max(1, record.target->width / 128), std::max(1, record.target->height / 128));
    // Runs before unit 0 is disabled, because these calls reach the source through its binding.
    for (int i = 0; i < 4; ++i)
        Gl().TexParameteri(GL_TEXTURE_2D, names[i], saved[i]);
    fw::DisableTextureUnit0();
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x6FDBDED4, 0x4B3CD779, 0x055A99A8, 0x9998FA0B},
         u"Zoom Blur",
         u"Blur & Sharpen",
         {1, 0, 1, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::zoom_blur

OXEL_MODULE_ENTRY_POINTS(oxel::modules::zoom_blur::Definition())

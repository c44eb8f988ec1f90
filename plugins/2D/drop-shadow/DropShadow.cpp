#include "DropShadow.h"

#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>
#include <framework/GrowthInstanceData.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::drop_shadow {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// The module's single-precision degrees-to-radians factor.
constexpr float kDegreesToRadians = 0.017453132f;
const char* const kSlowProgram = "box-blur:Slow";
const char* const kFastProgram = "box-blur:Fast";

const std::string kShadowFragment = "uniform sampler2D textureMap;\n"
                                    "uniform float opacity;\n"
                                    "uniform vec3 shadowColor;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "void main()\n"
                                    "{\n"
                                    "\tfloat alpha = texture2D(textureMap, ex_TexCoord).a * opacity;\n"
                                    "\tgl_FragColor = vec4(shadowColor * alpha, alpha);\n"
                                    "}\n";

struct Parameters {
    float angle, opacity, scale, pivotX, pivotY;
    int distance, penumbra;
    bool shadowOnly;
    float colour[3] = {0.0f, 0.0f, 0.0f};
};

Parameters Read(OxelHost* host, tagOxelAPI* api, int time) {
    Parameters p{};
    p.angle = api->getAngle(host, "angle", time);
    p.opacity = api->getFloat(host, "opacity", time);
    p.scale = api->getFloat(host, "scale", time);
    p.distance = api->getInt(host, "distance", time);
    p.penumbra = api->getInt(host, "radius", time);
    p.shadowOnly = api->getBool(host, "isShadowOnly", time) != 0;
    api->getPoint(host, "pivot", time, &p.pivotX, &p.pivotY);
    api->getColor(host, "shadowColor", time, &p.colour[0], &p.colour[1], &p.colour[2]);
    return p;
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Angle(u"Angle", "angle", 1, false, 180.0f);
    define.Int(u"Distance", "distance", 1, 0, 1024, 5, u"px");
    define.Color(u"Shadow Color", "shadowColor", 1, 0.0f, 0.0f, 0.0f);
    define.Float(u"Opacity", "opacity", 1, 0.0f, 1.0f, 0.5f, 2);
    define.Float(u"Scale", "scale", 1, 0.0f, 10.0f, 1.0f, 2);
    define.Point(u"Scale Pivot", "pivot", 1, 0.0f, 0.0f);
    define.Int(u"Penumbra", "radius", 1, 0, 512, 2, u"px");
    define.Bool(u"Shadow Only", "isShadowOnly", 1, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Drop Shadow Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), fw::CopyFragmentSource(), verbose, "simple");
    data.BuildProgram(fw::StandardVertexSource(), kShadowFragment, verbose, "shadow");
    fw::BuildBlurPrograms(data, verbose, kSlowProgram, kFastProgram);
    fw::EnsurePingPongCopyProgram(data, verbose);
    return OxelNotifySuccess;
}

std::int32_t RenderGrowth(OxelHost* host, tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw fw::PluginException();
    const auto& record = *static_cast<const tagOxelRenderContext*>(api->messageData);
    if (!record.growLeft || !record.growRight || !record.growTop || !record.growBottom)
        throw fw::PluginException();
    const Parameters p = Read(host, api, record.time);
    const float w = float(record.width), h = float(record.height);
    // The pivot's x in the frame's pixels, as the render places it.
    const float pivotX = w * 0.5f + fw::DivideByAspect(record, p.pivotX);
    const ShadowGrowth g = ComputeShadowGrowth(w, h, pivotX, h * 0.5f + p.pivotY, p.angle, p.distance,
                                               p.scale, p.penumbra, p.shadowOnly, record.pixelAspect);
    *record.growLeft = g.left;
    *record.growRight = g.right;
    *record.growTop = g.top;
    *record.growBottom = g.bottom;
    if (fw::GrowthInstanceData* stored = fw::GrowthInstanceDataOf(api))
        *stored = {w, h, g.left, g.right, g.top, g.bottom};
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::PingPongEffectData& data = fw::PingPongDataOf(api);
    const Parameters p = Read(host, api, record.time);
    const float w = float(record.width), h = float(record.height);
    const float a = record.pixelAspect;
    // Without a stored growth request (none yet, or no instance data) the frame is the layer's own.
    fw::GrowthInstanceData stored{w, h, 0, 0, 0, 0};
    if (const fw::GrowthInstanceData* known = fw::GrowthInstanceDataOf(api);
        known && known->width > 0.0f && known->height > 0.0f)
        stored = *known;
    const float wi = stored.width, hi = stored.height;
    const float px = wi * 0.5f + fw::DivideByAspect(record, p.pivotX), py = hi * 0.5f + p.pivotY;
    const float theta = p.angle * kDegreesToRadians;
    const float dx = std::sin(theta) * float(p.distance) / a, dy = std::cos(theta) * float(p.distance);
    const tagOxelTexture& source = *record.source;

    fw::Quad quad;
    fw::MakeFullFrameQuad(quad, source, w, h);
    data.UseProgramByName("shadow");
    tagOxelTexture first{}, second{};
    fw::AllocateFloatTarget(host, api, record, first);
    fw::AllocateFloatTarget(host, api, record, second);
    fw::PingPongState& state = data.PingPong();
    fw::BeginPingPong(state, record.source, &first, &second);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform3f("shadowColor", p.colour[0], p.colour[1], p.colour[2]);
    data.SetUniform1f("opacity", p.opacity);
    GLfloat clearColor[4] = {};
    Gl().GetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    Gl().ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    Gl().ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);

    const float left = float(stored.left), bottom = float(stored.bottom);
    const auto place = [&](float x, float y, float s, float t) {
        return fw::QuadVertex{px + p.scale * (x - px) + dx + left, py + p.scale * (y - py) + dy + bottom, s,
                              t};
    };
    const fw::Quad shadow = {
        place(0.0f, 0.0f, source.sMin, source.tMin), place(wi, 0.0f, source.sMax, source.tMin),
        place(0.0f, hi, source.sMin, source.tMax), place(wi, hi, source.sMax, source.tMax)};
    fw::DrawQuad(shadow);
    fw::MakeGrownQuad(quad, record, stored.left, stored.right, stored.top, stored.bottom);
    fw::SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), w, h);

    fw::BoxBlur blur;
    blur.radius = float(p.penumbra) * 0.5f;
    blur.frameWidth = w;
    blur.frameHeight = h;
    blur.workWidth = float(record.target->width);
    blur.workHeight = float(record.target->height);
    blur.pixelAspect = a;
    blur.slowProgram = kSlowProgram;
    blur.fastProgram = kFastProgram;
    fw::BlurByBoxes(state, data, quad, blur);
    tagOxelTexture output = *record.target;
    fw::FinishPingPongInto(output, data, state, record.clipMatrix, record.eyeMatrix, quad);

    if (!p.shadowOnly) {
        data.UseProgramByName("simple");
        data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
        data.SetSamplerUnit0("textureMap");
        const fw::Quad layer = {{{left, bottom, source.sMin, source.tMin},
                                 {wi + left, bottom, source.sMax, source.tMin},
                                 {left, hi + bottom, source.sMin, source.tMax},
                                 {wi + left, hi + bottom, source.sMax, source.tMax}}};
        Gl().Enable(GL_BLEND);
        Gl().BlendEquation(GL_FUNC_ADD);
        Gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        fw::BindTextureUnit(0, source.name);
        fw::DrawQuad(layer);
        Gl().Disable(GL_BLEND);
        Gl().BlendEquation(GL_FUNC_ADD);
        Gl().BlendFunc(GL_ONE, GL_ONE);
    }
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

} // namespace

ShadowGrowth ComputeShadowGrowth(float width, float height, float pivotX, float pivotY, float angleDegrees,
                                 int distance, float scale, int penumbra, bool shadowOnly,
                                 float pixelAspect) {
    const float theta = angleDegrees * kDegreesToRadians;
    const float dx = std::sin(theta) * float(distance) / pixelAspect, dy = std::cos(theta) * float(distance);
    const float r = float(penumbra);
    float minX = pivotX * (1.0f - scale) + dx - r, maxX = pivotX + scale * (width - pivotX) + dx + r;
    float minY = pivotY * (1.0f - scale) + dy - r, maxY = pivotY + scale * (height - pivotY) + dy + r;
    if (!shadowOnly) {
        minX = std::min(minX, 0.0f);
        maxX = std::max(maxX, width);
        minY = std::min(minY, 0.0f);
        maxY = std::max(maxY, height);
    }
    return {static_cast<int>(0.0f - minX), static_cast<int>(maxX - width), static_cast<int>(maxY - height),
            static_cast<int>(0.0f - minY)};
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x268DA79F, 0x4556AFAB, 0x2DB5E9BD, 0x7C567A27},
         u"Drop Shadow",
         u"Generate",
         {1, 0, 0, 0},
         OxelFeatureRenderGrowth},
        fw::WithGrowthInstanceData(fw::WithPingPongData({.queryProperties = QueryProperties,
                                                         .renderSetup = RenderSetup,
                                                         .renderGrowth = RenderGrowth,
                                                         .render = Render})),
    };
    return definition;
}

} // namespace oxel::modules::drop_shadow

OXEL_MODULE_ENTRY_POINTS(oxel::modules::drop_shadow::Definition())

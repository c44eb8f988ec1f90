/*
 * The corners are scaled into their own bounding box, and for each output pixel the shader solves
 * which point (s, t) of the layer lands there. RenderGrowth sizes the output to that box and
 * Render draws a quad over it, so both must read the corners through ReadCorners or the shape
 * shifts. ComputeWarp works out the terms that are the same for all pixels, and the fragment
 * programs add the part that depends on the pixel. Its a term also picks the program: zero means
 * the equation for t is linear, anything else that it is quadratic.
 */
#include "QuadWarp.h"

#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::quad_warp {

namespace fw = oxel::framework;

namespace {

// The order is relied on by ComputeWarp, which takes index 0 to 3 as top left, top right, bottom
// left and bottom right.
const char* const kCornerKeys[4] = {"topLeftPoint", "topRightPoint", "bottomLeftPoint", "bottomRightPoint"};

// A pixel whose s or t is not finite (degenerate corners) is transparent rather than sampled at NaN.
const std::string kShared =
    "uniform sampler2D textureMap;\n"
    "uniform vec4 textureBounds;\n"
    "uniform vec3 preComputedABC;\n"
    "uniform vec4 mrVecs;\n"
    "uniform vec4 qp;\n"
    "uniform vec2 perspectiveDepth;\n"
    "varying vec2 ex_TexCoord;\n"
    "bool Finite(float v)\n"
    "{\n"
    "\treturn !(isnan(v) || isinf(v));\n"
    "}\n"
    "float CoefficientB(vec2 L)\n"
    "{\n"
    "\treturn preComputedABC.y - L.y * mrVecs.x + L.y * mrVecs.z + L.x * mrVecs.y - L.x * "
    "mrVecs.w;\n"
    "}\n"
    "float CoefficientC(vec2 L)\n"
    "{\n"
    "\treturn preComputedABC.z - L.y * mrVecs.z + L.x * mrVecs.w;\n"
    "}\n"
    "float SFor(vec2 L, float t)\n"
    "{\n"
    "\tfloat sDivisor = t * mrVecs.x + (1.0 - t) * mrVecs.z;\n"
    "\tif (abs(sDivisor) > 0.0001)\n"
    "\t\treturn (L.x - qp.y - t * qp.x) / sDivisor;\n"
    "\treturn (L.y - qp.w - t * qp.z) / (t * mrVecs.y + (1.0 - t) * mrVecs.w);\n"
    "}\n"
    "vec2 Mapped(float s, float t)\n"
    "{\n"
    "\ts = s / (perspectiveDepth.x + s - perspectiveDepth.x * s);\n"
    "\tt = t / (perspectiveDepth.y + t - perspectiveDepth.y * t);\n"
    "\treturn vec2(textureBounds.x + s * (textureBounds.z - textureBounds.x),\n"
    "\t\ttextureBounds.y + t * (textureBounds.w - textureBounds.y));\n"
    "}\n";

// Has to stay below kShared, as strings at namespace scope are built in the order they are
// defined. Setting t to -1 marks a pixel as outside the shape, which the last test turns into
// transparency; a b near zero is caught there too, since t was divided by it.
const std::string kLinear = kShared + "void main()\n"
                                      "{\n"
                                      "\tvec2 L = ex_TexCoord;\n"
                                      "\tfloat b = CoefficientB(L);\n"
                                      "\tfloat c = CoefficientC(L);\n"
                                      "\tfloat t = -c / b;\n"
                                      "\tif (t > 1.0)\n"
                                      "\t\tt = -1.0;\n"
                                      "\tfloat s = SFor(L, t);\n"
                                      "\tif (s < 0.0 || s > 1.0)\n"
                                      "\t\tt = -1.0;\n"
                                      "\tif (abs(b) < 1e-8 || !Finite(s) || !Finite(t) || t < 0.0)\n"
                                      "\t\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
                                      "\telse\n"
                                      "\t\tgl_FragColor = texture2D(textureMap, Mapped(s, t));\n"
                                      "}\n";

// Solves a/2 * t^2 + b * t + c = 0; a arrives doubled, hence 2ac under the root and a plain
// division by a. The second root is tried when the first falls outside the layer. Where the shape
// folds over itself both roots are valid, and sqrtMult decides which layer part lies on top. Nine
// lookups weighted 4, 2 and 1 add up to 16, hence 0.0625; those beyond the shape are transparent,
// which softens its edge.
const std::string kQuadratic =
    kShared +
    "uniform float sqrtMult;\n"
    "uniform vec2 texMapDim;\n"
    "uniform vec2 sourceTexMapDim;\n"
    "bool Outside(float v)\n"
    "{\n"
    "\treturn v < 0.0 || v > 1.0 || !Finite(v);\n"
    "}\n"
    "vec4 Warped(vec2 L)\n"
    "{\n"
    "\tfloat a = preComputedABC.x;\n"
    "\tfloat b = CoefficientB(L);\n"
    "\tfloat c = CoefficientC(L);\n"
    "\tfloat d = b * b - 2.0 * a * c;\n"
    "\tif (d < 0.0 || ex_TexCoord.x > 0.999)\n"
    "\t\treturn vec4(0.0);\n"
    "\tfloat t = -b / a + sqrtMult * sqrt(d) / a;\n"
    "\tfloat s = SFor(L, t);\n"
    "\tif (Outside(s) || Outside(t))\n"
    "\t{\n"
    "\t\tt = -b / a - sqrtMult * sqrt(d) / a;\n"
    "\t\ts = SFor(L, t);\n"
    "\t}\n"
    "\tif (Outside(s) || Outside(t))\n"
    "\t\treturn vec4(0.0);\n"
    "\tvec2 p = clamp(Mapped(s, t), textureBounds.xy + sourceTexMapDim, textureBounds.zw - "
    "sourceTexMapDim);\n"
    "\treturn texture2D(textureMap, p);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 L = ex_TexCoord;\n"
    "\tvec2 dx = vec2(texMapDim.x, 0.0);\n"
    "\tvec2 dy = vec2(0.0, texMapDim.y);\n"
    "\tvec4 sum = Warped(L) * 4.0;\n"
    "\tsum += (Warped(L - dx) + Warped(L + dx) + Warped(L - dy) + Warped(L + dy)) * 2.0;\n"
    "\tsum += Warped(L - dx - dy) + Warped(L + dx - dy) + Warped(L - dx + dy) + Warped(L + dx + dy);\n"
    "\tgl_FragColor = sum * 0.0625;\n"
    "}\n";

std::array<std::array<float, 2>, 4> ReadCorners(OxelHost* host, tagOxelAPI* api,
                                                const tagOxelRenderContext& record) {
    std::array<std::array<float, 2>, 4> corners{};
    for (int i = 0; i < 4; ++i) {
        api->getPoint(host, kCornerKeys[i], record.time, &corners[i][0], &corners[i][1]);
        corners[i][0] = fw::DivideByAspect(record, corners[i][0]);
    }
    return corners;
}

// Starts from a corner instead of zero, so a shape lying wholly to one side of the centre does not
// get a box stretched to reach it.
void Bounds(const std::array<std::array<float, 2>, 4>& corners, float& minX, float& maxX, float& minY,
            float& maxY) {
    minX = maxX = corners[0][0];
    minY = maxY = corners[0][1];
    for (const auto& c : corners) {
        minX = std::min(minX, c[0]);
        maxX = std::max(maxX, c[0]);
        minY = std::min(minY, c[1]);
        maxY = std::max(maxY, c[1]);
    }
}

std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Point(u"Top Left", "topLeftPoint", 1, -180.0f, 45.0f);
    define.Point(u"Top Right", "topRightPoint", 1, 250.0f, 300.0f);
    define.Point(u"Bottom Left", "bottomLeftPoint", 1, -280.0f, -190.0f);
    define.Point(u"Bottom Right", "bottomRightPoint", 1, 150.0f, -330.0f);
    define.Bool(u"Perspective", "isPerspective", 1, true);
    define.Bool(u"Flip Overlap Order", "flipOrder", 1, false);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Quad Warp Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.BuildProgram(fw::StandardVertexSource(), kLinear, verbose, "quad-warp:Linear");
    data.BuildProgram(fw::StandardVertexSource(), kQuadratic, verbose, "quad-warp:Quadratic");
    return OxelNotifySuccess;
}

// Reports per side how far the corners' box lies beyond the frame, negative where it lies inside.
// The four results go through pointers in the record, so a missing one throws before anything is
// written.
std::int32_t RenderGrowth(OxelHost* host, tagOxelAPI* api) {
    if (!api || !api->messageData)
        throw fw::PluginException();
    const auto& record = *static_cast<const tagOxelRenderContext*>(api->messageData);
    if (!record.growLeft || !record.growRight || !record.growTop || !record.growBottom)
        throw fw::PluginException();
    float minX, maxX, minY, maxY;
    Bounds(ReadCorners(host, api, record), minX, maxX, minY, maxY);
    // With the default corners on a 1920 x 1080 frame, left is -960 + 280 = -680 and right is 250
    // - 960 = -710. Added to 1920 that leaves 530, the width of the box from -280 to 250. The
    // casts drop fractions toward zero.
    const float w = float(record.width), h = float(record.height);
    *record.growLeft = static_cast<int>(-w * 0.5f - minX);
    *record.growRight = static_cast<int>(maxX - w * 0.5f);
    *record.growTop = static_cast<int>(maxY - h * 0.5f);
    *record.growBottom = static_cast<int>(-h * 0.5f - minY);
    return OxelNotifySuccess;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const WarpSetup warp =
        ComputeWarp(ReadCorners(host, api, record), api->getBool(host, "isPerspective", record.time) != 0);
    const bool flip = api->getBool(host, "flipOrder", record.time) != 0;
    const tagOxelTexture& source = *record.source;
    const float w = float(record.width), h = float(record.height);

    // An exact comparison is enough, since ComputeWarp sets near-zero values of a to exactly 0.
    data.UseProgramByName(warp.a != 0.0f ? "quad-warp:Quadratic" : "quad-warp:Linear");
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform4f("textureBounds", source.sMin, source.tMin, source.sMax, source.tMax);
    data.SetUniform3f("preComputedABC", warp.a, warp.b0, warp.c0);
    data.SetUniform4f("mrVecs", warp.mrVecs[0], warp.mrVecs[1], warp.mrVecs[2], warp.mrVecs[3]);
    data.SetUniform4f("qp", warp.qp[0], warp.qp[1], warp.qp[2], warp.qp[3]);
    data.SetUniform2f("perspectiveDepth", warp.perspectiveDepth[0], warp.perspectiveDepth[1]);
    // These uniforms exist in the quadratic program alone. Both sizes are halved: texMapDim spaces
    // the nine lookups half an output pixel apart, and sourceTexMapDim keeps samples half a texel
    // inside the source so that filtering does not reach past its edge.
    if (warp.a != 0.0f) {
        data.SetUniform1f("sqrtMult", flip ? -1.0f : 1.0f);
        data.SetUniform2f("texMapDim", 0.5f / float(record.target->width),
                          0.5f / float(record.target->height));
        data.SetUniform2f("sourceTexMapDim", source.sMax / float(source.width) * 0.5f,
                          source.tMax / float(source.height) * 0.5f);
    }
    // The texture coordinates run over the corners' box, not over the source; the shader maps them
    // to the source's bounds itself. t is 1 at y = 0 to match the flipped y in ComputeWarp.
    const fw::Quad quad = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {w, 0.0f, 1.0f, 1.0f}, {0.0f, h, 0.0f, 0.0f}, {w, h, 1.0f, 0.0f}}};
    fw::BindTextureUnit(0, source.name);
    fw::DrawQuad(quad);
    fw::DisableTextureUnit0();
    data.UnbindProgram();
    return OxelNotifySuccess;
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

} // namespace

// A plain rectangle gives a = 0, b0 = -1 and c0 = 1. The pixel at (0.25, 0.25) then has b = -1 and
// c = 0.75, so t = 0.75 and s = 0.25: t counts up from the bottom edge, s from the left one.
WarpSetup ComputeWarp(const std::array<std::array<float, 2>, 4>& corners, bool perspective) {
    float minX, maxX, minY, maxY;
    Bounds(corners, minX, maxX, minY, maxY);
    // The lower limit avoids a division by zero when all corners share one x or one y.
    const float rangeX = std::max(maxX - minX, 0.001f), rangeY = std::max(maxY - minY, 0.001f);
    std::array<std::array<float, 2>, 4> n{};
    for (int i = 0; i < 4; ++i)
        n[i] = {(corners[i][0] - minX) / rangeX, 1.0f - (corners[i][1] - minY) / rangeY};
    const auto& tl = n[0];
    const auto& tr = n[1];
    const auto& bl = n[2];
    const auto& br = n[3];
    // e is the bottom edge, f the left and m the top one; g is how much the top differs from the
    // bottom. A point of the shape is bl + t * f + s * (e + t * g).
    const float ex = br[0] - bl[0], ey = br[1] - bl[1];
    const float fx = tl[0] - bl[0], fy = tl[1] - bl[1];
    const float mx = tr[0] - tl[0], my = tr[1] - tl[1];
    const float gx = mx - ex, gy = my - ey;
    WarpSetup warp;
    warp.a = 2.0f * (fy * gx - fx * gy);
    // a vanishes when the left and right edges are parallel. Dividing by a tiny remainder would
    // swamp t with rounding error, so such shapes take the linear program.
    if (std::fabs(warp.a) < 0.00001f)
        warp.a = 0.0f;
    warp.b0 = bl[1] * gx - bl[0] * gy + ex * fy - ey * fx;
    warp.c0 = bl[1] * ex - bl[0] * ey;
    warp.mrVecs = {mx, my, ex, ey};
    warp.qp = {fx, bl[0], fy, bl[1]};
    if (perspective) {
        // Left edge over right edge, then bottom over top. A ratio of 2 makes s = 0.5 look up 0.5
        // / (2 + 0.5 - 1) = 0.33, so the longer side shows its part of the picture larger, as if
        // nearer; a ratio of 1 changes nothing.
        warp.perspectiveDepth = {Length(fx, fy) / Length(tr[0] - br[0], tr[1] - br[1]),
                                 Length(ex, ey) / Length(mx, my)};
        // Edges of no length (corners on one point) give no depth: the shape is drawn unbent.
        for (float& depth : warp.perspectiveDepth)
            if (!std::isfinite(depth))
                depth = 1.0f;
    }
    return warp;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x65E96F64, 0x41417F4A, 0xEB762AA0, 0x9629B41F},
         u"Quad Warp",
         u"Distort",
         {1, 0, 0, 0},
         OxelFeatureRenderGrowth},
        {.queryProperties = QueryProperties,
         .renderSetup = RenderSetup,
         .renderGrowth = RenderGrowth,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::quad_warp

OXEL_MODULE_ENTRY_POINTS(oxel::modules::quad_warp::Definition())

/*
 * Draws one clip over the whole frame, then blends the other into a soft-edged polygon whose size
 * follows the transition. Render reads the parameters into an IrisShape, and BuildIrisFans turns
 * that into triangle fans whose vertices carry a distance and a reference. The fragment stage
 * derives its coverage from the difference of the two. The fans are drawn twice with different
 * blending, first to remove the outer clip and then to add the inner one, so the order of the
 * draws and of the blend state matters.
 */
#include "Iris.h"

#include <framework/RenderTargets.h>
#include <framework/Transitions.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::iris {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

constexpr float kDegreesToRadians = 0.017453132f;
constexpr float kFullTurn = 6.283128f;

// Below this radius the iris has no inside: only the outer clip shows.
constexpr float kSmallestRadius = 1e-6f;

// These values match the order of the names in QueryProperties. Render adds 3 to get the number of
// sides, so the default 5, Octogon, gives 8.
const std::int32_t kShapeValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const std::int32_t kMovementValues[2] = {0, 1};

const char* const kVertexStage = "in vec4 in_Position;\n"
                                 "in vec2 in_TexCoord;\n"
                                 "in vec2 in_irisLoc;\n"
                                 "uniform mat4 clipMatrix;\n"
                                 "uniform mat4 eyeMatrix;\n"
                                 "varying vec2 ex_TexCoord;\n"
                                 "varying vec2 ex_irisLoc;\n"
                                 "void main()\n"
                                 "{\n"
                                 "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                                 "\tex_TexCoord = in_TexCoord;\n"
                                 "\tex_irisLoc = in_irisLoc;\n"
                                 "}\n";

// The interpolated difference of the iris pair is the distance to the border, in pixels: a
// border about 4 pixels wide, moved inwards by shift x 4 pixels.
const char* const kFragmentStage =
    "uniform sampler2D textureMap;\n"
    "uniform int phase;\n"
    "uniform float shift;\n"
    "varying vec2 ex_TexCoord;\n"
    "varying vec2 ex_irisLoc;\n"
    "void main()\n"
    "{\n"
    "\tfloat a = clamp((ex_irisLoc.y - ex_irisLoc.x) * 0.25 - shift, 0.0, 1.0);\n"
    "\tif (phase == 0)\n"
    "\t\tgl_FragColor = texture2D(textureMap, ex_TexCoord) * a;\n"
    "\telse\n"
    "\t\tgl_FragColor = vec4(a, a, a, a);\n"
    "}\n";

struct Point {
    float x, y;
};

float Length(Point p) {
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// The ranges protect the geometry code: a shift between 0.01 and 0.99 keeps its divisions by shift
// and by 1 - shift away from zero, and a pinch above zero keeps the ends of an edge fixed.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Choice(u"Shape", "irisShape", 0,
                  u"Triangle|Square|Pentagon|Hexagon|Heptagon|Octogon|Nonagon|Decagon", kShapeValues, 5);
    define.Angle(u"Rotation", "irisRotation", 0, false, 0.0f);
    define.Float(u"Curvature", "irisCurvature", 0, -8.0f, 50.0f, 0.0f, 2);
    define.Float(u"Pinch", "irisPinch", 0, 0.01f, 25.0f, 1.0f, 2);
    define.Float(u"Shift", "irisShift", 0, 0.01f, 0.99f, 0.5f, 2);
    define.Choice(u"Direction", "irisMovement", 0, u"In|Out", kMovementValues, 1);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    fw::LogModuleTitle(api, "Iris Plugin");
    fw::EffectData& data = fw::DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    data.AddProgram(kVertexStage, kFragmentStage, verbose, "Iris");
    // Attribute locations take effect when a program is linked, so the bindings have to come
    // before LinkProgramByName.
    data.BindAttribute("Iris", 0, "in_Position");
    data.BindAttribute("Iris", 8, "in_TexCoord");
    data.BindAttribute("Iris", 9, "in_irisLoc");
    return data.LinkProgramByName("Iris", verbose) ? OxelNotifySuccess : OxelNotifyFailed;
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelTransitionContext& record = fw::TransitionRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    IrisShape shape;
    // Subtracting from a full turn reverses the direction of rotation: 90 degrees becomes 270.
    shape.rotation = (360.0f - api->getAngle(host, "irisRotation", record.time)) * kDegreesToRadians;
    shape.sides = api->getChoice(host, "irisShape", record.time) + 3;
    shape.curvature = api->getFloat(host, "irisCurvature", record.time);
    shape.pinch = api->getFloat(host, "irisPinch", record.time);
    shape.shift = api->getFloat(host, "irisShift", record.time);
    const bool in = api->getChoice(host, "irisMovement", record.time) == 0;
    float t = fw::TransitionAmount(record.time, record.startTime, record.endTime);
    // Moving in, the iris shrinks around the outgoing clip; moving out, it grows with the incoming
    // one inside. The choice of outer and inner below has to follow the same flag.
    if (in)
        t = 1.0f - t;
    const float w = float(record.width), h = float(record.height);
    const float cx = w * 0.5f, cy = h * 0.5f;
    // The full radius is half the frame's diagonal, which reaches the corners: about 1101 pixels
    // for 1920 x 1080, and half of that at t = 0.5.
    const float radius = std::sqrt(cx * cx + cy * cy) * t;

    data.UseProgram(0);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    data.SetSamplerUnit0("textureMap");
    const int shiftLocation = data.UniformLocation("shift");
    const int phaseLocation = data.UniformLocation("phase");

    const tagOxelTexture& outer = in ? *record.incoming : *record.outgoing;
    const tagOxelTexture& inner = in ? *record.outgoing : *record.incoming;
    const auto& gl = Gl();

    // The outer clip over the frame; its iris pair keeps it whole.
    const fw::TwoCoordQuad quad = {{{0.0f, 0.0f, outer.sMin, outer.tMin, 0.0f, 1000.0f},
                                    {w, 0.0f, outer.sMax, outer.tMin, 0.0f, 1000.0f},
                                    {0.0f, h, outer.sMin, outer.tMax, 0.0f, 1000.0f},
                                    {w, h, outer.sMax, outer.tMax, 0.0f, 1000.0f}}};
    fw::BindTextureUnit(0, outer.name);
    // With phase 0, shift 0 and the pair (0, 1000), the stage computes clamp(250) = 1, so the clip
    // is drawn unweakened.
    fw::EffectData::SetUniformAt(phaseLocation, 0);
    fw::EffectData::SetUniformAt(shiftLocation, 0.0f);
    fw::DrawTwoCoordVertices(quad.data(), 4, GL_TRIANGLE_STRIP);

    // BuildIrisFans divides by values proportional to the radius, so a vanishing one must not
    // reach it.
    if (radius > kSmallestRadius) {
        // Has to equal what BuildIrisFans emits per side: one centre and segments + 1 rim
        // vertices, 34 for an octagon.
        const int perFan = IrisSegments(shape.sides) + 2;
        // The fans are rebuilt per clip because the texture coordinates depend on the clip's
        // range; the positions come out the same.
        const auto drawFans = [&](const tagOxelTexture& clip) {
            const std::vector<fw::TwoCoordVertex> fans =
                BuildIrisFans(shape, radius, cx, cy, w, h, clip.sMin, clip.tMin, clip.sMax, clip.tMax);
            for (std::size_t first = 0; first + perFan <= fans.size(); first += perFan)
                fw::DrawTwoCoordVertices(fans.data() + first, perFan, GL_TRIANGLE_FAN);
        };
        // Cut the hole: the target keeps (1 - a) of the outer clip.
        fw::EffectData::SetUniformAt(phaseLocation, 1);
        // The shift of 1 starts the hole 4 pixels inside the border, where the fill already has
        // full weight. At 2 pixels in, the fill weighs 0.5 and the hole 0, so the clips mix; at 8
        // pixels the outer clip is gone and cannot show through a translucent inner one.
        fw::EffectData::SetUniformAt(shiftLocation, 1.0f);
        gl.BlendEquation(GL_FUNC_ADD);
        // The source colour is dropped and its alpha alone scales the target, which is why phase 1
        // writes the coverage to alpha.
        gl.BlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_BLEND);
        drawFans(outer);
        // Fill it: the inner clip weighted by a, laid over the target.
        gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        fw::BindTextureUnit(0, inner.name);
        fw::EffectData::SetUniformAt(phaseLocation, 0);
        fw::EffectData::SetUniformAt(shiftLocation, 0.0f);
        drawFans(inner);
    }

    // Blending is left disabled, with its equation and factors set to add, whether or not the iris
    // was drawn.
    gl.BlendEquation(GL_FUNC_ADD);
    gl.BlendFunc(GL_ONE, GL_ONE);
    gl.Disable(GL_BLEND);
    data.StopUsingProgram();
    fw::UnbindTextureUnit(1);
    fw::UnbindTextureUnit(0);
    return OxelNotifySuccess;
}

} // namespace

// More sides need fewer segments each: 3 sides get 85, 8 get 32, and from 22 sides on the minimum
// applies. The test also keeps zero out of the division.
int IrisSegments(int sides) {
    return sides > 0 ? std::max(12, 256 / sides) : 12;
}

// Each side is handled in three passes: bend the straight edge, scale it into the circle, then
// enlarge it until its nearest vertex is at the radius. A full-size iris therefore still reaches
// the frame's corners whatever its shape.
std::vector<fw::TwoCoordVertex> BuildIrisFans(const IrisShape& shape, float radius, float cx, float cy,
                                              float width, float height, float s0, float t0, float s1,
                                              float t1) {
    const int sides = std::max(shape.sides, 1);
    const int segments = IrisSegments(sides);
    const float step = kFullTurn / float(sides);
    std::vector<fw::TwoCoordVertex> vertices;
    vertices.reserve(std::size_t(sides) * (segments + 2));
    std::vector<Point> rim(segments + 1);
    // Maps x = 0 to s0 and x = width to s1; points outside the frame get coordinates beyond that
    // range.
    const auto textured = [&](float x, float y, float distance, float reference) {
        return fw::TwoCoordVertex{x,        y,        x / width * (s1 - s0) + s0, y / height * (t1 - t0) + t0,
                                  distance, reference};
    };
    for (int m = 0; m < sides; ++m) {
        const float phi0 = shape.rotation + float(m) * step, phi1 = shape.rotation + float(m + 1) * step;
        // Angle 0 points to -y. Neighbouring sides compute their common corner from the same
        // angle, so their fans meet.
        const Point c0 = {radius * std::sin(phi0), -radius * std::cos(phi0)};
        const Point c1 = {radius * std::sin(phi1), -radius * std::cos(phi1)};
        float farthest = radius;
        for (int i = 0; i <= segments; ++i) {
            const float u = float(i) / float(segments);
            // Where along the edge the bulge is measured: moved by the shift, sharpened by the pinch.
            const float w = u < shape.shift ? u * 0.5f / shape.shift
                                            : (u - shape.shift) * 0.5f / (1.0f - shape.shift) + 0.5f;
            // For shift 0.25 and pinch 2, u = 0.625 gives w = 0.75, x = 0.5, p = 0.25 and k =
            // 0.625. The sign is handled separately because pow has no real result for a negative
            // base with a fractional exponent.
            const float x = 2.0f * (w - 0.5f);
            const float p = x >= 0.0f ? std::pow(x, shape.pinch) : -std::pow(-x, shape.pinch);
            const float k = 0.5f + 0.5f * p;
            // With three or more sides, d is at least half the radius, so the division below is
            // valid.
            const float d = Length({k * c0.x + (1.0f - k) * c1.x, k * c0.y + (1.0f - k) * c1.y});
            const float g = radius / d;
            // At the corners g is 1 and curvature has no effect. At the middle of a square's edge
            // g is about 1.414: curvature 0 keeps the edge straight, 1 lifts that point onto the
            // circle, and negative values pull it in, down to half.
            const float scale = std::max(0.5f, (g - 1.0f) * shape.curvature + 1.0f);
            rim[i] = {scale * (u * c0.x + (1.0f - u) * c1.x), scale * (u * c0.y + (1.0f - u) * c1.y)};
            farthest = std::max(farthest, Length(rim[i]));
        }
        // The farthest point on the circle of radius R, then the polygon grown until its nearest
        // point reaches it.
        const float s = radius / farthest;
        float nearest = 1.0f;
        for (Point& r : rim) {
            r = {r.x * s, r.y * s};
            float q = Length(r) / radius;
            // On a rim that was shrunk strongly, points near the centre are pushed out to half the
            // radius, so the enlargement by 1 / nearest stays at or below 2.
            if (s < 0.75f && q < 0.5f) {
                r = {r.x * 0.5f / q, r.y * 0.5f / q};
                q = 0.5f;
            }
            nearest = std::min(nearest, q);
        }
        // The centre gets distance 0 and a positive reference, while rim vertices get two equal
        // values. The interpolated difference thus falls to 0 at the rim, where the coverage ends.
        vertices.push_back(textured(cx, cy, 0.0f, radius * s / nearest));
        for (Point& r : rim) {
            r = {r.x / nearest, r.y / nearest};
            const float length = Length(r);
            vertices.push_back(textured(r.x + cx, r.y + cy, length, length));
        }
    }
    return vertices;
}

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoTransition,
         {0xfd71e37d, 0x49c27e86, 0x34748186, 0x04e63caf},
         u"Iris",
         u"",
         {1, 0, 0, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::iris

OXEL_MODULE_ENTRY_POINTS(oxel::modules::iris::Definition())

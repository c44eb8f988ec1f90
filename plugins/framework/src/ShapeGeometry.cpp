/*
 * Draws a shape, such as an iris opening, as one triangle fan per side and builds the program for
 * its mask. DrawShape steps round the corners by angle and hands each pair to SideFan, which bends
 * the side, limits its size and gives each vertex an image coordinate and a distance coordinate.
 * The vertex stage passes both on to the caller's mask fragment. A separate handler shows or hides
 * the shape's controls when the shape choice changes.
 */
#include <framework/ShapeGeometry.h>

#include <framework/EffectData.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace oxel::framework {

namespace {

const std::string kShapeVertex = "in vec4 in_Position;\n"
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

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

} // namespace

ShapeFrame ReferenceFrame(const tagOxelTexture& source, float width, float height) {
    return {source.sMin, source.tMin, source.sMax, source.tMax, width, height};
}

// Returns the centre followed by segments + 1 edge points running from b (t = 0) to a (t = 1),
// both given relative to the centre. radius must be positive.
std::vector<TwoCoordVertex> SideFan(float ax, float ay, float bx, float by, float radius,
                                    const SideStyle& style, int segments, float cx, float cy, float aspect,
                                    const ShapeFrame& frame, bool lensScale) {
    const int g = std::max(segments, 1);
    std::vector<float> xs(g + 1), ys(g + 1);
    float longest = radius;
    for (int j = 0; j <= g; ++j) {
        const float t = float(j) / float(g);
        const float s = style.shift;
        // Moves the side's middle to t = shift: with shift 0.25, t = 0.25 gives u = 0.5 and t =
        // 0.625 gives 0.75. A shift of 0 skips the first branch and its division.
        const float u = t < s ? 0.5f * t / s : 0.5f + 0.5f * (t - s) / (1.0f - s);
        float w = 2.0f * u - 1.0f;
        // The power works on the magnitude and the sign is put back, so both halves bend alike:
        // pinch 2 turns -0.5 into -0.25.
        w = std::copysign(std::pow(std::fabs(w), style.pinch), w);
        const float sigma = 0.5f + 0.5f * w;
        const float qx = sigma * ax + (1.0f - sigma) * bx, qy = sigma * ay + (1.0f - sigma) * by;
        // Curvature 0 keeps the side straight and 1, with shift 0.5 and pinch 1, puts it on the
        // circle. For a square's side the middle lies at 0.707 of the radius, so f is 1.414 there.
        float f = 1.0f + style.curvature * (radius / Length(qx, qy) - 1.0f);
        // Written as a negated test so that NaN also becomes 0.5; curvature 0 times an infinite
        // ratio gives NaN when a chord point falls on the centre.
        if (!(f >= 0.5f))
            f = 0.5f;
        xs[j] = f * (t * ax + (1.0f - t) * bx);
        ys[j] = f * (t * ay + (1.0f - t) * by);
        longest = std::max(longest, Length(xs[j], ys[j]));
    }
    // longest starts at radius, so e is at most 1 and only shrinks: a bulge reaching 1.25 radii
    // gives 0.8.
    const float e = radius / longest;
    float rhoMin = 1.0f;
    for (int j = 0; j <= g; ++j) {
        xs[j] *= e;
        ys[j] *= e;
        float rho = Length(xs[j], ys[j]) / radius;
        // On a strongly shrunk side, points closer than half the radius are pushed out to it: rho
        // 0.4 is scaled by 1.25. The test for zero avoids a division by zero.
        if (e < 0.75f && rho < 0.5f && rho > 0.0f) {
            xs[j] *= 0.5f / rho;
            ys[j] *= 0.5f / rho;
            rho = 0.5f;
        }
        rhoMin = std::min(rhoMin, rho);
    }
    // Enlarges the side until its nearest point lies at the radius; with rhoMin 0.8 a corner at
    // the radius moves out to 1.25 radii.
    if (lensScale && rhoMin > 0.0f)
        for (int j = 0; j <= g; ++j) {
            xs[j] /= rhoMin;
            ys[j] /= rhoMin;
        }
    const auto texture = [&](float x, float y, TwoCoordVertex& v) {
        v.s0 = frame.sMin + x / frame.width * (frame.sMax - frame.sMin);
        v.t0 = frame.tMin + y / frame.height * (frame.tMax - frame.tMin);
    };
    std::vector<TwoCoordVertex> fan(g + 2);
    const float vc = rhoMin > 0.0f ? radius * e / rhoMin : radius * e;
    // The centre has s1 = 0 and t1 = vc while edge vertices have s1 = t1, so the interpolated pair
    // becomes equal exactly at the edge.
    fan[0] = {cx, cy, 0.0f, 0.0f, 0.0f, vc};
    texture(cx, cy, fan[0]);
    for (int j = 0; j <= g; ++j) {
        const float l = Length(xs[j], ys[j]);
        TwoCoordVertex& v = fan[j + 1];
        // Aspect is applied after the length is taken, so s1 and t1 measure the undistorted shape.
        v.x = xs[j] / aspect + cx;
        v.y = ys[j] + cy;
        v.s1 = l;
        v.t1 = l;
        texture(v.x, v.y, v);
    }
    return fan;
}

void DrawShape(int fans, float stepAngle, int segments, const SideStyle& style, float startAngle,
               float radius, float cx, float cy, float aspect, const ShapeFrame& frame, bool lensScale) {
    // A shape without area draws nothing (its side fans would divide 0 by 0).
    if (!(std::isfinite(radius) && radius > 0.0f))
        return;
    for (int i = 1; i <= fans; ++i) {
        // Angles come from the index, not a running sum, so one side's end is the same value as
        // the next side's start. Angle 0 points to (0, -radius).
        const float a = startAngle + float(i - 1) * stepAngle, b = startAngle + float(i) * stepAngle;
        const std::vector<TwoCoordVertex> fan =
            SideFan(radius * std::sin(a), -radius * std::cos(a), radius * std::sin(b), -radius * std::cos(b),
                    radius, style, segments, cx, cy, aspect, frame, lensScale);
        DrawTwoCoordVertices(fan.data(), int(fan.size()), GL_TRIANGLE_FAN);
    }
}

const std::string& ShapeVertexSource() {
    return kShapeVertex;
}

bool BuildShapeMaskProgram(EffectData& data, const std::string& maskFragment, bool verbose) {
    data.AddProgram(ShapeVertexSource(), maskFragment, verbose, "mask");
    // Attribute locations take effect only at linking, so they are bound between adding and
    // linking the program.
    data.BindAttribute("mask", 0, "in_Position");
    data.BindAttribute("mask", 8, "in_TexCoord");
    data.BindAttribute("mask", 9, "in_irisLoc");
    return data.LinkProgramByName("mask", verbose);
}

std::int32_t ShowShapeControlsForPolygons(OxelHost* host, tagOxelAPI* api) {
    static const char* const shapeKeys[] = {"irisRotation", "irisCurvature", "irisPinch", "irisShift"};
    const char* key = api->notifyInfo ? api->notifyInfo->key : nullptr;
    if (!key || std::strcmp(key, "irisShape") != 0)
        return OxelNotifySuccess;
    // Choice 0 hides the four controls and any other value shows them; without getChoice they are
    // hidden.
    const std::uint8_t shown = api->getChoice && api->getChoice(host, "irisShape", 0) != 0 ? 1 : 0;
    for (const char* shapeKey : shapeKeys)
        if (api->setParameterVisible)
            api->setParameterVisible(host, shapeKey, &shown);
    return OxelNotifySuccess;
}

} // namespace oxel::framework

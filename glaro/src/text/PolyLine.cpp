/*
 * Turns one glyph contour into a clockwise loop of points and, for a non-zero stroke width, into
 * the triangles of a band around that loop. Both constructors fill the points and end in Finish,
 * which takes the centroid, settles the direction and hands the width to SetStrokeWidth. From
 * there OffsetJoin computes the offset points of each corner and BuildStrokeTriangles connects
 * them, edge by edge, in a flat float buffer. The direction must be settled before the offsets,
 * since it decides on which side of an edge a positive distance falls.
 */
#include <text/PolyLine.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace oxel::glaro::lib {

namespace {

constexpr float SixtyDegrees = 1.0471976f;
constexpr float ThreeHundredFiftyDegrees = 6.1086526f;
constexpr float TwoPi = 6.2831855f;

// A vector with both components within 1e-5 of zero comes back unscaled, which avoids a division
// by zero. The normal of an edge between coincident points then has almost no length, and its
// offset point stays on the corner.
GlyphPoint Normalised(GlyphPoint v) {
    if (std::fabs(v.x) > 1e-5f || std::fabs(v.y) > 1e-5f) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        v.x /= length;
        v.y /= length;
    }
    return v;
}

// current + factor x direction.
GlyphPoint AddScaled(float factor, const GlyphPoint& direction, const GlyphPoint& base) {
    return GlyphPoint(factor * direction.x + base.x, factor * direction.y + base.y);
}

} // namespace

PolyLine::PolyLine(float width, const FlatteningTolerances& tolerances, const GlyphContour& contour,
                   float scale)
    : loadScale(scale) {
    for (const AbstractCurvePtr& segment : contour)
        if (segment)
            segment->Sample(tolerances[0], tolerances[1], tolerances[2], tolerances[3], points);
    Finish(width);
}

PolyLine::PolyLine(const GlyphPoints& points_, float scale, float width) : points(points_), loadScale(scale) {
    Finish(width);
}

void PolyLine::Finish(float width) {
    const std::size_t n = points.size();
    float sumX = 0.0f, sumY = 0.0f;
    for (const GlyphPoint& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    if (n > 0)
        centroid = GlyphPoint(sumX / float(n), sumY / float(n));
    // Sums to twice the signed area, positive for an anticlockwise loop with y up. The triangle
    // (0,0), (1,0), (1,1) sums to 1, halves to 0.5 and is reversed; a loop of zero area is
    // reversed too.
    float area = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const GlyphPoint& next = points[(i + 1) % n];
        const GlyphPoint& previous = points[(i + n - 1) % n];
        area += points[i].x * (next.y - previous.y);
    }
    area *= 0.5f;
    if (area >= 0.0f)
        std::reverse(points.begin(), points.end());
    orientation = 0;
    // The band's tables are made when a width is set: most glyphs are never stroked, and their
    // outlines stay in the cache.
    strokeFloatCount = 0;
    SetStrokeWidth(width);
}

void PolyLine::SetStrokeWidth(float width) {
    // Going from 2 to 2.00002 differs by 0.00002, under the tolerance of about 0.00003, so nothing
    // is rebuilt. A new line starts at width 0, so constructing it with width 0 also returns here
    // and allocates no tables.
    const float tolerance = 1e-5f * std::max(std::fabs(width) + 1.0f, std::fabs(strokeWidth) + 1.0f);
    if (std::fabs(width - strokeWidth) <= tolerance)
        return;
    strokeWidth = width;
    if (width == 0.0f)
        return;
    const std::size_t n = points.size();
    outerOffsets.resize(std::max(outerOffsets.size(), 2 * n));
    innerOffsets.resize(std::max(innerOffsets.size(), 2 * n));
    outerJoins.resize(std::max(outerJoins.size(), n));
    innerJoins.resize(std::max(innerJoins.size(), n));
    for (std::size_t i = 0; i < n; ++i) {
        const GlyphPoint& previous = points[(i + n - 1) % n];
        const GlyphPoint& next = points[(i + 1) % n];
        outerJoins[i] =
            OffsetJoin(previous, points[i], next, width / 2.0f, outerOffsets[2 * i], outerOffsets[2 * i + 1]);
        innerJoins[i] = OffsetJoin(previous, points[i], next, -width / 2.0f, innerOffsets[2 * i],
                                   innerOffsets[2 * i + 1]);
    }
    BuildStrokeTriangles(*this);
}

std::int32_t OffsetJoin(const GlyphPoint& p, const GlyphPoint& c, const GlyphPoint& q, float d,
                        GlyphPoint& first, GlyphPoint& second) {
    const GlyphPoint e = Normalised(q - c);
    const GlyphPoint nOut(-e.y, e.x);
    const GlyphPoint f = Normalised(c - p);
    const GlyphPoint nIn(-f.y, f.x);
    const GlyphPoint b = Normalised((nIn + nOut) * 0.5f);

    const GlyphPoint u = q - c;
    const GlyphPoint v = p - c;
    const float lengths = std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y);
    float angle = 0.0f;
    if (lengths != 0.0f)
        angle = std::acos(std::clamp((u.x * v.x + u.y * v.y) / lengths, -1.0f, 1.0f));
    // acos gives the same angle for left and right turns, so the sign of the cross product decides
    // whether to take it from a full turn. The right-angled corner of a clockwise square measures
    // 270 degrees and a straight run 180; a neighbour lying on the corner gives 360 and so a
    // bevel.
    const float z = u.x * v.y - u.y * v.x;
    if (!(z > 0.0f) && !std::isnan(z))
        angle = TwoPi - angle;

    if (angle < SixtyDegrees || angle > ThreeHundredFiftyDegrees) {
        first = AddScaled(d, nIn, c);
        second = AddScaled(d, nOut, c);
        return 1;
    }
    const float s = std::sin(angle / 2.0f);
    // Dividing by the sine keeps both offset edges at distance d from their originals. At 270
    // degrees s is about 0.707, so the mitre point lies 1.414 d from the corner.
    const float distance = std::fabs(s) >= 0.017452406f ? d / s : d;
    first = second = AddScaled(distance, b, c);
    return 0;
}

void BuildStrokeTriangles(PolyLine& line) {
    const std::size_t n = line.points.size();
    // Six triangles of three x, y pairs make 36 floats per point, the most a point can need. A
    // square with four mitred corners fills 96 of its 144. The buffer must not be resized while
    // emitTriangle writes through the raw pointer.
    line.strokeTriangles.resize(36 * n);
    line.strokeFloatCount = 0;
    if (line.outerOffsets.size() < 2 * n || line.innerOffsets.size() < 2 * n || line.outerJoins.size() < n ||
        line.innerJoins.size() < n)
        return;
    const GlyphPoint origin = line.centroid;
    const float scale = line.loadScale;
    float* out = line.strokeTriangles.data();
    std::size_t count = 0;
    auto emitTriangle = [&](const GlyphPoint& a, const GlyphPoint& b, const GlyphPoint& c) {
        for (const GlyphPoint* v : {&a, &b, &c}) {
            out[count++] = origin.x + (v->x - origin.x) * scale;
            out[count++] = origin.y + (v->y - origin.y) * scale;
        }
    };
    const GlyphPoints& P = line.points;
    const GlyphPoints& O = line.outerOffsets;
    const GlyphPoints& I = line.innerOffsets;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // The edge from i to j uses the outgoing offset of i and the incoming offset of j: two
        // triangles cover the outer half of the band and two the inner half.
        emitTriangle(P[i], O[2 * i + 1], O[2 * j]);
        emitTriangle(P[i], O[2 * j], P[j]);
        emitTriangle(P[i], P[j], I[2 * j]);
        emitTriangle(P[i], I[2 * j], I[2 * i + 1]);
        // A bevel has two distinct offset points, which leaves a wedge open between the
        // neighbouring edges; this triangle closes it. At a mitre both points coincide and no
        // wedge exists.
        if (line.outerJoins[i] == 1)
            emitTriangle(P[i], O[2 * i], O[2 * i + 1]);
        if (line.innerJoins[i] == 1)
            emitTriangle(P[i], I[2 * i], I[2 * i + 1]);
    }
    line.strokeFloatCount = static_cast<std::int32_t>(count);
}

} // namespace oxel::glaro::lib

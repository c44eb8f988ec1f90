#pragma once
// A fill polygon of a glyph: an anticlockwise outer loop and clockwise holes in one vertex list,
// cut into triangles by ear clipping once the holes are bridged into the outer loop.

#include <text/GlyphCurves.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace oxel::glaro::lib {

class PolyLine;

using IndexRing = std::vector<std::int32_t>;

class GlyphPolygon {
public:
    // The line's points in reverse order as the outer loop; fill flag 1, no holes.
    GlyphPolygon(const PolyLine& line, float loadScale);
    // The points in the given order as the outer loop (tests and fuzzing).
    GlyphPolygon(const GlyphPoints& outer, float loadScale);

    // Even-odd test over the whole vertex list taken as one loop (holes included).
    bool Contains(const GlyphPoint& p) const;
    // Makes the line a hole when at least half its points (and at least three) lie inside: its
    // points are appended in reverse order with their own index ring.
    bool TryAddHole(const PolyLine& line);
    // Fills the triangle indices and the triangle vertex floats (scaled by the load scale about the
    // centroid).
    void Triangulate();

    GlyphPoints vertices;
    IndexRing outerRing;
    std::vector<IndexRing> holes;
    std::vector<std::int32_t> triangleIndices;
    std::vector<float> triangleVertices;
    std::int32_t fill = 1;
    float loadScale = 1.0f;
    GlyphPoint centroid;
};

// How many of a loop's points must lie inside a polygon for the loop to be its hole: half of them,
// rounded up, and at least three.
std::size_t HoleThreshold(std::size_t points);

// Moves a vertex by d into the polygon, off a coincident vertex: along the incoming edge's normal at
// corners sharper than 60 degrees or beyond 350, else along the bisector.
GlyphPoint Nudge(const GlyphPoint& previous, const GlyphPoint& current, const GlyphPoint& next,
                 float d = 0.1f);

// The ear clipping of one polygon; made for one call and dropped.
class EarClippingTriangulator {
public:
    // Appends three vertex indices per triangle. Holes are bridged into the outer ring, largest x
    // first; a hole that no ray reaches is left out. On a degenerate ring the clipping stops with the
    // triangles made so far. Every index refers to one of the given points.
    static void Triangulate(const GlyphPoints& points, const IndexRing& outer,
                            const std::vector<IndexRing>& holes, std::vector<std::int32_t>& triangles);
};

} // namespace oxel::glaro::lib

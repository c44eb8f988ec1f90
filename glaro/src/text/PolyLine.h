#pragma once
// One closed loop of a glyph outline, flattened into points, with the band of triangles that draws
// it as a stroke of a given width (half the width on each side, mitred or bevelled corners).

#include <text/GlyphCurves.h>

#include <array>
#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// The flattening values of a glyph load: sample count n, step h, h squared, h cubed.
using FlatteningTolerances = std::array<float, 4>;

class PolyLine {
public:
    // Samples every segment of the contour, in order, into the points.
    PolyLine(float strokeWidth, const FlatteningTolerances& tolerances, const GlyphContour& contour,
             float loadScale);
    // From points given directly.
    PolyLine(const GlyphPoints& points, float loadScale, float strokeWidth);

    // Rebuilds the stroke band when the width moved by more than a relative 1e-5 from the one last
    // applied. A width of 0 is stored but keeps the band of the last non-zero width.
    void SetStrokeWidth(float width);

    GlyphPoints points;
    // Two per point: the offset along the incoming edge's normal, then along the outgoing edge's.
    GlyphPoints outerOffsets;
    GlyphPoints innerOffsets;
    // Per point: 1 when that side's corner is bevelled, 0 when mitred.
    std::vector<std::int32_t> outerJoins;
    std::vector<std::int32_t> innerJoins;
    // 0 as constructed (clockwise, y up); 1 once the outline has turned it anticlockwise.
    std::int32_t orientation = 0;
    float strokeWidth = 0.0f;
    // The band's triangles as x, y pairs, room for six triangles per point once a width has been
    // set (empty before, like the offsets and joins); the first strokeFloatCount floats are valid.
    std::vector<float> strokeTriangles;
    std::int32_t strokeFloatCount = 0;
    // Points are drawn scaled by this about the centroid (glyphs loaded larger than asked).
    float loadScale = 1.0f;
    GlyphPoint centroid;

private:
    // Centroid, clockwise order, zeroed stroke buffers, then the stroke for the width.
    void Finish(float width);
};

// The two offset points of a corner at signed distance d: a bevel (1) gives one point along each
// edge's normal, for corners sharper than 60 degrees or beyond 350; otherwise a mitre (0) puts both
// on the bisector at d / sin(angle / 2) (d itself when that sine is below sin 1 degree).
std::int32_t OffsetJoin(const GlyphPoint& previous, const GlyphPoint& current, const GlyphPoint& next,
                        float d, GlyphPoint& first, GlyphPoint& second);

// The band of the line's points, offsets and joins: four triangles per point and one more per
// bevelled side; sizes the triangle buffer itself.
void BuildStrokeTriangles(PolyLine& line);

} // namespace oxel::glaro::lib

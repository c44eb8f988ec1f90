#pragma once
// The segments of a glyph outline as FreeType walks it: straight lines, quadratic and cubic Bezier
// segments in pixels (y up), and their sampling into points for the outline polygons.

#include <kcore/matl/KtPoint.h>

#include <memory>
#include <vector>

namespace oxel::glaro::lib {

using GlyphPoint = kcore::matl::KtPoint2_32f;
using GlyphPoints = std::vector<GlyphPoint>;

class AbstractCurve {
public:
    virtual ~AbstractCurve() = default;
    // Appends the segment's start point and, for curves, the forward-difference samples at steps of
    // h (n - 1 steps) that lie more than one pixel away from the last appended point in x or y.
    // The end point is never appended: it is the next segment's start.
    virtual void Sample(float n, float h, float h2, float h3, GlyphPoints& points) const = 0;
};

class LinearCurve : public AbstractCurve {
public:
    LinearCurve(const GlyphPoint& start_, const GlyphPoint& end_) : start(start_), end(end_) {}
    void Sample(float n, float h, float h2, float h3, GlyphPoints& points) const override;

    GlyphPoint start;
    GlyphPoint end;
};

class QuadraticCurve : public AbstractCurve {
public:
    QuadraticCurve(const GlyphPoint& p0_, const GlyphPoint& p1_, const GlyphPoint& p2_)
        : p0(p0_), p1(p1_), p2(p2_) {}
    void Sample(float n, float h, float h2, float h3, GlyphPoints& points) const override;

    GlyphPoint p0;
    GlyphPoint p1;
    GlyphPoint p2;
};

class CubicCurve : public AbstractCurve {
public:
    CubicCurve(const GlyphPoint& p0_, const GlyphPoint& p1_, const GlyphPoint& p2_, const GlyphPoint& p3_)
        : p0(p0_), p1(p1_), p2(p2_), p3(p3_) {}
    void Sample(float n, float h, float h2, float h3, GlyphPoints& points) const override;

    GlyphPoint p0;
    GlyphPoint p1;
    GlyphPoint p2;
    GlyphPoint p3;
};

using AbstractCurvePtr = std::shared_ptr<AbstractCurve>;
// One closed loop of a glyph outline, in FreeType's order.
using GlyphContour = std::vector<AbstractCurvePtr>;
using GlyphContours = std::vector<GlyphContour>;

} // namespace oxel::glaro::lib

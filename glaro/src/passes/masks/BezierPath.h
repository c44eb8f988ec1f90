#pragma once
// The outline of a mask as the mask pass draws it: the mask's motion path at one frame as cubic
// Bezier curves in the layer's pixel space (optionally with rounded corners), flattened into a
// polygon, and the distance-field geometry around that polygon (a band along every straight piece,
// a wedge at every corner). Placing a mask for a material's picture projects the curves into
// canvas pixels and rebuilds the polygon and the geometry there.
//
// Everything except StencilInterior and DrawDistanceField is plain single-precision arithmetic
// without GL, so mask data can be built on the scene builder's worker threads.

#include <gl/KtVertexBufferObject.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class MotionPath;
}

namespace oxel::glaro::lib {

class ShaderManager;
struct BezierCurve;
using BezierCurvePtr = std::shared_ptr<BezierCurve>;
using BezierCurveList = kcore::KtList<BezierCurvePtr, std::vector>;

// One cubic segment: start, first control (leaving the start), second control (arriving at the
// end), end.
struct BezierCurve {
    using Point = kcore::matl::KtPoint2_32f;

    BezierCurve() = default;
    BezierCurve(const Point& start, const Point& control1, const Point& control2, const Point& end)
        : p0(start), p1(control1), p2(control2), p3(end) {}
    BezierCurve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
        : p0(x0, y0), p1(x1, y1), p2(x2, y2), p3(x3, y3) {}

    // Both control points strictly closer than the tolerance to the chord P0-P3 (the nearest point
    // of the chord, its ends included).
    bool IsFlat(float tolerance) const;
    // The halves at parameter 1/2 (de Casteljau); they share the curve's middle point.
    static void Split(const BezierCurve& curve, BezierCurvePtr& first, BezierCurvePtr& second);

    Point p0;
    Point p1;
    Point p2;
    Point p3;
};

// A joint of the corner rounding: the anchor with the control points on the side of the previous
// and of the next piece.
struct BezierPoint {
    using Point = kcore::matl::KtPoint2_32f;

    BezierPoint(const Point& anchor_, const Point& inHandle_, const Point& outHandle_, bool corner_)
        : anchor(anchor_), inHandle(inHandle_), outHandle(outHandle_), corner(corner_) {}

    Point anchor;
    Point inHandle;
    Point outHandle;
    bool corner = false;
};

using BezierPointPtr = std::shared_ptr<BezierPoint>;

class BezierPath {
public:
    using Point = kcore::matl::KtPoint2_32f;

    // The deepest halving of one curve while flattening; a piece that is still not flat there is
    // taken as flat, so that no input can recurse without end.
    static constexpr int MaxFlattenDepth = 16;

    // One curve per path point, from the point to the next and from the last back to the first
    // (every path is drawn closed), with the layer's half size added to the centre-relative
    // positions; a linear point contributes no handle. Rounds the corners when roundness > 0, then,
    // with at least three points, flattens the curves and builds the outline and its offset
    // geometry. Property reads throw boost::bad_get for a value of another kind.
    BezierPath(const oxel::project::MotionPath& path, const std::int32_t& frame, std::int32_t width,
               std::int32_t height, float maxExpand, float roundness, float tolerance);
    // No curves, tolerance 0.5: a path for flattening single curves (the path editing's segments).
    BezierPath();

    // Empties the flattened points, flattens the curve into them and appends them, start and end of
    // every flat piece in curve order, to `points`.
    void AppendCurvePoints(const BezierCurvePtr& curve, float tolerance,
                           kcore::KtList<Point, std::vector>& points);

    // Cuts the curves into nearly flat pieces, moves the joints inward for trunc(roundness)
    // iterations (along the bisector next to a corner, else one pixel toward the centroid), gives
    // every joint smooth handles kept off the unrounded outline, and rebuilds both curve lists with
    // one curve per piece.
    void RoundCorners();

    // Flattens `input` into the flattened points, then refills `points` with the start of every
    // flat piece and `segments` with every piece as (start x, start y, end x, end y).
    void Flatten(const BezierCurveList& input, float tolerance, kcore::KtList<Point, std::vector>& points,
                 std::vector<float>& segments);
    // Flatten of the working curves with the path's tolerance into the outline lists.
    void FlattenOutline();
    // Appends P0 and P3 of every flat piece of the curve to the flattened points, halving depth
    // first. A tolerance that is not above 0, or a curve with a point that is not finite, counts as
    // flat at once; so does a piece at MaxFlattenDepth.
    void FlattenCurve(const BezierCurvePtr& curve, float tolerance);

    // Maps every point of the source curves through M (with the divide by w) after adding the offset,
    // into a width x height canvas ((x + 1) width / 2, (y + 1) height / 2), as the working curves;
    // then flattens them and rebuilds the outline and its offset geometry in canvas pixels.
    void Project(float offsetX, float offsetY, std::uint32_t width, std::uint32_t height,
                 const kcore::matl::KtMatrix44_32f& matrix);

    // x, y of every outline point, in order; empty with fewer than three points.
    void BuildOutlineCoordinates();
    // The corner wedges (A) and the piece bands (B) of the outline reaching maxExpand to both
    // sides; both empty with fewer than three points.
    void BuildOffsetGeometry();

    // Marks the shape's interior by the even-odd rule in the stencil of the bound framebuffer
    // (colour writes off), then lets the current program cover the width x height quad where the
    // low stencil bit is set (inside) or clear (outside). Through the stream buffer when one is
    // given, in chunks that together draw the triangles of one fan. Nothing without an outline.
    void StencilInterior(bool inside, std::int32_t width, std::int32_t height,
                         const kcore::gl::KtVertexBufferObjectPtr& buffer) const;
    // Draws the corner wedges with the radial look-up texture and the bands with the linear one,
    // each with its table program and the blend equation (GL_MIN for the distance map), so that
    // every texel keeps the smallest normalised distance to the outline. `matrix` is column-major.
    void DrawDistanceField(const float matrix[16], std::uint32_t radialTexture, std::uint32_t linearTexture,
                           std::uint32_t equation, const kcore::gl::KtVertexBufferObjectPtr& buffer,
                           ShaderManager& shaders, int cornerProgram, int edgeProgram) const;

    // x, y of every outline point: the stencil fan.
    std::vector<float> outlineCoordinates;
    // Four floats per straight piece of the outline.
    std::vector<float> outlineSegments;
    // The start of every straight piece, in order.
    kcore::KtList<Point, std::vector> outlinePoints;
    float maxExpand;
    float tolerance;
    // The curves as built (and rounded), in the layer's pixel space.
    BezierCurveList sourceCurves;
    // The working copy the flattening reads: equal to the source curves after construction, the
    // projected curves after Project.
    BezierCurveList curves;
    // Start and end of every flat piece, in pairs.
    std::vector<Point> flattenedPoints;
    // Corner wedges: triangles of (x, y, s, t), (s, t) placing the wedge in a 2 maxExpand square
    // about its corner.
    std::vector<float> offsetGeometryA;
    // Piece bands: triangles of (x, y, along, across, |nx|, |ny|); across 0 on the right offset,
    // 0.5 on the outline, 1 on the left offset.
    std::vector<float> offsetGeometryB;
    bool closed = false;
    float roundness = 0.0f;

private:
    void FlattenCurveAt(const BezierCurve& curve, float tolerance, int depth);
};

using BezierPathPtr = std::shared_ptr<BezierPath>;

// Appends the curve when it is flat within the tolerance, else its halves, each subdivided the same
// way, so the pieces come out in curve order. Bounded like BezierPath::FlattenCurve.
void SubdivideUntilFlat(const BezierCurvePtr& curve, float tolerance, BezierCurveList& out);

// 1 or 2 for the two turning directions of a, b, c ((c - b) x (a - b) positive or negative), 0 when
// they lie on one line within 0.001.
int PointOrientation(const kcore::matl::KtPoint2_32f& a, const kcore::matl::KtPoint2_32f& b,
                     const kcore::matl::KtPoint2_32f& c);

// The smooth handles of c between p and n, as offsets from c: on the line through the two edge
// midpoints, shifted so that its point dividing them in the ratio of the edge lengths falls on c;
// the in handle points toward p, the out handle toward n.
void SmoothHandleOffsets(const kcore::matl::KtPoint2_32f& p, const kcore::matl::KtPoint2_32f& c,
                         const kcore::matl::KtPoint2_32f& n, kcore::matl::KtVector2_32f& inOffset,
                         kcore::matl::KtVector2_32f& outOffset);

} // namespace oxel::glaro::lib

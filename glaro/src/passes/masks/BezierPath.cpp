/*
 * Turns a mask's motion path at one frame into cubic curves, a polygon, and the triangles that
 * draw its interior and its distance field. Data runs one way: the source curves are copied or
 * projected into the working curves, halved into flat pieces in flattenedPoints, reduced to
 * outlinePoints, and from there expanded into the fan coordinates, the corner wedges and the edge
 * bands. flattenedPoints is scratch space that each flattening empties and refills. The outline
 * must therefore be flattened before BuildOutlineCoordinates and BuildOffsetGeometry run, which is
 * the order both the constructor and Project follow. The drawing methods at the end are const,
 * read the finished lists and do nothing where these are empty.
 */
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/Segments2D.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/masks/BezierPath.h>

#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

namespace {

// The vector runs from the first argument to the second, so swapping the arguments flips its sign;
// the side tests and offsets below depend on that order.
KtVector2_32f Between(const KtPoint2_32f& from, const KtPoint2_32f& to) {
    return KtVector2_32f(to.x - from.x, to.y - from.y);
}

KtPoint2_32f Moved(const KtPoint2_32f& p, const KtVector2_32f& v) {
    return KtPoint2_32f(p.x + v.x, p.y + v.y);
}

KtPoint2_32f Midpoint(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return KtPoint2_32f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// Divided by its length unless both components are within 1e-5 of zero.
KtVector2_32f Normalised(KtVector2_32f v) {
    // Guards the division for coincident points. Such a vector comes back unscaled and close to
    // zero, so a point moved along it practically stays put.
    if (std::fabs(v.x) > 0.00001f || std::fabs(v.y) > 0.00001f)
        v = v * (1.0f / v.Length());
    return v;
}

// A quarter turn that takes (1, 0) to (0, 1). The side this points to is the "L" or inner side of
// the offset geometry, and its negative is the "R" or outer side.
KtVector2_32f Perp(const KtVector2_32f& v) {
    return KtVector2_32f(-v.y, v.x);
}

bool IsFinite(const KtPoint2_32f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool IsFinite(const BezierCurve& c) {
    return IsFinite(c.p0) && IsFinite(c.p1) && IsFinite(c.p2) && IsFinite(c.p3);
}

// Where halving must stop whatever IsFlat says: a tolerance that no distance can be below, a point
// that no halving makes finite, or the depth bound.
bool FlatByRule(const BezierCurve& curve, float tolerance, int depth) {
    // The negated comparison also catches a NaN tolerance, which "tolerance <= 0" would let
    // through. With 16 levels of halving, one curve gives at most 65536 pieces.
    return !(tolerance > 0.0f) || !IsFinite(curve) || depth >= BezierPath::MaxFlattenDepth;
}

// boost::get demands the exact stored type, so a position has to be read as a point here and a
// handle as a vector through VectorAt; mixing the two throws.
KtPoint2_32f PointAt(const oxel::project::PropertyManager& properties, const char* key, std::int32_t frame) {
    std::shared_ptr<oxel::project::AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint2_32f>(properties.ValueAtTime(key, frame, noEngine, nullptr));
}

KtVector2_32f VectorAt(const oxel::project::PropertyManager& properties, const char* key,
                       std::int32_t frame) {
    std::shared_ptr<oxel::project::AbstractExpressionEngine> noEngine;
    return boost::get<KtVector2_32f>(properties.ValueAtTime(key, frame, noEngine, nullptr));
}

void SubdivideAt(const BezierCurvePtr& curve, float tolerance, BezierCurveList& out, int depth) {
    if (FlatByRule(*curve, tolerance, depth) || curve->IsFlat(tolerance)) {
        // A curve that needs no cut is passed on as the same shared object, not a copy, so
        // changing a piece in the list could change the input curve.
        out.Append(curve);
        return;
    }
    BezierCurvePtr first;
    BezierCurvePtr second;
    BezierCurve::Split(*curve, first, second);
    SubdivideAt(first, tolerance, out, depth + 1);
    SubdivideAt(second, tolerance, out, depth + 1);
}

// The texture coordinate of a wedge vertex in the 2R square about its corner.
void AppendWedgeVertex(std::vector<float>& out, const KtPoint2_32f& p, const KtPoint2_32f& corner,
                       float reach) {
    const float side = 2.0f * reach;
    out.insert(out.end(), {p.x, p.y, (p.x - corner.x + reach) / side, (p.y - corner.y + reach) / side});
}

} // namespace

bool BezierCurve::IsFlat(float tolerance) const {
    // Distances are taken to the segment, not to the endless line through it. Controls that lie on
    // that line but overshoot an end therefore still count as away from the chord and force a
    // split.
    const float d1 = DistanceToSegment(p0, p3, p1);
    const float d2 = DistanceToSegment(p0, p3, p2);
    return d1 < tolerance && d2 < tolerance;
}

// For (0,0), (0,8), (8,8), (8,0) the first midpoints are (0,4), (4,8), (8,4), the next (2,6) and
// (6,6), and the shared point is (4,6). Both halves are new objects and the input is left as it
// was.
void BezierCurve::Split(const BezierCurve& c, BezierCurvePtr& first, BezierCurvePtr& second) {
    const Point m01 = Midpoint(c.p0, c.p1);
    const Point m12 = Midpoint(c.p1, c.p2);
    const Point m23 = Midpoint(c.p2, c.p3);
    const Point m012 = Midpoint(m01, m12);
    const Point m123 = Midpoint(m12, m23);
    const Point mid = Midpoint(m012, m123);
    first = std::make_shared<BezierCurve>(c.p0, m01, m012, mid);
    second = std::make_shared<BezierCurve>(mid, m123, m23, c.p3);
}

void SubdivideUntilFlat(const BezierCurvePtr& curve, float tolerance, BezierCurveList& out) {
    SubdivideAt(curve, tolerance, out, 0);
}

int PointOrientation(const KtPoint2_32f& a, const KtPoint2_32f& b, const KtPoint2_32f& c) {
    // Twice the signed area of the triangle, so the 0.001 threshold bounds an area, not a
    // distance. For a = (1,0), b = (0,1), c = (0,0) it is 1 and the result is 1; swapping a and b
    // gives -1 and the result 2. A NaN fails all three comparisons and returns 0.
    float e = (b.y - c.y) * a.x - a.y * (b.x - c.x) + b.x * c.y - b.y * c.x;
    if (std::fabs(static_cast<double>(e)) <= static_cast<double>(0.001f))
        e = 0.0f;
    if (e > 0.0f)
        return 1;
    if (e < 0.0f)
        return 2;
    return 0;
}

// With p = (0,0), c = (10,0), n = (10,30) the edges are 10 and 30 long, so r = 0.25. The midpoints
// (5,0) and (10,15) give q = (6.25, 3.75), an in offset of (-1.25, -3.75) and an out offset of
// (3.75, 11.25). The offsets are opposite in direction, which keeps the tangent continuous through
// c, and the shorter edge gets the shorter handle.
void SmoothHandleOffsets(const KtPoint2_32f& p, const KtPoint2_32f& c, const KtPoint2_32f& n,
                         KtVector2_32f& inOffset, KtVector2_32f& outOffset) {
    const KtPoint2_32f m1 = Midpoint(p, c);
    const KtPoint2_32f m2 = Midpoint(c, n);
    const float l1 = Between(p, c).Length();
    const float l2 = Between(c, n).Length();
    float s = l1 + l2;
    // All three points practically coincide here. Any non-zero divisor will do, since l1 is then
    // near zero as well; without it 0 / 0 would turn the handles into NaN.
    if (std::fabs(s) <= 0.00001f)
        s = 1.0f;
    const float r = l1 / s;
    const KtPoint2_32f q = Moved(m1, Between(m1, m2) * r);
    inOffset = Between(q, m1);
    outOffset = Between(q, m2);
}

BezierPath::BezierPath(const oxel::project::MotionPath& path, const std::int32_t& frame, std::int32_t width,
                       std::int32_t height, float maxExpand_, float roundness_, float tolerance_)
    : maxExpand(maxExpand_), tolerance(tolerance_) {
    const auto points = path.Points();
    sourceCurves.Reserve(points.Count());
    curves.Reserve(points.Count());
    closed = path.IsClosed();
    roundness = roundness_;

    const std::size_t n = points.Count();
    if (n > 0) {
        const KtVector2_32f half(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
        for (std::size_t i = 0; i < n; ++i) {
            const oxel::project::PathPoint& from = *points[i];
            // The modulo makes the last point's curve end at the first point. With a single point
            // both ends are that same point.
            const oxel::project::PathPoint& to = *points[(i + 1) % n];
            const KtPoint2_32f p0 = Moved(PointAt(from.Animation(), project::keys::kPosition, frame), half);
            const KtPoint2_32f c1 =
                from.IsLinear() ? p0
                                : Moved(p0, VectorAt(from.Animation(), project::keys::kRightHandle, frame));
            const KtPoint2_32f p3 = Moved(PointAt(to.Animation(), project::keys::kPosition, frame), half);
            const KtPoint2_32f c2 =
                to.IsLinear() ? p3 : Moved(p3, VectorAt(to.Animation(), project::keys::kLeftHandle, frame));
            // The two lists get separate objects on purpose: Project writes into the working
            // curves in place, and a shared object would let it overwrite the source it reads
            // from.
            curves.Append(std::make_shared<BezierCurve>(p0, c1, c2, p3));
            sourceCurves.Append(std::make_shared<BezierCurve>(p0, c1, c2, p3));
        }
    }
    // Rounding has to come before flattening, because it replaces both curve lists and the outline
    // is built from the working one.
    if (roundness > 0.0f && !curves.IsEmpty())
        RoundCorners();
    // The test counts path points, not curves or flat pieces. With one or two points the curves
    // are kept, but the constructor leaves the outline lists empty.
    if (n >= 3) {
        FlattenOutline();
        BuildOutlineCoordinates();
        BuildOffsetGeometry();
    }
}

void BezierPath::RoundCorners() {
    BezierCurveList pieces;
    // The pieces are cut with a fixed tolerance of 1, not the path's own, so the number of joints
    // to be moved does not depend on how finely the outline is flattened later.
    for (const BezierCurvePtr& curve : curves)
        SubdivideUntilFlat(curve, 1.0f, pieces);
    const std::size_t n = pieces.Count();
    // Without any piece, prevOf would wrap to a huge index and the centroid would divide by zero.
    if (n < 1)
        return;
    const auto prevOf = [n](std::size_t i) { return i == 0 ? n - 1 : i - 1; };
    const auto nextOf = [n](std::size_t i) { return (i + 1) % n; };

    std::vector<BezierPointPtr> base(n);
    std::vector<BezierPointPtr> current(n);
    std::vector<BezierPointPtr> moved(n);
    for (std::size_t i = 0; i < n; ++i) {
        base[i] = std::make_shared<BezierPoint>(pieces[i]->p0, pieces[prevOf(i)]->p2, pieces[i]->p1, false);
        current[i] = base[i];
        // The moved joints are separate objects from the base joints, so the base anchors keep the
        // unrounded outline against which the handles are clipped at the end.
        moved[i] =
            std::make_shared<BezierPoint>(base[i]->anchor, base[i]->inHandle, base[i]->outHandle, false);
    }

    KtPoint2_32f centroid(0.0f, 0.0f);
    // Computed once from the unmoved anchors, so the target of the inward steps stays the same
    // through all iterations.
    for (const BezierPointPtr& joint : current)
        centroid = KtPoint2_32f(centroid.x + joint->anchor.x, centroid.y + joint->anchor.y);
    centroid = KtPoint2_32f(centroid.x / static_cast<float>(n), centroid.y / static_cast<float>(n));

    // The flags of one iteration are taken before any joint moves and read from this table, so a
    // joint sees its neighbours' classification of this iteration even after they have moved.
    std::vector<bool> corner(n);
    // Truncation means a roundness of 2.9 gives two iterations and 0.5 gives none. With none the
    // anchors stay where they are, but the joints still get smooth handles and the curves are
    // still rebuilt.
    const int iterations = static_cast<int>(roundness);
    for (int k = 0; k < iterations; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            corner[i] = PointOrientation(current[nextOf(i)]->anchor, current[prevOf(i)]->anchor,
                                         current[i]->anchor) != 0;
            current[i]->corner = corner[i];
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Positions, unlike the corner flags, are read live: for i > 0 the previous joint has
            // already moved in this iteration, while the next one has not, except for the last
            // joint, whose next is joint 0. Changing the loop order changes the resulting shape.
            const BezierPoint& prev = *current[prevOf(i)];
            const BezierPoint& next = *current[nextOf(i)];
            const KtPoint2_32f here = current[i]->anchor;
            // It is the neighbours' flags that choose the branch, not the joint's own. Neighbours
            // 2 pixels apart or closer take the centroid step instead.
            if ((corner[prevOf(i)] || corner[nextOf(i)]) &&
                Between(prev.anchor, next.anchor).Length() > 2.0f) {
                const KtVector2_32f u = Normalised(Between(prev.anchor, here));
                const KtVector2_32f w = Normalised(Between(here, next.anchor));
                const KtVector2_32f lu = Perp(u);
                const KtVector2_32f lw = Perp(w);
                const KtVector2_32f b = Normalised((lu + lw) * -0.5f);
                // The sign of the dot product turns the step to the inner side of either turn.
                // From (0,0) over (10,0) to (10,10), b is (0.707, -0.707) and w.Dot(b) is -0.707,
                // so the joint moves to (9.5, 0.5). With the next anchor at (10,-10) it moves to
                // (9.5, -0.5). On a straight run the product is 0 and the joint stays.
                moved[i]->anchor = Moved(here, b * w.Dot(b));
            } else {
                moved[i]->anchor = Moved(here, Normalised(Between(here, centroid)));
            }
            // After the first iteration current and moved share the same joints, so later
            // iterations move them in place and build on the earlier steps.
            current[i] = moved[i];
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        BezierPoint& joint = *moved[i];
        KtVector2_32f inOffset;
        KtVector2_32f outOffset;
        // The anchors are final by now and this loop changes handles alone, so the order in which
        // joints are visited does not matter.
        SmoothHandleOffsets(moved[prevOf(i)]->anchor, joint.anchor, moved[nextOf(i)]->anchor, inOffset,
                            outOffset);
        joint.inHandle = Moved(joint.anchor, inOffset);
        joint.outHandle = Moved(joint.anchor, outOffset);
        KtPoint2_32f crossing;
        // A handle that crosses the unrounded edge on its side is cut back to the crossing point,
        // so that it does not pull the curve out over the original outline.
        if (IntersectSegments(base[prevOf(i)]->anchor, base[i]->anchor, joint.inHandle, joint.anchor,
                              crossing) == 1)
            joint.inHandle = crossing;
        if (IntersectSegments(base[nextOf(i)]->anchor, base[i]->anchor, joint.outHandle, joint.anchor,
                              crossing) == 1)
            joint.outHandle = crossing;
    }

    curves.Clear();
    sourceCurves.Clear();
    for (std::size_t i = 0; i < n; ++i) {
        const BezierPoint& a = *moved[i];
        const BezierPoint& b = *moved[nextOf(i)];
        // Each curve leaves with one joint's out handle and arrives with the next joint's in
        // handle. Both lists are refilled together, keeping their counts equal and their objects
        // separate, as Project needs.
        curves.Append(std::make_shared<BezierCurve>(a.anchor, a.outHandle, b.inHandle, b.anchor));
        sourceCurves.Append(std::make_shared<BezierCurve>(a.anchor, a.outHandle, b.inHandle, b.anchor));
    }
}

void BezierPath::FlattenCurve(const BezierCurvePtr& curve, float tolerance_) {
    FlattenCurveAt(*curve, tolerance_, 0);
}

BezierPath::BezierPath() : maxExpand(0.0f), tolerance(0.5f) {}

void BezierPath::AppendCurvePoints(const BezierCurvePtr& curve, float tolerance_,
                                   kcore::KtList<Point, std::vector>& points) {
    // The scratch list is emptied, but `points` is not, so several curves can be collected in a
    // row. Inner joints appear twice: a curve cut once yields p0, mid, mid, p3.
    flattenedPoints.clear();
    FlattenCurve(curve, tolerance_);
    const std::size_t g = flattenedPoints.size();
    for (std::size_t i = 0; i < g; i += 2) {
        points.Append(flattenedPoints[i]);
        points.Append(flattenedPoints[(i + 1) % g]);
    }
}

// Pushes exactly two points per piece. The loops that step through flattenedPoints by two rely on
// that even count.
void BezierPath::FlattenCurveAt(const BezierCurve& curve, float tolerance_, int depth) {
    if (FlatByRule(curve, tolerance_, depth) || curve.IsFlat(tolerance_)) {
        flattenedPoints.push_back(curve.p0);
        flattenedPoints.push_back(curve.p3);
        return;
    }
    BezierCurvePtr first;
    BezierCurvePtr second;
    BezierCurve::Split(curve, first, second);
    FlattenCurveAt(*first, tolerance_, depth + 1);
    FlattenCurveAt(*second, tolerance_, depth + 1);
}

void BezierPath::Flatten(const BezierCurveList& input, float tolerance_,
                         kcore::KtList<Point, std::vector>& points, std::vector<float>& segments) {
    flattenedPoints.clear();
    for (const BezierCurvePtr& curve : input)
        FlattenCurve(curve, tolerance_);
    const std::size_t m = flattenedPoints.size();
    points.Clear();
    points.Reserve(m);
    segments.clear();
    segments.reserve(m);
    if (m < 1)
        return;
    // Only starts go into `points`, because in a closed run each piece ends where the next one
    // starts. Four straight curves give 8 flattened points, 4 outline points and 16 segment
    // floats.
    for (std::size_t i = 0; i < m; i += 2) {
        const Point& start = flattenedPoints[i];
        const Point& end = flattenedPoints[(i + 1) % m];
        points.Append(start);
        segments.insert(segments.end(), {start.x, start.y, end.x, end.y});
    }
}

void BezierPath::FlattenOutline() {
    Flatten(curves, tolerance, outlinePoints, outlineSegments);
}

void BezierPath::Project(float offsetX, float offsetY, std::uint32_t width, std::uint32_t height,
                         const KtMatrix44_32f& matrix) {
    const float halfW = static_cast<float>(width) / 2.0f;
    const float halfH = static_cast<float>(height) / 2.0f;
    const auto toCanvas = [&](const Point& p) {
        const KtPoint3_32f q =
            kcore::matl::TransformPoint3(matrix, KtPoint3_32f(p.x + offsetX, p.y + offsetY, 0.0f));
        // Maps -1..1 onto the canvas: with a width of 200, x = -1 lands on 0, 0 on 100 and 1 on
        // 200.
        return Point((q.x + 1.0f) * halfW, (q.y + 1.0f) * halfH);
    };
    // The working list always holds one curve per source curve; a shorter one is topped up.
    while (curves.Count() < sourceCurves.Count())
        curves.Append(std::make_shared<BezierCurve>());
    // Reads from the source curves each time, so repeated calls do not add up their matrices and
    // offsets.
    for (std::size_t i = 0; i < sourceCurves.Count(); ++i) {
        const BezierCurve& source = *sourceCurves[i];
        BezierCurve& projected = *curves[i];
        projected.p0 = toCanvas(source.p0);
        projected.p1 = toCanvas(source.p1);
        projected.p2 = toCanvas(source.p2);
        projected.p3 = toCanvas(source.p3);
    }
    // Flattening after the projection makes the tolerance, and maxExpand in the offset geometry,
    // count in canvas pixels, however much the matrix scales the shape.
    FlattenOutline();
    BuildOutlineCoordinates();
    BuildOffsetGeometry();
}

void BezierPath::BuildOutlineCoordinates() {
    outlineCoordinates.clear();
    const std::size_t n = outlinePoints.Count();
    // The list was emptied first, so an outline that has shrunk below three points leaves no
    // coordinates of an earlier one; StencilInterior takes the empty list as nothing to draw.
    if (n < 3)
        return;
    outlineCoordinates.reserve(n);
    for (const Point& p : outlinePoints)
        outlineCoordinates.insert(outlineCoordinates.end(), {p.x, p.y});
}

void BezierPath::BuildOffsetGeometry() {
    offsetGeometryA.clear();
    offsetGeometryB.clear();
    const std::size_t n = outlinePoints.Count();
    if (n < 3)
        return;
    const float r = maxExpand;
    // Two slots per corner: 2i holds the corner offset along the normal of the arriving piece, 2i
    // + 1 along that of the leaving piece. The band of piece i therefore runs from slot 2i + 1 to
    // slot 2(i + 1).
    std::vector<Point> outer(2 * n, Point(0.0f, 0.0f));
    std::vector<Point> inner(2 * n, Point(0.0f, 0.0f));

    const auto P = [this, n](std::size_t i) { return outlinePoints[i % n]; };
    // Seeds the loop with the closing piece, the one from the last point to the first; later
    // corners take these values over from the step before.
    KtVector2_32f normalIn = Perp(Normalised(Between(P(n - 1), P(0))));
    Point inR = Moved(P(0), normalIn * -r);
    Point inL = Moved(P(0), normalIn * r);

    for (std::size_t i = 0; i < n; ++i) {
        const Point c = P(i);
        const Point prev = P(i + n - 1);
        const Point next = P(i + 1);
        const KtVector2_32f d = Normalised(Between(c, next));
        const KtVector2_32f normal = Perp(d);
        const Point outR = Moved(c, normal * -r);
        const Point endR = Moved(next, normal * -r);
        const Point outL = Moved(c, normal * r);
        const Point endL = Moved(next, normal * r);

        // Bisector of the two right-hand normals. The miter length r / sin(angle) reaches the
        // point where both offset lines meet. Arriving along (1,0) and leaving along (0,1) with r
        // = 10, b is (0.707, -0.707), the angle is 45 degrees and the miter 14.14, so the tip lies
        // at the corner plus (10, -10).
        const KtVector2_32f b = Normalised((normalIn * -1.0f + normal * -1.0f) * 0.5f);
        const float angle = AngleBetween(KtVector3_32f(-d.x, -d.y, 0.0f), KtVector3_32f(b.x, b.y, 0.0f));
        const float miter = r / std::sin(angle);

        outer[2 * i] = inR;
        outer[2 * i + 1] = outR;
        inner[2 * i] = inL;
        inner[2 * i + 1] = outL;

        const KtVector2_32f back = Between(prev, c);
        if (back.x != 0.0f || back.y != 0.0f) {
            // The wedge fills the gap that opens between two bands on the outer side of a turn; on
            // the inner side the bands overlap. Result 1 puts the gap on the right, 2 on the left,
            // where the bisector has to be negated. A straight joint has no gap and gets no wedge.
            const int orientation = PointOrientation(next, prev, c);
            if (orientation == 1) {
                const Point w = Moved(c, b * miter);
                for (const Point& p : {c, inR, w, w, outR, c})
                    AppendWedgeVertex(offsetGeometryA, p, c, r);
            } else if (orientation == 2) {
                const Point w = Moved(c, b * -miter);
                for (const Point& p : {c, inL, w, w, outL, c})
                    AppendWedgeVertex(offsetGeometryA, p, c, r);
            }
        }
        // The end of this piece is the arriving side of the next corner.
        inR = endR;
        inL = endL;
        normalIn = normal;
    }

    // Each piece adds 12 vertices, two triangles on either side of the outline, which makes 72
    // floats. The absolute normal components are the same for both sides.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Point s = P(i);
        const Point e = P(j);
        const KtVector2_32f piece = Between(s, e);
        const KtVector2_32f normal = Perp(Normalised(piece));
        const float nx = std::fabs(normal.x);
        const float ny = std::fabs(normal.y);
        const auto along = [&](const Point& p) { return Between(s, p).Dot(piece); };
        const auto vertex = [&](const Point& p, float a, float across) {
            offsetGeometryB.insert(offsetGeometryB.end(), {p.x, p.y, a, across, nx, ny});
        };
        // Right band.
        vertex(outer[2 * i + 1], along(outer[2 * i + 1]), 0.0f);
        vertex(outer[2 * j], along(outer[2 * j]), 0.0f);
        vertex(e, 1.0f, 0.5f);
        vertex(outer[2 * i + 1], along(outer[2 * i + 1]), 0.0f);
        vertex(e, 1.0f, 0.5f);
        vertex(s, 0.0f, 0.5f);
        // Left band.
        vertex(s, 0.0f, 0.5f);
        vertex(e, 1.0f, 0.5f);
        vertex(inner[2 * j], along(inner[2 * j]), 1.0f);
        vertex(s, 0.0f, 0.5f);
        vertex(inner[2 * j], along(inner[2 * j]), 1.0f);
        vertex(inner[2 * i + 1], along(inner[2 * i + 1]), 1.0f);
    }
}

using namespace kcore::gl;

namespace {

// Copies the floats into the stream buffer (bound to GL_ARRAY_BUFFER) through a write-only mapping;
// false when the buffer could not be mapped, so that the caller draws none of its stale contents.
bool WriteBuffer(const GlApi& gl, const float* data, std::size_t count) {
    void* target = gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    if (!target)
        return false;
    // The caller has to keep count within the buffer's size, as nothing is checked here. The
    // unmapping must precede the draw, since GL does not allow drawing from a buffer that is still
    // mapped this way.
    std::memcpy(target, data, count * sizeof(float));
    gl.UnmapBuffer(GL_ARRAY_BUFFER);
    return true;
}

// A triangle list of whole vertices: position 2 at attribute 0, texture coordinate 2 at attribute
// 8 and, with six floats a vertex, a second coordinate pair at attribute 9. Through the stream
// buffer in chunks of whole triangles when one is given (a chunk that ended inside a triangle would
// draw a wrong one), else from client memory.
void DrawTriangleList(const std::vector<float>& vertices, int floatsPerVertex,
                      const KtVertexBufferObjectPtr& buffer) {
    static const VertexLayout withSecondPair{6, {{0, 2, 0}, {8, 2, 2}, {9, 2, 4}}};
    const VertexLayout& layout = floatsPerVertex == 6 ? withSecondPair : TexturedQuadLayout();
    // A buffer too small for one triangle is no stream: client memory then.
    const bool stream = buffer && buffer->Size() >= 3 * std::size_t(floatsPerVertex) * sizeof(float);
    DrawVertices(stream ? buffer.get() : nullptr, layout, vertices.data(),
                 std::int64_t(vertices.size()) / floatsPerVertex);
}

void DrawList(const GlApi& gl, const std::vector<float>& vertices, int floatsPerVertex, int program,
              const float matrix[16], std::uint32_t texture, std::uint32_t equation,
              const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders) {
    shaders.UseTableProgram(program, matrix, GL_TEXTURE0, 0.0f, 0.0f);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // The miter tip of a sharp corner gets texture coordinates outside 0..1. Clamping makes it
    // read the edge texels, where repeating would bring in values from the opposite side. The
    // setting belongs to the texture object and stays with it after the draw.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    {
        // The factors are the caller's; only the equation is the list's.
        const ScopedBlend blending(GlStateRecord::Blending().blend.WithEquation(equation));
        DrawTriangleList(vertices, floatsPerVertex, buffer);
    }
    shaders.Unbind();
}

} // namespace

void BezierPath::StencilInterior(bool inside, std::int32_t width, std::int32_t height,
                                 const KtVertexBufferObjectPtr& buffer) const {
    if (outlineCoordinates.empty())
        return;
    const GlApi& gl = Gl();
    // Every fragment of the fan flips the stencil's low bit and draws nothing: the bit is then set
    // inside the outline (an odd number of covering triangles).
    std::optional<ScopedStencilTest> stencil(std::in_place,
                                             GlStencil{GL_NEVER, 0, 1, GL_INVERT, GL_INVERT, GL_INVERT});
    std::optional<ScopedColourMask> noColour(std::in_place, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    const std::size_t vertexCount = outlineCoordinates.size() / 2;
    const std::size_t capacity = buffer ? buffer->Size() / (2 * sizeof(float)) : 0;
    // A chunk needs the fan's first vertex, the previous last one and at least one new vertex.
    // With less room the loop below could not advance, so client memory is used.
    if (capacity >= 3) {
        gl.EnableVertexAttribArray(0);
        // Every chunk after the first starts with the fan's first vertex and the previous chunk's
        // last one, so the chunks together draw exactly the triangles of the one fan.
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer->Id());
        // Set once for all chunks, since each chunk is written to the start of the same buffer.
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        std::vector<float> chunk;
        chunk.reserve(capacity * 2);
        std::size_t next = std::min(vertexCount, capacity);
        if (WriteBuffer(gl, outlineCoordinates.data(), next * 2))
            gl.DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(next));
        while (next < vertexCount) {
            // With 10 vertices and room for 4, the chunks are 0-3, then 0,3,4,5, then 0,5,6,7,
            // then 0,7,8,9: two triangles each, the 8 of the whole fan.
            const std::size_t take = std::min(vertexCount - next, capacity - 2);
            chunk.assign(outlineCoordinates.begin(), outlineCoordinates.begin() + 2);
            chunk.insert(chunk.end(), outlineCoordinates.begin() + std::ptrdiff_t(2 * (next - 1)),
                         outlineCoordinates.begin() + std::ptrdiff_t(2 * (next + take)));
            if (WriteBuffer(gl, chunk.data(), chunk.size()))
                gl.DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(take + 2));
            // Advances even when the mapping failed; that chunk is left out and the loop still
            // ends.
            next += take;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.DisableVertexAttribArray(0);
    } else {
        DrawClientVertices(PositionLayout(2), outlineCoordinates.data(), std::int64_t(vertexCount),
                           GL_TRIANGLE_FAN);
    }

    // Both have to end before the quad: the colour mask would suppress its output, and the fan's
    // stencil state has to be gone before the covering test is set.
    noColour.reset();
    stencil.reset();
    // Zero in all three operations clears the stencil under the quad whether a fragment passes or
    // not, so the next shape starts there from a cleared bit.
    const ScopedStencilTest cover(
        GlStencil{GLenum(inside ? GL_EQUAL : GL_NOTEQUAL), 1, 1, GL_ZERO, GL_ZERO, GL_ZERO});
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float quad[8] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};
    DrawClientVertices(PositionLayout(2), quad, 4, GL_TRIANGLE_STRIP);
}

void BezierPath::DrawDistanceField(const float matrix[16], std::uint32_t radialTexture,
                                   std::uint32_t linearTexture, std::uint32_t equation,
                                   const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                                   int cornerProgram, int edgeProgram) const {
    const GlApi& gl = Gl();
    // Wedges and bands overlap in places. With GL_MIN the result does not depend on which of the
    // two is drawn first.
    if (offsetGeometryA.size() >= 4)
        DrawList(gl, offsetGeometryA, 4, cornerProgram, matrix, radialTexture, equation, buffer, shaders);
    if (offsetGeometryB.size() >= 4)
        DrawList(gl, offsetGeometryB, 6, edgeProgram, matrix, linearTexture, equation, buffer, shaders);
}

} // namespace oxel::glaro::lib

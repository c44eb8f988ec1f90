// Mask outline geometry: curves from a mask's path, flattening and its bound, projection, corner
// rounding with its helpers, the distance-field offset geometry, the mask record and the
// placement of a material's masks.

#include "MaterialTestSupport.h"

#include <geometry/Segments2D.h>
#include <passes/masks/BezierPath.h>
#include <passes/masks/MaskData.h>

#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;
using oxel::project::Mask;
using oxel::project::MaskPtr;
using oxel::project::PathPoint;

namespace {

using P = KtPoint2_32f;

// Coordinates are relative to the layer's centre, since PathOf's results are shifted by half the
// layer size. Handles are offsets from the point and count only when linear is false, so a curved
// point has to pass false explicitly.
struct PointSpec {
    float x, y;
    bool linear = true;
    KtVector2_32f left{0, 0};
    KtVector2_32f right{0, 0};
};

// Builds the mask through the project's own editing calls, with handles and roundness stored as
// static values. Handles are written for linear points too, which lets a test show that they are
// ignored. The roundness stored here matters to MaskData, which reads it from the mask; PathOf
// takes its own argument instead.
MaskPtr MakeMask(const std::vector<PointSpec>& points, bool closed = true, float roundness = 0.0f) {
    MaskPtr mask = Mask::Create(L"Mask");
    mask->EditPath([&](oxel::project::MotionPath& path) {
        for (const PointSpec& spec : points) {
            auto point = PathPoint::Create(spec.x, spec.y, path.ID());
            point->SetLinear(spec.linear);
            point->Animation().SetStaticValue(oxel::project::keys::kLeftHandle, spec.left);
            point->Animation().SetStaticValue(oxel::project::keys::kRightHandle, spec.right);
            path.Points().Append(point);
        }
        path.SetClosed(closed);
    });
    mask->Animation().SetStaticValue(oxel::project::keys::kRoundness, roundness);
    return mask;
}

// Uses reach 210 and flattening tolerance 0.5, the same values the mask record test expects from
// MaskData. A width and height of 0 leave the points unshifted.
BezierPath PathOf(const MaskPtr& mask, int width, int height, float roundness = 0.0f) {
    const std::int32_t frame = 0;
    return BezierPath(mask->Path(), frame, width, height, 210.0f, roundness, 0.5f);
}

// The tolerance applies to each axis separately and is inclusive, so 0 demands exact equality. A
// NaN coordinate fails, because its comparison is false.
testing::AssertionResult Near(const P& a, const P& b, float tolerance = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// Stops at the first of the four points that differs and repeats the comparison to carry both
// coordinates into the failure message.
testing::AssertionResult SameCurve(const BezierCurve& c, const BezierCurve& expected,
                                   float tolerance = 1e-4f) {
    for (const auto& [a, b] :
         {std::pair{c.p0, expected.p0}, {c.p1, expected.p1}, {c.p2, expected.p2}, {c.p3, expected.p3}})
        if (!Near(a, b, tolerance))
            return Near(a, b, tolerance) << " in a curve";
    return testing::AssertionSuccess();
}

// A square outline path built straight from points (no mask), flattened into its outline.
BezierPath SquareOutline(const std::vector<P>& corners, float reach = 210.0f) {
    // With an empty motion path the constructor has no curves to work on, so the steps it would
    // have run are made by hand below.
    const oxel::project::MotionPath empty;
    const std::int32_t frame = 0;
    BezierPath path(empty, frame, 0, 0, reach, 0.0f, 0.5f);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const P a = corners[i];
        // The modulo closes the loop from the last corner to the first. Doubling each end as its
        // own control point makes a straight edge. An empty corner list skips the loop and gives a
        // blank path for tests that call single methods.
        const P b = corners[(i + 1) % corners.size()];
        path.curves.Append(std::make_shared<BezierCurve>(a, a, b, b));
    }
    // The outline has to be flattened before its coordinates and offset geometry can be built from
    // it, and all three must follow the last change to the curves.
    path.FlattenOutline();
    path.BuildOutlineCoordinates();
    path.BuildOffsetGeometry();
    return path;
}

} // namespace

TEST(MaskPathCurves, CornerPathInLayerPixels) {
    // Linear points keep no handle even when their handle properties are set.
    const MaskPtr mask = MakeMask({{-50, -25, true, {7, 7}, {9, 9}}, {50, -25}, {50, 25}, {-50, 25}});
    // Half the layer size is added to every point: (-50, -25) on a 200 x 100 layer becomes (-50 +
    // 100, -25 + 50) = (50, 25).
    const BezierPath path = PathOf(mask, 200, 100);
    ASSERT_EQ(path.curves.Count(), 4u);
    ASSERT_EQ(path.sourceCurves.Count(), 4u);
    const BezierCurve expected[4] = {{50, 25, 50, 25, 150, 25, 150, 25},
                                     {150, 25, 150, 25, 150, 75, 150, 75},
                                     {150, 75, 150, 75, 50, 75, 50, 75},
                                     {50, 75, 50, 75, 50, 25, 50, 25}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(SameCurve(*path.curves[i], expected[i])) << i;
        EXPECT_TRUE(SameCurve(*path.sourceCurves[i], expected[i])) << i;
        // Project writes curves from sourceCurves, so a shared object would let one placement
        // spoil the input of the next.
        EXPECT_NE(path.curves[i], path.sourceCurves[i]) << "separate objects";
    }
    EXPECT_TRUE(path.closed);
    // Each straight edge is already flat and gives just its start point, so four edges make four
    // points.
    EXPECT_EQ(path.outlinePoints.Count(), 4u);
    EXPECT_EQ(path.outlineCoordinates, (std::vector<float>{50, 25, 150, 25, 150, 75, 50, 75}));
    // Four floats per segment, x and y of both ends: 4 x 4 = 16.
    EXPECT_EQ(path.outlineSegments.size(), 16u);
    // Each edge has a band of 12 vertices with 6 floats each, which is 72.
    EXPECT_EQ(path.offsetGeometryB.size(), 72u * 4);
}

TEST(MaskPathCurves, HandlesOpenPathsAndShortPaths) {
    // A curved point gives its right handle to the curve leaving it and its left handle to the
    // curve arriving at it.
    const MaskPtr curved = MakeMask({{0, 0}, {10, 0, false, {-3, 1}, {4, 2}}, {10, 10}}, false);
    // A zero-sized layer keeps the coordinates as given, so the handle sums can be read directly.
    const BezierPath path = PathOf(curved, 0, 0);
    ASSERT_EQ(path.curves.Count(), 3u) << "the open path still gets its closing curve";
    EXPECT_FALSE(path.closed);
    // The left handle (-3, 1) is added to its point (10, 0), giving (7, 1) as the arriving control
    // point.
    EXPECT_TRUE(SameCurve(*path.curves[0], {0, 0, 0, 0, 7, 1, 10, 0}));
    // The right handle (4, 2) gives (14, 2) as the leaving control point. The linear end point
    // serves as its own control.
    EXPECT_TRUE(SameCurve(*path.curves[1], {10, 0, 14, 2, 10, 10, 10, 10}));
    EXPECT_TRUE(SameCurve(*path.curves[2], {10, 10, 10, 10, 0, 0, 0, 0}));

    // Two points still make two curves, there and back, but an outline needs at least three
    // points, so everything derived from it stays empty.
    const BezierPath two = PathOf(MakeMask({{0, 0}, {5, 5}}, false), 10, 10);
    EXPECT_EQ(two.curves.Count(), 2u);
    EXPECT_TRUE(two.outlinePoints.IsEmpty());
    EXPECT_TRUE(two.outlineCoordinates.empty());
    EXPECT_TRUE(two.offsetGeometryA.empty() && two.offsetGeometryB.empty());

    // The closing curve of a single point leads back to it: (1, 2) plus half of 10 x 10 is (6, 7)
    // in all four places.
    const BezierPath one = PathOf(MakeMask({{1, 2}}, false), 10, 10);
    ASSERT_EQ(one.curves.Count(), 1u);
    EXPECT_TRUE(SameCurve(*one.curves[0], {6, 7, 6, 7, 6, 7, 6, 7})) << "a point to itself";

    EXPECT_TRUE(PathOf(MakeMask({}), 10, 10).curves.IsEmpty());
}

TEST(MaskPathFlattening, FlatnessAndSplitting) {
    struct Case {
        const char* name;
        BezierCurve curve;
        float tolerance;
        bool flat;
    };
    // The comparison is strict: a control point 2 away at tolerance 2 is not flat, at 1.999 it is.
    // Distance is taken to the segment, not to the infinite line: (13, 0) lies on the line through
    // (0, 0) and (10, 0) but is 3 beyond its end, so it fails at 2.
    const Case cases[] = {
        {"straight cubic, tiny tolerance", {0, 0, 3, 0, 7, 0, 10, 0}, 1e-6f, true},
        {"control exactly at the tolerance", {0, 0, 3, 2, 7, 0, 10, 0}, 2.0f, false},
        {"control just inside", {0, 0, 3, 1.999f, 7, 0, 10, 0}, 2.0f, true},
        {"control beyond the end measures to the end", {0, 0, 13, 0, 7, 0, 10, 0}, 2.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.curve.IsFlat(c.tolerance), c.flat) << c.name;

    BezierCurvePtr first, second;
    // Halving averages neighbouring points repeatedly: (0, 5), (5, 10), (10, 5), then (2.5, 7.5),
    // (7.5, 7.5), then the shared middle (5, 7.5). These values are exact in float, hence the
    // tolerance of 0.
    BezierCurve::Split(BezierCurve(0, 0, 0, 10, 10, 10, 10, 0), first, second);
    EXPECT_TRUE(SameCurve(*first, {0, 0, 0, 5, 2.5f, 7.5f, 5, 7.5f}, 0));
    EXPECT_TRUE(SameCurve(*second, {5, 7.5f, 7.5f, 7.5f, 10, 5, 10, 0}, 0));
}

TEST(MaskPathFlattening, PointAndSegmentLists) {
    BezierPath path = SquareOutline({});
    const P a(0, 0), b(10, 0), c(10, 10);
    BezierCurveList input{std::make_shared<BezierCurve>(a, a, b, b),
                          std::make_shared<BezierCurve>(b, b, c, c)};
    kcore::KtList<P, std::vector> points;
    std::vector<float> segments;
    // flattenedPoints holds start and end of every piece, points keeps the starts alone, and
    // segments holds four floats per piece. Two flat curves thus give 4 points, 2 points and 8
    // floats. The final end (10, 10) is missing from points; in a closed outline it would be the
    // first start again.
    path.Flatten(input, 0.5f, points, segments);
    ASSERT_EQ(path.flattenedPoints.size(), 4u);
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_TRUE(Near(points[0], a));
    EXPECT_TRUE(Near(points[1], b));
    EXPECT_EQ(segments, (std::vector<float>{0, 0, 10, 0, 10, 0, 10, 10}));

    // A curved segment is halved until every piece is flat, in curve order.
    path.Flatten({std::make_shared<BezierCurve>(0, 0, 0, 100, 100, 100, 100, 0)}, 0.5f, points, segments);
    ASSERT_GT(points.Count(), 8u);
    EXPECT_TRUE(Near(points[0], P(0, 0)));
    EXPECT_TRUE(Near(path.flattenedPoints.back(), P(100, 0)));
    // Entries come in pairs, so an odd index is the end of one piece and the next index the start
    // of the following one. Pieces left over from the first call would break this check, as (10,
    // 10) would stand next to (0, 0).
    for (std::size_t i = 1; i + 1 < path.flattenedPoints.size(); i += 2)
        EXPECT_TRUE(Near(path.flattenedPoints[i], path.flattenedPoints[i + 1])) << "pieces join at " << i;
}

TEST(MaskPathFlattening, HalvingIsBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        BezierCurve curve;
        float tolerance;
        std::size_t points;
    };
    // None of these curves could ever pass the flatness test: the comparison is strict, so
    // tolerance 0 or below admits nothing, and NaN compares false. Each must come out as a single
    // unsplit piece, two points, instead of being halved down to the depth limit.
    const Case cases[] = {
        {"tolerance 0", {0, 0, 0, 10, 10, 10, 10, 0}, 0.0f, 2},
        {"negative tolerance", {0, 0, 0, 10, 10, 10, 10, 0}, -1.0f, 2},
        {"NaN tolerance", {0, 0, 0, 10, 10, 10, 10, 0}, nan, 2},
        {"NaN control point", {0, 0, nan, 10, 10, 10, 10, 0}, 0.5f, 2},
        {"infinite end", {0, 0, 0, 10, 10, 10, inf, 0}, 0.5f, 2},
    };
    for (const Case& c : cases) {
        BezierPath path = SquareOutline({});
        // Cleared so that the count covers this one curve.
        path.flattenedPoints.clear();
        path.FlattenCurve(std::make_shared<BezierCurve>(c.curve), c.tolerance);
        EXPECT_EQ(path.flattenedPoints.size(), c.points) << c.name;
    }
    // A curve too large to get flat at 0.5 px within 16 halvings ends there: at most 2^16 pieces.
    BezierPath huge = SquareOutline({});
    huge.flattenedPoints.clear();
    huge.FlattenCurve(std::make_shared<BezierCurve>(0, 0, 0, 1e9f, 1e9f, 1e9f, 1e9f, 0), 0.5f);
    // Two points are stored per piece, so 2 << 12 means 4096 pieces and 2 << 16 means the full
    // 65536 of 16 halvings.
    EXPECT_GT(huge.flattenedPoints.size(), 2u << 12);
    EXPECT_LE(huge.flattenedPoints.size(), 2u << 16);
    // Neighbouring floats near 1e9 are 64 apart, so this tolerance amounts to an exact match:
    // stopping at the limit must not lose the curve's end.
    EXPECT_TRUE(Near(huge.flattenedPoints.back(), P(1e9f, 0)));

    BezierCurveList pieces;
    // The subdivision that collects curves instead of points has to stop on NaN as well and hand
    // back one piece.
    SubdivideUntilFlat(std::make_shared<BezierCurve>(0, 0, nan, 10, 10, 10, 10, 0), 1.0f, pieces);
    EXPECT_EQ(pieces.Count(), 1u);
}

TEST(MaskPathProjection, LayerPointsToCanvasPixels) {
    BezierPath path = SquareOutline({});
    // Source points are set in the -1 to 1 range here. Each is mapped by (p + 1) x size / 2, so
    // (0.5, -0.5) on 200 x 100 becomes (150, 25).
    path.sourceCurves = {std::make_shared<BezierCurve>(0, 0, 1, 1, -1, -1, 0.5f, -0.5f)};
    // Emptied to show that Project fills the list from sourceCurves alone.
    path.curves.Clear();
    path.Project(0, 0, 200, 100, KtMatrix44_32f());
    ASSERT_EQ(path.curves.Count(), 1u);
    EXPECT_TRUE(SameCurve(*path.curves[0], {100, 50, 200, 100, 0, 0, 150, 25}));
    EXPECT_TRUE(SameCurve(*path.sourceCurves[0], {0, 0, 1, 1, -1, -1, 0.5f, -0.5f}, 0)) << "source kept";

    // The offset is added before the matrix, which divides by w.
    KtMatrix44_32f m;
    m(3, 3) = 2.0f;
    // (0, 0) plus the offset is (1, 1), divided by w = 2 it is (0.5, 0.5), and in pixels (150,
    // 75). Adding the offset after the matrix would give (200, 100). The second call also starts
    // from the source again, not from the earlier pixels.
    path.Project(1, 1, 200, 100, m);
    EXPECT_TRUE(Near(path.curves[0]->p0, P(150, 75)));
}

TEST(MaskCornerRounding, OrientationAndSmoothHandles) {
    struct Case {
        P a, b, c;
        int orientation;
    };
    // The result is 1 for a positive cross product of the two steps, 2 for a negative one and 0
    // for nearly straight. With steps of length 1 the cross product equals the last y, so 0.0009
    // still counts as straight and 0.002 as a turn.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {1, 1}, 1},       {{0, 0}, {1, 1}, {1, 0}, 2},      {{0, 0}, {1, 1}, {2, 2}, 0},
        {{0, 0}, {1, 0}, {2, 0.0009f}, 0}, {{0, 0}, {1, 0}, {2, 0.002f}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointOrientation(c.a, c.b, c.c), c.orientation) << c.c.x << ", " << c.c.y;

    KtVector2_32f in, out;
    SmoothHandleOffsets(P(0, 0), P(10, 0), P(10, 30), in, out);
    // Midpoints (5, 0) and (10, 15); lengths 10 and 30 put Q a quarter of the way: (6.25, 3.75).
    EXPECT_TRUE(Near(P(in.x, in.y), P(-1.25f, -3.75f)));
    // Both offsets run from Q to the midpoints, here (10 - 6.25, 15 - 3.75). They point in
    // opposite directions along one line, which keeps the curve smooth at the anchor, and their
    // lengths are in the ratio 1 to 3 like the sides.
    EXPECT_TRUE(Near(P(out.x, out.y), P(3.75f, 11.25f)));
    // Both side lengths are 0, so the ratio that places Q would be 0 / 0. A NaN from it would fail
    // the comparison.
    SmoothHandleOffsets(P(3, 3), P(3, 3), P(3, 3), in, out);
    EXPECT_TRUE(Near(P(in.x, in.y), P(0, 0)) && Near(P(out.x, out.y), P(0, 0))) << "coincident points";
}

TEST(MaskCornerRounding, SquaresAndStraightRuns) {
    const std::vector<PointSpec> square{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

    // Below one iteration nothing moves; the path is rebuilt from the flat pieces.
    const BezierPath soft = PathOf(MakeMask(square), 100, 100, 0.5f);
    ASSERT_EQ(soft.curves.Count(), 4u);
    EXPECT_TRUE(Near(soft.curves[0]->p0, P(0, 0)));
    EXPECT_TRUE(Near(soft.curves[0]->p3, P(100, 0)));
    EXPECT_EQ(soft.sourceCurves.Count(), 4u);

    // Every corner moves along its bisector into the square, about 0.707 px an iteration; the
    // rebuilt path has one curve per edge and stays closed.
    const BezierPath round = PathOf(MakeMask(square), 100, 100, 3.0f);
    ASSERT_EQ(round.curves.Count(), 4u);
    const P expectedCorners[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
        const P moved = round.curves[i]->p0;
        const float dx = std::fabs(moved.x - expectedCorners[i].x);
        const float dy = std::fabs(moved.y - expectedCorners[i].y);
        // Three iterations of about 0.707 along the diagonal are roughly 2.12, which is 1.5 on
        // each axis.
        EXPECT_NEAR(dx, 1.5f, 0.1f) << i;
        EXPECT_NEAR(dy, 1.5f, 0.1f) << i;
        EXPECT_TRUE(moved.x > 0 && moved.x < 100 && moved.y > 0 && moved.y < 100) << "inside, " << i;
        // Neighbouring curves must share the moved corner, otherwise the outline would open while
        // it is rounded.
        EXPECT_TRUE(Near(round.curves[i]->p3, round.curves[(i + 1) % 4]->p0)) << "closed at " << i;
    }
    EXPECT_FALSE(round.outlinePoints.IsEmpty());

    // A straight run cut into pieces: a joint whose neighbours are no corners moves one pixel
    // toward the centroid of the joints, (140 / 6, 40 / 6).
    const oxel::project::MotionPath empty;
    const std::int32_t frame = 0;
    // Roundness 1 gives exactly one iteration. The curves are appended after construction, so
    // RoundCorners has to be called by hand.
    BezierPath run(empty, frame, 0, 0, 210, 1.0f, 0.5f);
    const std::vector<P> joints{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {40, 40}};
    for (std::size_t i = 0; i < joints.size(); ++i)
        run.curves.Append(std::make_shared<BezierCurve>(joints[i], joints[i], joints[(i + 1) % joints.size()],
                                                        joints[(i + 1) % joints.size()]));
    run.RoundCorners();
    ASSERT_EQ(run.curves.Count(), joints.size());
    const KtVector2_32f toCentroid(140.0f / 6 - 20, 40.0f / 6);
    // The step from joint 2 at (20, 0) is (3.33, 6.67), 7.45 long; scaled to one pixel it is about
    // (0.447, 0.894), so the joint ends near (20.447, 0.894).
    const KtVector2_32f unit = toCentroid * (1.0f / toCentroid.Length());
    EXPECT_TRUE(Near(run.curves[2]->p0, P(20 + unit.x, unit.y)));
}

TEST(MaskCornerRounding, HandlesStopAtTheUnroundedOutline) {
    // Every handle is either where the smooth-handle rule puts it for the rounded joints, or, where
    // that handle would cross the unrounded edge next to it, on that edge.
    const oxel::project::MotionPath empty;
    const std::int32_t frame = 0;
    BezierPath spike(empty, frame, 0, 0, 210, 4.0f, 0.5f);
    // The narrow spike up to (42, 30) between (40, 0) and (44, 0) leaves little room beside its
    // edges, so some smooth handles would cross them.
    const std::vector<P> outline{{0, 0}, {40, 0}, {42, 30}, {44, 0}, {80, 0}, {40, -40}};
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i)
        spike.curves.Append(std::make_shared<BezierCurve>(outline[i], outline[i], outline[(i + 1) % n],
                                                          outline[(i + 1) % n]));
    spike.RoundCorners();
    ASSERT_EQ(spike.curves.Count(), n);
    int pulled = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned index from wrapping below zero at i = 0.
        const std::size_t prev = (i + n - 1) % n;
        const std::size_t next = (i + 1) % n;
        const P anchor = spike.curves[i]->p0;
        KtVector2_32f in, out;
        // The expected handles are computed from the rounded joints, while the edges checked below
        // come from the unrounded outline. Mixing the two up would make the test meaningless.
        SmoothHandleOffsets(spike.curves[prev]->p0, anchor, spike.curves[next]->p0, in, out);
        const P outHandle = spike.curves[i]->p1;
        // The handle arriving at joint i belongs to the previous curve, as its second control
        // point.
        const P inHandle = spike.curves[prev]->p2;
        if (!Near(outHandle, P(anchor.x + out.x, anchor.y + out.y), 1e-3f)) {
            ++pulled;
            EXPECT_LT(DistanceToSegment(outline[next], outline[i], outHandle), 1e-2f)
                << "out handle of " << i;
        }
        if (!Near(inHandle, P(anchor.x + in.x, anchor.y + in.y), 1e-3f)) {
            ++pulled;
            EXPECT_LT(DistanceToSegment(outline[prev], outline[i], inHandle), 1e-2f) << "in handle of " << i;
        }
    }
    // Without at least one handle off its smooth position, the edge checks above would never have
    // run.
    EXPECT_GT(pulled, 0);
}

TEST(MaskOffsetGeometry, SquareWedgesAndBands) {
    const BezierPath path = SquareOutline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ASSERT_EQ(path.outlinePoints.Count(), 4u);
    // A wedge is 6 vertices of 4 floats, x, y, s and t, so one corner takes 24 floats.
    ASSERT_EQ(path.offsetGeometryA.size(), 4u * 6 * 4) << "a wedge at each corner";
    ASSERT_EQ(path.offsetGeometryB.size(), 4u * 12 * 6);
    // Every wedge turns the same way; its far vertex lies at the miter length R / sin(45 degrees).
    for (std::size_t corner = 0; corner < 4; ++corner) {
        // The first vertex is the corner itself, in the middle of the square at (0.5, 0.5). The
        // far vertex is the third, starting at float 8.
        const float* w = &path.offsetGeometryA[corner * 24];
        const P c(w[0], w[1]);
        EXPECT_FLOAT_EQ(w[2], 0.5f);
        EXPECT_FLOAT_EQ(w[3], 0.5f);
        const P far(w[8], w[9]);
        EXPECT_NEAR(std::hypot(far.x - c.x, far.y - c.y), 296.98f, 0.01f) << corner;
        // (s, t) of a vertex place it in the 2R square about the corner.
        EXPECT_NEAR(w[10], (far.x - c.x + 210) / 420, 1e-6f);
    }
    // The first band: right offset below the piece (across 0), the outline at 0.5.
    const float* band = path.offsetGeometryB.data();
    EXPECT_FLOAT_EQ(band[1], -210.0f);
    EXPECT_FLOAT_EQ(band[3], 0.0f);
    EXPECT_FLOAT_EQ(band[6 + 2], 100.0f * 100.0f) << "along at the far right offset is the squared length";
    EXPECT_FLOAT_EQ(band[12 + 2], 1.0f);
    EXPECT_FLOAT_EQ(band[12 + 3], 0.5f);
    EXPECT_FLOAT_EQ(band[4], 0.0f);
    EXPECT_FLOAT_EQ(band[5], 1.0f) << "|normal| of a horizontal piece";
    EXPECT_FLOAT_EQ(band[8 * 6 + 3], 1.0f) << "left offset";
}

TEST(MaskOffsetGeometry, DegenerateOutlines) {
    struct Case {
        const char* name;
        std::vector<P> outline;
        std::size_t wedgeFloats;
    };
    // A corner gets a wedge only if both its sides have length and it turns. The repeated point
    // costs two of four corners their wedge, the collinear point (50, 0) one of five. Bands and
    // coordinates are still made for every outline point, even where an edge has zero length.
    const Case cases[] = {
        {"repeated point", {{0, 0}, {100, 0}, {100, 0}, {100, 100}}, 2u * 24},
        {"three collinear points", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}}, 4u * 24},
        {"two points", {{0, 0}, {100, 0}}, 0},
    };
    for (const Case& c : cases) {
        const BezierPath path = SquareOutline(c.outline);
        EXPECT_EQ(path.offsetGeometryA.size(), c.wedgeFloats) << c.name;
        EXPECT_EQ(path.offsetGeometryB.size(), c.outline.size() < 3 ? 0u : c.outline.size() * 72) << c.name;
        EXPECT_EQ(path.outlineCoordinates.size(), c.outline.size() < 3 ? 0u : c.outline.size() * 2) << c.name;
    }
}

TEST(MaskRecord, ValuesAndOutline) {
    const MaskPtr mask = MakeMask({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, true, 0.0f);
    mask->Animation().SetStaticValue(oxel::project::keys::kOpacity, 37.5f);
    mask->Animation().SetStaticValue(oxel::project::keys::kExpansion, -4.0f);
    mask->Animation().SetStaticValue(oxel::project::keys::kFeather, 3.0f);
    mask->SetInverted(true);
    mask->SetVisible(false);
    mask->SetBlendMode(oxel::project::MaskBlendSubtract);
    mask->SetFeatherMode(oxel::project::MaskFeatherOut);
    const std::int32_t frame = 0;
    // The record takes its values from the mask when it is constructed, so every setter has to
    // come before this line.
    const MaskData data(mask, 40, 30, frame);
    EXPECT_TRUE(data.inverted);
    EXPECT_FALSE(data.visible);
    EXPECT_EQ(data.blendMode, oxel::project::MaskBlendSubtract);
    EXPECT_EQ(data.featherMode, oxel::project::MaskFeatherOut);
    // The mask stores opacity in percent, the record as a fraction: 37.5 / 100.
    EXPECT_FLOAT_EQ(data.opacity, 0.375f);
    EXPECT_EQ(data.expansion, -4.0f);
    EXPECT_EQ(data.feather, 3.0f);
    EXPECT_EQ(data.maxExpand, 210.0f);
    ASSERT_TRUE(data.path);
    EXPECT_EQ(data.path->maxExpand, 210.0f);
    EXPECT_EQ(data.path->tolerance, 0.5f);
    EXPECT_TRUE(data.path->closed);
    // (-10, -10) plus half of 40 x 30 is (10, 5).
    EXPECT_TRUE(Near(data.path->curves[0]->p0, P(10, 5))) << "placed by half the layer size";

    // Roundness reaches the path; a value of another kind fails the record.
    mask->Animation().SetStaticValue(oxel::project::keys::kRoundness, 2.0f);
    EXPECT_EQ(MaskData(mask, 40, 30, frame).path->roundness, 2.0f);
    // The literal is an int, not a float, and the stored variant keeps that kind. Reading it as a
    // float throws, so callers must write 2.0f.
    mask->Animation().SetStaticValue(oxel::project::keys::kRoundness, 2);
    EXPECT_THROW(MaskData(mask, 40, 30, frame), boost::bad_get);
}

TEST(MaskPlacement, OffsetsByMaterialKind) {
    // One mask point at the corner (-w/2, -h/2) of a 200 x 100 layer: the source curve starts at
    // (0, 0). The matrix scales by 0.01 and moves x by 0.5, given in GL's column order, so the placed
    // point shows the offset: x = (0.01 ox + 1.5) x 100, y = (0.01 oy + 1) x 50. Read row by row
    // without the transposition the 0.5 would divide by w instead.
    const float columnMajor[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    struct Case {
        const char* name;
        std::int32_t kind;
        std::int32_t left, bottom;
        float ox, oy;
    };
    // The grade case has the same non-zero left and bottom as the image case, so its result shows
    // that they are ignored. Expected p0 is (50, 25) for text, (150, 50) for grade and (145, 45)
    // for image.
    const Case cases[] = {
        {"text: minus half the size", TextMaterialKind, 0, 0, -100, -50},
        {"grade: none", GradeMaterialKind, 5, 10, 0, 0},
        {"other kinds: minus the post-filter offset", ImageMaterialKind, 5, 10, -5, -10},
    };
    for (const Case& c : cases) {
        const std::int32_t frame = 0;
        MaskDataList masks;
        // A new mask per case, because placing rewrites the path's curves. Three points are needed
        // for the outline check below, as a shorter path has no outline coordinates.
        masks.Append(std::make_shared<MaskData>(MakeMask({{-100, -50}, {0, 0}, {50, 0}}), 200, 100, frame));
        materialtest::TestMaterial material(c.kind, 200, 100, {}, 0, masks);
        material.postFilteredDimensions.back() =
            std::make_shared<PostFilteredDimension>(PostFilteredDimension{210, 120, c.left, 5, c.bottom, 10});
        // Text is given the plain 200 x 100 size with zero offsets, so the shift of (-100, -50)
        // can only come from half the size.
        if (c.kind == TextMaterialKind)
            material.postFilteredDimensions.back() =
                std::make_shared<PostFilteredDimension>(PostFilteredDimension{200, 100, 0, 0, 0, 0});
        material.PlaceMasks(200, 100, columnMajor);
        // Read through the test's own list: the material works on the same shared mask records.
        const BezierCurve& placed = *masks[0]->path->curves[0];
        EXPECT_TRUE(Near(placed.p0, P((0.01f * c.ox + 1.5f) * 100, (0.01f * c.oy + 1) * 50), 1e-3f))
            << c.name;
        EXPECT_FALSE(masks[0]->path->outlineCoordinates.empty()) << "outline rebuilt, " << c.name;
    }

    // A material without masks must get through placement with nothing to do.
    materialtest::TestMaterial none(ImageMaterialKind, 20, 10);
    EXPECT_NO_THROW(none.PlaceMasks(20, 10, columnMajor));
}

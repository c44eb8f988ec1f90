// The path editing helpers: smooth handles from a point's neighbours, and path segments flattened
// into point pairs.

#include <glaro/GlaroUtilities.h>

#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using oxel::glaro::GlaroUtilities;
using Point = GlaroUtilities::Point;
using Vector = GlaroUtilities::Vector;
using oxel::project::PathPoint;

namespace {

// The handles are offsets from the point, not positions: a left handle of (0, 40) on a point at
// (60, 0) puts the control point at (60, 40). With both left at zero the segment is straight.
std::shared_ptr<PathPoint> PathPointAt(float x, float y, Vector left = Vector(0, 0),
                                       Vector right = Vector(0, 0)) {
    auto point = PathPoint::Create(x, y, kcore::KtID());
    point->Animation().SetStaticValue(oxel::project::keys::kLeftHandle, left);
    point->Animation().SetStaticValue(oxel::project::keys::kRightHandle, right);
    return point;
}

// The distance from p to the segment a-b.
float ToChord(const Point& p, const Point& a, const Point& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // When a equals b there is no direction to project on, so t stays 0 and the distance is taken
    // to a.
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

} // namespace

TEST(GlaroUtilities, CurvedHandlesFollowTheNeighbours) {
    // Both handles lie along c - a, half of which is shared out by the lengths of the two edges.
    // In the second case c - a is (30, 10) and the edges are 10 and 30 long: in is -0.5 * 10/40 of
    // it, out is 0.5 * 30/40. Three equal points leave no length to divide by and must give zero,
    // not NaN.
    struct Case {
        Point a, b, c;
        Vector in, out;
    } cases[] = {
        {{0, 0}, {10, 0}, {20, 0}, {-5, 0}, {5, 0}},
        {{0, 0}, {0, 10}, {30, 10}, {-3.75f, -1.25f}, {11.25f, 3.75f}},
        {{3, 3}, {3, 3}, {3, 3}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vector in(9, 9), out(9, 9);
        GlaroUtilities::CurvedHandles(c.a, c.b, c.c, in, out);
        EXPECT_NEAR(in.x, c.in.x, 1e-5f);
        EXPECT_NEAR(in.y, c.in.y, 1e-5f);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
    }
}

TEST(GlaroUtilities, SegmentsComeAsPairsOfFlatPieces) {
    GlaroUtilities::PointList points;
    GlaroUtilities::CreateBezierCurve(PathPointAt(0, 0), PathPointAt(40, 10), 0, points);
    ASSERT_EQ(points.Count(), 2u) << "a straight segment is one piece";
    EXPECT_EQ(points[0], Point(0, 0));
    EXPECT_EQ(points[1], Point(40, 10));

    // A bulging segment: every piece within half a pixel of its curve's chord, the pieces joined.
    const auto from = PathPointAt(0, 0, Vector(0, 0), Vector(0, 40));
    const auto to = PathPointAt(60, 0, Vector(0, 40), Vector(0, 0));
    // This call appends to the same list, so the curve's pieces start at index 2, behind the
    // straight piece.
    GlaroUtilities::CreateBezierCurve(from, to, 0, points);
    ASSERT_GT(points.Count(), 4u);
    ASSERT_EQ(points.Count() % 2, 0u);
    EXPECT_EQ(points[2], Point(0, 0));
    EXPECT_EQ(points[points.Count() - 1], Point(60, 0));
    for (std::size_t i = 3; i + 1 < points.Count(); i += 2)
        EXPECT_EQ(points[i], points[i + 1]) << "pieces share their ends";
    // Every point of the curve lies within half a pixel of a piece (a little more for rounding).
    for (int k = 0; k <= 100; ++k) {
        const float t = float(k) / 100.0f, s = 1.0f - t;
        // The control points are (0, 40) and (60, 40); the start at the origin drops out of the
        // sum. At t = 0.5 this gives (30, 30).
        const Point onCurve(3 * s * t * t * 60 + t * t * t * 60, 3 * s * s * t * 40 + 3 * s * t * t * 40);
        float nearest = std::numeric_limits<float>::max();
        for (std::size_t i = 2; i + 1 < points.Count(); i += 2)
            nearest = std::fmin(nearest, ToChord(onCurve, points[i], points[i + 1]));
        EXPECT_LT(nearest, 0.75f) << "t = " << t;
    }
}

TEST(GlaroUtilities, BadInputThrowsOrStaysBounded) {
    GlaroUtilities::PointList points;
    auto wrongKind = PathPointAt(0, 0);
    // A float is stored where a point is expected, so the typed read throws. The bad point is the
    // segment's second, yet nothing may have been appended for the first.
    wrongKind->Animation().SetStaticValue(oxel::project::keys::kPosition, 5.0f);
    EXPECT_THROW(GlaroUtilities::CreateBezierCurve(PathPointAt(1, 1), wrongKind, 0, points), boost::bad_get);
    EXPECT_TRUE(points.IsEmpty());

    // A handle that is not finite: no endless halving, the ends appended.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A comparison with NaN is false, so halving that ended only on a flatness test would not end
    // here. Only the pairing and the two ends are checked, as points between them need not be
    // finite.
    for (const Vector& handle : {Vector(nan, 5), Vector(inf, 5), Vector(0, -inf)}) {
        SCOPED_TRACE(handle.x);
        GlaroUtilities::PointList out;
        GlaroUtilities::CreateBezierCurve(PathPointAt(0, 0, Vector(0, 0), handle), PathPointAt(10, 0), 0,
                                          out);
        ASSERT_GE(out.Count(), 2u);
        ASSERT_EQ(out.Count() % 2, 0u);
        EXPECT_EQ(out[0], Point(0, 0));
        EXPECT_EQ(out[out.Count() - 1], Point(10, 0));
    }
}

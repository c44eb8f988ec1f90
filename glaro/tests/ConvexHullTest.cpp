// The convex hull of plane points: order, tolerances and degenerate sets.

#include <geometry/ConvexHull2D.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using oxel::glaro::lib::ConvexHull2D;
using P = kcore::matl::KtPoint2_32f;

namespace {

// std::to_string prints six decimals, so coordinates that differ by less read alike in the failure
// message.
std::string Text(const std::vector<P>& points) {
    std::string s;
    for (const P& p : points)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    return s;
}

// Order and starting point count: a hull rotated by one corner fails. The sizes are compared first
// so that expected[i] stays in range.
testing::AssertionResult SamePoints(const std::vector<P>& actual, const std::vector<P>& expected) {
    if (actual.size() == expected.size()) {
        bool same = true;
        for (std::size_t i = 0; i < actual.size(); ++i)
            same = same && actual[i].Identical(expected[i]);
        if (same)
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << Text(actual) << " is not " << Text(expected);
}

} // namespace

TEST(ConvexHull, HullsOfPointSets) {
    const P a(0, 0), b(10, 0), c(10, 10), d(0, 10);
    struct Case {
        const char* name;
        std::vector<P> input;
        std::vector<P> hull;
    };
    // The expected hulls start at the point with the lowest y, on a tie the one with the greater
    // x, and run counter-clockwise: for the square that is b, c, d and a last.
    const Case cases[] = {
        {"square in strip order", {a, b, d, c}, {b, c, d, a}},
        {"square given clockwise", {a, d, c, b}, {b, c, d, a}},
        {"two lowest corners: the one with greater x leads", {d, c, a, b}, {b, c, d, a}},
        {"centre left inside", {a, b, c, d, P(5, 5)}, {b, c, d, a}},
        {"edge midpoint popped by the scan", {a, b, P(5, 0), c, d}, {b, c, d, a}},
        // (5, 10.0009) turns by 0.009 > 0.001 and survives the scan, but lies within 0.001 of the
        // line through its neighbours.
        {"nearly collinear outline point dropped", {a, b, c, P(5, 10.0009f), d}, {b, c, d, a}},
        {"equal points within the relative tolerance",
         {P(1000, 0), P(1000.005f, 0), P(1000, 10), P(990, 5)},
         {P(1000, 0), P(1000, 10), P(990, 5)}},
        {"a triangle", {P(0, 0), P(4, 1), P(1, 3)}, {P(0, 0), P(4, 1), P(1, 3)}},
        {"three collinear points", {P(0, 0), P(1, 1), P(2, 2)}, {}},
        {"all points equal within the tolerance", {P(3, 3), P(3.00001f, 3), P(3, 3.00002f), P(3, 3)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<P> out = {P(-1, -1)}; // cleared by every computation of three or more points
        ConvexHull2D(c.input).Compute(out);
        EXPECT_TRUE(SamePoints(out, c.hull));
    }
}

TEST(ConvexHull, DuplicatesAreEqualWithinTheSmallerMagnitudeTolerance) {
    struct Case {
        P a, b;
        std::size_t left;
    };
    // The cases bracket the tolerance: a difference of 0.005 at 1000 (5e-6 of the value) merges,
    // 0.0001 at 1 does not; beside zero 0.00001 merges and 0.00003 stays apart.
    for (const Case& c : {Case{P(1000, 0), P(1000.005f, 0), 1}, Case{P(1, 0), P(1.0001f, 0), 2},
                          Case{P(0, 0), P(0.00001f, 0), 1}, Case{P(0, 0), P(0.00003f, 0), 2}}) {
        // The repeated first point has to go in each case, so one entry is left if b merges and
        // two if it does not.
        ConvexHull2D hull({c.a, c.b, c.a});
        hull.RemoveDuplicates();
        ASSERT_EQ(hull.Entries().size(), c.left) << c.b.x;
        EXPECT_TRUE(hull.Entries()[0].point.Identical(c.a)); // the first of a group stays
    }
}

TEST(ConvexHull, FewerThanThreePointsLeaveTheOutputUntouched) {
    const std::vector<P> before = {P(7, 7), P(8, 8), P(9, 7)};
    for (const std::vector<P>& input :
         {std::vector<P>{}, std::vector<P>{P(1, 1)}, std::vector<P>{P(0, 0), P(5, 5)}}) {
        // Three points are preset, so clearing, appending or overwriting would show.
        std::vector<P> out = before;
        ConvexHull2D(input).Compute(out);
        EXPECT_TRUE(SamePoints(out, before));
    }
}

TEST(ConvexHull, ManyPointsGiveACounterClockwiseHullContainingThemAll) {
    // A ring of 60 points on a circle, shuffled, with 200 points inside.
    std::vector<P> points;
    // A fixed seed gives the same points on each run; the unsigned arithmetic wraps without
    // undefined behaviour.
    unsigned seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < 60; ++i) {
        const double angle = 2 * 3.14159265358979 * i / 60;
        points.push_back(P(float(100 * std::cos(angle)), float(100 * std::sin(angle))));
    }
    // Coordinates stay within -60 .. 60, so a point lies at most 84.9 from the centre, while the
    // ring's edges pass it at 100 x cos(3 degrees) = 99.86: no inner point can reach the hull.
    for (int i = 0; i < 200; ++i)
        points.push_back(P(120 * next() - 60, 120 * next() - 60));
    // next() returns 0 to 1 inclusive, so the chosen index lies in 0 .. i.
    for (std::size_t i = points.size() - 1; i > 0; --i)
        std::swap(points[i], points[std::size_t(next() * float(i))]);
    std::vector<P> hull;
    ConvexHull2D(points).Compute(hull);
    ASSERT_EQ(hull.size(), 60u);
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const P& p = hull[i];
        const P& q = hull[(i + 1) % hull.size()];
        EXPECT_TRUE(ConvexHull2D::IsCounterClockwise(p, q, hull[(i + 2) % hull.size()]));
        // The cross product is negative to the right of edge pq. An edge is 10.47 long, so -0.01
        // lets rounding place a point about 0.001 outside.
        for (const P& r : points)
            EXPECT_GE((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y), -1e-2f);
    }
}

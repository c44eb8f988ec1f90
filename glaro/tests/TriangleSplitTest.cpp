// Cutting triangle lists by the plane of another list.

#include "GeometryTestSupport.h"

#include <geometry/TriangleListRoles.h>
#include <geometry/TriangleSplit.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

// A splitter whose plane has the given normal through `through`: a square in that plane.
TriangleListPtr PlaneList(const KtVector3_32f& normal, const KtPoint3_32f& through) {
    KtVector3_32f n = normal;
    n.Normalise();
    // The helper axis must not be nearly parallel to n, or the cross product shrinks towards zero
    // and cannot be normalised. For n = (1, 0, 0) the y axis is taken, which gives u = (0, 0, -1)
    // and v = (0, 1, 0).
    KtVector3_32f u =
        std::fabs(n.x) < 0.9f ? KtVector3_32f(1, 0, 0).Cross(n) : KtVector3_32f(0, 1, 0).Cross(n);
    u.Normalise();
    KtVector3_32f v = n.Cross(u);
    const auto at = [&](float a, float b) {
        return KtPoint3_32f(through.x + a * u.x + b * v.x, through.y + a * u.y + b * v.y,
                            through.z + a * u.z + b * v.z);
    };
    // Strip order, with `through` as a corner and not the centre. Since u x v = n, turning from
    // the first edge to the second gives the wanted normal and not its opposite.
    auto list = MakeList({at(0, 0), at(5, 0), at(0, 5), at(5, 5)});
    EXPECT_TRUE(Near3(list->geometry.coordGenerator->Normal(), n));
    return list;
}

const std::vector<KtPoint3_32f> kUnitSquare = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0),
                                               KtPoint3_32f(0, 1, 0), KtPoint3_32f(1, 1, 0)};

std::pair<float, float> RangeOf(const std::vector<KtPoint3_32f>& points, float KtPoint3_32f::*axis) {
    float lo = points.front().*axis, hi = lo;
    for (const KtPoint3_32f& p : points) {
        lo = std::min(lo, p.*axis);
        hi = std::max(hi, p.*axis);
    }
    return {lo, hi};
}

} // namespace

TEST(IntersectTrianglePlane, CasesOfATriangleAgainstThePlaneZ0) {
    struct Case {
        const char* name;
        std::array<KtPoint3_32f, 3> triangle;
        int count;
        // Compared by index with the output, so their order counts; left empty where just the
        // count is checked.
        std::vector<KtPoint3_32f> points;
    };
    using P = KtPoint3_32f;
    const P a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    const auto t = [](P x, P y, P z) { return std::array<P, 3>{x, y, z}; };
    // Crossing points follow from the signed distances, here simply z: from z = -1 to z = 3 an
    // edge meets the plane a quarter of the way, so (0, 0, -1) to (4, 0, 3) gives (1, 0, 0). The
    // tolerance includes its bound, 0.001, while 0.002 is already off the plane.
    const Case cases[] = {
        {"all three on it", t(a, b, c), 3, {a, b, c}},
        {"one on it, two on one side", t(a, P(4, 0, 2), P(0, 4, 3)), 1, {a}},
        {"two on it", t(a, b, P(0, 4, -2)), 2, {a, b}},
        {"one on it, two on opposite sides", t(a, P(4, 0, 2), P(4, 4, -2)), 2, {a, P(4, 2, 0)}},
        {"none on it, two edges crossing",
         t(P(0, 0, -1), P(4, 0, 3), P(0, 4, 3)),
         2,
         {P(1, 0, 0), P(0, 1, 0)}},
        {"all on one side", t(P(0, 0, 1), P(4, 0, 2), P(0, 4, 0.002f)), 0, {}},
        {"within 0.001 counts as on it", t(P(0, 0, 0.0009f), P(4, 0, -0.0005f), P(0, 4, 0.001f)), 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<KtPoint3_32f, 3> out;
        ASSERT_EQ(IntersectTrianglePlane(c.triangle, {0, 0, 1}, {7, -3, 0}, out), c.count);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(Near3(out[i], c.points[i])) << i;
    }
}

TEST(SplitTriangleList, AStraightCutGivesTwoQuadPiecesWithTheSourceMapping) {
    const auto square = MakeList(kUnitSquare, ListFlags{.order = 7});
    const auto splitter = PlaneList({1, 0, 0}, {0.5f, 0, 0});
    TriangleListVector front, back;
    ASSERT_EQ(SplitTriangleList(square, splitter, front, back), 1);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    const auto frontRange = RangeOf(Positions(*front[0]), &KtPoint3_32f::x);
    const auto backRange = RangeOf(Positions(*back[0]), &KtPoint3_32f::x);
    EXPECT_NEAR(frontRange.first, 0.5f, 1e-5f);
    EXPECT_NEAR(frontRange.second, 1.0f, 1e-5f);
    EXPECT_NEAR(backRange.first, 0.0f, 1e-5f);
    EXPECT_NEAR(backRange.second, 0.5f, 1e-5f);

    for (const TriangleListPtr& piece : {front[0], back[0]}) {
        const auto& p = Positions(*piece);
        // The cut also crosses the strip's shared diagonal, at (0.5, 0.5). That point lies on the
        // straight side between (0.5, 0) and (0.5, 1), so it must not stay as a fifth corner.
        ASSERT_EQ(p.size(), 4u);
        // Strip order: the triangles (0, 1, 2) and (1, 2, 3) tile the piece without overlap.
        const auto area = [&](int i, int j, int k) {
            return 0.5f *
                   std::fabs((p[j].x - p[i].x) * (p[k].y - p[i].y) - (p[k].x - p[i].x) * (p[j].y - p[i].y));
        };
        EXPECT_NEAR(area(0, 1, 2) + area(1, 2, 3), 0.5f, 1e-5f);
        // On the unit square the generator's mapping is the position itself.
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(piece->geometry.texCoords[i].x, p[i].x, 1e-5f);
            EXPECT_NEAR(piece->geometry.texCoords[i].y, p[i].y, 1e-5f);
        }
        EXPECT_EQ(piece->geometry.coordGenerator, square->geometry.coordGenerator);
        EXPECT_EQ(OrderValue(*piece), 7);
        EXPECT_EQ(piece->OwnerID(), square->OwnerID());
        EXPECT_EQ(piece->geometry.originalCorners.size(), 4u);
        ASSERT_EQ(piece->attachments.size(), 1u);
    }
    const HalfPlane& cutFront = *front[0]->attachments[0];
    const HalfPlane& cutBack = *back[0]->attachments[0];
    EXPECT_TRUE(Near3(cutFront.normal, {1, 0, 0}));
    // Both half-planes describe one cut: centroid and segment agree and just the normal is
    // flipped, each pointing into its own piece.
    EXPECT_TRUE(cutBack.normal.Identical(cutFront.normal * -1.0f));
    EXPECT_TRUE(cutBack.centroid.Identical(cutFront.centroid));
    EXPECT_TRUE(cutBack.start.Identical(cutFront.start));
    EXPECT_TRUE(cutBack.end.Identical(cutFront.end));
    EXPECT_NEAR(std::fabs(cutFront.end.y - cutFront.start.y), 1.0f, 1e-5f);
    EXPECT_NEAR(cutFront.start.x, 0.5f, 1e-5f);
}

TEST(SplitTriangleList, ACornerCutGivesAPentagonAndATriangle) {
    const auto square = MakeList(kUnitSquare);
    square->attachments.push_back(std::make_shared<HalfPlane>());
    TriangleListVector front, back;
    // The cut is the line x + y = 0.25, from (0.25, 0) to (0, 0.25). The back keeps the corner (0,
    // 0) and these two points, the front the other three corners and the same two. The splitter's
    // square covers just one half of that line, so its plane does the cutting and not its extent.
    ASSERT_EQ(SplitTriangleList(square, PlaneList({1, 1, 0}, {0.125f, 0.125f, 0}), front, back), 1);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(Positions(*front[0]).size(), 5u);
    EXPECT_EQ(Positions(*back[0]).size(), 3u);
    EXPECT_EQ(front[0]->attachments.size(), 2u); // the source's half-planes, then the cut
    EXPECT_EQ(square->attachments.size(), 1u);   // the source is not changed
}

TEST(SplitTriangleList, ListsThatCannotBeCutAppendNothing) {
    const auto plane = PlaneList({1, 0, 0}, {0.5f, 0, 0});
    struct Case {
        const char* name;
        TriangleListPtr list, splitter;
    };
    auto twoPositions = MakeList(kUnitSquare);
    twoPositions->geometry.corners.resize(2);
    auto twoPositionSplitter = PlaneList({1, 0, 0}, {0.5f, 0, 0});
    twoPositionSplitter->geometry.corners.resize(2);
    // A strip whose first triangle is degenerate and lies in the plane x = 0.5; the rest crosses it.
    auto degenerate = MakeList(kUnitSquare);
    // One strip triangle with all three corners in the plane is enough to leave the whole list
    // uncut, even though the last triangle runs from x = 1 to x = 0.
    degenerate->geometry.corners = {KtPoint3_32f(0.5f, 0, 0), KtPoint3_32f(0.5f, 1, 0),
                                    KtPoint3_32f(0.5f, 0.5f, 0), KtPoint3_32f(1, 1, 0),
                                    KtPoint3_32f(0, 0, 0)};
    const Case cases[] = {
        {"within 0.001 on both sides",
         MakeList({{0.5005f, 0, 0}, {0.4992f, 0, 0}, {0.5005f, 1, 0}, {0.4992f, 1, 0}}), plane},
        {"all on one side", MakeList({{0.6f, 0, 0}, {2, 0, 0}, {0.6f, 1, 0}, {2, 1, 0}}), plane},
        {"a list with two positions", twoPositions, plane},
        {"a splitter with two positions", MakeList(kUnitSquare), twoPositionSplitter},
        {"a strip triangle lying in the plane", degenerate, plane},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New vectors for each case, so that empty ones prove this call appended nothing.
        TriangleListVector front, back;
        EXPECT_EQ(SplitTriangleList(c.list, c.splitter, front, back), 0);
        EXPECT_TRUE(front.empty());
        EXPECT_TRUE(back.empty());
    }
}

TEST(SplitTriangleList, ASideWhoseHullCollapsesGetsNoPiece) {
    // The cut passes 0.0005 inside the square's corner (1, 1): the front side is a sliver whose hull
    // collapses, the back side the rest.
    const auto square = MakeList(kUnitSquare);
    TriangleListVector front, back;
    // The corner (1, 1) is 0.0008 x sqrt(2), about 0.00113, away from the plane. That is just over
    // the 0.001 tolerance, so the corner counts as in front and the cut goes ahead, but the
    // sliver's legs are merely 0.0016 long.
    const KtPoint3_32f through(1 - 0.0008f, 1 - 0.0008f, 0);
    // 1 says that the list was cut, not how many pieces came out: here one side stays empty.
    EXPECT_EQ(SplitTriangleList(square, PlaneList({1, 1, 0}, through), front, back), 1);
    EXPECT_TRUE(front.empty());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_GE(Positions(*back[0]).size(), 3u);
}

TEST(SplitTriangleList, AConcaveListGivesConvexPieces) {
    // The strip's triangles cover the square (0..2)^2 less the notch (0, 0), (2, 0), (1, 1).
    auto notched = MakeList(kUnitSquare);
    notched->geometry.corners = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(0, 2, 0), KtPoint3_32f(1, 1, 0),
                                 KtPoint3_32f(2, 2, 0), KtPoint3_32f(2, 0, 0)};
    TriangleListVector front, back;
    ASSERT_EQ(SplitTriangleList(notched, PlaneList({0, 1, 0}, {0, 1.5f, 0}), front, back), 1);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    const auto stripArea = [](const std::vector<KtPoint3_32f>& p) {
        float area = 0;
        for (std::size_t k = 0; k + 2 < p.size(); ++k)
            area += 0.5f * std::fabs((p[k + 1].x - p[k].x) * (p[k + 2].y - p[k].y) -
                                     (p[k + 2].x - p[k].x) * (p[k + 1].y - p[k].y));
        return area;
    };
    // The lower piece is the hull of its side: the notch's reflex corner is gone and the notch filled.
    EXPECT_EQ(Positions(*back[0]).size(), 4u);
    // Above y = 1.5 the strip covers the full 2 x 0.5 = 1. Below, it covers 2, and the hull is the
    // rectangle 2 x 1.5 = 3, the filled notch adding 1.
    EXPECT_NEAR(stripArea(Positions(*back[0])), 3.0f, 1e-4f);
    EXPECT_NEAR(stripArea(Positions(*front[0])), 1.0f, 1e-4f);
}

TEST(SplitTriangleList, CutSegmentAndPieceStripOrder) {
    // The segment runs from the first point to the one farthest from it, 3 away here. The widest
    // pair, (1, 4, 1) and (1, -2, 1), is 6 apart but does not count.
    const auto [start, end] = CutSegment({{1, 1, 1}, {2, 1, 1}, {1, 4, 1}, {1, -2, 1}, {1, 1, 1}});
    EXPECT_TRUE(start.Identical({1, 1, 1}));
    EXPECT_TRUE(end.Identical({1, 4, 1})); // the first of the two farthest
    // Without a second, distinct point there is no segment, and the end is the origin rather than
    // the given point (3, 3, 3).
    EXPECT_TRUE(CutSegment({{3, 3, 3}}).second.Identical({0, 0, 0}));
    EXPECT_TRUE(CutSegment({{3, 3, 3}}).first.Identical({0, 0, 0}));
    EXPECT_TRUE(CutSegment({{3, 3, 3}, {3, 3, 3}}).second.Identical({0, 0, 0}));

    // The plane frame of this square is the identity about its centre (0.5, 0.5): hull point h maps
    // to (h.x + 0.5, h.y + 0.5, 0).
    const auto square = MakeList(kUnitSquare);
    using P2 = KtPoint2_32f;
    // The hulls are points on a line, so the x of a corner names the hull point it came from. The
    // order zigzags between both ends: for five points 0, 1, 4, 2, 3 gives the triangles (0, 1,
    // 4), (1, 4, 2) and (4, 2, 3), which tile a convex pentagon.
    for (const auto& [hull, order] :
         {std::pair<std::vector<P2>, std::vector<int>>{{P2(0, 0), P2(1, 0), P2(2, 0)}, {0, 1, 2}},
          {{P2(0, 0), P2(1, 0), P2(2, 0), P2(3, 0)}, {0, 1, 3, 2}},
          {{P2(0, 0), P2(1, 0), P2(2, 0), P2(3, 0), P2(4, 0)}, {0, 1, 4, 2, 3}}}) {
        const LayerGeometry piece = BuildPieceGeometry(square->geometry, hull);
        ASSERT_EQ(piece.corners.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_TRUE(Near3(piece.corners[i], {float(order[i]) + 0.5f, 0.5f, 0}))
                << hull.size() << " " << i;
    }
}

// Selection hit tests: the point and region testers, their 2D predicates and the segment against a
// triangle.

#include "GeometryTestSupport.h"

#include <geometry/HitTests.h>
#include <geometry/Segments2D.h>

#include <gtest/gtest.h>

using namespace oxel::glaro::lib;
using namespace geometrytest;
using P2 = KtPoint2_32f;

namespace {

// Split callback for projections whose triangles need no subdividing: it ignores its arguments and
// answers false for all three edges. The point and region tests therefore run on the corners
// exactly as given, and the pixel figures in this suite can be worked out by hand.
EdgeSplits NeverSplit(const VertexFormat&, const KtMatrix44_32f&, std::uint32_t, std::uint32_t,
                      const ViewFrustum*, const std::array<KtPoint3_32f, 3>&) {
    return {false, false, false};
}

// The clip-space quad of the selection checks, tested in screen space (mode 0).
TriangleListPtr ClipQuad(const kcore::KtID& owner = kcore::KtID::Generate(), float shift = 0.0f) {
    // The quad runs from -1 to 1 in x and y, so under the default clip matrix it fills the canvas,
    // and a shift of 0.5 moves it a quarter of the canvas width to the right. The default owner is
    // generated anew on each call, so quads made without an owner count as different objects in a
    // hit list.
    return MakeList({KtPoint3_32f(-1 + shift, -1, 0), KtPoint3_32f(1 + shift, -1, 0),
                     KtPoint3_32f(-1 + shift, 1, 0), KtPoint3_32f(1 + shift, 1, 0)},
                    ListFlags{.sortKind = 0, .owner = owner});
}

struct Canvas {
    KtMatrix44_32f clip;
    std::uint32_t width = 200, height = 100;
    // The projection keeps referring to this canvas's fields instead of holding its own numbers,
    // so the canvas has to outlive each tester built from it. A later change of width or height is
    // seen by testers that already exist.
    ScreenProjection Projection() const { return ScreenProjection{clip, width, height, NeverSplit}; }
};

} // namespace

TEST(PointHitTesters, ClicksOnTheClipSpaceQuad) {
    Canvas canvas;
    struct Case {
        float x, y;
        bool hit;
    };
    // On a 200 x 100 canvas the quad covers x 0..200 and y 0..100 with its borders included: x =
    // 200 still hits, x = 250 and y = -1 do not. The clicks at (30, 80) and (170, 20) fall on
    // opposite sides of the centre, so both halves of the quad get tested.
    for (const Case& c :
         {Case{100, 50, true}, Case{200, 50, true}, Case{250, 50, false}, Case{0.0005f, 0, true},
          Case{30, 80, true}, Case{170, 20, true}, Case{100, -1, false}}) {
        HitList hits;
        const auto quad = ClipQuad();
        PointHitTester(hits, canvas.Projection(), c.x, c.y)(quad);
        EXPECT_EQ(hits.Count(), c.hit ? 1u : 0u) << c.x << ", " << c.y;
    }
    // The canvas size is read when the test runs.
    HitList hits;
    const PointHitTester tester(hits, canvas.Projection(), 250, 50);
    // At width 200 the click at x = 250 lies past the right border. Widened to 300, the same quad
    // reaches x = 300 and the tester built beforehand must hit.
    canvas.width = 300;
    tester(ClipQuad());
    EXPECT_EQ(hits.Count(), 1u);
}

TEST(PointHitTesters, AnObjectIsListedOnceAndListsBackToFront) {
    Canvas canvas;
    const kcore::KtID owner = kcore::KtID::Generate();
    HitList hits;
    const PointHitTester tester(hits, canvas.Projection(), 100, 50);
    tester(ClipQuad(owner));
    // Shifted by 0.5 the quad covers pixels 50..250, so the click at x = 100 hits it too. The
    // count stays at 1 because both lists share an owner, not because the second one is missed.
    tester(ClipQuad(owner, 0.5f));
    EXPECT_EQ(hits.Count(), 1u);

    const auto a = ClipQuad(), b = ClipQuad(), c = ClipQuad();
    HitList ordered;
    const PointListHitTester lists(
        PointHitTester3D({0, 0, 1, 0, 0, -1}, ordered, canvas.Projection(), 100, 50));
    lists(TriangleListList{a, b, c});
    ASSERT_EQ(ordered.Count(), 3u);
    // The hits come out in the reverse of the order in which the lists were given, so the last
    // list, c, leads. Code that reads the first hit depends on this order.
    EXPECT_EQ(ordered[0], c->OwnerID());
    EXPECT_EQ(ordered[1], b->OwnerID());
    EXPECT_EQ(ordered[2], a->OwnerID());
}

TEST(PointHitTesters, WorldListsAreHitByThePickSegment) {
    Canvas canvas;
    // The square lies in the plane z = -5 and spans -2..2 in x and y. The click stays at (100, 50)
    // in each case below, so only the segment decides: x = 3 passes beside the square, and an end
    // at z = -4.9 stops 0.1 before it. A segment running within the plane itself is no hit.
    const auto plane = MakeList(SquareAt(-5, 4)); // mode 1: tested in world space
    struct Case {
        const char* name;
        std::array<float, 6> segment;
        bool hit;
    };
    const Case cases[] = {
        {"through the square", {0.5f, 0.5f, 10, 0.5f, 0.5f, -10}, true},
        {"from behind", {0.5f, 0.5f, -10, 0.5f, 0.5f, 10}, true},
        {"beside it", {3, 0.5f, 10, 3, 0.5f, -10}, false},
        {"stopping short", {0.5f, 0.5f, 10, 0.5f, 0.5f, -4.9f}, false},
        {"parallel to it", {-5, 0, -5, 5, 0, -5}, false},
    };
    for (const Case& c : cases) {
        HitList hits;
        PointHitTester3D(c.segment, hits, canvas.Projection(), 100, 50)(plane);
        EXPECT_EQ(hits.Count(), c.hit ? 1u : 0u) << c.name;
    }
    // A selection may supply its own world triangles.
    HitList hits;
    // This is the segment that hits in the first case above. The supplied function adds no floats
    // and returns 0, so there is no triangle to meet, which shows that its output replaces the
    // list's own corners.
    PointHitTester3D({0.5f, 0.5f, 10, 0.5f, 0.5f, -10}, hits, canvas.Projection(), 100, 50,
                     [](const TriangleList&, std::vector<float>&) { return 0; })(plane);
    EXPECT_TRUE(hits.IsEmpty());
}

TEST(SegmentTriangleIntersection, HitsAndRejections) {
    const float triangle[9] = {0, 0, 0, 4, 0, 0, 0, 4, 0};
    struct Case {
        const char* name;
        std::array<float, 6> segment;
        int result;
        KtPoint3_32f point;
    };
    // The triangle's long side is x + y = 4, so (3, 3) lies outside while (1, 1) lies inside.
    // Edges and segment ends count as hits. The slanted segment reaches z = 0 halfway, at (1, 1,
    // 0).
    const Case cases[] = {
        {"straight through", {1, 1, 3, 1, 1, -1}, 1, {1, 1, 0}},
        {"slanted", {0, 0, 2, 2, 2, -2}, 1, {1, 1, 0}},
        {"on an edge", {2, 0, 1, 2, 0, -1}, 1, {2, 0, 0}},
        {"ending on the plane", {1, 1, 2, 1, 1, 0}, 1, {1, 1, 0}},
        {"outside the triangle", {3, 3, 1, 3, 3, -1}, 0, {9, 9, 9}},
        {"short of the plane", {1, 1, 3, 1, 1, 0.01f}, 0, {9, 9, 9}},
        // Would cross at (2, 1, 0), but |D . N| = 0.0004 counts as parallel.
        {"nearly parallel", {0, 1, 0.00005f, 4, 1, -0.00005f}, 0, {9, 9, 9}},
        {"a point, not a segment", {1, 1, 0, 1, 1, 0}, 0, {9, 9, 9}},
    };
    for (const Case& c : cases) {
        // The point starts at a value no case can produce. Rejected cases expect it back
        // unchanged, so a caller may read the point only after a result of 1.
        KtPoint3_32f point(9, 9, 9);
        EXPECT_EQ(IntersectSegmentTriangle(c.segment.data(), triangle, point), c.result) << c.name;
        EXPECT_TRUE(Near3(point, c.point)) << c.name;
    }
}

TEST(RegionPredicates, RegionsAgainstAScreenTriangle) {
    const float triangle[6] = {10, 10, 50, 10, 10, 50};
    struct Case {
        const char* name;
        RegionCorners region;
        bool cornerIn, vertexIn, edgesCross;
    };
    // The first three rows are each caught by exactly one predicate, so none of the three can
    // stand in for another. The band holds points with x + y from 30 to 34, while the triangle's
    // vertices have sums of 20, 60 and 60: no vertex is inside, yet the edges cross. In the second
    // coinciding case the vertex (10, 50) does lie within the region, but the vertex test still
    // answers false.
    const Case cases[] = {
        {"inside the triangle", {P2(12, 12), P2(20, 12), P2(20, 20), P2(12, 20)}, true, false, false},
        {"around the triangle", {P2(0, 0), P2(100, 0), P2(100, 100), P2(0, 100)}, false, true, false},
        {"a band across a corner", {P2(0, 30), P2(30, 0), P2(32, 2), P2(2, 32)}, false, false, true},
        {"apart", {P2(60, 60), P2(70, 60), P2(70, 70), P2(60, 70)}, false, false, false},
        // Two coinciding corners: no vertex test, but the corner and crossing tests still run.
        {"first corners coincide, corner inside",
         {P2(15, 15), P2(15, 15), P2(80, 80), P2(15, 80)},
         true,
         false,
         true},
        {"first corners coincide, around",
         {P2(0, 0), P2(0, 0), P2(100, 100), P2(0, 100)},
         false,
         false,
         true},
        {"a corner on the triangle's edge",
         {P2(30, 10), P2(40, 0), P2(45, -5), P2(35, -5)},
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegionCornerInTriangle(c.region.data(), triangle), c.cornerIn);
        EXPECT_EQ(TriangleVertexInRegion(triangle, c.region.data()), c.vertexIn);
        EXPECT_EQ(TriangleRegionEdgesCross(triangle, c.region.data()), c.edgesCross);
    }
}

TEST(RegionPredicates, SegmentCrossings) {
    struct Case {
        const char* name;
        P2 a, b, c, d;
        int result;
        bool crosses;
    };
    // Result 1 is a single crossing, 0 none, and 2 marks segments on one line that touch or a
    // segment without length. Result 2 alone does not settle whether they cross: the touching pair
    // does, the degenerate one does not, although (1, 1) lies on the other segment. In the second
    // row the lines meet at (2, 2), past the first segment's end at (1, 1).
    const Case cases[] = {
        {"crossing", P2(0, 0), P2(4, 4), P2(0, 4), P2(4, 0), 1, true},
        {"only when extended", P2(0, 0), P2(1, 1), P2(0, 4), P2(4, 0), 0, false},
        {"touching on one line", P2(0, 0), P2(2, 0), P2(2, 0), P2(5, 0), 2, true},
        {"parallel on different lines", P2(0, 0), P2(2, 0), P2(0, 1), P2(2, 1), 0, false},
        {"apart on one line", P2(0, 0), P2(1, 0), P2(3, 0), P2(5, 0), 0, false},
        {"a degenerate segment", P2(1, 1), P2(1, 1), P2(0, 2), P2(2, 0), 2, false},
    };
    for (const Case& c : cases) {
        P2 x(-7, -7);
        EXPECT_EQ(IntersectSegments(c.a, c.b, c.c, c.d, x), c.result) << c.name;
        EXPECT_EQ(SegmentsCross2D(c.a, c.b, c.c, c.d), c.crosses) << c.name;
        if (c.result == 1 && c.crosses) {
            EXPECT_NEAR(x.x, 2, 1e-5f);
            EXPECT_NEAR(x.y, 2, 1e-5f);
        } else if (c.result != 1) {
            // The output point is written only for result 1, so it keeps its preset value for 2 as
            // well as for 0.
            EXPECT_TRUE(x.Identical(P2(-7, -7))) << c.name;
        }
    }
    EXPECT_FLOAT_EQ(DistanceToSegment(P2(0, 0), P2(4, 0), P2(2, 3)), 3);
    // The foot of the perpendicular from (7, 4) falls beyond the segment, so the distance runs to
    // the end (4, 0): the root of 3² + 4² is 5.
    EXPECT_FLOAT_EQ(DistanceToSegment(P2(0, 0), P2(4, 0), P2(7, 4)), 5);
}

TEST(RegionHitTesters, ScreenAndWorldLists) {
    Canvas canvas;
    const RegionCorners topLeft = {P2(10, 60), P2(40, 60), P2(40, 90), P2(10, 90)};
    const RegionCorners offCanvas = {P2(210, 10), P2(240, 10), P2(240, 40), P2(210, 40)};
    {
        HitList hits;
        RegionHitTester(hits, topLeft, canvas.Projection())(ClipQuad());
        // The region begins at x = 210, past the canvas width of 200. This quad has an owner of
        // its own, so a wrong hit would raise the count to 2 instead of being merged with the
        // first.
        RegionHitTester(hits, offCanvas, canvas.Projection())(ClipQuad());
        EXPECT_EQ(hits.Count(), 1u);
    }
    // A world list mapped through the view-projection: a square of side 0.5 about the origin of
    // clip space covers pixels 75..125 x 37.5..62.5.
    const auto world = MakeList(SquareAt(0, 0.5f));
    const RegionCorners middle = {P2(90, 40), P2(110, 40), P2(110, 60), P2(90, 60)};
    HitList hits;
    const RegionListHitTester lists(RegionHitTester3D(KtMatrix44_32f(), middle, hits, canvas.Projection()));
    lists(TriangleListList{world, ClipQuad()});
    EXPECT_EQ(hits.Count(), 2u);
    HitList none;
    // The region ends at x = 40, left of the square's first pixel at 75, so the same world list is
    // missed here.
    RegionHitTester3D(KtMatrix44_32f(), topLeft, none, canvas.Projection())(world);
    EXPECT_TRUE(none.IsEmpty());

    // Lists with two or fewer corners are never hit.
    auto thin = ClipQuad();
    // The region and the click used below both hit a full quad, so the misses come from the corner
    // count alone.
    thin->geometry.corners.resize(2);
    HitList nothing;
    RegionHitTester(nothing, topLeft, canvas.Projection())(thin);
    PointHitTester(nothing, canvas.Projection(), 100, 50)(thin);
    EXPECT_TRUE(nothing.IsEmpty());
}

// Faces, segment and ray tests, contact choice and the swept-face test of the colliders.
#include "CuboidFaces.h"
#include "GeometryTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/lib/Collision.h>
#include <pyrel/lib/Intersection.h>
#include <pyrel/lib/PyrelRandom.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace pyreltest {
namespace {

using namespace oxel::pyrel::lib;

// The six faces of an axis-aligned box with those half sizes around a centre.
QuadList Box(float hw, float hh, float hd, KtPoint3_32f centre = KtPoint3_32f()) {
    std::array<KtPoint3_32f, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[i] = KtPoint3_32f(centre.x + ((i & 1) ? hw : -hw), centre.y + ((i & 2) ? hh : -hh),
                                  centre.z + ((i & 4) ? hd : -hd));
    QuadList faces;
    oxel::pyrel::detail::CuboidFaces(corners, faces);
    return faces;
}

KtPoint3_64f P(double x, double y, double z) {
    return KtPoint3_64f(x, y, z);
}

TEST(Quad3D, TheBoxFacesPointOutwardsAndADegenerateFaceKeepsItsTinyNormal) {
    const QuadList faces = Box(100, 50, 25);
    const KtVector3_64f outward[6] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(faces[i].HasUnitNormal()) << i;
        EXPECT_EQ(faces[i].Normal.x, outward[i].x) << i;
        EXPECT_EQ(faces[i].Normal.y, outward[i].y) << i;
        EXPECT_EQ(faces[i].Normal.z, outward[i].z) << i;
    }
    const Quad3D flat(P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(1, 1, 0));
    EXPECT_FALSE(flat.HasUnitNormal());
    EXPECT_EQ(flat.Normal.Length(), 0.0);
    // The triangles share the diagonal c0-c2.
    EXPECT_EQ(faces[0].Second.V0.x, faces[0].First.V0.x);
    EXPECT_EQ(faces[0].Second.V1.z, faces[0].First.V2.z);
}

TEST(AlmostEqual, IsRelativeToTheSmallerMagnitude) {
    EXPECT_TRUE(AlmostEqual(1.0, 1.0 + 1e-12, 1e-12));
    EXPECT_FALSE(AlmostEqual(0.0, 2e-12, 1e-12));
    EXPECT_TRUE(AlmostEqual(1e6, 1e6 + 1e-7, 1e-12));
    EXPECT_FALSE(AlmostEqual(1e6, 1e6 + 1e-5, 1e-12));
    EXPECT_TRUE(AlmostEqual(1.0f, 1.000005f, 1e-5f));
}

TEST(Intersection, ASegmentMayStopAHundredthShortAndANearlyParallelOneNeverHits) {
    const Quad3D top = Box(100, 100, 100)[0];
    struct Case {
        const char* name;
        KtPoint3_64f from, to;
        int hits;
        KtPoint3_32f at;
    };
    const Case cases[] = {
        {"through the diagonal: both triangles", P(0, 300, 0), P(0, 50, 0), 2, {0, 100, 0}},
        {"stopping 0.005 short", P(0, 300, 0), P(0, 100.005, 0), 2, {0, 100, 0}},
        {"stopping 0.02 short", P(0, 300, 0), P(0, 100.02, 0), 0, {}},
        {"starting 0.005 behind", P(0, 99.995, 0), P(0, -100, 0), 2, {0, 100, 0}},
        {"one triangle", P(50, 300, -20), P(50, 50, -20), 1, {50, 100, -20}},
        {"leaving counts too", P(50, 50, -20), P(50, 300, -20), 1, {50, 100, -20}},
        {"beside the face", P(150, 300, 0), P(150, 50, 0), 0, {}},
        {"parallel within 0.001", P(-200, 100, 0), P(200, 100.0004, 0), 0, {}},
        {"zero length on the face", P(10, 100, 10), P(10, 100, 10), 0, {}},
    };
    for (const Case& c : cases) {
        PointList hits;
        EXPECT_EQ(Intersection::SegmentIntersectingQuad(c.from, c.to, top, hits), c.hits > 0) << c.name;
        ASSERT_EQ(int(hits.Count()), c.hits) << c.name;
        for (const KtPoint3_32f& hit : hits)
            ExpectNear(hit, c.at);
    }
}

// The quick miss before the triangle tests must never drop a hit: its box has to hold the hits
// that the slack allows far outside small faces, thin ones and quads that are not flat.
TEST(Intersection, TheQuickMissNeverDropsAHitOfTheTriangleTests) {
    struct Face {
        const char* name;
        Quad3D quad;
    };
    const Face faces[] = {
        {"large", Box(100, 100, 100)[0]},
        {"tiny", Box(0.05f, 0.05f, 0.05f)[3]},
        {"sheared", Quad3D(P(-40, 5, -30), P(60, 25, -10), P(20, 15, 50), P(-80, -5, 30))},
        {"a sliver", Quad3D(P(0, 0, 0), P(1000, 0, 0), P(1000, 0.01, 0), P(0, 0.01, 0))},
        {"a little bent", Quad3D(P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0.001))},
        {"bent beyond bounds", Quad3D(P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 3))},
    };
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Face& f : faces) {
        const Quad3D& q = f.quad;
        ASSERT_TRUE(q.HasUnitNormal()) << f.name;
        // A third of the segments start anywhere in a region half again as large as the box of
        // possible hits (of the corners when that box is unbounded); the others cross the face's
        // plane near it or well beside it, a half of them within a few thousandths of parallel,
        // where the slack reaches farthest.
        KtPoint3_64f low = q.Corners[0], high = q.Corners[0];
        for (const KtPoint3_64f& c : q.Corners)
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
        const bool bounded = std::isfinite(q.Reach.Low.x);
        KtPoint3_64f centre, half;
        for (int k = 0; k < 3; ++k) {
            const double lo = bounded ? q.Reach.Low[k] : low[k], hi = bounded ? q.Reach.High[k] : high[k];
            centre[k] = (lo + hi) / 2.0;
            half[k] = 0.75 * (hi - lo) + 1.0;
        }
        const KtVector3_64f e1 = Between(q.Corners[0], q.Corners[1]),
                            e3 = Between(q.Corners[0], q.Corners[3]);
        const double size = e1.Length() + e3.Length();
        int missed = 0, hit = 0, hitOutsideCorners = 0;
        for (int i = 0; i < 30000; ++i) {
            KtPoint3_64f a, b;
            if (i % 3 == 0) {
                for (int k = 0; k < 3; ++k) {
                    a[k] = centre[k] + half[k] * unit(engine);
                    b[k] = a[k] + half[k] * unit(engine) * (i % 2 ? 1.0 : 0.05);
                }
            } else {
                const double spread = i % 3 == 1 ? 3.0 : 60.0;
                const double alpha = 0.5 + spread * unit(engine), beta = 0.5 + spread * unit(engine);
                KtVector3_64f d(unit(engine), unit(engine), unit(engine));
                if (i % 2) {
                    d = e1 * unit(engine) + e3 * unit(engine);
                    d = d * (1.0 / d.Length()) + q.Normal * (0.001 * (1.0 + unit(engine)));
                }
                d = d * (size * (0.5 + unit(engine)) / d.Length());
                for (int k = 0; k < 3; ++k) {
                    const double x = q.Corners[0][k] + alpha * e1[k] + beta * e3[k];
                    a[k] = x - d[k];
                    b[k] = x + d[k] * (0.5 + unit(engine));
                }
            }
            PointList quick, full;
            const bool answer = Intersection::SegmentIntersectingQuad(a, b, q, quick);
            const bool first = Intersection::SegmentIntersectingTriangle(a, b, q.First, q.Normal, full);
            const bool second = Intersection::SegmentIntersectingTriangle(a, b, q.Second, q.Normal, full);
            ASSERT_EQ(answer, first || second) << f.name << " " << i;
            ASSERT_EQ(quick.Count(), full.Count()) << f.name << " " << i;
            for (std::size_t h = 0; h < quick.Count(); ++h)
                ASSERT_TRUE(quick[h].Identical(full[h])) << f.name << " " << i;
            missed += Intersection::SegmentMissesReach(a, b, q) ? 1 : 0;
            hit += answer ? 1 : 0;
            for (const KtPoint3_32f& point : full)
                for (int k = 0; k < 3; ++k)
                    hitOutsideCorners += point[k] < low[k] - 0.02 || point[k] > high[k] + 0.02 ? 1 : 0;
        }
        EXPECT_GT(hit, 20) << f.name;
        EXPECT_EQ(missed > 1000, bounded) << f.name;
        if (std::string(f.name) == "tiny") {
            EXPECT_GT(hitOutsideCorners, 0) << "the slack reaches beyond the corners";
        }
    }
    EXPECT_FALSE(std::isfinite(faces[5].quad.Reach.Low.x));
    // The reach of a whole box holds the reach of each face; of no faces, nothing.
    const QuadList box = Box(0.05f, 0.05f, 0.05f);
    const SegmentReach all = Intersection::ReachOf(box);
    for (const Quad3D& face : box)
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(all.Low[k], face.Reach.Low[k]);
            EXPECT_GE(all.High[k], face.Reach.High[k]);
        }
    EXPECT_TRUE(Intersection::SegmentMissesReach(Intersection::BoxOfSegment(P(0, 0, 0), P(1, 1, 1)),
                                                 Intersection::ReachOf(QuadList())));
    // A segment with a NaN or an infinity in it never hits.
    const Quad3D& top = faces[0].quad;
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        PointList hits;
        EXPECT_FALSE(Intersection::SegmentIntersectingQuad(P(0, 300, 0), P(bad, 50, 0), top, hits));
        EXPECT_EQ(hits.Count(), 0u);
    }
}

// A quad whose last corner is its first has a second triangle without area: along the diagonal the
// tests once gave it a hit at NaN (and a ray a crossing at NaN), which no caller can use.
TEST(Intersection, ATriangleWithoutAreaIsNeverHit) {
    const Quad3D folded(P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 0, 0));
    ASSERT_TRUE(folded.HasUnitNormal());
    PointList hits;
    EXPECT_TRUE(Intersection::SegmentIntersectingQuad(P(5, 5, 5), P(5, 5, -5), folded, hits));
    ASSERT_EQ(hits.Count(), 1u);
    EXPECT_TRUE(hits[0].Identical(KtPoint3_32f(5, 5, 0)));
    PointList64 crossings;
    Intersection::RayIntersectingCuboid(P(5, 5, 5), KtVector3_64f(0, 0, -1), QuadList{folded}, crossings);
    ASSERT_EQ(crossings.Count(), 1u);
    EXPECT_EQ(crossings[0].z, 0.0);
}

TEST(Intersection, DuplicatePointsAgreeWithinARelativeTrillionthInEveryComponent) {
    struct Case {
        PointList64 points;
        bool duplicates;
    };
    const Case cases[] = {
        {{}, false},
        {{P(1, 2, 3)}, false},
        {{P(1, 2, 3), P(4, 5, 6), P(1, 2, 3 + 1e-12)}, true},
        {{P(1, 2, 3), P(1, 2, 3.001)}, false},
        {{P(1e6, 0, 0), P(1e6 + 1e-7, 0, 0)}, true},
        {{P(0, 0, 0), P(0, 0, 2e-12)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Intersection::HasDuplicatePoints(c.points), c.duplicates) << c.points.Count();
}

TEST(Collision, MovementIntoTheBoxCollidesAtTheNearestEntryLeavingDoesNot) {
    const QuadList box = Box(100, 100, 100);
    KtPoint3_32f point(-1, -1, -1);
    KtVector3_32f normal(-1, -1, -1);
    ASSERT_TRUE(Collision::IsCollidingWithCuboid({0, 300, 0}, {0, 50, 0}, box, point, normal));
    ExpectNear(point, {0, 100, 0});
    ExpectNear(normal, {0, 1, 0});

    // Right through the box: the face entered, not the one left.
    ASSERT_TRUE(Collision::IsCollidingWithCuboid({0, 0, 300}, {0, 0, -300}, box, point, normal));
    ExpectNear(point, {0, 0, 100});
    ExpectNear(normal, {0, 0, 1});

    // Through the edge between +y and +x: both faces at the same distance, their normals merged.
    ASSERT_TRUE(Collision::IsCollidingWithCuboid({150, 150, 0}, {50, 50, 0}, box, point, normal));
    ExpectNear(point, {100, 100, 0});
    ExpectNear(normal, {0.70710677f, 0.70710677f, 0});

    point = KtPoint3_32f(7, 7, 7);
    normal = KtVector3_32f(7, 7, 7);
    EXPECT_FALSE(Collision::IsCollidingWithCuboid({0, 50, 0}, {0, 300, 0}, box, point, normal));
    EXPECT_FALSE(Collision::IsCollidingWithCuboid({-300, 100.5f, 0}, {300, 100.5f, 0}, box, point, normal));
    EXPECT_TRUE(point.Identical(KtPoint3_32f(7, 7, 7)) && normal.Identical(KtVector3_32f(7, 7, 7)));

    EXPECT_TRUE(Collision::IsMaskingCuboid({0, 300, 0}, {0, 50, 0}, box));
    EXPECT_TRUE(Collision::IsMaskingCuboid({0, 50, 0}, {0, 300, 0}, box));
    EXPECT_FALSE(Collision::IsMaskingCuboid({0, 50, 0}, {0, 60, 0}, box));
}

TEST(Collision, DegenerateFacesAreNeverHit) {
    // Depth 0: the four faces around the z extent have no area.
    const QuadList flat = Box(100, 100, 0);
    int degenerate = 0;
    for (const Quad3D& face : flat)
        degenerate += face.HasUnitNormal() ? 0 : 1;
    EXPECT_EQ(degenerate, 4);
    PointList hits;
    EXPECT_FALSE(Intersection::SegmentIntersectingQuad(P(0, 300, 0), P(0, 50, 0), flat[0], hits));
    EXPECT_FALSE(Collision::IsMaskingCuboid({0, 300, 0}, {0, 50, 0}, flat));
    // The two faces with area still mask a segment through them.
    EXPECT_TRUE(Collision::IsMaskingCuboid({0, 0, 50}, {0, 0, -50}, flat));
    KtPoint3_32f point;
    EXPECT_FALSE(Collision::IsSweptByQuad({0, 110, 0}, flat[0], Box(100, 130, 0)[0], point));
}

TEST(Collision, ContactChoiceTakesTheFirstAtTheExtremeAndMergesOnlyThoseAtIt) {
    const ContactList nearest = {{{5, 0, 0}, {1, 0, 0}}, {{0, 3, 0}, {0, 1, 0}}, {{0, 0, 3}, {0, 0, 1}}};
    const Contact n = Collision::NearestContact({0, 0, 0}, nearest);
    EXPECT_TRUE(n.Point.Identical(KtPoint3_32f(0, 3, 0)));
    ExpectNear(n.Normal, {0, 0.70710677f, 0.70710677f});

    const ContactList farthest = {{{5, 0, 0}, {1, 0, 0}}, {{0, 3, 0}, {0, 1, 0}}, {{0, 0, 5}, {0, 0, 1}}};
    const Contact f = Collision::FarthestContact({0, 0, 0}, farthest);
    EXPECT_TRUE(f.Point.Identical(KtPoint3_32f(5, 0, 0)));
    ExpectNear(f.Normal, {0.70710677f, 0, 0.70710677f});

    // One contact: its normal as it is.
    const Contact single = Collision::NearestContact({0, 0, 0}, {{{1, 1, 1}, {0, 2, 0}}});
    EXPECT_TRUE(single.Normal.Identical(KtVector3_32f(0, 2, 0)));
}

TEST(Collision, MergedNormalsCountEqualNormalsOnceAndLeaveACancelledSumAlone) {
    struct Case {
        RankedNormalList normals;
        KtVector3_32f merged;
    };
    const Case cases[] = {
        // Equal normals (also within 1e-5, and apart in the list) count once.
        {{{1, {0, 1, 0}}, {1, {1, 0, 0}}, {1, {0, 1.000001f, 0}}}, {0.70710677f, 0.70710677f, 0}},
        {{{1, {1, 0, 0}}, {1, {1, 0, 0}}}, {1, 0, 0}},
        // Opposite normals cancel; the near-zero sum is not normalised.
        {{{1, {1, 0, 0}}, {1, {-1, 0, 0}}}, {0, 0, 0}},
        {{{1, {0, 0, 1}}, {1, {0, 0, -1}}, {1, {0, 0.000004f, 0}}}, {0, 0.000004f, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(Collision::MergedNormal(c.normals), c.merged, 1e-7f);
}

TEST(Collision, AFaceThatMovedOverAPointPushesItOntoTheFace) {
    const QuadList before = Box(100, 100, 100);
    const QuadList after = Box(100, 100, 100, {0, 30, 0});
    struct Case {
        KtPoint3_32f p;
        bool swept;
        KtPoint3_32f pushed;
    };
    const Case cases[] = {
        {{10, 110, 20}, true, {10, 130, 20}},
        {{10, 130, 20}, true, {10, 130, 20}},      // on the face now: met at distance 0
        {{10, 100.005f, 20}, true, {10, 130, 20}}, // just behind the face before
        {{10, 140, 20}, false, {}},                // still in front of it
        {{10, 99, 20}, false, {}},                 // already behind it before it moved
        {{150, 110, 20}, false, {}},               // beside the swept volume
    };
    for (const Case& c : cases) {
        KtPoint3_32f point(-1, -1, -1);
        EXPECT_EQ(Collision::IsSweptByQuad(c.p, before[0], after[0], point), c.swept) << c.p.y;
        if (c.swept)
            ExpectNear(point, c.pushed);
        else
            EXPECT_TRUE(point.Identical(KtPoint3_32f(-1, -1, -1)));
    }

    KtPoint3_32f point;
    KtVector3_32f normal;
    ASSERT_TRUE(Collision::IsSweptByCuboid({10, 110, 20}, before, after, point, normal));
    ExpectNear(point, {10, 130, 20});
    ExpectNear(normal, {0, 1, 0});
    // A box that did not move sweeps nothing.
    EXPECT_FALSE(Collision::IsSweptByCuboid({10, 110, 20}, after, after, point, normal));
}

TEST(Collision, ARayAlongTheDiagonalIsCastAgainInTheSameJitteredDirections) {
    // The first jitter: three outputs of MT19937 seeded with 1 over [-0.1, 0.1].
    std::mt19937 generator(1);
    const KtVector3_32f r = RandomVector(generator, -0.1f, 0.1f);
    ExpectNear(r, {-0.016595602f, 0.099437f, 0.044064902f}, 1e-7f);

    // (10, 110, 10) lies under the top face's diagonal x = z, so the +y ray hits both of its
    // triangles at one point; the first jittered cast hits once.
    const QuadList before = Box(100, 100, 100);
    const QuadList after = Box(100, 100, 100, {0, 30, 0});
    PointList64 hits;
    Intersection::RayIntersectingCuboid(P(10, 110, 10), KtVector3_64f(0, 1, 0), {after[0]}, hits);
    EXPECT_TRUE(Intersection::HasDuplicatePoints(hits));

    KtPoint3_32f first, second;
    ASSERT_TRUE(Collision::IsSweptByQuad({10, 110, 10}, before[0], after[0], first));
    ASSERT_TRUE(Collision::IsSweptByQuad({10, 110, 10}, before[0], after[0], second));
    ExpectNear(first, {10, 130, 10});
    EXPECT_TRUE(first.Identical(second));
}

} // namespace
} // namespace pyreltest

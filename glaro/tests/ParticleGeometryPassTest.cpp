// The particle geometry pass: motion corners of the extra samples, the subdivision decision with its
// size and sliver rules, and the clipping of edges to the frustum.

#include "GeometryTestSupport.h"

#include <geometry/ParticleGeometryPass.h>

#include <gtest/gtest.h>

using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

// Looking down -z from (0, 0, 10): near plane at z = 9, far at z = -90.
ViewFrustumPtr Perspective(float fov = 1.0f) {
    auto f = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 10), 0, 0, 0, KtPoint3_32f(), 1.0f,
                                                      100.0f, fov, 1.0f);
    f->UpdateProjection();
    return f;
}

ViewFrustumPtr Orthographic() {
    auto f = std::make_shared<OrthographicViewFrustum>(KtPoint3_32f(0, 0, 10), 0, 0, 0, KtPoint3_32f(), 1.0f,
                                                       100.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    f->UpdateProjection();
    return f;
}

Camera RenderView(const ViewFrustumPtr& frustum, std::uint32_t size = 400) {
    Camera view;
    view.frustum = frustum;
    view.imagePlaneWidth = view.imagePlaneHeight = size;
    return view;
}

// A motion-blurred particle quad of 4 x 2 with one translation per sample.
TriangleListPtr Particle(int samples) {
    std::vector<KtMatrix44_32f> models;
    for (int i = 0; i < samples; ++i)
        models.push_back(KtMatrix44_32f::Translation(float(10 * i), 0, 0));
    return MakeList(
        {KtPoint3_32f(0, 0, 0), KtPoint3_32f(4, 0, 0), KtPoint3_32f(0, 2, 0), KtPoint3_32f(4, 2, 0)},
        ListFlags{.kind = TriangleList::ParticleKind, .perInstance = true}, models);
}

} // namespace

TEST(TriangleNeedsSplit, SizeOnScreenAndSlivers) {
    // Orthographic box of 2 x 2 on 400 x 400 pixels: one unit is 200 pixels.
    const KtMatrix44_32f clipEye = Orthographic()->ClipEyeMatrix();
    struct Case {
        const char* name;
        std::array<KtPoint3_32f, 3> points;
        bool result;
        std::array<bool, 3> splits;
    };
    const Case cases[] = {
        {"every edge within 200 pixels",
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(0.6f, 0, 0), KtPoint3_32f(0, 0.6f, 0)},
         false,
         {false, false, false}},
        {"one edge just above",
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1.01f, 0, 0), KtPoint3_32f(0, 0.5f, 0)},
         true,
         {true, true, false}},
        {"exactly 200 is not above",
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0), KtPoint3_32f(0, 0.1f, 0)},
         true,
         {false, true, false}},
        {"a sliver 0.03 high",
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(3, 0, 0), KtPoint3_32f(1, 0.03f, 0)},
         false,
         {false, false, false}},
    };
    for (const Case& c : cases) {
        std::array<bool, 3> splits{true, true, true};
        EXPECT_EQ(TriangleNeedsSplit(200, clipEye, 400, 400, nullptr, c.points, splits), c.result) << c.name;
        EXPECT_EQ(splits, c.splits) << c.name;
    }
}

TEST(TriangleNeedsSplit, OnlyAPerspectiveFrustumClipsFirst) {
    // An edge from the centre of view to far off the side: on screen it ends at the frustum's side.
    const auto perspective = Perspective(0.5f);
    const std::array<KtPoint3_32f, 3> points = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(400, 0, 0),
                                                KtPoint3_32f(0, 0.5f, 0)};
    std::array<bool, 3> splits;
    // Unclipped the far end projects to x = 400 / (10 tan 0.25) = 157 in NDC: huge.
    EXPECT_TRUE(TriangleNeedsSplit(200, perspective->ClipEyeMatrix(), 400, 400, nullptr, points, splits));
    EXPECT_TRUE(splits[0]);
    // Clipped at the right plane the long edges span half the screen: 199.5 pixels, not more.
    EXPECT_FALSE(
        TriangleNeedsSplit(200, perspective->ClipEyeMatrix(), 399, 400, perspective.get(), points, splits));
    EXPECT_EQ(splits, (std::array<bool, 3>{false, false, false}));
    // An orthographic frustum never clips: the same edge counts whole.
    const auto box = Orthographic();
    EXPECT_TRUE(TriangleNeedsSplit(200, box->ClipEyeMatrix(), 400, 400, box.get(), points, splits));
    EXPECT_TRUE(splits[0]);
}

TEST(ClipEdgeToFrustum, EndsMoveOntoTheNearestPlane) {
    const auto f = Perspective();
    // From inside (z = 0) out through the near plane (z = 9).
    KtPoint3_32f start(0, 0, 0), end(0, 0, 20);
    ASSERT_TRUE(IsInsideFrustum(*f, start));
    ASSERT_FALSE(IsInsideFrustum(*f, end));
    EXPECT_TRUE(ClipEdgeToFrustum(*f, true, false, start, end));
    EXPECT_TRUE(start.Identical({0, 0, 0}));
    EXPECT_NEAR(end.z, 9.0f, 0.001f);

    // Both ends inside: nothing to do.
    KtPoint3_32f a(0, 0, 0), b(0.1f, 0.1f, -5);
    EXPECT_FALSE(ClipEdgeToFrustum(*f, true, true, a, b));
    EXPECT_TRUE(a.Identical({0, 0, 0}));
    EXPECT_TRUE(b.Identical({0.1f, 0.1f, -5}));

    // An edge lying in the near plane gives that plane no candidate: its end goes to a side plane.
    const float half = std::tan(0.5f);
    KtPoint3_32f inPlane0(0, 0, 9), inPlane1(5, 0, 9);
    EXPECT_TRUE(ClipEdgeToFrustum(*f, true, false, inPlane0, inPlane1));
    EXPECT_NEAR(inPlane1.x, half, 1e-4f);
    EXPECT_NEAR(inPlane1.z, 9.0f, 1e-5f);

    // Both outside, crossing the volume: each end moves to the crossing nearest to it.
    KtPoint3_32f left(-100, 0, 0), right(100, 0, 0);
    EXPECT_TRUE(ClipEdgeToFrustum(*f, false, false, left, right));
    EXPECT_NEAR(left.x, -10 * half, 1e-3f);
    EXPECT_NEAR(right.x, 10 * half, 1e-3f);
}

TEST(ParticleGeometryPass, MotionCornersOfTheExtraSamples) {
    const auto view = Perspective();
    std::vector<ViewFrustumPtr> samples(5, view);

    const auto twoSamples = Particle(2);
    BuildParticleMotionCorners(*twoSamples, samples);
    for (const KtPoint3_32f& p : twoSamples->instanceCorners)
        EXPECT_TRUE(p.Identical({0, 0, 0}));

    // Five samples: three corner sets, sample 4 first, each the 4 x 2 quad placed by its sample.
    const auto five = Particle(5);
    BuildParticleMotionCorners(*five, samples);
    ASSERT_EQ(five->instanceCorners.size(), 20u);
    for (int k = 0; k < 3; ++k) {
        const float x = float(10 * (4 - k));
        const KtPoint3_32f expected[4] = {KtPoint3_32f(x, 0, 0), KtPoint3_32f(x + 4, 0, 0),
                                          KtPoint3_32f(x, 2, 0), KtPoint3_32f(x + 4, 2, 0)};
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(Near3(five->instanceCorners[std::size_t(4 * k + c)], expected[c])) << k << " " << c;
    }
    for (std::size_t i = 12; i < 20; ++i)
        EXPECT_TRUE(five->instanceCorners[i].Identical({0, 0, 0}));

    // A moving camera: each sample's corners are seen from the first sample's camera.
    std::vector<ViewFrustumPtr> moving;
    for (int i = 0; i < 5; ++i) {
        auto f = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, float(i), 10), 0, 0, 0,
                                                          KtPoint3_32f(), 1.0f, 100.0f, 1.0f, 1.0f);
        f->UpdateProjection();
        moving.push_back(f);
    }
    const auto seen = Particle(5);
    BuildParticleMotionCorners(*seen, moving);
    EXPECT_TRUE(Near3(seen->instanceCorners[0], {40, -4, 0}));
}

TEST(ParticleGeometryPass, OnlyParticleListsAreTouched) {
    const auto view = Perspective();
    const Camera render = RenderView(view);
    auto layer = MakeList(SquareAt(0, 30), ListFlags{.perInstance = true},
                          std::vector<KtMatrix44_32f>(5, KtMatrix44_32f()));
    auto big = Particle(1);
    big->geometry.corners = {KtPoint3_32f(-3, -3, 0), KtPoint3_32f(3, -3, 0), KtPoint3_32f(-3, 3, 0),
                             KtPoint3_32f(3, 3, 0)};
    auto small = Particle(1);
    small->geometry.corners = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(0.1f, 0, 0), KtPoint3_32f(0, 0.1f, 0),
                               KtPoint3_32f(0.1f, 0.1f, 0)};
    small->geometry.subdivide = true;
    big->geometry.subdivide = false;
    RunParticleGeometryPass({layer, big, small}, {view}, render);
    EXPECT_TRUE(layer->geometry.subdivide) << "left as built";
    EXPECT_TRUE(layer->instanceCorners.empty());
    EXPECT_TRUE(big->geometry.subdivide);
    EXPECT_FALSE(small->geometry.subdivide);
}

TEST(ParticleGeometryPass, TheParallelPassMatchesTheSerialLoop) {
    const auto view = Perspective();
    std::vector<ViewFrustumPtr> samples;
    for (int i = 0; i < 4; ++i) {
        auto f = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(float(i), 0, 10), 0, 0.01f * float(i),
                                                          0, KtPoint3_32f(), 1.0f, 100.0f, 1.0f, 1.0f);
        f->UpdateProjection();
        samples.push_back(f);
    }
    const Camera render = RenderView(view, 1920);
    const auto build = [] {
        TriangleListVector batch;
        for (int i = 0; i < 10000; ++i) {
            std::vector<KtMatrix44_32f> models;
            for (int s = 0; s < 4; ++s)
                models.push_back(
                    KtMatrix44_32f::Translation(float(i % 50) - 25, float(i % 37) - 18, -float(i % 60))
                        .Rotate(0, 0, 1, 0.1f * float(s)));
            const float size = 0.05f + float(i % 13);
            batch.push_back(
                MakeList({KtPoint3_32f(0, 0, 0), KtPoint3_32f(size, 0, 0), KtPoint3_32f(0, size, 0),
                          KtPoint3_32f(size, size, 0)},
                         ListFlags{.kind = i % 5 == 0 ? TriangleList::LayerKind : TriangleList::ParticleKind,
                                   .perInstance = i % 2 == 0},
                         models));
        }
        return batch;
    };
    const TriangleListVector parallel = build(), serial = build();
    RunParticleGeometryPass(parallel, samples, render);
    RunParticleGeometryPassSerially(serial, samples, render);
    int subdivided = 0;
    for (std::size_t i = 0; i < parallel.size(); ++i) {
        ASSERT_EQ(parallel[i]->geometry.subdivide, serial[i]->geometry.subdivide) << i;
        subdivided += parallel[i]->geometry.subdivide;
        ASSERT_EQ(parallel[i]->instanceCorners.size(), serial[i]->instanceCorners.size());
        for (std::size_t k = 0; k < parallel[i]->instanceCorners.size(); ++k)
            ASSERT_TRUE(parallel[i]->instanceCorners[k].Identical(serial[i]->instanceCorners[k])) << i;
    }
    EXPECT_GT(subdivided, 0);
    EXPECT_LT(subdivided, 10000);
}

// Quad Warp: the growth to the corners' box, the rectangle drawn unchanged, trapezoids and a bow
// tie against a CPU model of the inverse bilinear mapping, and corners on one point giving a
// transparent frame without NaN.

#include "QuadWarp.h"

#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace oxel::plugintest;
using oxel::modules::quad_warp::ComputeWarp;
using oxel::modules::quad_warp::WarpSetup;
using Corners = std::array<std::array<float, 2>, 4>;

namespace {

// Source and target share this edge length, so with corner coordinates measured from the centre, y
// up, the frame spans -16 to 16.
constexpr int kSize = 32;

// The layer position (0..1) the warp reads at frame point L, or none.
std::optional<std::array<float, 2>> Model(const WarpSetup& w, float lx, float ly, float sqrtMult) {
    // b and c are linear in the frame point and belong to (a / 2)t² + bt + c = 0, whose root t is
    // the position along one axis of the layer; s then follows from t.
    const float b = w.b0 - ly * w.mrVecs[0] + ly * w.mrVecs[2] + lx * w.mrVecs[1] - lx * w.mrVecs[3];
    const float c = w.c0 - ly * w.mrVecs[2] + lx * w.mrVecs[3];
    const auto sFor = [&](float t) {
        const float divisor = t * w.mrVecs[0] + (1 - t) * w.mrVecs[2];
        // The x equation gives s unless its divisor is close to zero, where the y equation takes
        // over. If that divisor is zero too, the result is infinite or NaN.
        if (std::fabs(divisor) > 0.0001f)
            return (lx - w.qp[1] - t * w.qp[0]) / divisor;
        return (ly - w.qp[3] - t * w.qp[2]) / (t * w.mrVecs[1] + (1 - t) * w.mrVecs[3]);
    };
    // Written as a negated range test so that NaN, which fails both comparisons, counts as
    // outside.
    const auto outside = [](float v) { return !(v >= 0.0f && v <= 1.0f); };
    float s, t;
    // Without a quadratic term the root formula below would divide by zero, so the linear equation
    // is solved instead.
    if (w.a == 0.0f) {
        t = -c / b;
        s = sFor(t);
    } else {
        // w.a is twice the quadratic coefficient, hence 2ac instead of 4ac here and a division by
        // a instead of 2a below.
        const float d = b * b - 2 * w.a * c;
        if (d < 0)
            return std::nullopt;
        t = -b / w.a + sqrtMult * std::sqrt(d) / w.a;
        s = sFor(t);
        // The second root is tried only when the first misses the layer. Where both lie inside, as
        // in the overlap of a folded shape, sqrtMult therefore decides which one is seen.
        if (outside(s) || outside(t)) {
            t = -b / w.a - sqrtMult * std::sqrt(d) / w.a;
            s = sFor(t);
        }
    }
    if (outside(s) || outside(t))
        return std::nullopt;
    // Keeps 0 and 1 in place and shifts what lies between: a depth of 1 changes nothing, while a
    // depth of 2 takes 0.5 to 0.5 / 1.5, a third.
    s = s / (w.perspectiveDepth[0] + s - w.perspectiveDepth[0] * s);
    t = t / (w.perspectiveDepth[1] + t - w.perspectiveDepth[1] * t);
    return std::array<float, 2>{s, t};
}

class QuadWarpThroughTheHost : public ::glaro::testing::GlTest {
protected:
    FakeHost host{oxel::modules::quad_warp::Definition()};
    Texture source{Gradient(kSize, kSize)};

    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(host.Load(), 1);
    }
    // The order is top left, top right, bottom left, bottom right, not a walk round the outline;
    // ComputeWarp must be given the same order.
    void SetCorners(const Corners& c) {
        const char* keys[4] = {"topLeftPoint", "topRightPoint", "bottomLeftPoint", "bottomRightPoint"};
        for (int i = 0; i < 4; ++i)
            host.Set(keys[i], FakeHost::Point{c[i][0], c[i][1]});
    }
    ImageRGBAF Render() {
        Target target(kSize, kSize);
        EffectRecord record(source.Record(), target, kSize, kSize);
        EXPECT_EQ(host.Render(record.record), 1);
        EXPECT_TRUE(StateContractHolds(target.FrameBuffer(), target.Record()));
        return target.Read();
    }
    // Compares the pixels whose nine sub-samples all land inside the shape with the model.
    void ExpectModel(const Corners& corners, bool perspective, float sqrtMult, const std::string& name) {
        // The caller must already have set the same corners and perspective on the host, since
        // only the model receives these arguments.
        const WarpSetup warp = ComputeWarp(corners, perspective);
        const ImageRGBAF image = Render();
        int compared = 0;
        for (int y = 1; y < kSize - 1; ++y)
            for (int x = 1; x < kSize - 2; ++x) {
                const float lx = (x + 0.5f) / kSize, ly = 1.0f - (y + 0.5f) / kSize;
                bool inside = true;
                // The samples are the centre and points half a pixel away, so pixels cut by an
                // edge, whose alpha may be partial, are skipped. The centre is among them, so the
                // model has a value when it is dereferenced below.
                for (int dy = -1; dy <= 1 && inside; ++dy)
                    for (int dx = -1; dx <= 1 && inside; ++dx)
                        inside =
                            Model(warp, lx + dx * 0.5f / kSize, ly + dy * 0.5f / kSize, sqrtMult).has_value();
                if (!inside)
                    continue;
                const auto st = *Model(warp, lx, ly, sqrtMult);
                ++compared;
                EXPECT_NEAR(image.At(x, y)[0], st[0], 1.5f / kSize) << name << " at " << x << ", " << y;
                EXPECT_NEAR(image.At(x, y)[1], st[1], 1.5f / kSize) << name << " at " << x << ", " << y;
                EXPECT_NEAR(image.At(x, y)[3], 1.0f, 1e-3f) << name << " at " << x << ", " << y;
            }
        // Keeps the test from passing without having compared anything.
        EXPECT_GT(compared, 50) << name;
    }
};

TEST_F(QuadWarpThroughTheHost, GrowthReachesTheCornersBox) {
    const auto growth = [&](float aspect, bool squarePixels) {
        tagOxelRenderContext record{};
        record.width = 640;
        record.height = 480;
        record.pixelAspect = aspect;
        record.isGradeOrText = squarePixels;
        std::array<int, 4> g{};
        record.growLeft = &g[0];
        record.growRight = &g[1];
        record.growTop = &g[2];
        record.growBottom = &g[3];
        EXPECT_EQ(host.Send(9, &record), 1);
        return g;
    };
    // No corners are set, so the defaults are measured. Their box runs from -280 to 250 across a
    // half width of 320: 280 - 320 = -40 and 250 - 320 = -70, negative where the box stops short
    // of the frame.
    EXPECT_EQ(growth(1, false), (std::array<int, 4>{-40, -70, 60, 90}));
    // Corners in square pixels on a frame of aspect 2: x halved, -140 ... 125.
    EXPECT_EQ(growth(2, true), (std::array<int, 4>{-180, -195, 60, 90}));
}

TEST_F(QuadWarpThroughTheHost, ARectangleShowsTheLayerUnchanged) {
    SetCorners({{{-16, 16}, {16, 16}, {-16, -16}, {16, -16}}});
    // The exact zero matters, because the model chooses its linear branch by comparing a with 0.
    EXPECT_EQ(ComputeWarp({{{-16, 16}, {16, 16}, {-16, -16}, {16, -16}}}, true).a, 0.0f);
    ImageRGBAF expected(kSize, kSize);
    const Pixels g = Gradient(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            SetPixel(expected, x, y, {g.At(x, y)[0], g.At(x, y)[1], g.At(x, y)[2], g.At(x, y)[3]});
    EXPECT_TRUE(ImageNear(Render(), expected, 1.01f / kSize, "quad-warp-rectangle"));
}

TEST_F(QuadWarpThroughTheHost, TrapezoidsAndABowTieFollowTheInverseBilinearModel) {
    const Corners trapezoid = {{{-16, 16}, {16, 16}, {-8, -16}, {8, -16}}};
    SetCorners(trapezoid);
    for (bool perspective : {false, true}) {
        host.Set("isPerspective", perspective);
        ExpectModel(trapezoid, perspective, 1.0f, perspective ? "trapezoid-perspective" : "trapezoid");
    }
    // The right edge is upside down, its top corner at 0 and its bottom corner at 10, so the top
    // and bottom edges cross at about x = 8.4.
    const Corners bowTie = {{{-16, 16}, {16, 0}, {-16, -16}, {16, 10}}};
    SetCorners(bowTie);
    // The trapezoid loop left perspective switched on.
    host.Set("isPerspective", false);
    for (bool flip : {false, true}) {
        host.Set("flipOrder", flip);
        ExpectModel(bowTie, false, flip ? -1.0f : 1.0f, flip ? "bow-tie-flipped" : "bow-tie");
    }
}

TEST_F(QuadWarpThroughTheHost, CornersOnOnePointGiveATransparentFrame) {
    // All edges have zero length here, which leaves the inverse mapping nothing to divide by. The
    // exact comparison with 0 below also fails on NaN.
    SetCorners({{{3, 3}, {3, 3}, {3, 3}, {3, 3}}});
    for (bool perspective : {false, true}) {
        host.Set("isPerspective", perspective);
        const ImageRGBAF image = Render();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(image.At(x, y)[i], 0.0f) << x << ", " << y;
    }
}

class QuadWarpRealHost : public ::glaro::testing::GlTest {};

TEST_F(QuadWarpRealHost, RendersTheDefaultShape) {
    RealHost host;
    auto plugin = host.Effect(L"Quad Warp");
    ASSERT_TRUE(plugin);
    auto instance = host.NewEffectInstance(plugin);
    // With an opaque white source, the output shows coverage alone.
    Texture source{Pixels(kSize, kSize, {1, 1, 1, 1})};
    Target target{kSize, kSize};
    // The default corners' box is the whole output: its corners lie outside the shape.
    const ImageRGBAF image = host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                               {.width = kSize, .height = kSize});
    EXPECT_PIXEL_NEAR(image, 0, 0, {0, 0, 0, 0}, 0.0f);
    EXPECT_PIXEL_NEAR(image, 16, 16, {1, 1, 1, 1}, 1e-3f);
}

} // namespace

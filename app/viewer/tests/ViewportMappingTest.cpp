// The pane's point conversions and the pick-segment/plane intersections.

#include <composition/ProjectToViewport.h>
#include <viewer/ViewportMapping.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace oxel::ui::viewer;

// Floats between 1024 and 2048 lie about 0.00012 apart, so a result of 1080 has to come out exact
// to pass.
constexpr float kTolerance = 1e-4f;

// The pane is w by h and the canvas cw by ch. Values are given by position, so the order of the
// fields matters.
struct Placement {
    int w, h, cw, ch;
    KtPoint2_32f pan;
    float zoom;
    double aspect;
};

// Both points name the same spot. Widget y grows downwards and canvas y upwards: with kHalf,
// canvas (0, 0) is (-960, -540) from the canvas centre, halved to (-480, -270), which lands at
// widget (500 - 480, 300 + 270) = (20, 570).
struct MappingCase {
    const char* name;
    Placement view;
    KtPoint2_32f widget;
    KtPoint2_32f canvas;
};

// A 1920 x 1080 canvas shown at half size in a 1000 x 600 pane.
const Placement kHalf{1000, 600, 1920, 1080, KtPoint2_32f(0, 0), 0.5f, 1.0};

TEST(ViewportMappingTest, WidgetAndCanvasPointsMapBothWays) {
    Placement wide = kHalf;
    // The aspect stretches x alone: the left edge, 960 canvas pixels from the centre, lies 960 *
    // 0.5 * 2 = 960 widget pixels left of 500, at -460, outside the pane.
    wide.aspect = 2.0;
    Placement panned = kHalf;
    panned.pan = KtPoint2_32f(10, 20);
    const MappingCase cases[] = {
        {"centre", kHalf, KtPoint2_32f(500, 300), KtPoint2_32f(960, 540)},
        {"bottom left corner", kHalf, KtPoint2_32f(20, 570), KtPoint2_32f(0, 0)},
        {"top left corner", kHalf, KtPoint2_32f(20, 30), KtPoint2_32f(0, 1080)},
        {"pixel aspect 2", wide, KtPoint2_32f(-460, 300), KtPoint2_32f(0, 540)},
        // A pan of (10, 20) (y up) moves the widget point by (+10, -20).
        {"panned centre", panned, KtPoint2_32f(510, 280), KtPoint2_32f(960, 540)},
        {"panned corner", panned, KtPoint2_32f(30, 550), KtPoint2_32f(0, 0)},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement& v = c.view;
        const KtPoint2_32f canvas = MapPoint(c.widget, v.w, v.h, v.cw, v.ch, v.pan, v.zoom, v.aspect);
        EXPECT_NEAR(canvas.x, c.canvas.x, kTolerance);
        EXPECT_NEAR(canvas.y, c.canvas.y, kTolerance);
        const KtPoint2_32f widget =
            MapCanvasToWidget(c.canvas, v.w, v.h, v.cw, v.ch, v.pan, v.zoom, v.aspect);
        EXPECT_NEAR(widget.x, c.widget.x, kTolerance);
        EXPECT_NEAR(widget.y, c.widget.y, kTolerance);
    }
}

TEST(ViewportMappingTest, SingularPlacementThrowsOnlyWhenInverted) {
    const KtPoint2_32f pan(10, 20);
    // Zoom 0 flattens both axes and aspect 0 only x; either one leaves a matrix with no inverse.
    for (const auto& [zoom, aspect] : {std::pair{0.0f, 1.0}, std::pair{1.0f, 0.0}}) {
        try {
            MapPoint(KtPoint2_32f(5, 5), 1000, 600, 1920, 1080, pan, zoom, aspect);
            ADD_FAILURE() << "a singular placement was inverted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "You are trying to invert a matrix in MapPoint that is not invertible.");
        }
    }
    // Zoom 0 squeezes the whole canvas onto the pane centre, moved by the pan.
    for (const KtPoint2_32f& canvas : {KtPoint2_32f(0, 0), KtPoint2_32f(1920, 1080), KtPoint2_32f(-7, 33)}) {
        const KtPoint2_32f widget = MapCanvasToWidget(canvas, 1000, 600, 1920, 1080, pan, 0.0f, 1.0);
        EXPECT_NEAR(widget.x, 510.0f, kTolerance);
        EXPECT_NEAR(widget.y, 280.0f, kTolerance);
    }
}

KtMatrix44_32f PerspectiveClipEye() {
    // A frustum (near 1, far 100, 90 degrees) looking down -z from (0, 0, 10), turned a little.
    const float n = 1.0f, f = 100.0f;
    // Written row by row. The last row makes w' = -z, so the division shrinks what is far away. At
    // z = -1 the depth is (101 - 200) / 99 = -1 over 1; at z = -100 it is (10100 - 200) / 99 = 100
    // over 100, or 1.
    KtMatrix44_32f projection(
        {1.0f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, -(f + n) / (f - n), -2.0f * f * n / (f - n), 0, 0, -1.0f, 0});
    KtMatrix44_32f eye;
    // The translation reaches a point first and the rotation after it, so the turn is about the
    // eye and leaves it at (0, 0, 10). The distance check in the round-trip test relies on that.
    eye.Rotate(0, 1, 0, 0.2f).Translate(0, 0, -10.0f);
    return projection * eye;
}

TEST(ViewportMappingTest, WorldPointsSurviveTheRoundTripThroughCanvasAndWidget) {
    const KtMatrix44_32f clipEye = PerspectiveClipEye();
    for (const KtPoint3_32f& world :
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1.5f, -2, 3), KtPoint3_32f(-3, 1, -20)}) {
        const KtPoint3_32f canvas = oxel::ui::composition::ProjectToViewport(640, 360, clipEye, world);
        const KtPoint3_32f back = MapCanvasToWorld(canvas, 640, 360, clipEye);
        EXPECT_NEAR(back.x, world.x, 1e-3f * (1 + std::fabs(world.x)));
        EXPECT_NEAR(back.y, world.y, 1e-3f * (1 + std::fabs(world.y)));
        EXPECT_NEAR(back.z, world.z, 1e-3f * (1 + std::fabs(world.z)));

        const KtPoint2_32f widget =
            MapWorldToWidget(world, 800, 500, 640, 360, KtPoint2_32f(3, -4), 1.25f, 1.0, clipEye);
        // A widget point has no depth, so the canvas depth is put back beside it; without it the
        // point would stand for a whole line of sight. The tolerance is ten times that of the
        // direct trip, and z isn't compared.
        const KtPoint3_32f again = MapWidgetToWorld(KtPoint3_32f(widget.x, widget.y, canvas.z), 800, 500, 640,
                                                    360, KtPoint2_32f(3, -4), 1.25f, 1.0, clipEye);
        EXPECT_NEAR(again.x, world.x, 1e-2f * (1 + std::fabs(world.x)));
        EXPECT_NEAR(again.y, world.y, 1e-2f * (1 + std::fabs(world.y)));
    }
    // Depth 0 lies on the near plane: one unit in front of the eye at z = 10.
    const KtPoint3_32f nearPoint =
        MapCanvasToWorld(KtPoint3_32f(320, 180, 0), 640, 360, PerspectiveClipEye());
    // (320, 180) is the canvas centre, on the axis of view, where the distance from the eye equals
    // the near distance whatever the turn. Other points of the near plane are farther away.
    const KtPoint3_32f eyeToPoint(nearPoint.x, nearPoint.y, nearPoint.z - 10.0f);
    EXPECT_NEAR(
        std::sqrt(eyeToPoint.x * eyeToPoint.x + eyeToPoint.y * eyeToPoint.y + eyeToPoint.z * eyeToPoint.z),
        1.0f, 1e-3f);
}

TEST(ViewportMappingTest, SingularClipEyeThrowsItsOwnText) {
    // The zero scale loses y, so the determinant is 0.
    const KtMatrix44_32f singular = KtMatrix44_32f::Scaling(1, 0, 1);
    try {
        MapCanvasToWorld(KtPoint3_32f(1, 1, 0), 10, 10, singular);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Clip eye matrix could not be inverted.");
    }
    try {
        UnprojectCanvasPoint(10, 10, singular, KtPoint3_32f(1, 1, 0));
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot convert to world coordinates.");
    }
}

TEST(ViewportMappingTest, TransformPointInPlaceDividesOnlyByANonZeroW) {
    KtMatrix44_32f noW;
    noW(3, 3) = 0.0f; // w' = 0 for every point with the last row (0, 0, 0, 0)
    KtPoint3_32f p(2, 4, 6);
    TransformPointInPlace(noW, p);
    EXPECT_TRUE(p.Identical(KtPoint3_32f(2, 4, 6)));

    // A default matrix is the identity, so the 2 in the corner gives w' = 2 and (2, 4, 6) becomes
    // (1, 2, 3). Halving is exact in floats, which is why Identical can be used.
    KtMatrix44_32f halfW;
    halfW(3, 3) = 2.0f;
    KtPoint3_32f q(2, 4, 6);
    TransformPointInPlace(halfW, q);
    EXPECT_TRUE(q.Identical(KtPoint3_32f(1, 2, 3)));
}

TEST(ViewportMappingTest, SegmentsMeetThePlaneZEqualsZero) {
    const KtVector3_32f n(0, 0, 1);
    const KtPoint3_32f q(0, 0, 0);
    struct Case {
        const char* name;
        KtPoint3_32f s0, s1;
        // The number returned tells how much of the result is filled: one hit goes to result[0],
        // and 2 means that the segment lies in the plane and both its ends are stored.
        int expected;
    } const cases[] = {
        {"crosses at the middle", {0, 0, 1}, {0, 0, -1}, 1},
        {"ends before the plane", {0, 0, 1}, {0, 0, 2}, 0},
        {"lies in the plane", {0, 0, 0}, {1, 0, 0}, 2},
        {"parallel above it", {0, 0, 0.5f}, {1, 0, 0.5f}, 0},
        {"touches it with its end", {3, 2, 1}, {3, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentPlaneResult result{};
        EXPECT_EQ(IntersectSegmentWithPlaneAt(c.s0, c.s1, n, q, result), c.expected);
        // Comparing x and y with s0 works because every segment here with one hit runs parallel to
        // z. A slanted case would need its own expected point.
        if (c.expected == 1) {
            EXPECT_NEAR(result[0].x, c.s0.x, kTolerance);
            EXPECT_NEAR(result[0].y, c.s0.y, kTolerance);
            EXPECT_NEAR(result[0].z, 0.0f, kTolerance);
        } else if (c.expected == 2) {
            EXPECT_TRUE(result[0].Identical(c.s0));
            EXPECT_TRUE(result[1].Identical(c.s1));
        }
    }
    // The same plane by three points, tilted normal included: z = x.
    SegmentPlaneResult result{};
    // The edges (0, 1, 0) and (1, 0, 1) give the normal (1, 0, -1). At x = 2 the plane stands at z
    // = 2, 0.7 of the way from -5 to 5.
    EXPECT_EQ(IntersectSegmentWithPlane({2, 0, -5}, {2, 0, 5}, {0, 0, 0}, {0, 1, 0}, {1, 0, 1}, result), 1);
    EXPECT_NEAR(result[0].z, 2.0f, kTolerance);
    // The distance is signed: negative on the side the normal points away from.
    EXPECT_NEAR(PlaneDistance(n, q, KtPoint3_32f(5, 5, -3)), -3.0f, kTolerance);
}

TEST(ViewportMappingTest, PickingOnAPlane) {
    // The flat projection of a 640 x 360 frame (square pixels): world (0, 0) at the frame centre.
    KtMatrix44_32f flat =
        KtMatrix44_32f({2.0f / 640, 0, 0, -1, 0, 2.0f / 360, 0, -1, 0, 0, -2, -1, 0, 0, 0, 1});
    // With this shift x' = 2 * (x + 320) / 640 - 1, so x = 0 gives 0 and x = 10 gives 0.03125.
    flat.Translate(320, 180, 0);
    const KtPoint2_32f pan(0, 0);

    KtPoint3_32f out(7, 7, 7);
    // The pane shows the frame 1:1: the widget centre is world (0, 0), 10 pixels right is x = 10.
    ASSERT_TRUE(PickPointOnPlane(KtPoint2_32f(330, 180), {0, 0, 0}, {100, 0, 0}, {100, 100, 0}, 640, 360, 640,
                                 360, pan, 1.0f, 1.0, flat, false, out));
    EXPECT_NEAR(out.x, 10.0f, 1e-3f);
    EXPECT_NEAR(out.y, 0.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);

    out = KtPoint3_32f(7, 7, 7);
    EXPECT_FALSE(PickPointOnPlane(KtPoint2_32f(330, 180), {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 640, 360, 640, 360,
                                  pan, 1.0f, 1.0, flat, false, out));
    EXPECT_TRUE(out.Identical(KtPoint3_32f(7, 7, 7))) << "collinear plane points leave out alone";

    // A plane z = 5 that the flat pick segment (z from 1 to -1) never reaches.
    EXPECT_FALSE(PickPointOnPlane(KtPoint2_32f(330, 180), {0, 0, 5}, {100, 0, 5}, {100, 100, 5}, 640, 360,
                                  640, 360, pan, 1.0f, 1.0, flat, false, out));
    // out still held (7, 7, 7) before this call, so the zeros show that a missed plane resets it,
    // unlike collinear points.
    EXPECT_TRUE(out.Identical(KtPoint3_32f(0, 0, 0)));
}

} // namespace

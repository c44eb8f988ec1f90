// The wipes and Iris through the real host, and Iris's fan builder on its own.

#include "Iris.h"

#include <plugintest/TransitionTestSupport.h>

#include <cmath>

using namespace oxel::plugintest;
using oxel::modules::iris::BuildIrisFans;
using oxel::modules::iris::IrisSegments;
using oxel::modules::iris::IrisShape;

namespace {

class Wipes : public TransitionTest {};

TEST_F(Wipes, TheLinearWipesSoftEdgeSweepsAcrossTheFrame) {
    // Share of the incoming clip per column at half time. The 2 px edge is centred on x = 4, so it
    // ramps from 3 to 5: column 3, centre 3.5, gets (3.5 - 3) / 2 = 0.25, and column 4 gets 0.75.
    const float weights[8] = {0, 0, 0, 0.25f, 0.75f, 1, 1, 1};
    const auto edge = Picture(8, 4, [&](int x, int) { return Mix(kRed, kBlue, weights[x]); });
    const auto set = [](oxel::project::PropertyManager& p) {
        p.SetStaticValue("angle", 90.0f);
        p.SetStaticValue("edgeWidth", 2.0f);
    };
    // Clips that fill their textures, and clips allocated 11 x 7 for 8 x 4 (p = coordinate / max).
    for (int pad : {0, 3}) {
        const Texture a(8, 4, kRed, GL_RGBA32F, pad), b(8, 4, kBlue, GL_RGBA32F, pad);
        const std::string name = "linear-wipe-pad-" + std::to_string(pad);
        EXPECT_TRUE(ImageNear(Render(L"Linear Wipe", a, b, At(0.5f), set), edge, kFloatTolerance, name));
        // At both ends the soft edge must lie wholly off the frame. Were it still centred on the
        // right border here, its ramp would run from 7 to 9 and tint column 7 with 0.25 of blue.
        EXPECT_TRUE(ImageNear(Render(L"Linear Wipe", a, b, At(0.0f), set), Filled(8, 4, kRed),
                              kFloatTolerance, name));
        EXPECT_TRUE(ImageNear(Render(L"Linear Wipe", a, b, At(1.0f), set), Filled(8, 4, kBlue),
                              kFloatTolerance, name));
    }
}

TEST_F(Wipes, ATransitionWithoutLengthShowsTheIncomingClip) {
    const Texture a(8, 4, kRed), b(8, 4, kBlue);
    TransitionFrame frame;
    // With start equal to end, progress taken as elapsed time over length would be 0 / 0. The
    // transition has to count as finished, not as yet to begin.
    frame.time = frame.start = frame.cut = frame.end = 500;
    for (const wchar_t* name :
         {L"Linear Wipe", L"Radial Wipe", L"Cross Dissolve", L"Additive Dissolve", L"Push"})
        EXPECT_TRUE(ImageNear(Render(name, a, b, frame), Filled(8, 4, kBlue), kFloatTolerance, "zero-length"))
            << std::string(name, name + std::wcslen(name));
}

TEST_F(Wipes, TheRadialWipeTurnsAboutItsCornerWithAFivePixelEdge) {
    const Texture a(8, 20, kRed), b(8, 20, kBlue);
    // The band is five pixels deep and sampled at pixel centres: 0.5 / 5 = 0.1, 1.5 / 5 = 0.3, up
    // to 4.5 / 5 = 0.9. The sixth entry is the ramp held at 1.
    const float weights[6] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f}; // from the top row down
    // Rows count from the bottom, so 19 - y is the distance from the top row: y = 19 reads 0.1 and
    // y = 15 reads 0.9. The bound keeps the index inside the six weights; the rows below are fully
    // B already at time 0.
    const auto start =
        Picture(8, 20, [&](int, int y) { return Mix(kRed, kBlue, 19 - y < 6 ? weights[19 - y] : 1.0f); });
    const auto corner = [](oxel::project::PropertyManager& p) { p.SetStaticValue("corner", 0); };
    EXPECT_TRUE(ImageNear(Render(L"Radial Wipe", a, b, At(0.0f), corner), start, kFloatTolerance,
                          "radial-wipe-start"));
    EXPECT_TRUE(ImageNear(Render(L"Radial Wipe", a, b, At(1.0f), corner), Filled(8, 20, kBlue),
                          kFloatTolerance, "radial-wipe-end"));
    // Reversed, it runs backwards turned by half a turn: it starts with the band along the left edge
    // and ends on B as well.
    const auto reverse = [](oxel::project::PropertyManager& p) { p.SetStaticValue("reverse", true); };
    // The same ramp, now across columns: x = 0 reads 0.1 and x = 4 reads 0.9. Columns 5 to 7 are
    // plain B, and x = 6 or 7 would index past the array without the test.
    const auto reversedStart =
        Picture(8, 20, [&](int x, int) { return Mix(kRed, kBlue, x < 5 ? weights[x] : 1.0f); });
    EXPECT_TRUE(ImageNear(Render(L"Radial Wipe", a, b, At(0.0f), reverse), reversedStart, kFloatTolerance,
                          "radial-wipe-reversed-start"));
    EXPECT_TRUE(ImageNear(Render(L"Radial Wipe", a, b, At(1.0f), reverse), Filled(8, 20, kBlue),
                          kFloatTolerance, "radial-wipe-reversed-end"));
}

TEST_F(Wipes, TheClockWipeSweepsFromStraightUpTowardsTheRight) {
    const Texture a(8, 8, kRed), b(8, 8, kBlue);
    struct Case {
        float t;
        bool reverse;
        std::function<bool(int, int)> showsB;
    };
    // Quarter turns put the hand on the boundary between pixels 3 and 4, so no pixel is cut and
    // plain comparisons describe the picture. Since y grows upwards, a quarter of the way B fills
    // the upper right, and at 0.75 only the upper left still shows A.
    const Case cases[] = {
        {0.25f, false, [](int x, int y) { return x >= 4 && y >= 4; }},
        {0.5f, false, [](int x, int) { return x >= 4; }},
        {0.75f, false, [](int x, int y) { return !(x < 4 && y >= 4); }},
        {0.5f, true, [](int x, int) { return x < 4; }},
    };
    for (const Case& c : cases) {
        const auto expected = Picture(8, 8, [&](int x, int y) { return c.showsB(x, y) ? kBlue : kRed; });
        EXPECT_TRUE(ImageNear(
            Render(L"Clock Wipe", a, b, At(c.t),
                   [&](oxel::project::PropertyManager& p) { p.SetStaticValue("reverse", c.reverse); }),
            expected, kFloatTolerance, "clock-wipe-" + std::to_string(int(c.t * 100))));
    }
}

TEST(IrisFans, EachSideIsOneFanOfAtLeastTwelveSegments) {
    // The three values fit 256 / sides rounded down, but not below 12: 256 / 8 = 32, 256 / 3 = 85,
    // and 256 / 22 = 11 is raised to 12.
    EXPECT_EQ(IrisSegments(8), 32);
    EXPECT_EQ(IrisSegments(3), 85);
    EXPECT_EQ(IrisSegments(22), 12);
    for (int sides : {3, 8}) {
        IrisShape shape;
        shape.sides = sides;
        const auto fans = BuildIrisFans(shape, 20.0f, 50.0f, 40.0f, 100.0f, 80.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        // Each fan holds its centre and one more rim point than it has segments: 8 x (32 + 2) =
        // 272 vertices for the octagon, 3 x (85 + 2) = 261 for the triangle. The loop relies on
        // this layout to find the centres.
        ASSERT_EQ(fans.size(), std::size_t(sides) * (IrisSegments(sides) + 2));
        // A straight-edged polygon grown until its nearest rim point lies on the circle of radius R.
        float nearest = 1e9f;
        for (std::size_t i = 0; i < fans.size(); ++i) {
            // Every fan begins with its centre, at indices 0, 34, 68 and so on for eight sides.
            // Centres are left out of the minimum, which they would pull down to 0.
            const bool centre = i % (IrisSegments(sides) + 2) == 0;
            const float d = std::hypot(fans[i].x - 50.0f, fans[i].y - 40.0f);
            if (centre) {
                EXPECT_FLOAT_EQ(fans[i].s1, 0.0f);
                continue;
            }
            nearest = std::min(nearest, d);
            EXPECT_NEAR(fans[i].s1, d, 1e-3f) << "a rim vertex's iris pair is its distance";
            EXPECT_NEAR(fans[i].s0, fans[i].x / 100.0f, 1e-6f) << "coordinates follow the frame";
        }
        EXPECT_NEAR(nearest, 20.0f, 1e-3f);
    }
    // Curvature 1 puts every rim point on the circle.
    IrisShape circle;
    circle.curvature = 1.0f;
    // Centres carry s1 = 0 and rim vertices their distance, so testing s1 picks out the rim
    // without knowing the fan length.
    for (const auto& v : BuildIrisFans(circle, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f))
        if (v.s1 > 0.0f) {
            EXPECT_NEAR(std::hypot(v.x, v.y), 20.0f, 1e-3f);
        }
}

class IrisRender : public TransitionTest {
protected:
    // At 100 x 100 the iris is centred on (50, 50) and half the diagonal is 70.7 px.
    Texture a{100, 100, kRed};
    Texture b{100, 100, kBlue};
};

TEST_F(IrisRender, ACurvedOctagonOpensAsACircleWithASoftBorder) {
    const ImageRGBAF image = Render(L"Iris", a, b, At(0.5f), [](oxel::project::PropertyManager& p) {
        p.SetStaticValue("irisCurvature", 1.0f);
    });
    // Stops the test on an image of another size, such as an empty one, before pixels are
    // addressed in it.
    ASSERT_EQ(image.width, 100);
    // R = half the diagonal x 0.5 = 35.36 about (50, 50); the pixels lie on the row through it.
    EXPECT_PIXEL_NEAR(image, 78, 50, kBlue, kFloatTolerance) << "28.5 px from the centre";
    EXPECT_PIXEL_NEAR(image, 92, 50, kRed, kFloatTolerance) << "42.5 px from the centre";
    const float* border = image.At(83, 50); // 33.5 px: about 2 px inside the circle
    EXPECT_NEAR(border[2], 0.5f, 0.15f);
    // Red and blue sum to 1, so the border is a mix of the two clips with no darkening or third
    // colour.
    EXPECT_NEAR(border[0] + border[2], 1.0f, 1e-3f);
}

TEST_F(IrisRender, InwardsTheIrisClosesOnTheOutgoingClip) {
    const auto in = [](oxel::project::PropertyManager& p) { p.SetStaticValue("irisMovement", 0); };
    const ImageRGBAF half = Render(L"Iris", a, b, At(0.5f), in);
    ASSERT_EQ(half.width, 100);
    EXPECT_PIXEL_NEAR(half, 50, 50, kRed, kFloatTolerance);
    // This pixel's centre is 39.5 px from the middle on both axes, 55.9 px in all, well outside
    // the half-closed iris. Inwards, the iris holds A and B surrounds it.
    EXPECT_PIXEL_NEAR(half, 10, 10, kBlue, kFloatTolerance);
    // Closed: no iris is left, every pixel shows the incoming clip.
    EXPECT_TRUE(ImageNear(Render(L"Iris", a, b, At(1.0f), in), Filled(100, 100, kBlue), kFloatTolerance,
                          "iris-closed"));
    // Outwards at the start, likewise nothing but the outgoing clip.
    EXPECT_TRUE(
        ImageNear(Render(L"Iris", a, b, At(0.0f)), Filled(100, 100, kRed), kFloatTolerance, "iris-start"));
}

} // namespace

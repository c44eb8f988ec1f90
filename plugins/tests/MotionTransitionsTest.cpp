// Push, slide, Split, Zoom and cross zoom through the real host.

#include <plugintest/TransitionTestSupport.h>

using namespace oxel::plugintest;
using oxel::project::PropertyManager;

namespace {

// Each clip is one flat colour, so the colour of an output pixel tells which clip, or which
// border, was drawn there. At 8 by 4 a progress of 0.25 equals exactly 2 columns or 1 row, which
// keeps the moving edges on pixel boundaries and lets the expected pictures be exact.
class Motion : public TransitionTest {
protected:
    Texture red{8, 4, kRed};
    Texture blue{8, 4, kBlue};
    Texture green{8, 4, kGreen};
};

TEST_F(Motion, PushMovesBothClipsOneFrameAlongTheDirection) {
    struct Case {
        int direction;
        // Tells for an output pixel whether the incoming clip B has reached it; elsewhere the
        // outgoing clip A must still show.
        std::function<bool(int, int)> showsB;
    };
    // A quarter of the way in, B covers 0.25 * 8 = 2 columns or 0.25 * 4 = 1 row, counted from the
    // edge it enters by: left, right, top and bottom for directions 0 to 3.
    const Case cases[] = {{0, [](int x, int) { return x < 2; }},
                          {1, [](int x, int) { return x >= 6; }},
                          {2, [](int, int y) { return y < 1; }},
                          {3, [](int, int y) { return y >= 3; }}};
    for (const Case& c : cases) {
        const auto expected = Picture(8, 4, [&](int x, int y) { return c.showsB(x, y) ? kBlue : kRed; });
        EXPECT_TRUE(ImageNear(Render(L"Push", red, blue, At(0.25f),
                                     [&](PropertyManager& p) { p.SetStaticValue("direction", c.direction); }),
                              expected, kFloatTolerance, "push-" + std::to_string(c.direction)));
    }
}

TEST_F(Motion, SlideMovesOneClipOverTheOther) {
    // One picture serves both modes: with flat colours, B having come in by 2 columns and A having
    // moved away by 2 columns look the same.
    const auto leftTwoBlue = Picture(8, 4, [](int x, int) { return x < 2 ? kBlue : kRed; });
    for (int mode : {0, 1}) // In: B arrives from the left; Out: A leaves to the right over B
        EXPECT_TRUE(ImageNear(Render(L"Slide", red, blue, At(0.25f),
                                     [&](PropertyManager& p) {
                                         p.SetStaticValue("angle", 90.0f);
                                         p.SetStaticValue("slide", mode);
                                     }),
                              leftTwoBlue, kFloatTolerance, "slide-" + std::to_string(mode)));
}

TEST_F(Motion, SplitOpensTheOutgoingClipWithItsBorder) {
    // Builds the property setter for one case. The returned lambda runs after this call has ended,
    // so it captures the three arguments by value.
    const auto set = [](float radius, int direction, bool reverse) {
        return [=](PropertyManager& p) {
            p.SetStaticValue("borderRadius", radius);
            p.SetStaticValue("direction", direction);
            p.SetStaticValue("reverse", reverse);
        };
    };
    // The gap is 0.25 * 8 = 2 columns about the middle, columns 3 and 4. A border one pixel wide
    // on each half fills it, so no blue shows yet. The clips here are green and blue because the
    // expected border is red, a colour the test never sets and so takes from the defaults.
    const auto bordered = Picture(8, 4, [](int x, int) { return x == 3 || x == 4 ? kRed : kGreen; });
    EXPECT_TRUE(ImageNear(Render(L"Split", green, blue, At(0.25f), set(1, 0, false)), bordered,
                          kFloatTolerance, "split-border"));
    // The same gap without a border lets the incoming clip through.
    const auto open = Picture(8, 4, [](int x, int) { return x == 3 || x == 4 ? kBlue : kGreen; });
    EXPECT_TRUE(ImageNear(Render(L"Split", green, blue, At(0.25f), set(0, 0, false)), open, kFloatTolerance,
                          "split"));
    // Vertically, on a frame standing upright.
    const Texture tallGreen(4, 8, kGreen), tallBlue(4, 8, kBlue);
    // The frame is 8 high, so the gap is again 2 whole rows, 3 and 4.
    const auto openUp = Picture(4, 8, [](int, int y) { return y == 3 || y == 4 ? kBlue : kGreen; });
    EXPECT_TRUE(ImageNear(Render(L"Split", tallGreen, tallBlue, At(0.25f), set(0, 1, false)), openUp,
                          kFloatTolerance, "split-vertical"));
    // Reversed, the incoming clip's halves close over the outgoing one.
    EXPECT_TRUE(ImageNear(Render(L"Split", green, blue, At(1.0f), set(1, 0, true)), Filled(8, 4, kBlue),
                          kFloatTolerance, "split-reversed-end"));
    // In reverse the blue halves have covered three quarters of the width, which leaves 8 - 6 = 2
    // green columns in the middle.
    const auto closing = Picture(8, 4, [](int x, int) { return x == 3 || x == 4 ? kGreen : kBlue; });
    EXPECT_TRUE(ImageNear(Render(L"Split", green, blue, At(0.75f), set(0, 0, true)), closing, kFloatTolerance,
                          "split-reversed"));
}

TEST_F(Motion, ZoomGrowsTheIncomingClipOutOfItsOffsetPoint) {
    const Texture a(8, 8, kGreen), b(8, 8, kBlue);
    // At half progress B is 4 by 4 in the 8 by 8 frame; centred on (4, 4) it covers 2 to 5 on both
    // axes.
    const auto inside = [](int v) { return v >= 2 && v <= 5; };
    // The outline of the square from 1 to 6, which is the band one pixel wide just outside B.
    const auto ring = [](int x, int y) {
        return x >= 1 && x <= 6 && y >= 1 && y <= 6 && (x == 1 || x == 6 || y == 1 || y == 6);
    };
    for (float radius : {0.0f, 1.0f}) {
        const auto expected = Picture(8, 8, [&](int x, int y) {
            if (inside(x) && inside(y))
                return kBlue;
            // Radius 0 must leave no trace of the band, so its pixels are then expected in A's
            // green.
            return radius > 0.0f && ring(x, y) ? kRed : kGreen;
        });
        EXPECT_TRUE(ImageNear(Render(L"Zoom", a, b, At(0.5f),
                                     [&](PropertyManager& p) { p.SetStaticValue("borderRadius", radius); }),
                              expected, kFloatTolerance, "zoom-" + std::to_string(int(radius))));
    }
    // Out: the outgoing clip shrinks into the point at the offset (4, -4); halfway it is half size,
    // centred halfway there, at (6, 2).
    const auto expected = Picture(8, 8, [](int x, int y) { return x >= 4 && y <= 3 ? kGreen : kBlue; });
    // Half size is 4 by 4, and around (6, 2) that spans columns 4 to 7 and rows 0 to 3, the top
    // right quarter of the frame.
    EXPECT_TRUE(ImageNear(Render(L"Zoom", a, b, At(0.5f),
                                 [](PropertyManager& p) {
                                     p.SetStaticValue("direction", 1);
                                     p.SetStaticValue("offset", oxel::project::KtPoint2_32f(4.0f, -4.0f));
                                 }),
                          expected, kFloatTolerance, "zoom-out"));
}

TEST_F(Motion, CrossZoomBlowsTheOutgoingClipUpAboutItsPoint) {
    // Red rises by 1/8 per column, from 0.125 to 1, so a sampled value identifies the column it
    // was read from. Blue stays 0, so any share of B in the result would show.
    const auto column = [](int x) { return Rgba{(x + 1) / 8.0f, 0, 0, 1}; };
    Pixels columns(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            columns.Set(x, y, column(x));
    const Texture a(columns), b(8, 8, kBlue);
    // At the start A must come through unscaled, every column in its own place.
    EXPECT_TRUE(ImageNear(Render(L"Cross Zoom", a, b, At(0.0f)),
                          Picture(8, 8, [&](int x, int) { return column(x); }), kFloatTolerance,
                          "cross-zoom-start"));
    // Scale 2 about the centre: column 0 shows A's column 2 and column 7 A's column 5.
    const ImageRGBAF quarter = Render(L"Cross Zoom", a, b, At(0.25f));
    // The centre of pixel 0 is at 0.5; halving its distance to the middle gives 4 - 3.5 / 2 =
    // 2.25, which lies in column 2, so red is 3/8.
    EXPECT_PIXEL_NEAR(quarter, 0, 3, column(2), kFloatTolerance);
    // Likewise 7.5 maps to 4 + 3.5 / 2 = 5.75, in column 5, so red is 6/8.
    EXPECT_PIXEL_NEAR(quarter, 7, 3, column(5), kFloatTolerance);
    EXPECT_TRUE(ImageNear(Render(L"Cross Zoom", a, b, At(1.0f)), Filled(8, 8, kBlue), kFloatTolerance,
                          "cross-zoom-end"));
}

} // namespace

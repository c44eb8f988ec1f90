// The dissolves and Fade through the real host, and Fade's amount on its own.

#include "Fade.h"

#include <plugintest/TransitionTestSupport.h>

#include <cmath>

using namespace oxel::plugintest;
using oxel::modules::fade::FadeAmount;

namespace {

// The dissolves are rendered from two flat clips at a given amount and compared with a weighted
// sum worked out on the CPU, except the dither, which is judged by counting pixels and comparing
// renders with one another. Fade is tested at two levels. FadeAmount is called directly with times
// and a frame length, and then whole frames are rendered whose expected grey follows the same
// arithmetic. There the host's timeline settings supply the frame length, and the frame's side
// says which clip is being faded.
class Dissolves : public TransitionTest {
protected:
    // Added in full, the two clips give 1.4 in red and 2 in alpha, but only 0.8 in green and 0.6
    // in blue. The additive cases rely on this to tell a float target from an 8-bit one.
    const Rgba a = {0.8f, 0.2f, 0.4f, 1.0f};
    const Rgba b = {0.6f, 0.6f, 0.2f, 1.0f};
    // Filled from a and b, so both textures must be declared after them.
    Texture outgoing{4, 4, a};
    Texture incoming{4, 4, b};

    // Alpha is weighted like the colours. The weights need not add up to 1, so the result may go
    // above 1.
    Rgba Weighted(float wa, float wb) const {
        Rgba out;
        for (int c = 0; c < 4; ++c)
            out[c] = a[c] * wa + b[c] * wb;
        return out;
    }
};

TEST_F(Dissolves, CrossDissolveMixesLinearly) {
    EXPECT_TRUE(ImageNear(Render(L"Cross Dissolve", outgoing, incoming, At(0.25f)),
                          Filled(4, 4, Weighted(0.75f, 0.25f)), kFloatTolerance, "cross-dissolve-25"));
    EXPECT_TRUE(ImageNear(Render(L"Cross Dissolve", outgoing, incoming, At(0.5f)),
                          Filled(4, 4, {0.7f, 0.4f, 0.3f, 1}), kFloatTolerance, "cross-dissolve-50"));
}

TEST_F(Dissolves, AdditiveDissolveAddsTheIncomingClipThenTakesTheOutgoingAway) {
    // The incoming weight rises to 1 by the middle and the outgoing one falls only after it. At
    // 0.25 the weights are 1 and 0.5, so red is 0.8 + 0.3 = 1.1; at 0.75 they have changed places.
    const std::pair<float, Rgba> cases[] = {{0.25f, Weighted(1.0f, 0.5f)},
                                            {0.5f, {1.4f, 0.8f, 0.6f, 2.0f}},
                                            {0.75f, Weighted(0.5f, 1.0f)},
                                            {1.0f, b}};
    for (const auto& [t, expected] : cases)
        EXPECT_TRUE(ImageNear(Render(L"Additive Dissolve", outgoing, incoming, At(t)), Filled(4, 4, expected),
                              kFloatTolerance, "additive-dissolve-" + std::to_string(int(t * 100))));
    // An 8-bit target holds at most 1.
    EXPECT_TRUE(ImageNear(Render(L"Additive Dissolve", outgoing, incoming, At(0.5f), {}, GL_RGBA8),
                          Filled(4, 4, {1.0f, 0.8f, 0.6f, 1.0f}), kByteTolerance, "additive-dissolve-8-bit"));
}

TEST_F(Dissolves, DitherDissolveSwitchesEachPixelOnceAtAFixedMoment) {
    const Texture red(64, 64, kRed), blue(64, 64, kBlue);
    // Red has no blue and blue is full, so the blue channel alone tells which clip a pixel shows.
    const auto shareOfB = [](const ImageRGBAF& image) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                count += image.At(x, y)[2] > 0.5f ? 1 : 0;
        return count / float(image.width * image.height);
    };
    EXPECT_TRUE(ImageNear(Render(L"Dither Dissolve", red, blue, At(0.0f)), Filled(64, 64, kRed),
                          kFloatTolerance, "dither-start"));
    EXPECT_TRUE(ImageNear(Render(L"Dither Dissolve", red, blue, At(1.0f)), Filled(64, 64, kBlue),
                          kFloatTolerance, "dither-end"));
    const ImageRGBAF half = Render(L"Dither Dissolve", red, blue, At(0.5f));
    // Of 4096 pixels, between 1844 and 2252 may have switched. The exact number depends on the
    // pattern.
    EXPECT_GT(shareOfB(half), 0.45f);
    EXPECT_LT(shareOfB(half), 0.55f);
    // The same amount at another moment of the timeline gives the same picture.
    TransitionFrame later = At(0.5f);
    // Time, start and end move together, so the fraction between start and end stays the same
    // while the clock does not. A pattern that depended on the time would differ, and the
    // tolerance of 0 would catch it.
    later.time += 3000;
    later.start += 3000;
    later.end += 3000;
    EXPECT_TRUE(ImageNear(Render(L"Dither Dissolve", red, blue, later), half, 0.0f, "dither-later"));
    // A pixel that has switched stays switched.
    const ImageRGBAF early = Render(L"Dither Dissolve", red, blue, At(0.3f));
    const ImageRGBAF late = Render(L"Dither Dissolve", red, blue, At(0.6f));
    // Only pixels that already show the incoming clip at 0.3 are tested; the others may switch or
    // not by 0.6. This holds when each pixel has a fixed threshold, since the two renders are
    // independent.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (early.At(x, y)[2] > 0.5f) {
                ASSERT_GT(late.At(x, y)[2], 0.5f) << x << ", " << y;
            }
}

TEST(FadeAmounts, OneClipEndsAFrameEarlyAndNothingDividesByZero) {
    struct Case {
        int c, s, m, e, selector;
        double frameMs;
        float amount;
    };
    // Where the third value is 0 the fade spans the transition less one frame: 1000 - 40 = 960,
    // and selector 1 gives one minus the share that selector 2 gives. With a middle at 500 there
    // is no frame taken off, and 250 / 500 = 0.5. Amounts are not clamped: 100 past the end gives
    // -100 / 500 = -0.2.
    const Case cases[] = {
        {250, 0, 0, 1000, 2, 40.0, 250.0f / 960.0f},
        {250, 0, 0, 1000, 1, 40.0, 1.0f - 250.0f / 960.0f},
        {250, 0, 0, 1000, 2, 1000.0 / 29.7, float(250.0 / (1000.0 - 1000.0 / 29.7))},
        {250, 0, 500, 1000, 2, 40.0, 0.5f},
        {750, 0, 500, 1000, 1, 40.0, 0.5f},
        {1100, 0, 500, 1000, 2, 40.0, -0.2f},
        // A fade no longer than a frame uses the whole transition; an empty one is complete.
        {20, 0, 0, 40, 2, 40.0, 0.5f},
        {20, 0, 0, 30, 2, 40.0, 20.0f / 30.0f},
        {0, 0, 0, 0, 2, 40.0, 1.0f},
        {0, 0, 0, 0, 1, 40.0, 0.0f},
    };
    for (const Case& c : cases) {
        const float amount = FadeAmount(c.c, c.s, c.m, c.e, c.selector, c.frameMs);
        // The rows with all times at 0 would give 0 / 0 if the length were used unchecked.
        EXPECT_TRUE(std::isfinite(amount));
        EXPECT_NEAR(amount, c.amount, 1e-6f) << c.c << " " << c.s << " " << c.m << " " << c.e;
    }
}

class Fade : public TransitionTest {
protected:
    Texture white{4, 4, Rgba{1, 1, 1, 1}};
    static TransitionFrame OneClip(int time, int end = 1000) {
        TransitionFrame frame;
        frame.time = time;
        // A cut equal to the start is what marks a transition on a single clip, like the zero
        // middle in the table above.
        frame.start = frame.cut = 0;
        frame.end = end;
        frame.side = 2;
        return frame;
    }
};

TEST_F(Fade, TheOutgoingClipFadesToTheColourOneFrameBeforeTheEnd) {
    host.timeline = tagOxelTimelineSettings{};
    // 25 frames per second makes a frame 40 ms, so the fade is complete at 960 rather than 1000.
    host.timeline->frameRate = 25.0;
    host.timeline->framesPerSecond = 25;
    // White fading to the default black keeps 1 - 250 / 960, about 0.74, while alpha stays 1.
    const float grey = 1.0f - 250.0f / 960.0f;
    EXPECT_TRUE(ImageNear(Render(L"Fade to Color", white, white, OneClip(250)),
                          Filled(4, 4, {grey, grey, grey, 1}), kFloatTolerance, "fade-25-fps"));
    host.timeline.reset(); // refused: 29.7 frames per second
    const float fallback = 1.0f - float(250.0 / (1000.0 - 1000.0 / 29.7));
    // Pins the formula above to a plain number: a frame lasts 33.67 ms, and 1 - 250 / 966.33 =
    // 0.7413.
    EXPECT_NEAR(fallback, 0.741292f, 1e-5f);
    EXPECT_TRUE(ImageNear(Render(L"Fade to Color", white, white, OneClip(250)),
                          Filled(4, 4, {fallback, fallback, fallback, 1}), kFloatTolerance, "fade-fallback"));
    // One frame long: finite pixels.
    const ImageRGBAF shortFade = Render(L"Fade to Color", white, white, OneClip(10, 20));
    // The timeline is still refused, so a frame lasts about 33.7 ms and the whole transition only
    // 20. Taking a frame off would leave a negative length.
    for (float v : shortFade.data)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Fade, BetweenTwoClipsThePremultipliedColourKeepsTheClipsAlpha) {
    const Texture halfGrey(4, 4, Rgba{0.5f, 0.5f, 0.5f, 0.5f});
    TransitionFrame frame;
    frame.time = 250;
    frame.start = 0;
    frame.cut = 500;
    frame.end = 1000;
    frame.side = 2;
    const auto red = [](oxel::project::PropertyManager& p) {
        p.SetStaticValue("fadeColor", oxel::project::KtColorRGBA_32f{1, 0, 0, 1});
    };
    // Halfway to the cut the amount is 0.5. Red is first scaled by the clip's alpha to (0.5, 0, 0,
    // 0.5), then mixed half and half with the grey, giving (0.5, 0.25, 0.25, 0.5). Unscaled red
    // would raise the alpha to 0.75.
    EXPECT_TRUE(ImageNear(Render(L"Fade to Color", halfGrey, white, frame, red),
                          Filled(4, 4, {0.5f, 0.25f, 0.25f, 0.5f}), kFloatTolerance, "fade-two-clips"));
    // The incoming half, for the incoming clip, at the same distance from the middle.
    frame.time = 750;
    frame.side = 1;
    // The clips have changed places, so the half-transparent one is now incoming. Reading the
    // white clip by mistake would give an alpha of 1.
    EXPECT_TRUE(ImageNear(Render(L"Fade to Color", white, halfGrey, frame, red),
                          Filled(4, 4, {0.5f, 0.25f, 0.25f, 0.5f}), kFloatTolerance,
                          "fade-two-clips-incoming"));
}

} // namespace

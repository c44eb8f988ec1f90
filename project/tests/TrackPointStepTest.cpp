/*
 * Checks one step of point tracking on synthetic frames, by optical flow and by template matching.
 * Request fills a valid request from a pair of frames, and the tests then alter single fields
 * before calling TrackPointStep. Positions are in layer coordinates, with the origin at the image
 * centre and y up, while regions are in pixels from the top-left corner. RegionForStep,
 * PyramidLevelForRegion and MatchTemplateStep are also called directly, so their numbers can be
 * checked apart from a whole step.
 */
#include "tracking/TrackPointStep.h"

#include <project/testing/TrackingTestSupport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace oxel::project;
using tracking_test::SpotFrame;

namespace {
// Owns the pixels of both images. A request keeps raw pointers into these vectors, so the frames
// must outlive it and must not be resized meanwhile.
struct Frames {
    std::vector<std::uint8_t> previous, next;
};

// Builds a request that can be tracked, with a 24 x 24 feature and a 64 x 64 search area. Channels
// select the pixel format: 4 means four bytes per pixel, other values one. The method matters when
// template matching is on.
TrackPointRequest Request(const Frames& frames, int width, int height, int channels, KtPoint2_32f position,
                          bool templateMatching, int method = 5) {
    TrackPointRequest r;
    r.templateMatching = templateMatching ? 1 : 0;
    r.comparisonMethod = method;
    r.width = width;
    r.height = height;
    r.pixelFormat = channels == 4 ? FourBytesPerPixel : OneBytePerPixel;
    r.previousImage = frames.previous.data();
    r.nextImage = frames.next.data();
    // Taken from the previous frame alone, so both frames must have the same size.
    r.imageSize = static_cast<std::int32_t>(frames.previous.size());
    r.position = position;
    r.featureDimensions = KtPoint2_32f(24, 24);
    r.searchDimensions = KtPoint2_32f(64, 64);
    return r;
}
} // namespace

// The spot moves by a known offset in layer coordinates (y up) between two frames of odd and even
// sizes; a sign or half-size slip in the coordinate conversion shows as a wrong position.
TEST(TrackPointStep, FollowsAKnownShiftWithEitherMethod) {
    struct Case {
        const char* what;
        bool templateMatching;
        int channels;
        int method;
        int width, height;
        KtPoint2_32f start, shift;
        // Flow is held to a twentieth of a pixel, template matching to half a pixel.
        float tolerance;
    };
    const Case cases[] = {
        {"flow, even size", false, 1, 5, 160, 120, {-20, 15}, {3.0f, -2.0f}, 0.05f},
        {"flow, odd size", false, 1, 5, 161, 121, {25.5f, -10.25f}, {-2.5f, 1.75f}, 0.05f},
        {"flow, large move", false, 1, 5, 200, 160, {0, 0}, {9.0f, 7.0f}, 0.05f},
        {"match, grey", true, 1, 5, 160, 120, {-20, 15}, {3, -2}, 0.5f},
        {"match, odd size", true, 1, 5, 161, 121, {30, -12}, {-4, 5}, 0.5f},
        {"match, colour", true, 4, 5, 161, 121, {-6, 7}, {2, 3}, 0.5f},
        {"match, squared difference", true, 1, 0, 160, 120, {10, 10}, {-3, -3}, 0.5f},
        {"match, normalised cross-correlation", true, 4, 3, 160, 120, {10, 10}, {5, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        // The second spot is drawn at start plus shift, so the expected result is known exactly:
        // from (-20, 15) with a shift of (3, -2) the point must arrive at (-17, 13).
        const Frames frames{SpotFrame(c.width, c.height, c.start, c.channels),
                            SpotFrame(c.width, c.height, c.start + c.shift, c.channels)};
        const TrackPointRequest request =
            Request(frames, c.width, c.height, c.channels, c.start, c.templateMatching, c.method);
        KtPoint2_32f out;
        EXPECT_EQ(TrackPointStep(request, out), PointStepResult::Tracked) << c.what;
        EXPECT_NEAR(out.x, c.start.x + c.shift.x, c.tolerance) << c.what;
        EXPECT_NEAR(out.y, c.start.y + c.shift.y, c.tolerance) << c.what;
    }
}

TEST(TrackPointStep, IdenticalFramesKeepThePoint) {
    const Frames frames{SpotFrame(120, 100, {5, -3}, 1), SpotFrame(120, 100, {5, -3}, 1)};
    KtPoint2_32f out;
    EXPECT_EQ(TrackPointStep(Request(frames, 120, 100, 1, {5, -3}, false), out), PointStepResult::Tracked);
    EXPECT_NEAR(out.x, 5.0f, 1e-3f);
    EXPECT_NEAR(out.y, -3.0f, 1e-3f);
    // Runs through all six comparison methods. For some the best score is the lowest and for
    // others the highest, and picking the wrong end would move the point on identical frames.
    for (int method = 0; method <= 5; ++method) {
        EXPECT_EQ(TrackPointStep(Request(frames, 120, 100, 1, {5, -3}, true, method), out),
                  PointStepResult::Tracked)
            << method;
        EXPECT_NEAR(out.x, 5.0f, 0.5f) << method;
        EXPECT_NEAR(out.y, -3.0f, 0.5f) << method;
    }
}

TEST(TrackPointStep, ReportsLostPoints) {
    const int w = 120, h = 100;
    const KtPoint2_32f at(5, -3);
    const Frames same{SpotFrame(w, h, at, 1), SpotFrame(w, h, at, 1)};
    // Uniform grey has no gradient, so flow has nothing to hold on to.
    const Frames flat{std::vector<std::uint8_t>(w * h, 90), std::vector<std::uint8_t>(w * h, 90)};
    // A fixed seed gives the same noise on every run, because the output of std::mt19937 is set by
    // the standard.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(w * h);
    for (auto& p : noise)
        p = static_cast<std::uint8_t>(random() & 0xFF);
    const Frames unrelated{SpotFrame(w, h, at, 1), noise};
    // The spot stays in place and only the brightness differs, so the match is found at the right
    // position and the result turns on the difference limit.
    const Frames brighter40{SpotFrame(w, h, at, 1), SpotFrame(w, h, at, 1, 40.0f)};
    const Frames brighter20{SpotFrame(w, h, at, 1), SpotFrame(w, h, at, 1, 20.0f)};

    struct Case {
        const char* what;
        // A reference rather than a copy, so the loop below can recognise the noise case by
        // comparing addresses.
        const Frames& frames;
        bool templateMatching;
        int method;
        KtPoint2_32f feature, search;
        PointStepResult expected;
        bool keepsPosition; // no new position could be found
    };
    const Case cases[] = {
        // Nothing to follow: the flow reports a status and leaves the point, whatever its error.
        {"flow on flat frames", flat, false, 5, {24, 24}, {64, 64}, PointStepResult::Lost, true},
        // The clipped region is narrower than the feature: no match can be made.
        {"feature larger than the region", same, true, 5, {40, 40}, {10, 10}, PointStepResult::Lost, true},
        // Best normalised coefficient below 0.75 with the default tolerance.
        {"normalised coefficient on noise",
         unrelated,
         true,
         5,
         {24, 24},
         {64, 64},
         PointStepResult::Lost,
         false},
        // The other methods measure the mean first-channel difference: 40 levels is above 32, 20 below.
        {"difference of 40 levels", brighter40, true, 3, {24, 24}, {64, 64}, PointStepResult::Lost, false},
        {"difference of 20 levels", brighter20, true, 3, {24, 24}, {64, 64}, PointStepResult::Tracked, false},
    };
    for (const Case& c : cases) {
        TrackPointRequest r = Request(c.frames, w, h, 1, at, c.templateMatching, c.method);
        // Replaces the default sizes. In the second case a 40 pixel feature meets a 10 pixel
        // search area, where it has no placement at all.
        r.featureDimensions = c.feature;
        r.searchDimensions = c.search;
        KtPoint2_32f out;
        EXPECT_EQ(TrackPointStep(r, out), c.expected) << c.what;
        // Without a new position the input is handed back unchanged, so exact equality holds.
        // Where a match was made, even one judged lost, the position is near the spot. On noise
        // the best match can lie anywhere, so its position is not checked.
        if (c.keepsPosition) {
            EXPECT_EQ(out.x, at.x) << c.what;
            EXPECT_EQ(out.y, at.y) << c.what;
        } else if (&c.frames != &unrelated) {
            EXPECT_NEAR(out.x, at.x, 0.5f) << c.what;
            EXPECT_NEAR(out.y, at.y, 0.5f) << c.what;
        }
    }
}

TEST(TrackPointStep, RequestsThatCannotBeTrackedAreLostWithoutReading) {
    const int w = 64, h = 48;
    const Frames frames{SpotFrame(w, h, {0, 0}, 1), SpotFrame(w, h, {1, 1}, 1)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // Spoils one valid request. Lambdas without captures convert to this plain function
        // pointer.
        void (*edit)(TrackPointRequest&);
    };
    const Case cases[] = {
        {"image smaller than its size says", [](TrackPointRequest& r) { r.imageSize -= 1; }},
        {"no next image", [](TrackPointRequest& r) { r.nextImage = nullptr; }},
        {"unknown pixel format", [](TrackPointRequest& r) { r.pixelFormat = 3; }},
        {"flow on four-byte pixels",
         [](TrackPointRequest& r) {
             r.pixelFormat = FourBytesPerPixel;
             r.width /= 2;
         }},
        {"zero width", [](TrackPointRequest& r) { r.width = 0; }},
    };
    for (const Case& c : cases) {
        TrackPointRequest r = Request(frames, w, h, 1, {2, 3}, false);
        c.edit(r);
        KtPoint2_32f out;
        EXPECT_EQ(TrackPointStep(r, out), PointStepResult::Lost) << c.what;
        // A refused request still writes the output, giving back the starting point (2, 3).
        EXPECT_EQ(out.x, 2.0f) << c.what;
        EXPECT_EQ(out.y, 3.0f) << c.what;
    }
    for (float bad : {nan, inf, -inf})
        for (int field = 0; field < 4; ++field) {
            // Even fields go through template matching and odd ones through flow, so the two
            // methods share the non-finite inputs between them.
            TrackPointRequest r = Request(frames, w, h, 1, {2, 3}, field % 2 == 0);
            // The pointers lead into this turn's request, so the array has to be rebuilt along
            // with it.
            KtPoint2_32f* fields[] = {&r.position, &r.featureDimensions, &r.searchPosition,
                                      &r.searchDimensions};
            fields[field]->y = bad;
            KtPoint2_32f out;
            // The output position is not compared, because NaN is unequal even to itself.
            EXPECT_EQ(TrackPointStep(r, out), PointStepResult::Lost) << "field " << field << " value " << bad;
        }
}

TEST(TrackPointStep, FeaturesOfTwoPixelsOrLessStillTrack) {
    // A flow window of 2 px or less makes OpenCV assert; the window is held at 3.
    const Frames frames{SpotFrame(80, 60, {0, 0}, 1), SpotFrame(80, 60, {0, 0}, 1)};
    // The sizes lie below and exactly on the 2 pixel limit, and the point must still stay at (3,
    // 2).
    for (float size : {0.5f, 1.0f, 2.0f}) {
        TrackPointRequest r = Request(frames, 80, 60, 1, {3, 2}, false);
        r.featureDimensions = KtPoint2_32f(size, size);
        KtPoint2_32f out;
        EXPECT_EQ(TrackPointStep(r, out), PointStepResult::Tracked) << size;
        EXPECT_NEAR(out.x, 3.0f, 1e-3f) << size;
        EXPECT_NEAR(out.y, 2.0f, 1e-3f) << size;
    }
}

TEST(TrackPointStep, RegionIsTheSearchAreaClippedToTheImage) {
    // In the top-left case the point is at column 50 - 45 = 5 and row 40 - 35 = 5. The 40 x 30
    // area spans columns -15 to 25 and rows -10 to 20, and clipping leaves 25 x 20. An area wholly
    // outside keeps a strip at the nearest edge, 20 / 2 + 1 = 11 wide or 10 / 2 + 1 = 6 high.
    struct Case {
        const char* what;
        KtPoint2_32f position, search;
        std::int64_t left, top, width, height;
    };
    // 100 x 80 image: the centre is column 50, row 40. Feature 20 x 10, search 40 x 30.
    const Case cases[] = {
        {"inside", {0, 0}, {0, 0}, 30, 25, 40, 30},
        {"search offset, y up", {0, 0}, {10, 5}, 40, 20, 40, 30},
        {"clipped at the top-left", {-45, 35}, {0, 0}, 0, 0, 25, 20},
        {"clipped at the bottom-right", {45, -35}, {0, 0}, 75, 60, 25, 20},
        // Wholly outside: about half a feature plus one pixel at the nearest edge.
        {"wholly left", {-200, 0}, {0, 0}, 0, 25, 11, 30},
        {"wholly right", {200, 0}, {0, 0}, 89, 25, 11, 30},
        {"wholly above", {0, 300}, {0, 0}, 30, 0, 40, 6},
        {"wholly below", {0, -300}, {0, 0}, 30, 74, 40, 6},
    };
    for (const Case& c : cases) {
        // Geometry alone is filled in, since the region is worked out without any pixels.
        TrackPointRequest r;
        r.width = 100;
        r.height = 80;
        r.position = c.position;
        r.featureDimensions = KtPoint2_32f(20, 10);
        r.searchPosition = c.search;
        r.searchDimensions = KtPoint2_32f(40, 30);
        const TrackingRegion region = RegionForStep(r);
        EXPECT_EQ(region.left, c.left) << c.what;
        EXPECT_EQ(region.top, c.top) << c.what;
        EXPECT_EQ(region.width, c.width) << c.what;
        EXPECT_EQ(region.height, c.height) << c.what;
        // The point is given relative to the region's corner and ignores the search offset: with
        // an offset of 10 it is 50 - 40 = 10. It may lie outside the region, as at -150 in the
        // wholly left case.
        EXPECT_FLOAT_EQ(region.x, 50.0f + c.position.x - static_cast<float>(c.left)) << c.what;
        // Rows grow downwards while y grows upwards, hence the subtraction.
        EXPECT_FLOAT_EQ(region.y, 40.0f - c.position.y - static_cast<float>(c.top)) << c.what;
    }
}

TEST(TrackPointStep, PyramidLevelFollowsTheRegionsSmallerSide) {
    // The level steps up when the smaller side reaches 32, 64, 128 and 256, and stays at 5 from
    // there. A region of 255 x 256 gets 4 because 255 decides. The smallest cases still get level
    // 1.
    struct Case {
        int width, height, level;
    };
    const Case cases[] = {{48, 48, 2},   {32, 40, 2},   {31, 100, 1},  {5, 5, 1},     {64, 200, 3},
                          {127, 127, 3}, {128, 300, 4}, {255, 256, 4}, {256, 256, 5}, {4000, 3000, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PyramidLevelForRegion(c.width, c.height), c.level) << c.width << " x " << c.height;
}

// Whatever surrounds the region in memory must not change the result: a read outside it would.
// The feature is as wide as the region and not at its left edge, which used to place the patch one
// pixel before the region.
TEST(MatchTemplateStep, ReadsOnlyInsideTheRegion) {
    // In the first case a 16 pixel patch centred on column 9 would run from 1 to 17, past the
    // region's 16 columns, so it has to be moved back inside. The fractional sizes do the same
    // with rounding involved.
    struct Case {
        const char* what;
        int regionWidth, regionHeight;
        KtPoint2_32f point;
        float fw, fh;
        int method;
    };
    const Case cases[] = {
        {"feature as wide as the region", 16, 24, {9, 12}, 16, 8, 5},
        {"feature as high as the region", 24, 16, {12, 9}, 8, 16, 0},
        {"fractional feature at the far corner", 20, 20, {15.5f, 15.5f}, 9.5f, 9.5f, 1},
        {"fractional feature as wide as the region", 16, 16, {8.7f, 8.2f}, 16.5f, 15.5f, 2},
    };
    for (const Case& c : cases)
        for (int bpp : {1, 4}) {
            // The region sits inside a larger image with a margin on every side.
            const int margin = 3;
            // Bytes per row of the whole image, margins included. For a 16 pixel region at four
            // bytes per pixel this is 22 * 4 = 88.
            const int stride = (c.regionWidth + 2 * margin) * bpp;
            const int rows = c.regionHeight + 2 * margin;
            KtPoint2_32f results[2];
            float errors[2];
            // Two runs with equal pixels inside the region and different ones around it.
            for (int fill = 0; fill < 2; ++fill) {
                // Restarted with the same seed in both runs, so the region's pixels repeat, while
                // the second generator changes its seed with the run.
                std::mt19937 random(11);
                std::mt19937 outside(fill == 0 ? 1 : 2);
                std::vector<std::uint8_t> prev(static_cast<std::size_t>(stride) * rows);
                std::vector<std::uint8_t> next(prev.size());
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < stride; ++x) {
                        const bool in = y >= margin && y < margin + c.regionHeight && x >= margin * bpp &&
                                        x < (margin + c.regionWidth) * bpp;
                        const auto i = static_cast<std::size_t>(y) * stride + x;
                        // The condition draws from just one generator per byte. Drawing from both,
                        // or sharing one, would tie the region's pixels to the surroundings.
                        prev[i] = static_cast<std::uint8_t>(in ? random() & 0xFF : outside() & 0xFF);
                        next[i] = static_cast<std::uint8_t>(in ? random() & 0xFF : outside() & 0xFF);
                    }
                // Byte offset of the region's first pixel. Passing it with the full stride makes
                // the margin reachable memory, so a stray read changes the result instead of
                // crashing.
                const std::size_t origin = static_cast<std::size_t>(margin) * stride + margin * bpp;
                MatchTemplateStep(prev.data() + origin, stride, next.data() + origin, stride, c.regionWidth,
                                  c.regionHeight, c.point, results[fill], errors[fill], c.fw, c.fh, bpp,
                                  c.method);
            }
            // Exact comparison is right here: identical input must give identical arithmetic, and
            // any difference means that a margin byte was used.
            EXPECT_EQ(results[0].x, results[1].x) << c.what << ", bpp " << bpp;
            EXPECT_EQ(results[0].y, results[1].y) << c.what << ", bpp " << bpp;
            EXPECT_EQ(errors[0], errors[1]) << c.what << ", bpp " << bpp;
            EXPECT_LT(errors[0], 9999.0f) << c.what << ", bpp " << bpp;
        }
}

TEST(MatchTemplateStep, SubPixelOffsetStaysWithinHalfAPixel) {
    // Placements that land between pixels: the refined position is within half a pixel of the best
    // whole placement, plus the feature's own fraction.
    for (float shift : {0.2f, 0.5f, 0.8f, 1.3f}) {
        const auto a = SpotFrame(64, 64, {0, 0}, 1);
        const auto b = SpotFrame(64, 64, {shift, 0}, 1);
        // The region starts at column 8 and row 8 of a 64 pixel wide, one-byte image. The spot at
        // the image centre, column 32, is therefore at 32 - 8 = 24 inside the 48 x 48 region,
        // which is the point passed in.
        const std::size_t origin = 8 * 64 + 8;
        KtPoint2_32f out;
        float error = 0;
        MatchTemplateStep(a.data() + origin, 64, b.data() + origin, 64, 48, 48, {24, 24}, out, error, 20, 20,
                          1, 5);
        // A shift of 1.3 must land between 24.8 and 25.8. The vertical position, which did not
        // move, gets the same half pixel of room.
        EXPECT_NEAR(out.x, 24.0f + shift, 0.5f) << shift;
        EXPECT_NEAR(out.y, 24.0f, 0.5f) << shift;
    }
}

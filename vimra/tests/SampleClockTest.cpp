/*
 * Checks the integer arithmetic that ties video frames to audio samples. A frame rate first
 * becomes an exact fraction; the clock then rounds each frame's start down to a whole sample, so
 * frame lengths vary by one sample while long totals do not drift. The inverse map must agree with
 * those starts.
 */
#include "SampleClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oxel::vimra {
namespace {

TEST(SampleClock, ExactRatios) {
    // 29.97 snaps to 30000/1001, but 29.98 stays in thousandths. Fractions are not reduced (12.5
    // gives 12500/1000), and zero or negative rates yield 1/1.
    struct Case {
        double fps;
        std::int64_t num, den;
    } const cases[] = {
        {29.97, 30000, 1001},  {30000.0 / 1001.0, 30000, 1001},
        {23.976, 24000, 1001}, {59.94, 60000, 1001},
        {25.0, 25, 1},         {30.0, 30, 1},
        {12.5, 12500, 1000},   {29.98, 29980, 1000},
        {0.0, 1, 1},           {-5.0, 1, 1},
    };
    for (const Case& c : cases) {
        const FrameRateRatio ratio = ExactFrameRate(c.fps);
        EXPECT_EQ(ratio.num, c.num) << c.fps;
        EXPECT_EQ(ratio.den, c.den) << c.fps;
    }
    EXPECT_EQ(ExactFrameRate(std::nan("")).num, 1);
}

// Frame starts, frame lengths and the inverse map; the longest frame sizes the buffers.
TEST(SampleClock, FramesAndSamples) {
    const SampleClock ntsc(29.97, 48000);
    EXPECT_EQ(ntsc.MaxSamplesPerFrame(), 1602); // 6408 bytes
    // One frame is 48000 * 1001 / 30000 = 1601.6 samples, so starts round down to 1601 and five
    // frames make exactly 8008.
    EXPECT_EQ(ntsc.FirstSample(1), 1601);
    EXPECT_EQ(ntsc.FirstSample(5), 8008);
    EXPECT_EQ(ntsc.SamplesInFrame(0) + ntsc.SamplesInFrame(1) + ntsc.SamplesInFrame(2) +
                  ntsc.SamplesInFrame(3) + ntsc.SamplesInFrame(4),
              8008);
    // 30000 frames are 1001 s of sound, to the sample.
    EXPECT_EQ(ntsc.FirstSample(30000), 48048000); // 1001 s
    EXPECT_EQ(ntsc.FrameOfSample(1600), 0);
    EXPECT_EQ(ntsc.FrameOfSample(1601), 1);

    const SampleClock film(23.976, 44100);
    EXPECT_EQ(film.MaxSamplesPerFrame(), 1840);
    const SampleClock whole(24.0, 44100);
    EXPECT_EQ(whole.MaxSamplesPerFrame(), 1838); // 7352 bytes
    // At 1837.5 samples per frame, lengths alternate between 1837 and 1838.
    EXPECT_EQ(whole.SamplesInFrame(0), 1837);
    EXPECT_EQ(whole.SamplesInFrame(1), 1838);
    EXPECT_EQ(SampleClock(30.0, 48000).MaxSamplesPerFrame(), 1600);
    EXPECT_EQ(SampleClock(25.0, 48000).FirstSample(7), 13440);

    // A frame's first and last samples must both map back to it.
    for (const SampleClock& clock : {ntsc, film, whole}) {
        for (std::int64_t frame : {0, 1, 2, 999, 1000, 123457}) {
            const std::int64_t first = clock.FirstSample(frame);
            EXPECT_EQ(clock.FrameOfSample(first), frame);
            EXPECT_EQ(clock.FrameOfSample(clock.FirstSample(frame + 1) - 1), frame);
        }
    }
    // Rounds down; truncating toward zero would give frame 0.
    EXPECT_EQ(ntsc.FrameOfSample(-1), -1);
}

TEST(SampleClock, SaturatingConversions) {
    EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt32(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-1e20), std::numeric_limits<std::int32_t>::min());
    // In-range values truncate toward zero, unlike the clock's negative frames.
    EXPECT_EQ(SaturateToInt32(-2.7), -2);
    EXPECT_EQ(SaturateToInt64(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(SaturateToInt64(-3.9), -3);
}

} // namespace
} // namespace oxel::vimra

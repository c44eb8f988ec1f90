// DV frames decoded and demultiplexed one by one, as the AVI reader hands them over.
#include "mc/DVDecoder.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kstw::media;
using namespace kstw::media::sdk;

namespace {

// Cuts a raw DV file into frames. Such a file has no header of its own, just frames of one fixed
// size back to back: with 144000 bytes they start at 0, 144000 and 288000. A remainder shorter
// than a frame is dropped.
std::vector<std::vector<std::uint8_t>> DVFrames(const std::filesystem::path& path, std::size_t frameSize) {
    const std::vector<std::uint8_t> bytes = mediatest::ReadBytes(path);
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t at = 0; at + frameSize <= bytes.size(); at += frameSize)
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + frameSize));
    return frames;
}

// Mean absolute difference from the fixture's pattern for the given frame number, in 8-bit steps
// per colour component. Pixels are read as blue, green, red; a fourth byte is skipped. Rows must
// follow each other without padding: at width 720 with 3 bytes, pixel (2, 1) starts at (720 + 2) *
// 3 = 2166.
double PatternError(const std::vector<std::uint8_t>& pixels, int width, int height, int bytesPerPixel,
                    int frame) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, frame);
            sum += std::abs(p[0] - c.b) + std::abs(p[1] - c.g) + std::abs(p[2] - c.r);
        }
    return sum / (3.0 * width * height);
}

} // namespace

// Takes the same three-frame tape through description, picture and sound for 625/50 and 525/60.
// The decoder gets the frames as bare memory blocks, with no file reader involved.
TEST(DVDecoder, DescribesAndDecodesBothRasters) {
    mediatest::ScratchDir dir;
    struct Case {
        bool pal;
        int height;
        int frameSize;
        KtDVMode mode;
        // Samples per channel in each frame. At 25 frames per second 48000 Hz divides evenly into
        // 1920. At 30000/1001 a frame lasts 1601.6 samples, so the frames carry 1600 or 1602, and
        // 1600 + 4 * 1602 = 8008 covers five frames exactly.
        int samplesPerFrame[3];
    } cases[] = {
        {true, 576, 144000, DVMode25_625_50, {1920, 1920, 1920}},
        {false, 480, 120000, DVMode25_525_60, {1600, 1602, 1602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pal);
        mediatest::WriteRawDv(dir / "tape.dv", 3, c.pal);
        const auto frames = DVFrames(dir / "tape.dv", static_cast<std::size_t>(c.frameSize));
        // Exactly three frames must come out; a wrong frame size would change the count or cut the
        // frames in the wrong places.
        ASSERT_EQ(frames.size(), 3u);

        DVDecoder decoder;
        DVFrameDescription description;
        // One frame is enough for a full description, since DV repeats its format data in each
        // frame.
        ASSERT_TRUE(decoder.Describe(frames[0].data(), frames[0].size(), description));
        EXPECT_EQ(description.width, 720);
        EXPECT_EQ(description.height, c.height);
        EXPECT_EQ(description.frameSize, c.frameSize);
        EXPECT_EQ(description.mode, c.mode);
        EXPECT_EQ(description.fields, 2);
        EXPECT_EQ(description.displayAspect, (KtDisplayAspectRatio{4, 3}));
        EXPECT_TRUE(description.hasAudio);

        for (int f = 0; f < 3; ++f) {
            std::vector<std::uint8_t> bgr(720 * static_cast<std::size_t>(c.height) * 3);
            // DVFrames cuts all frames to one length, so the size of the first stands for the
            // others.
            ASSERT_TRUE(decoder.Decode(frames[static_cast<std::size_t>(f)].data(), frames[0].size(),
                                       bgr.data(), 720 * 3, 720, c.height, MCPixelFormat::BGR3));
            // The pattern's sharp wraps cost the subsampled chroma some accuracy; the frame's own
            // pattern must still fit far better than its neighbour's.
            const double own = PatternError(bgr, 720, c.height, 3, f);
            EXPECT_LT(own, 20.0);
            // The modulo compares the last frame with frame 0. If the own error is 10, the
            // neighbour's must be above 15, so a decoder that returned the same picture again
            // would fail.
            EXPECT_LT(own * 1.5, PatternError(bgr, 720, c.height, 3, (f + 1) % 3));
        }
        // The same decoder now goes back from frame 2 to frame 1 and changes to four bytes per
        // pixel, so neither the order nor the earlier format may influence the result.
        std::vector<std::uint8_t> bgra(720 * static_cast<std::size_t>(c.height) * 4);
        ASSERT_TRUE(decoder.Decode(frames[1].data(), frames[1].size(), bgra.data(), 720 * 4, 720, c.height,
                                   MCPixelFormat::BGRA));
        EXPECT_LT(PatternError(bgra, 720, c.height, 4, 1), 20.0);
        // Byte 3 of each pixel is alpha. DV has none, so the decoder has to fill it as opaque.
        for (std::size_t i = 3; i < bgra.size(); i += 4)
            ASSERT_EQ(bgra[i], 255);

        // The audio of each frame is the written PCM, sample for sample.
        std::int64_t first = 0;
        // The pattern runs on over the frame borders, so first adds up the samples already seen:
        // for 525/60 the frames begin at 0, 1600 and 3202.
        for (int f = 0; f < 3; ++f) {
            DVAudioDescription audio;
            const auto& frame = frames[static_cast<std::size_t>(f)];
            ASSERT_TRUE(DVDemultiplexer::DescribeAudio(frame.data(), frame.size(), audio));
            EXPECT_EQ(audio.sampleRate, 48000u);
            EXPECT_EQ(audio.channels, 2);
            EXPECT_EQ(audio.bitsPerSample, 16);
            EXPECT_EQ(audio.samples, c.samplesPerFrame[f]);
            // The buffer holds two values per sample, while the capacity passed below counts
            // samples per channel. One sample too few must be refused as a whole, not answered
            // with a shortened result.
            std::vector<std::int16_t> pcm(static_cast<std::size_t>(audio.samples) * 2);
            int samples = 0;
            EXPECT_FALSE(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), pcm.data(),
                                                       audio.samples - 1, samples));
            ASSERT_TRUE(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), pcm.data(), audio.samples,
                                                      samples));
            ASSERT_EQ(samples, audio.samples);
            for (int i = 0; i < samples; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i + ch)],
                              mediatest::PatternSample(first + i, ch))
                        << i;
            first += samples;
        }
    }
}

// Gives the same bad input to all four entry points, which must refuse it with false. The cases
// differ in what is wrong: the length, the length against the header, the content, or a null
// pointer.
TEST(DVDecoder, RefusesFramesThatAreNotWholeDV) {
    mediatest::ScratchDir dir;
    mediatest::WriteRawDv(dir / "tape.dv", 1, true);
    const std::vector<std::uint8_t> pal = mediatest::ReadBytes(dir / "tape.dv");
    ASSERT_EQ(pal.size(), 144000u);
    // As long as a real 625/50 frame, so only its content can be the reason for a refusal.
    const std::vector<std::uint8_t> zeros(144000, 0);

    DVDecoder decoder;
    DVFrameDescription description;
    // Room for a whole 720x576 picture, and below for 2000 stereo samples where a frame has 1920.
    // The outputs are large enough, which leaves the input as the cause of each refusal.
    std::vector<std::uint8_t> out(720 * 576 * 3);
    DVAudioDescription audio;
    std::vector<std::int16_t> pcm(4000);
    int samples = 0;
    struct Case {
        const std::uint8_t* data;
        std::size_t size;
    } cases[] = {
        {pal.data(), 100000},   // shorter than any DV frame
        {pal.data(), 120000},   // a 625/50 header in a 525/60-sized chunk: never read past it
        {zeros.data(), 144000}, // no DIF header
        {nullptr, 144000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_FALSE(decoder.Describe(c.data, c.size, description));
        EXPECT_FALSE(decoder.Decode(c.data, c.size, out.data(), 720 * 3, 720, 576, MCPixelFormat::BGR3));
        EXPECT_FALSE(DVDemultiplexer::DescribeAudio(c.data, c.size, audio));
        EXPECT_FALSE(DVDemultiplexer::ExtractAudio(c.data, c.size, pcm.data(), 2000, samples));
    }
    // A caller's stride that cannot hold a row is refused too.
    EXPECT_FALSE(
        decoder.Decode(pal.data(), pal.size(), out.data(), 720 * 3 - 1, 720, 576, MCPixelFormat::BGR3));
    // A row needs 720 * 3 = 2160 bytes. The call with 2159 fails and this one, which differs only
    // in the stride, succeeds, so the stride alone decided.
    EXPECT_TRUE(decoder.Decode(pal.data(), pal.size(), out.data(), 720 * 3, 720, 576, MCPixelFormat::BGR3));
}

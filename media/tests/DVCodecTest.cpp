// DV frames decoded and demultiplexed one by one, as the AVI reader hands them over.
#include "dv/DVDecoder.h"
#include "dv/DVDemultiplexer.h"

#include "TestMedia.h"

#include <codec/Decoder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace kstw::media;

namespace {

// Cuts a raw DV file into whole frames by stepping frameSize bytes at a time, so frameSize must
// not be zero. The loop condition drops a trailing part shorter than a frame: 432000 bytes at
// 144000 give frames at 0, 144000 and 288000, while one byte less would give only two.
std::vector<std::vector<std::uint8_t>> DVFrames(const std::filesystem::path& path, std::size_t frameSize) {
    const std::vector<std::uint8_t> bytes = mediatest::ReadBytes(path);
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t at = 0; at + frameSize <= bytes.size(); at += frameSize)
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + frameSize));
    return frames;
}

} // namespace

TEST(DVDecoder, DescribesAndDecodesBothRasters) {
    mediatest::ScratchDir dir;
    struct Case {
        bool pal;
        int height;
        int frameSize;
        KtDVMode mode;
        // Samples per channel at 48 kHz. At 25 frames a second each frame holds exactly 48000 / 25
        // = 1920. The 525/60 rate of 30000/1001 works out at 1601.6, so frame sizes have to vary,
        // here 1600 and then 1602 twice.
        int samplesPerFrame[3];
    } cases[] = {
        {true, 576, 144000, DVMode25_625_50, {1920, 1920, 1920}},
        {false, 480, 120000, DVMode25_525_60, {1600, 1602, 1602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pal);
        mediatest::WriteRawDv(dir / "tape.dv", 3, c.pal);
        const auto frames = DVFrames(dir / "tape.dv", static_cast<std::size_t>(c.frameSize));
        // Fatal on purpose, because the loops below index frames 0 to 2 without checking again.
        ASSERT_EQ(frames.size(), 3u);

        DVDecoder decoder;
        DVFrameDescription description;
        ASSERT_TRUE(decoder.Describe(frames[0].data(), frames[0].size(), description));
        EXPECT_EQ(description.width, 720);
        EXPECT_EQ(description.height, c.height);
        EXPECT_EQ(description.difFrameSize, c.frameSize);
        EXPECT_EQ(description.mode, c.mode);
        EXPECT_EQ(description.fields, FieldsLowerFirst);
        EXPECT_EQ(description.aspect, (KtDisplayAspectRatio{4, 3}));
        EXPECT_TRUE(description.hasAudio);

        for (int f = 0; f < 3; ++f) {
            // A fresh buffer for each frame keeps a decode that writes nothing from passing on the
            // previous frame's picture.
            std::vector<std::uint8_t> bgr(720 * static_cast<std::size_t>(c.height) * 3);
            ASSERT_TRUE(decoder.Decode(frames[static_cast<std::size_t>(f)].data(), frames[0].size(),
                                       bgr.data(), 720 * 3, 720, c.height, ThreeChannels));
            // The pattern's sharp wraps cost the subsampled chroma some accuracy; the frame's own
            // pattern must still fit far better than its neighbour's.
            const double own = mediatest::PatternError(bgr, 720, c.height, f, 3);
            // Two bounds work together: the absolute one catches a badly decoded picture, the
            // relative one a picture of the wrong frame. With an own error of 10, the neighbour's
            // must be above 15. The neighbour wraps round, so frame 2 is compared with frame 0.
            EXPECT_LT(own, 20.0);
            EXPECT_LT(own * 1.5, mediatest::PatternError(bgr, 720, c.height, (f + 1) % 3, 3));
        }
        std::vector<std::uint8_t> bgra(720 * static_cast<std::size_t>(c.height) * 4);
        ASSERT_TRUE(decoder.Decode(frames[1].data(), frames[1].size(), bgra.data(), 720 * 4, 720, c.height,
                                   FourChannels));
        EXPECT_LT(mediatest::PatternError(bgra, 720, c.height, 1, 4), 20.0);
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. It must
        // come out fully opaque.
        for (std::size_t i = 3; i < bgra.size(); i += 4)
            ASSERT_EQ(bgra[i], 255);

        // The audio of each frame is the written PCM, sample for sample.
        std::int64_t first = 0;
        for (int f = 0; f < 3; ++f) {
            DVAudioDescription audio;
            const auto& frame = frames[static_cast<std::size_t>(f)];
            ASSERT_TRUE(DVDemultiplexer::DescribeAudio(frame.data(), frame.size(), audio));
            EXPECT_EQ(audio.sampleRate, 48000u);
            EXPECT_EQ(audio.channels, 2);
            EXPECT_EQ(audio.bitsPerSample, 16);
            EXPECT_EQ(audio.samples, c.samplesPerFrame[f]);
            // The count is per channel and the buffer holds interleaved stereo, so 1920 samples
            // need 3840 values.
            std::vector<std::int16_t> pcm(static_cast<std::size_t>(audio.samples) * 2);
            int samples = 0;
            // The capacity is also counted per channel. One sample too few, 1919 for a frame of
            // 1920, must make the call fail rather than deliver a shortened frame.
            EXPECT_FALSE(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), pcm.data(),
                                                       audio.samples - 1, samples));
            ASSERT_TRUE(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), pcm.data(), audio.samples,
                                                      samples));
            // The returned count bounds the loop over pcm, so a wrong one has to stop the test
            // here.
            ASSERT_EQ(samples, audio.samples);
            for (int i = 0; i < samples; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i + ch)],
                              mediatest::PatternSample(first + i, ch))
                        << i;
            // The one-pass form gives the same description and samples.
            DVAudioDescription again;
            // Starting with seven stray values shows that the call sizes the vector itself and
            // replaces what was in it. Anything appended or left over would break the comparison
            // with pcm.
            std::vector<std::int16_t> whole(7, 1);
            ASSERT_TRUE(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), again, whole));
            EXPECT_EQ(again.samples, audio.samples);
            EXPECT_EQ(again.channels, audio.channels);
            EXPECT_EQ(whole, pcm);
            // The written sound runs on across frames, so each frame is checked from where the
            // last one ended. In the 525/60 case the frames start at samples 0, 1600 and 3202.
            first += samples;
        }
    }
}

// Every entry point, for picture and sound alike, has to refuse the same bad inputs by returning
// false. The buffers are large enough for a good frame, so a refusal can only come from the source
// bytes.
TEST(DVDecoder, RefusesFramesThatAreNotWholeDV) {
    mediatest::ScratchDir dir;
    mediatest::WriteRawDv(dir / "tape.dv", 1, true);
    const std::vector<std::uint8_t> pal = mediatest::ReadBytes(dir / "tape.dv");
    ASSERT_EQ(pal.size(), 144000u);
    const std::vector<std::uint8_t> zeros(144000, 0);

    DVDecoder decoder;
    DVFrameDescription description;
    std::vector<std::uint8_t> out(720 * 576 * 3);
    DVAudioDescription audio;
    // Room for 2000 stereo samples, more than the 1920 of a 625/50 frame, so capacity is never the
    // reason for a refusal below.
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
        EXPECT_FALSE(decoder.Decode(c.data, c.size, out.data(), 720 * 3, 720, 576, ThreeChannels));
        EXPECT_FALSE(DVDemultiplexer::DescribeAudio(c.data, c.size, audio));
        EXPECT_FALSE(DVDemultiplexer::ExtractAudio(c.data, c.size, pcm.data(), 2000, samples));
        EXPECT_FALSE(DVDemultiplexer::ExtractAudio(c.data, c.size, audio, pcm));
    }
    // A caller's stride that cannot hold a row, and a raster other than the frame's, are refused too.
    EXPECT_FALSE(decoder.Decode(pal.data(), pal.size(), out.data(), 720 * 3 - 1, 720, 576, ThreeChannels));
    // This form takes no stride. The buffer could hold 480 rows easily, but the frame has 576 and
    // is neither cropped nor scaled to fit.
    EXPECT_FALSE(decoder.Decode(pal.data(), pal.size(), out.data(), 720, 480, ThreeChannels));
    // The same frame with fitting arguments is accepted, which ties the two refusals above to
    // stride and raster. It also leaves in out the picture that the padded frame is compared with
    // below, so it must stay ahead of that comparison.
    EXPECT_TRUE(decoder.Decode(pal.data(), pal.size(), out.data(), 720 * 3, 720, 576, ThreeChannels));

    // Bytes after a whole frame (a padded chunk) are not part of it.
    std::vector<std::uint8_t> padded = pal;
    // Adds 6000 filler bytes behind the 144000 of the frame. The description must still report the
    // frame's own size, not the chunk's.
    padded.resize(150000, 0x5A);
    std::vector<std::uint8_t> again(out.size());
    ASSERT_TRUE(decoder.Describe(padded.data(), padded.size(), description));
    EXPECT_EQ(description.difFrameSize, 144000);
    // The form without a stride packs the rows, so its result can be compared byte for byte with
    // the earlier decode at a stride of 720 * 3.
    ASSERT_TRUE(decoder.Decode(padded.data(), padded.size(), again.data(), 720, 576, ThreeChannels));
    EXPECT_EQ(again, out);
}

TEST(DVDecoder, DescribesEveryFlavourAndAllItsSound) {
    mediatest::ScratchDir dir;
    struct Case {
        const char* name;
        int width;
        int height;
        const char* pixelFormat;
        int stereoPairs;
        KtDVMode mode;
        int frameSize;
        KtDisplayAspectRatio aspect;
    } cases[] = {
        {"DV25 625/50 without sound", 720, 576, "yuv420p", 0, DVMode25_625_50, 144000, {4, 3}},
        {"DV50 625/50 with two stereo pairs", 720, 576, "yuv422p", 2, DVMode50_625_50, 288000, {4, 3}},
        // High-definition DV is always wide.
        {"DV100 1080/50", 1440, 1080, "yuv422p", 0, DVMode100, 576000, {16, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::MovieFixture spec{
            "dv", mediatest::VideoFixture{"dvvideo", c.width, c.height, 1, 25, 1, c.pixelFormat, ""},
            std::nullopt};
        // The last argument moves each pair on by two pattern channels: pair 0 carries patterns 0
        // and 1, pair 1 carries 2 and 3. The loop at the end relies on this to tell a swapped or
        // repeated pair from the right one.
        for (int pair = 0; pair < c.stereoPairs; ++pair)
            spec.moreAudio.push_back(mediatest::AudioFixture{"pcm_s16le", 48000, 2, 1920, 2 * pair});
        mediatest::WriteMovie(dir / "tape.dv", spec);
        const std::vector<std::uint8_t> frame = mediatest::ReadBytes(dir / "tape.dv");
        // Each file is exactly one frame with nothing around it, so the whole file can be handed
        // to the decoder as it is.
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.frameSize));

        DVDecoder decoder;
        DVFrameDescription description;
        ASSERT_TRUE(decoder.Describe(frame.data(), frame.size(), description));
        EXPECT_EQ(description.width, c.width);
        EXPECT_EQ(description.height, c.height);
        EXPECT_EQ(description.mode, c.mode);
        EXPECT_EQ(description.difFrameSize, c.frameSize);
        EXPECT_EQ(description.aspect, c.aspect);
        EXPECT_EQ(description.hasAudio, c.stereoPairs > 0);

        // Rows land stride bytes apart; what lies between them is left alone.
        const int stride = c.width * 4 + 12;
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(stride) * c.height, 0xAB);
        ASSERT_TRUE(
            decoder.Decode(frame.data(), frame.size(), bgra.data(), stride, c.width, c.height, FourChannels));
        // PatternError takes no stride, so the rows are gathered here without their gaps.
        std::vector<std::uint8_t> packed;
        for (int y = 0; y < c.height; ++y) {
            const std::uint8_t* row = bgra.data() + static_cast<std::size_t>(y) * stride;
            packed.insert(packed.end(), row, row + c.width * 4);
            ASSERT_EQ(std::count(row + c.width * 4, row + stride, 0xAB), 12) << y;
        }
        EXPECT_LT(mediatest::PatternError(packed, c.width, c.height, 0, 4), 20.0);

        DVAudioDescription audio;
        std::vector<std::int16_t> pcm;
        // A frame without sound makes the call return false, which is the expected result for the
        // cases with no stereo pairs.
        ASSERT_EQ(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), audio, pcm), c.stereoPairs > 0);
        if (c.stereoPairs == 0)
            continue;
        // Every pair, in order, side by side in each sample frame.
        const int channels = 2 * c.stereoPairs;
        EXPECT_EQ(audio.channels, channels);
        EXPECT_EQ(audio.sampleRate, 48000u);
        ASSERT_EQ(audio.samples, 1920);
        // Two pairs give 1920 * 4 = 7680 values, and channel 2 of sample 1 lies at 1 * 4 + 2 = 6.
        ASSERT_EQ(pcm.size(), static_cast<std::size_t>(1920 * channels));
        for (int i = 0; i < 1920; ++i)
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ(pcm[static_cast<std::size_t>(i * channels + ch)], mediatest::PatternSample(i, ch))
                    << i << " " << ch;
    }
}

TEST(DVDecoder, StreamsDecodedAheadGiveEveryFrameInAnyOrder) {
    mediatest::ScratchDir dir;
    mediatest::WriteRawDv(dir / "tape.dv", 12, true);
    const auto frames = DVFrames(dir / "tape.dv", 144000);
    ASSERT_EQ(frames.size(), 12u);
    const std::size_t size = 720 * 576 * 3;
    // Frame 5 cannot be read and frame 8 is not DV; every other frame decodes as it does alone.
    const DVFrameReader read = [&](int number, std::uint8_t* buffer, std::size_t capacity,
                                   std::size_t& bytes) {
        // Fails without touching buffer or bytes, which the decoder must report as Unreadable.
        if (number == 5)
            return false;
        // The number is used as an index unchecked, so the reader depends on being asked only for
        // frames 0 to 11.
        const std::vector<std::uint8_t>& frame = frames[static_cast<std::size_t>(number)];
        // Never writes more than the decoder's buffer holds.
        bytes = std::min(frame.size(), capacity);
        std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(bytes), buffer);
        // Wipes the first 80-byte DIF block, which holds the header. This comes after the copy, or
        // the copy would restore it, and it changes only the buffer, so frames[8] stays whole.
        if (number == 8)
            std::fill(buffer, buffer + 80, 0);
        return true;
    };
    // The reference pictures come from single-frame decoding. Entries 5 and 8 stay zero and are
    // never compared.
    DVDecoder alone;
    std::vector<std::vector<std::uint8_t>> expected(frames.size(), std::vector<std::uint8_t>(size));
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (f != 5 && f != 8) {
            ASSERT_TRUE(alone.Decode(frames[f].data(), frames[f].size(), expected[f].data(), 720, 576,
                                     ThreeChannels));
        }

    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        // Set before the decoder is built, and both settings must give identical pictures.
        codec::SetDecoderThreads(threads);
        DVDecoder decoder;
        std::vector<std::uint8_t> out(size);
        // A straight run first, then jumps back and forth and repeats. Frame 8 is asked for twice
        // and must fail both times, and frame 9 after it must still decode, so a failure may not
        // stick to the stream.
        const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 4, 11, 0, 7, 9, 8, 9};
        for (int f : order) {
            SCOPED_TRACE(f);
            const DVDecodeResult result =
                decoder.DecodeFrame(f, 12, read, out.data(), 720, 576, ThreeChannels);
            if (f == 5) {
                EXPECT_EQ(result, DVDecodeResult::Unreadable);
            } else if (f == 8) {
                EXPECT_EQ(result, DVDecodeResult::Undecodable);
            } else {
                ASSERT_EQ(result, DVDecodeResult::Decoded);
                // One buffer serves all requests, so a stale picture from the request before would
                // show up as a mismatch here.
                EXPECT_EQ(out, expected[static_cast<std::size_t>(f)]);
            }
        }
    }
    // The setting outlives the decoders, so it is put back to 0 for whatever runs next.
    codec::SetDecoderThreads(0);
}

// Sound of the codec-SDK reader: the read contract, exact PCM, positioned reads of compressed audio
// that equal a continuous decode, and the whole described length being readable.
#include "MCTestFiles.h"

#include <media/KtMedia.h>

#include "core/LibrarySettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kstw::media;
using mctest::Audio;
using mctest::Video;

namespace {

// Reads the described length through GetSamples in requests of chunk samples and joins them into
// one buffer, which the tests use as the continuous decode. Positions count sample frames, one
// value per channel, so byte offsets are positions times frameBytes. After a failed request the
// loop ends, and the rest of the buffer keeps the zeros it was created with.
std::vector<std::uint8_t> ReadAll(KtAbstractAudioStream& audio, int chunk) {
    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes, six channels give 12.
    const int frameBytes = audio.BitsPerSample() / 8 * audio.ChannelCount();
    const auto total = static_cast<std::int64_t>(audio.SampleCount());
    std::vector<std::uint8_t> all(static_cast<std::size_t>(total * frameBytes));
    for (std::int64_t start = 0; start < total; start += chunk) {
        // The last request is cut to what is left: 250 samples in chunks of 100 are asked for as
        // 100, 100 and 50, so no request runs past the described end.
        const int count = static_cast<int>(std::min<std::int64_t>(chunk, total - start));
        int read = 0;
        const int result =
            audio.GetSamples(start, count, all.data() + start * frameBytes, count * frameBytes, &read);
        EXPECT_EQ(result, kMediaOk) << start;
        EXPECT_EQ(read, count) << start;
        if (result != kMediaOk)
            break;
    }
    return all;
}

// Takes one value out of interleaved 16-bit little-endian PCM. Frame 10, channel 1 of 2 lies at
// byte (10 * 2 + 1) * 2 = 42. The cast restores the sign: bytes FF FF make 65535, which becomes
// -1. It does not suit 24-bit sound, and the caller keeps the frame within the buffer.
std::int16_t SampleAt(const std::vector<std::uint8_t>& pcm, std::int64_t frame, int channels, int channel) {
    const std::size_t at = static_cast<std::size_t>((frame * channels + channel) * 2);
    return static_cast<std::int16_t>(pcm[at] | pcm[at + 1] << 8);
}

// Sets the library-wide AC-3 setting for one scope. The destructor puts the earlier value back
// even when a failed ASSERT returns from the test early, so later tests see the setting unchanged.
class AC3Switch {
public:
    // The initializer reads the old value before the body overwrites it; the other way round, the
    // destructor would restore the new value.
    explicit AC3Switch(bool on) : previous_(settings::AC3Enabled()) { KtMediaSetAC3Enabled(on); }
    ~AC3Switch() { KtMediaSetAC3Enabled(previous_); }

private:
    bool previous_;
};

} // namespace

// PCM has no decoder state to excuse a difference, so samples are compared for equality with the
// pattern the fixture wrote, at its absolute sample index.
TEST(MCAudioStream, UncompressedSoundIsExactAtEveryPosition) {
    mediatest::ScratchDir dir;
    struct Case {
        const char* name;
        mediatest::MovieFixture spec;
    } cases[] = {
        {"clip.mov", {"mov", Video("libx264", 64, 48, 5), Audio("pcm_s16le", 2, 9600)}},
        {"clip.mxf", {"mxf", Video("mpeg2video", 720, 576, 5), Audio("pcm_s16le", 2, 9600)}},
        {"tape.dv", {"dv", Video("dvvideo", 720, 576, 5), Audio("pcm_s16le", 2, 9600)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 720x576 DV pictures go to the encoder with 4:2:0 chroma. This change to the spec is
        // why the table and the loop variable are not const.
        if (c.spec.video->codec == "dvvideo")
            c.spec.video->pixelFormat = "yuv420p";
        mediatest::WriteMovie(dir / c.name, c.spec);
        const auto file = mctest::OpenMC(dir / c.name);
        const auto audio = mctest::AudioOf(*file);
        ASSERT_NE(audio, nullptr);
        // Five pictures at 25 per second last 0.2 s, which is 9600 samples at 48000 Hz.
        ASSERT_EQ(audio->SampleCount(), 9600u);
        // The order forces jumps both ways. 9500 ends exactly on the last sample (9500 + 100 =
        // 9600), and 1334 continues where the read at 1234 stopped, so a read without a jump is
        // covered too.
        const std::int64_t starts[] = {5000, 0, 9500, 1234, 1334};
        for (const std::int64_t start : starts) {
            std::vector<std::uint8_t> pcm(400);
            // 100 frames of two 16-bit channels fill the 400 bytes exactly. The pointer for the
            // count read is optional, and null is passed here.
            ASSERT_EQ(audio->GetSamples(start, 100, pcm.data(), 400, nullptr), kMediaOk);
            for (int i = 0; i < 100; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ(SampleAt(pcm, i, 2, ch), mediatest::PatternSample(start + i, ch)) << start + i;
        }
    }
}

// Reads sound without a picture and checks that the 24-bit depth is kept instead of being cut to
// 16 bits, which gives frames of 6 bytes.
TEST(MCAudioStream, DeepPCMReadsAsTwentyFourBits) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "deep.mov", {"mov", std::nullopt, Audio("pcm_s24le", 2, 2000)});
    const auto file = mctest::OpenMC(dir / "deep.mov");
    const auto audio = mctest::AudioOf(*file);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->BitsPerSample(), 24);
    std::vector<std::uint8_t> pcm(6 * 50);
    ASSERT_EQ(audio->GetSamples(700, 50, pcm.data(), static_cast<int>(pcm.size()), nullptr), kMediaOk);
    for (int i = 0; i < 50; ++i) {
        const std::uint8_t* s = pcm.data() + 6 * i;
        // The three bytes go into the upper part of a 32-bit word, and the shift back by 8 spreads
        // the sign. Bytes 00 FF FF make FFFF0000, and after the shift -256, which is the 16-bit
        // sample -1 times 256.
        const std::int32_t left = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 |
                                                            static_cast<std::uint32_t>(s[1]) << 16 |
                                                            static_cast<std::uint32_t>(s[2]) << 24) >>
                                  8;
        // The writer widened 16-bit samples.
        ASSERT_EQ(left, mediatest::PatternSample(700 + i, 0) * 256) << i;
    }
}

// Decodes each file once from start to end, then reads slices at scattered positions from the same
// stream and looks for them in the first result. A reposition that lands one sample off is found
// by comparing each slice with its neighbouring alignments as well.
TEST(MCAudioStream, PositionedReadsEqualAContinuousDecode) {
    mediatest::ScratchDir dir;
    // Two of the cases carry AC-3, whose reads are refused while the setting is off.
    const AC3Switch ac3(true);
    struct Case {
        const char* name;
        mediatest::MovieFixture spec;
    } cases[] = {
        {"movie.mp4", {"mp4", Video("libx264", 64, 48, 50), Audio("aac", 2, 96000)}},
        {"prog.mpg", {"vob", Video("mpeg2video", 64, 48, 50), Audio("mp2", 2, 96000)}},
        {"cam.mts", {"mpegts", Video("libx264", 64, 48, 50), Audio("ac3", 2, 96000)}},
        {"tone.aac", {"adts", std::nullopt, Audio("aac", 2, 96000)}},
        {"tone.mpa", {"mp3", std::nullopt, Audio("libmp3lame", 2, 88200, 44100)}},
        {"surround.ac3", {"ac3", std::nullopt, Audio("ac3", 6, 96000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, c.spec);
        const auto file = mctest::OpenMC(dir / c.name);
        const auto audio = mctest::AudioOf(*file);
        ASSERT_NE(audio, nullptr);
        const int channels = audio->ChannelCount();
        const int frameBytes = 2 * channels;
        // The whole described length reads, to its last sample, in the converter's chunks.
        const std::vector<std::uint8_t> all = ReadAll(*audio, 100);
        const auto total = static_cast<std::int64_t>(audio->SampleCount());
        // For 96000 samples the slices start at 48000, 12345, 95299, 40000, 10 and 53000, so the
        // reader has to go back as well as forward. The first and last starts leave room for the
        // comparison shifted by one sample: 10 - 1 is still in range, and so is the end of the
        // slice at total - 701.
        const std::int64_t starts[] = {total / 2, 12345, total - 701, 40000, 10, total / 2 + 5000};
        for (const std::int64_t start : starts) {
            std::vector<std::uint8_t> slice(static_cast<std::size_t>(600 * frameBytes));
            ASSERT_EQ(audio->GetSamples(start, 600, slice.data(), static_cast<int>(slice.size()), nullptr),
                      kMediaOk);
            // Decoders that dither or fill noise bands (AC-3, AAC) restart their noise after a
            // reposition, so the samples differ a little; one sample out of place differs a lot.
            auto meanDifference = [&](std::int64_t shift) {
                // Averages the absolute difference over 600 frames and all channels, so the limits
                // below mean the same for stereo and for six channels.
                double sum = 0.0;
                for (int i = 0; i < 600; ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        sum += std::abs(SampleAt(slice, i, channels, ch) -
                                        SampleAt(all, start + shift + i, channels, ch));
                return sum / (600.0 * channels);
            };
            // The aligned difference must be small in itself and at least five times smaller than
            // with a shift of one sample either way: with 3.0 aligned, both neighbours must exceed
            // 15.0. As the comparison is strict, silence fails too, because all three differences
            // would then be 0.
            const double aligned = meanDifference(0);
            EXPECT_LT(aligned, 20.0) << start;
            EXPECT_LT(aligned * 5, meanDifference(1)) << start;
            EXPECT_LT(aligned * 5, meanDifference(-1)) << start;
        }
    }
}

// Compares the AAC sound of an MP4 file with the written tone itself, not with another decode, so
// a constant offset would show up here.
TEST(MCAudioStream, ContainerAACIsAlignedAndExactlyAsLongAsWritten) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "movie.mp4", {"mp4", Video("libx264", 64, 48, 10), Audio("aac", 2, 19200)});
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto audio = mctest::AudioOf(*file);
    ASSERT_NE(audio, nullptr);
    // 19200 samples are 18.75 AAC blocks of 1024. Counting whole blocks would give 19456, so this
    // holds only if the padding at the end is left out.
    ASSERT_EQ(audio->SampleCount(), 19200u);
    EXPECT_EQ(audio->DurationTimeCode(), "00:00:00.400");
    const std::vector<std::uint8_t> all = ReadAll(*audio, 100);
    // The encoder's priming is trimmed: sample n is the tone's sample n.
    double error = 0.0;
    double level = 0.0;
    // Samples 2000 to 17999 are compared; the edges of the clip are left out of the sum.
    for (std::int64_t n = 2000; n < 18000; ++n) {
        for (int ch = 0; ch < 2; ++ch) {
            error += std::abs(SampleAt(all, n, 2, ch) - mediatest::PatternSample(n, ch));
            level += std::abs(mediatest::PatternSample(n, ch));
        }
    }
    // The limit is relative: the summed error must stay below 5 percent of the summed level of the
    // tone, as AAC does not return the exact samples.
    EXPECT_LT(error, level * 0.05);
}

// Opens the stream once and reads it under both settings, so the setting has to be consulted when
// samples are requested and not only when the file is opened.
TEST(MCAudioStream, DolbyReadsOnlyWhileAC3DecodingIsOn) {
    mediatest::ScratchDir dir;
    mediatest::WriteMovie(dir / "cam.mts", {"mpegts", Video("libx264", 64, 48, 5), Audio("ac3", 2, 9600)});
    const auto file = mctest::OpenMC(dir / "cam.mts");
    const auto audio = mctest::AudioOf(*file);
    ASSERT_NE(audio, nullptr);
    std::vector<std::uint8_t> pcm(400);
    {
        // The inner scope ends this switch before the next one is made, so the two restore their
        // values in the right order.
        const AC3Switch off(false);
        EXPECT_EQ(audio->GetSamples(0, 100, pcm.data(), 400, nullptr), kMediaUnsupportedSampleLayout);
        // The request is checked first.
        EXPECT_EQ(audio->GetSamples(0, 100, nullptr, 400, nullptr), kMediaInvalidArgument);
    }
    const AC3Switch on(true);
    EXPECT_EQ(audio->GetSamples(0, 100, pcm.data(), 400, nullptr), kMediaOk);
}

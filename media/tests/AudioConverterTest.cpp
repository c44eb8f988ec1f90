// Conforming a whole audio stream to 16-bit stereo PCM at a chosen rate: chunking, mono doubling,
// the failure codes, down-mixing and resampling.
#include <media/KtAudioConverter.h>
#include <media/KtMediaResult.h>

#include "convert/AudioConverterSettings.h"
#include "core/StreamBase.h"

#include "MCTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace kstw::media;

namespace {

// An audio stream whose samples come from a function of (sample frame, channel), as signed
// values of its bit depth (8-bit streams store them unsigned, as WAV does).
class FakeStream final : public AudioStreamBase {
public:
    // The format values go straight into the base-class fields with no check here, so a test can
    // build streams no real file would have, such as a rate of 0 or 9 channels.
    FakeStream(std::uint32_t rate, std::uint8_t bits, std::uint8_t channels, std::uint64_t samples,
               std::function<std::int32_t(std::int64_t, int)> value)
        : value_(std::move(value)) {
        sampleRate_ = rate;
        bitsPerSample_ = bits;
        channelCount_ = channels;
        sampleCount_ = samples;
    }

    // Writes interleaved little-endian frames straight from value_. Failure injection comes before
    // the argument check, so a planned failure is returned whatever was requested.
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override {
        // The request is logged before its outcome is decided, so calls.size() is the 1-based
        // number of the current call and failed calls count too.
        calls.emplace_back(start, count);
        if (failAtCall == static_cast<int>(calls.size()))
            return failWith;
        // The same argument check as the base class offers to its streams. It has to precede the
        // loop, which writes count frames without looking at bufferBytes again.
        if (const int refused = CheckSampleRequest(start, count, buffer, bufferBytes); refused != kMediaOk)
            return refused;
        const int bytes = bitsPerSample_ / 8;
        for (int i = 0; i < count; ++i) {
            for (int ch = 0; ch < channelCount_; ++ch) {
                // The value depends on the absolute frame number, so the data is the same however
                // the reader splits the stream into chunks.
                std::int32_t v = value_(start + i, ch);
                // Moves signed values to the unsigned range of 8-bit PCM: -100 is stored as 28 and
                // 99 as 227.
                if (bytes == 1)
                    v += 128;
                // Lowest byte first. The cast to unsigned keeps the shift well defined for
                // negative values: -2 at 16 bits becomes the bytes FE FF.
                for (int b = 0; b < bytes; ++b)
                    *buffer++ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
            }
        }
        // A short read still returns kMediaOk and fills the whole buffer; only the reported count
        // is one lower. The caller can notice it by comparing that count with its request.
        if (samplesRead != nullptr)
            *samplesRead = shortRead ? count - 1 : count;
        return kMediaOk;
    }

    // Each request as (first frame, frame count), in the order received.
    std::vector<std::pair<std::int64_t, int>> calls;
    // 1-based number of the call that fails with failWith. The default 0 never matches, because
    // the current call is already counted when the test is made.
    int failAtCall = 0;
    int failWith = kMediaAudioUnreadable;
    bool shortRead = false;

private:
    std::function<std::int32_t(std::int64_t, int)> value_;
};

// What one conversion left behind: the returned code and the file as read back from disk.
struct Output {
    int result;
    std::vector<std::int16_t> samples; // interleaved stereo
    // Tells an empty output file from none at all; samples is empty in both cases.
    bool exists;
};

// Runs the converter and reads the file back even when the result is a failure, so tests can check
// what a broken conversion left on disk.
Output Convert(const std::shared_ptr<KtAbstractAudioStream>& stream, const std::filesystem::path& path,
               std::uint32_t rate) {
    Output out;
    out.result = KtAudioConverter::Convert(stream, mctest::Wide(path), rate);
    out.exists = std::filesystem::exists(path);
    if (out.exists) {
        const std::vector<std::uint8_t> bytes = mediatest::ReadBytes(path);
        out.samples.resize(bytes.size() / 2);
        // Rebuilds each sample from two bytes, low byte first: FE FF gives 0xFFFE, which is -2 as
        // a signed 16-bit value.
        for (std::size_t i = 0; i < out.samples.size(); ++i)
            out.samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return out;
}

// The 32-bit result leaves room to scale a 16-bit sample by 256 or 65536 for the deeper formats.
std::int32_t Tone(std::int64_t n, int channel) {
    return mediatest::PatternSample(n, channel);
}

} // namespace

TEST(AudioConverter, EmptyStreamGivesAnEmptyFile) {
    mediatest::ScratchDir dir;
    const auto stream = std::make_shared<FakeStream>(48000, 16, 2, 0, Tone);
    const Output out = Convert(stream, dir / "empty.pcm", 48000);
    EXPECT_EQ(out.result, kMediaOk);
    EXPECT_TRUE(out.exists);
    EXPECT_TRUE(out.samples.empty());
    // With no frames to convert, the stream must not be asked for any, not even with a count of 0.
    EXPECT_TRUE(stream->calls.empty());
}

// Each depth has its own source function and the 16-bit value it should become. The 8-bit value
// -100 is expected as -25600, while the 24- and 32-bit sources are 16-bit samples shifted up by 8
// and 16 bits, so narrowing them must be exact.
TEST(AudioConverter, MonoIsReadInChunksAndDoubledIntoBothChannels) {
    mediatest::ScratchDir dir;
    struct Case {
        std::uint8_t bits;
        std::function<std::int32_t(std::int64_t, int)> value;
        std::function<std::int16_t(std::int64_t)> expected;
    } cases[] = {
        {16, [](std::int64_t n, int) { return Tone(n, 0); },
         [](std::int64_t n) { return static_cast<std::int16_t>(Tone(n, 0)); }},
        {8, [](std::int64_t n, int) { return static_cast<std::int32_t>(n % 200 - 100); },
         [](std::int64_t n) { return static_cast<std::int16_t>((n % 200 - 100) * 256); }},
        // What recorders write by default at 24 and 32 bits: one channel of deep samples.
        {24, [](std::int64_t n, int) { return Tone(n, 0) * 256; },
         [](std::int64_t n) { return static_cast<std::int16_t>(Tone(n, 0)); }},
        {32, [](std::int64_t n, int) { return Tone(n, 0) * 65536; },
         [](std::int64_t n) { return static_cast<std::int16_t>(Tone(n, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bits));
        const auto stream = std::make_shared<FakeStream>(48000, c.bits, 1, 150, c.value);
        // Every pass writes the same path, so the size check below also shows that old output is
        // replaced and not appended to.
        const Output out = Convert(stream, dir / "mono.pcm", 48000);
        ASSERT_EQ(out.result, kMediaOk);
        // Requests are at most 100 frames here and the last one is cut to what remains: 150 frames
        // are read as 100 from frame 0 and 50 from frame 100.
        const std::vector<std::pair<std::int64_t, int>> chunks{{0, 100}, {100, 50}};
        EXPECT_EQ(stream->calls, chunks);
        // 150 mono frames become 150 stereo frames, which is 300 values.
        ASSERT_EQ(out.samples.size(), 300u);
        for (std::int64_t n = 0; n < 150; ++n) {
            ASSERT_EQ(out.samples[static_cast<std::size_t>(2 * n)], c.expected(n)) << n;
            ASSERT_EQ(out.samples[static_cast<std::size_t>(2 * n + 1)], c.expected(n)) << n;
        }
    }
}

TEST(AudioConverter, DeepStereoIsNarrowedToSixteenBits) {
    mediatest::ScratchDir dir;
    const auto stream = std::make_shared<FakeStream>(48000, 24, 2, 1000, [](std::int64_t n, int ch) {
        return Tone(n, ch) * 256 + 0x7F; // the low byte is below 16-bit precision
    });
    const Output out = Convert(stream, dir / "deep.pcm", 48000);
    ASSERT_EQ(out.result, kMediaOk);
    ASSERT_EQ(out.samples.size(), 2000u);
    // 0x7F is 127/256 of a 16-bit step, just under half, so cutting the low byte and rounding to
    // nearest both give Tone. The tolerance of 1 allows for other ways of narrowing.
    for (std::int64_t n = 0; n < 1000; ++n)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR(out.samples[static_cast<std::size_t>(2 * n + ch)], Tone(n, ch), 1) << n;
}

TEST(AudioConverter, FailuresAndTheirCodes) {
    mediatest::ScratchDir dir;
    auto tone = [](std::int64_t n, int ch) { return Tone(n, ch); };

    // The stream's own failure comes back unchanged; what was converted stays in the file.
    {
        const auto stream = std::make_shared<FakeStream>(48000, 16, 2, 1000, tone);
        // Calls one and two deliver 100 frames each before the third fails, so the file holds 200
        // frames, or 400 values, and index 398 is the left sample of frame 199.
        stream->failAtCall = 3;
        const Output out = Convert(stream, dir / "broken.pcm", 48000);
        EXPECT_EQ(out.result, kMediaAudioUnreadable);
        ASSERT_EQ(out.samples.size(), 400u);
        EXPECT_EQ(out.samples[398], Tone(199, 0));
    }
    // Fewer frames than asked.
    {
        const auto stream = std::make_shared<FakeStream>(48000, 16, 2, 1000, tone);
        // The stream itself reports success here, so the failure code has to come from the
        // converter's own check of the frame count.
        stream->shortRead = true;
        EXPECT_EQ(Convert(stream, dir / "short.pcm", 48000).result, kMediaConversionFailed);
    }
    // Settings the converter refuses: no rate, no channels, a depth it does not know, too many
    // channels, no output rate.
    struct Refused {
        std::uint32_t rate;
        std::uint8_t bits;
        std::uint8_t channels;
        std::uint32_t outputRate;
    } refused[] = {{0, 16, 2, 48000},
                   {48000, 16, 0, 48000},
                   {48000, 12, 2, 48000},
                   {48000, 16, 9, 48000},
                   {48000, 16, 2, 0}};
    for (const Refused& r : refused) {
        const auto stream = std::make_shared<FakeStream>(r.rate, r.bits, r.channels, 100, tone);
        // All refused cases share one path, so a file left behind by one of them would also fail
        // the cases after it.
        const Output out = Convert(stream, dir / "refused.pcm", r.outputRate);
        EXPECT_EQ(out.result, kMediaConverterSettingsRefused)
            << r.rate << " " << int(r.bits) << " " << int(r.channels);
        EXPECT_FALSE(out.exists);
    }
    // An output file that cannot be created.
    const auto stream = std::make_shared<FakeStream>(48000, 16, 2, 100, tone);
    // The folder is not there, and the converter is expected to fail and not to create it.
    EXPECT_EQ(Convert(stream, dir / "no-folder" / "out.pcm", 48000).result, kMediaConverterCreateFailed);
    EXPECT_EQ(KtAudioConverter::Convert(nullptr, mctest::Wide(dir / "null.pcm"), 48000),
              kMediaInvalidArgument);
}

TEST(AudioConverter, SixChannelsAreMixedToStereoAtTheRequestedRate) {
    // The number of set bits equals the channel count. Five and seven channels leave out bit 3
    // (0x37 has bits 0 to 2, 4 and 5), while mono gets no mask at all.
    EXPECT_EQ(ChannelMaskFor(6), 0x3Fu);
    EXPECT_EQ(ChannelMaskFor(5), 0x37u);
    EXPECT_EQ(ChannelMaskFor(7), 0xF7u);
    EXPECT_EQ(ChannelMaskFor(1), 0u);

    mediatest::ScratchDir dir;
    // Front left carries a tone, centre a quieter one, the rest are silent.
    const auto stream = std::make_shared<FakeStream>(48000, 16, 6, 48000, [](std::int64_t n, int ch) {
        if (ch == 0)
            return Tone(n, 0);
        // Channel 2 uses the other pattern channel at a quarter of its level, so it is weaker than
        // the front-left tone but still measurable.
        return ch == 2 ? Tone(n, 1) / 4 : 0;
    });
    const Output out = Convert(stream, dir / "mix.pcm", 44100);
    ASSERT_EQ(out.result, kMediaOk);
    const std::size_t frames = out.samples.size() / 2;
    // One second of input at 48000 should give one second at 44100; two frames of slack allow for
    // how the resampler ends the stream.
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 2.0);
    double left = 0.0;
    double right = 0.0;
    // The first and last 1000 frames are left out so that the resampler's start and end do not
    // affect the sums. Absolute values are added because a tone's positive and negative halves
    // would cancel.
    for (std::size_t i = 1000; i < frames - 1000; ++i) {
        left += std::abs(out.samples[2 * i]);
        right += std::abs(out.samples[2 * i + 1]);
    }
    EXPECT_GT(left, right * 2.0); // the front-left tone stays on the left
    EXPECT_GT(right, 0.0);        // the centre reaches both sides
}

// The same conversion with a real decoded track in place of the fake stream: 48000 samples are one
// second, so about 44100 frames must come out.
TEST(AudioConverter, ConvertsTheCodecReadersSound) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 25);
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto audio = mctest::AudioOf(*file);
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->SampleCount(), 48000u);
    const Output out = Convert(audio, dir / "conformed.pcm", 44100);
    ASSERT_EQ(out.result, kMediaOk);
    EXPECT_NEAR(static_cast<double>(out.samples.size() / 2), 44100.0, 2.0);
}

/*
 * Draws scripted sounds into memory and reads the pixels back, which ties scale, lanes, frame
 * spacing and return values of DrawWaveform to exact numbers. ScriptedSource supplies samples and
 * notes where it was read, Draw runs the drawing over a buffer of exact size, and the tests
 * compare with two colours, grey 102 for the background and grey 64 for the line. Results are 0
 * for success, -1 for too many channels, -2 for a missing buffer, -3 for a cancelled drawing and,
 * for a buffer that is too small, the number of bytes needed. The last test goes the whole way
 * from a WAV file.
 */
#include <vimra/WaveformPreview.h>

#include "VimraTestSupport.h"
#include "WaveformSource.h"

#include <sync/Event.h>

#include "TestMedia.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace oxel::vimra {
namespace {

using W = WaveformPreview;
using namespace std::chrono_literals;

// A sound made of a function, recording where it was read.
class ScriptedSource : public WaveformSource {
public:
    // The function gets the frame and the channel and returns the raw sample value as stored: 0 to
    // 255 for 8 bits, signed for 16.
    ScriptedSource(std::uint64_t frames, int channels, int bits, std::function<int(std::int64_t, int)> sample)
        : frames_(frames), channels_(channels), bits_(bits), sample_(std::move(sample)) {}
    std::uint64_t SampleCount() const override { return frames_; }
    // A rate of 1000 makes times easy to convert: 0.1 seconds are 100 frames.
    std::uint32_t SampleRate() const override { return 1000; }
    std::uint8_t ChannelCount() const override { return static_cast<std::uint8_t>(channels_); }
    std::uint8_t BitsPerSample() const override { return static_cast<std::uint8_t>(bits_); }
    int GetSamples(std::int64_t first, int count, std::uint8_t* buffer, int, int* read) override {
        reads.push_back(first);
        // A read that leaves the sound, even by one frame, fails as a whole instead of being
        // shortened. It has been recorded by then, so a test can still see it.
        if (count < 1 || first < 0 || first + count > static_cast<std::int64_t>(frames_))
            return 1;
        const int bytes = bits_ / 8;
        for (int f = 0; f < count; ++f)
            for (int c = 0; c < channels_; ++c) {
                const int v = sample_(first + f, c);
                // Copies the low bytes of the int, one for 8 bits and two for 16, which relies on
                // a little-endian machine. Channels lie interleaved within a frame.
                std::memcpy(buffer + (static_cast<std::size_t>(f) * channels_ + c) * bytes, &v, bytes);
            }
        *read = emptyReads ? 0 : count;
        return 0;
    }
    // The first frame of each call, in the order of the calls, refused ones included.
    std::vector<std::int64_t> reads;
    // Makes a read succeed but report zero frames.
    bool emptyReads = false;

private:
    std::uint64_t frames_;
    int channels_, bits_;
    std::function<int(std::int64_t, int)> sample_;
};

struct Drawn {
    int result;
    QImage image;
};

// Draws into a 32-bit buffer of exactly the image's size and wraps it for pixel reads.
Drawn Draw(WaveformSource& source, double start, double end, int width, int height, W::Style style,
           sync::Event* cancel = nullptr) {
    // The fill is neither of the two colours, so a pixel the drawing leaves out does not pass as
    // background.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(width) * height * 4, 0xEE);
    const int result = DrawWaveform(nullptr, nullptr, nullptr, cancel, source, start, end, width, height,
                                    W::ARGB32, buffer.data(), static_cast<int>(buffer.size()), style);
    // The image only refers to the buffer, which ends with this function; the copy returned below
    // has its own pixels.
    QImage image(buffer.data(), width, height, QImage::Format_ARGB32);
    return {result, image.copy()};
}

// Compares the exact colour, so a pixel blended with the background would not be counted.
int CountLinePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgba(64, 64, 64, 255) ? 1 : 0;
    return count;
}

bool OnlyBackground(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgba(102, 102, 102, 255))
                return false;
    return true;
}

TEST(Waveform, ChannelLimitAndDegenerateInputs) {
    // Ten channels are the most that are drawn; eleven are refused with -1.
    ScriptedSource eleven(100, 11, 16, [](std::int64_t, int) { return 1000; });
    EXPECT_EQ(Draw(eleven, 0, 0.1, 40, 20, W::List).result, -1);
    ScriptedSource ten(100, 10, 16, [](std::int64_t, int) { return 1000; });
    const Drawn drawn = Draw(ten, 0, 0.1, 40, 40, W::List);
    EXPECT_EQ(drawn.result, 0);
    EXPECT_GT(CountLinePixels(drawn.image), 0);

    // An end equal to the start, and one before it. Both are empty ranges, not errors, and the
    // background is still painted.
    for (double end : {0.05, 0.0}) {
        ScriptedSource source(100, 2, 16, [](std::int64_t, int) { return 1000; });
        const Drawn empty = Draw(source, 0.05, end, 40, 20, W::List);
        EXPECT_EQ(empty.result, 0);
        EXPECT_TRUE(OnlyBackground(empty.image));
    }
    ScriptedSource none(100, 0, 16, [](std::int64_t, int) { return 0; });
    EXPECT_EQ(Draw(none, 0, 0.1, 40, 20, W::List).result, 0);
    ScriptedSource other(100, 2, 16, [](std::int64_t, int) { return 1000; });
    // A style value of 3, cast in, also succeeds and leaves the plain background.
    const Drawn third = Draw(other, 0, 0.1, 40, 20, static_cast<W::Style>(3));
    EXPECT_EQ(third.result, 0);
    EXPECT_TRUE(OnlyBackground(third.image));
    // An RMS column whose read brings nothing adds no point: the envelope stays on its baseline.
    other.emptyReads = true;
    EXPECT_EQ(Draw(other, 0, 0.1, 40, 30, W::RMS).result, 0);
}

TEST(Waveform, BufferSizesAndFormats) {
    ScriptedSource source(100, 1, 16, [](std::int64_t, int) { return 1000; });
    // RGB888 rows are padded to 4 bytes: 10 pixels take 32 bytes a row.
    std::vector<unsigned char> buffer(32 * 4, 0xEE);
    // Four rows of 32 bytes need 128. With 127 the call returns the needed size and does not touch
    // the buffer, so a caller can learn the size and try again.
    EXPECT_EQ(DrawWaveform(nullptr, nullptr, nullptr, nullptr, source, 0, 0.1, 10, 4, W::RGB888,
                           buffer.data(), 127, W::List),
              128);
    EXPECT_EQ(buffer, std::vector<unsigned char>(128, 0xEE)) << "untouched";
    ScriptedSource silent(100, 1, 16, [](std::int64_t, int) { return 0; });
    EXPECT_EQ(DrawWaveform(nullptr, nullptr, nullptr, nullptr, silent, 0, 0.1, 10, 4, W::RGB888,
                           buffer.data(), 128, W::Composite),
              0);
    // Bytes 27 to 29 are the tenth pixel of the first row, 30 and 31 are padding, and 32 to 34 are
    // the first pixel of the second row.
    EXPECT_EQ((std::vector<int>{buffer[27], buffer[28], buffer[29], buffer[32], buffer[33], buffer[34]}),
              (std::vector<int>(6, 102)))
        << "the second row starts at byte 32";
    // The size is right, 10 times 4 pixels of 4 bytes, so the -2 comes from the null pointer
    // alone.
    EXPECT_EQ(DrawWaveform(nullptr, nullptr, nullptr, nullptr, source, 0, 0.1, 10, 4, W::ARGB32, nullptr, 160,
                           W::List),
              -2);
}

TEST(Waveform, SilenceDrawsNothingButTheRmsBaseline) {
    ScriptedSource silent(1000, 2, 16, [](std::int64_t, int) { return 0; });
    for (W::Style style : {W::List, W::Composite})
        EXPECT_TRUE(OnlyBackground(Draw(silent, 0, 1, 50, 30, style).image)) << style;
    const Drawn rms = Draw(silent, 0, 1, 50, 30, W::RMS);
    EXPECT_EQ(rms.result, 0);
    // The RMS baseline lies at two thirds of the height, row 20 of 30, and is drawn across the
    // full width.
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(rms.image.pixel(x, 20), qRgba(64, 64, 64, 255)) << x;
    // One pixel for each of the 50 columns, so nothing but the baseline is drawn.
    EXPECT_EQ(CountLinePixels(rms.image), 50);
}

// Full scale is 90 % of the half lane: in Composite style at height 100, +1 lies on row 5 and -1
// on row 95, for 8-bit 255 and 0 and for 16-bit -32768.
TEST(Waveform, NormalisationPlacesFullScale) {
    // Half the height is 50 and 90 % of it 45, which gives rows 50 - 45 = 5 and 50 + 45 = 95.
    // 8-bit samples are unsigned, so their 0 is the lowest value, not silence.
    struct Case {
        int bits, value, row;
    } const cases[] = {{8, 255, 5}, {8, 0, 95}, {16, -32768, 95}, {16, 32767, 5}};
    for (const Case& c : cases) {
        ScriptedSource source(1000, 1, c.bits, [&](std::int64_t, int) { return c.value; });
        const Drawn drawn = Draw(source, 0, 1, 20, 100, W::Composite);
        EXPECT_EQ(drawn.image.pixel(10, c.row), qRgba(64, 64, 64, 255)) << c.bits << " " << c.value;
        // A constant sound gives a line one pixel thick: the rows above and below it stay
        // background.
        EXPECT_EQ(drawn.image.pixel(10, c.row - 1), qRgba(102, 102, 102, 255));
        EXPECT_EQ(drawn.image.pixel(10, c.row + 1), qRgba(102, 102, 102, 255));
    }
}

// Lanes of the List style: channel i around row L / 2 + i * L.
TEST(Waveform, ListLanes) {
    // The channels sit at opposite extremes, so each is pushed towards the outer edge of the image
    // and a swapped order would show.
    ScriptedSource source(1000, 2, 16,
                          [](std::int64_t, int channel) { return channel == 0 ? 32767 : -32768; });
    const Drawn drawn = Draw(source, 0, 1, 20, 100, W::List);
    // Lane 50: channel 0 up to 25 - 22.5 -> row 2; channel 1 down to 75 + 22.5 -> row 97.
    EXPECT_EQ(drawn.image.pixel(10, 2), qRgba(64, 64, 64, 255));
    EXPECT_EQ(drawn.image.pixel(10, 97), qRgba(64, 64, 64, 255));
    // The border between the two lanes, which neither channel reaches.
    EXPECT_EQ(drawn.image.pixel(10, 50), qRgba(102, 102, 102, 255));
}

// 100 frames over 400 columns: one frame read every 4 columns, at frames 0, 1, 2, ...
TEST(Waveform, ShortRangesSpreadFramesOverColumns) {
    ScriptedSource source(100, 1, 16, [](std::int64_t f, int) { return f % 2 ? 20000 : -20000; });
    EXPECT_EQ(Draw(source, 0, 0.1, 400, 20, W::List).result, 0);
    // One read for each of the 100 frames, not for each of the 400 columns.
    ASSERT_EQ(source.reads.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(source.reads[i], static_cast<std::int64_t>(i));

    // A long range reads S / W frames per column.
    ScriptedSource longer(10000, 1, 16, [](std::int64_t, int) { return 1; });
    // 10000 frames over 100 columns are 100 frames a column: column 1 starts at 100 and column 99
    // at 9900, so the last read ends exactly with the sound.
    Draw(longer, 0, 10, 100, 20, W::RMS);
    ASSERT_EQ(longer.reads.size(), 100u);
    EXPECT_EQ(longer.reads[1], 100);
    EXPECT_EQ(longer.reads[99], 9900);
}

TEST(Waveform, PauseAndCancel) {
    ScriptedSource source(1000, 1, 16, [](std::int64_t, int) { return 1000; });
    // Set from the start and not reset by a wait. The drawing has to notice it before its first
    // read.
    sync::Event cancel(sync::Event::Mode::ManualReset, true);
    EXPECT_EQ(Draw(source, 0, 1, 50, 20, W::List, &cancel).result, -3);
    EXPECT_TRUE(source.reads.empty());

    // Set once and reset by the wait that takes it, so the drawing pauses a single time. The other
    // two start unset: one tells the test that the drawing has stopped, the other lets it go on.
    sync::Event pause(sync::Event::Mode::AutoReset, true);
    sync::Event acknowledge(sync::Event::Mode::AutoReset);
    sync::Event resume(sync::Event::Mode::AutoReset);
    std::vector<unsigned char> buffer(50 * 20 * 4);
    // A value that the drawing does not return here, so that it shows whether the call has come
    // back.
    int result = 99;
    std::thread drawing([&] {
        result = DrawWaveform(&pause, &acknowledge, &resume, nullptr, source, 0, 1, 50, 20, W::ARGB32,
                              buffer.data(), static_cast<int>(buffer.size()), W::List);
    });
    EXPECT_TRUE(acknowledge.WaitFor(5s));
    // Gives a drawing that does not wait for the resume event time to finish and be noticed.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result, 99) << "held until resumed";
    resume.Set();
    drawing.join();
    EXPECT_EQ(result, 0);
}

// End to end over a WAV file read by the media library.
TEST(Waveform, DrawsAMediaStream) {
    mediatest::ScratchDir dir;
    // One second of 8-bit sound that jumps between the lowest and highest value on each frame.
    // 8000 frames over 64 columns are 125 a column, so each column covers both extremes.
    vimratest::WriteWav(dir / "tone.wav", 8000, 1, 8, 8000,
                        [](std::int64_t f, int) { return f % 2 ? 255 : 0; });
    const auto project = vimratest::MakeProject(project::SampleRate_48000);
    const auto asset = vimratest::AddMedia(project, dir / "tone.wav");
    std::vector<unsigned char> buffer(64 * 32 * 4);
    // Takes the stream without a start or an end, unlike DrawWaveform above.
    ASSERT_EQ(W::CreateImage(nullptr, nullptr, nullptr, nullptr, asset->AudioStream(), 64, 32, W::ARGB32,
                             buffer.data(), static_cast<int>(buffer.size()), W::Composite),
              0);
    const QImage image(buffer.data(), 64, 32, QImage::Format_ARGB32);
    // 16 +- 14.4: full-scale peaks on rows 1 and 30 in every column.
    for (int x : {1, 30, 62}) {
        EXPECT_EQ(image.pixel(x, 1), qRgba(64, 64, 64, 255)) << x;
        EXPECT_EQ(image.pixel(x, 30), qRgba(64, 64, 64, 255)) << x;
    }
}

} // namespace
} // namespace oxel::vimra

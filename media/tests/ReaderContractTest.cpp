// The argument contract that every reader keeps, as one table over the readers: GetSamples and
// GetFrame check their arguments in the same order everywhere, write their out values only on
// success, and (where the reader releases what its streams read) answer kMediaNotOpen once the
// reader is closed. Reader-specific reads stay with each reader's own tests.
#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "shim/MediaPaths.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

using ReaderPtr = std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)>;

// A failed creation is reported without ending the test, and the null pointer goes back for the
// caller to assert; unique_ptr skips its deleter for null. The outcome of Open is left to
// Status(), which the tests require to be kMediaOk.
ReaderPtr Create(const std::filesystem::path& path, const std::filesystem::path& temp) {
    KtAbstractMediaFile* file = nullptr;
    EXPECT_EQ(KtMediaFileCreate(shim::WidePath(path).c_str(), &file, shim::WidePath(temp).c_str()), kMediaOk)
        << path;
    if (file != nullptr)
        file->Open();
    return ReaderPtr(file, KtMediaFileRelease);
}

// A reader made for the table, with the code its streams answer after Close (none for the readers
// whose streams read from a decoded file of their own, which outlives the reader).
struct Factory {
    const char* name;
    // Writes the fixture into the given folder and returns a reader already opened on it. The
    // folder has to outlive the reader, so the tests declare the ScratchDir first and the reader
    // is destroyed before it.
    std::function<ReaderPtr(const mediatest::ScratchDir&)> make;
    std::optional<int> afterClose;
};

// An entry added here goes through the whole sample table. Its fixture needs more than 32 sample
// frames, and a total size in bytes that fits in an int.
const std::vector<Factory>& AudioReaders() {
    static const std::vector<Factory> readers = {
        {"WAV",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteWav(dir / "tone.wav", 48000, 2, 4800);
             return Create(dir / "tone.wav", dir.Path());
         },
         kMediaNotOpen},
        {"AVI PCM",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteSmallAvi(dir / "clip.avi", "rawvideo", true);
             return Create(dir / "clip.avi", dir.Path());
         },
         kMediaNotOpen},
        {"codec SDK",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteMovie(dir / "clip.mp4", {"mov", std::nullopt,
                                                      mediatest::AudioFixture{"pcm_s16le", 48000, 2, 1000}});
             return Create(dir / "clip.mp4", dir.Path());
         },
         kMediaNotOpen},
        {"Windows Media",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteMovie(dir / "tone.wma",
                                   {"asf", std::nullopt, mediatest::AudioFixture{"wmav2", 44100, 2, 22050}});
             return Create(dir / "tone.wma", dir.Path());
         },
         std::nullopt},
        {"DirectShow audio",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteMovie(
                 dir / "song.Mp3",
                 {"mp3", std::nullopt, mediatest::AudioFixture{"libmp3lame", 44100, 2, 44100}});
             return Create(dir / "song.Mp3", dir.Path());
         },
         std::nullopt},
    };
    return readers;
}

// The makers capture nothing and work in the folder they are handed, a new one for each entry, so
// two entries can both write clip.avi without meeting.
const std::vector<Factory>& VideoReaders() {
    static const std::vector<Factory> readers = {
        {"AVI uncompressed",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteSmallAvi(dir / "clip.avi", "rawvideo", false);
             return Create(dir / "clip.avi", dir.Path());
         },
         kMediaNotOpen},
        {"AVI through DirectShow",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteSmallAvi(dir / "clip.avi", "mjpeg", false);
             return Create(dir / "clip.avi", dir.Path());
         },
         kMediaNotOpen},
        {"codec SDK",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteH264AacMp4(dir / "movie.mp4", 4);
             return Create(dir / "movie.mp4", dir.Path());
         },
         kMediaNotOpen},
        {"Windows Media",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteMovie(
                 dir / "clip.wmv",
                 {"asf", mediatest::VideoFixture{"wmv2", 32, 24, 5, 25, 1, "", ""}, std::nullopt});
             return Create(dir / "clip.wmv", dir.Path());
         },
         kMediaNotOpen},
        {"image sequence",
         [](const mediatest::ScratchDir& dir) {
             mediatest::WriteImageSequence(dir / "shots", 2, 4, 3);
             KtAbstractMediaFile* file = nullptr;
             // A folder of images carries no frame rate, so this reader is created by a separate
             // call that takes the rate and cannot go through Create. Ownership is the same:
             // KtMediaFileRelease is the deleter.
             EXPECT_EQ(KtImageSequenceCreate(shim::WidePath(dir / "shots").c_str(), 25.0, &file), kMediaOk);
             if (file != nullptr)
                 file->Open();
             return ReaderPtr(file, KtMediaFileRelease);
         },
         std::nullopt},
    };
    return readers;
}

} // namespace

// Rows that break several rules at once fix the order of the checks: invalid arguments first, then
// the range, then the buffer size. A failed ASSERT leaves the whole test, so the readers after
// that one are not run.
TEST(ReaderContract, SampleRequestsAreCheckedInOneOrderByEveryReader) {
    for (const Factory& factory : AudioReaders()) {
        SCOPED_TRACE(factory.name);
        mediatest::ScratchDir dir;
        const ReaderPtr reader = factory.make(dir);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->Status(), kMediaOk);
        // Holding the stream by shared_ptr keeps it alive past reader->Close(), after which it is
        // called again. The cast gives null when the stream is missing or of another kind.
        const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->FindStream(StreamAudio));
        ASSERT_TRUE(audio);
        const auto total = static_cast<std::int64_t>(audio->SampleCount());
        // Bytes of one sample frame across its channels: 16 bits and 2 channels give 16 / 8 * 2 =
        // 4.
        const int frameBytes = audio->BitsPerSample() / 8 * audio->ChannelCount();
        // The rows below subtract up to 16 from total, so this keeps their start values positive.
        ASSERT_GT(total, 32);
        ASSERT_GT(frameBytes, 0);
        // Room for exactly 16 sample frames, 64 bytes at 4 bytes each, so that bytes - 1 is the
        // largest size a request for 16 must refuse.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(16 * frameBytes));
        std::uint8_t* data = buffer.data();
        const int bytes = static_cast<int>(buffer.size());
        // With total = 4800, start 4799 and count 2 end at 4801: out of range, although the buffer
        // size of 0 is wrong too. Start 4785 with count 16 also ends at 4801, while 4784 ends at
        // 4800 and is accepted. INT64_MAX + 1 would overflow a signed 64-bit sum, so the range
        // check cannot simply add start and count.
        const struct {
            const char* name;
            std::int64_t start;
            int count;
            std::uint8_t* buffer;
            int bytes;
            int result;
        } cases[] = {
            {"null buffer before everything else", -1, 0, nullptr, -1, kMediaInvalidArgument},
            {"null buffer", 0, 1, nullptr, bytes, kMediaInvalidArgument},
            {"negative start", -1, 1, data, bytes, kMediaInvalidArgument},
            {"count 0", 0, 0, data, bytes, kMediaInvalidArgument},
            {"negative count", 0, -5, data, bytes, kMediaInvalidArgument},
            {"range before buffer size", total - 1, 2, data, 0, kMediaOutOfRange},
            {"start = SampleCount", total, 1, data, bytes, kMediaOutOfRange},
            {"one sample past the end", total - 15, 16, data, bytes, kMediaOutOfRange},
            {"no wrap-around in start + count", INT64_MAX, 1, data, bytes, kMediaOutOfRange},
            {"count INT_MAX", 0, INT_MAX, data, bytes, kMediaOutOfRange},
            {"one byte short", 0, 16, data, bytes - 1, kMediaBufferTooSmall},
            {"ends exactly at SampleCount", total - 16, 16, data, bytes, kMediaOk},
            {"the last sample frame", total - 1, 1, data, frameBytes, kMediaOk},
            {"the first sample frames", 0, 16, data, bytes, kMediaOk},
        };
        for (const auto& c : cases) {
            // No request can yield -1, so the value shows whether a refused call left the out
            // value alone.
            int read = -1;
            EXPECT_EQ(audio->GetSamples(c.start, c.count, c.buffer, c.bytes, &read), c.result) << c.name;
            EXPECT_EQ(read, c.result == kMediaOk ? c.count : -1) << c.name;
        }
        // The whole stream in one request.
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(total * frameBytes));
        int read = -1;
        EXPECT_EQ(audio->GetSamples(0, static_cast<int>(total), whole.data(), static_cast<int>(whole.size()),
                                    &read),
                  kMediaOk);
        EXPECT_EQ(read, total);
        EXPECT_EQ(audio->GetSamples(0, 1, data, bytes, nullptr), kMediaOk);
        reader->Close();
        if (factory.afterClose) {
            EXPECT_EQ(audio->GetSamples(0, 1, data, bytes, nullptr), *factory.afterClose);
            // On an open reader these arguments give kMediaInvalidArgument, so this answer proves
            // that the closed check comes ahead of the argument checks.
            EXPECT_EQ(audio->GetSamples(-1, 0, nullptr, 0, nullptr), *factory.afterClose)
                << "before everything";
        }
    }
}

// The order for frames is the frame number, then the null buffer, then the channel count and last
// the buffer size. Each row with several faults expects the code of the earliest one.
TEST(ReaderContract, FrameRequestsAreCheckedInOneOrderByEveryReader) {
    // A channel count that is refused with kMediaUnexpected once frame number and buffer have
    // passed. The cast is needed because the parameter is an enumeration.
    const auto two = static_cast<KtImageChannels>(2);
    for (const Factory& factory : VideoReaders()) {
        SCOPED_TRACE(factory.name);
        mediatest::ScratchDir dir;
        const ReaderPtr reader = factory.make(dir);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->Status(), kMediaOk);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
        ASSERT_TRUE(video);
        const int frames = video->FrameCount();
        const int three = video->FrameBufferSize(ThreeChannels);
        const int four = video->FrameBufferSize(FourChannels);
        ASSERT_GT(frames, 1);
        ASSERT_EQ(four, video->Width() * video->Height() * 4);
        // A lower bound and no equality: a three-channel frame may take more than its packed
        // pixels.
        ASSERT_GE(three, video->Width() * video->Height() * 3);
        // Sized for four channels so that one buffer serves both layouts. One row offers the
        // three-channel size for a four-channel frame and relies on that size being the smaller.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(four));
        std::uint8_t* data = buffer.data();
        const struct {
            const char* name;
            int frame;
            KtImageChannels channels;
            std::uint8_t* buffer;
            int bytes;
            int result;
        } cases[] = {
            {"frame = FrameCount before everything else", frames, two, nullptr, 0, kMediaOutOfRange},
            {"negative frame", -1, ThreeChannels, data, four, kMediaOutOfRange},
            {"null buffer", 0, two, nullptr, 0, kMediaInvalidArgument},
            {"channels 2 before the buffer size", 0, two, data, 0, kMediaUnexpected},
            {"one byte short, three channels", 0, ThreeChannels, data, three - 1, kMediaBufferTooSmall},
            {"one byte short, four channels", 0, FourChannels, data, four - 1, kMediaBufferTooSmall},
            {"a three-channel buffer for four channels", 0, FourChannels, data, three, kMediaBufferTooSmall},
            {"the last frame, three channels", frames - 1, ThreeChannels, data, three, kMediaOk},
            {"the last frame, four channels", frames - 1, FourChannels, data, four, kMediaOk},
            {"the first frame", 0, ThreeChannels, data, four, kMediaOk},
        };
        for (const auto& c : cases) {
            int written = -1;
            EXPECT_EQ(video->GetFrame(c.frame, c.channels, c.buffer, c.bytes, &written, 0), c.result)
                << c.name;
            // On success the count is the size of the frame, not of the buffer: the first-frame
            // row offers the four-channel size and still expects the three-channel one.
            EXPECT_EQ(written, c.result == kMediaOk ? video->FrameBufferSize(c.channels) : -1) << c.name;
        }
        EXPECT_EQ(video->GetFrame(0, ThreeChannels, data, three, nullptr, 1), kMediaOk);
        reader->Close();
        if (factory.afterClose) {
            EXPECT_EQ(video->GetFrame(0, ThreeChannels, data, four, nullptr, 0), *factory.afterClose);
            // An open reader would answer kMediaOutOfRange here, so the closed check has to run
            // before the frame number is looked at.
            EXPECT_EQ(video->GetFrame(frames, two, nullptr, 0, nullptr, 0), *factory.afterClose)
                << "before everything";
        }
    }
}

/*
 * Checks how readers move between closed, open and sleeping, and what the shared base classes
 * compute for their streams. The real readers are built directly from their classes and tested on
 * paths that are never opened or on FIFOs, so no media file is needed. For sleep and wake a
 * counting reader stands in: its Open and Close tally their calls, and its two fake streams fill
 * in the base-class fields and run the base-class argument checks without delivering data.
 */
#include "avi/AVIFile.h"
#include "core/MediaFileBase.h"
#include "core/StreamBase.h"
#include "core/StreamFinder.h"
#include "dsaudio/DSAudioFile.h"
#include "imageseq/ImageSequenceFile.h"
#include "mc/MCFile.h"
#include "shim/MediaPaths.h"
#include "wav/WAVFile.h"
#include "wm/WindowsMediaFile.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace kstw::media;

namespace {

class FakeAudio final : public AudioStreamBase {
public:
    FakeAudio(std::uint64_t samples, std::uint8_t bits, std::uint8_t channels) {
        sampleCount_ = samples;
        bitsPerSample_ = bits;
        channelCount_ = channels;
        sampleRate_ = 48000;
    }
    // Returns the verdict of the base-class check and stops there: no samples are copied and the
    // out count is not written.
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes, int*) override {
        return CheckSampleRequest(start, count, buffer, bufferBytes);
    }
};

class FakeVideo final : public VideoStreamBase {
public:
    FakeVideo(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes, int*,
                 int) override {
        return CheckFrameRequest(frame, channels, buffer, bufferBytes);
    }
    void SetFrameCount(int frames) { frameCount_ = frames; }
};

// A reader whose Open builds a video and an audio stream and counts how often it ran.
class CountingReader final : public MediaFileBase {
public:
    CountingReader() : MediaFileBase(L"/media/take1.fake") {}
    int Type() const override { return 99; }
    void Open() override {
        // Closing first drops the streams of an earlier Open, so that reopening does not add a
        // second pair. It also means that closes rises with each Open, so a test should compare it
        // with a saved value and not with a fixed number.
        Close();
        ++opens;
        AddStream(std::make_shared<FakeVideo>(4, 2));
        AddStream(std::make_shared<FakeAudio>(10, 16, 2));
        SetStatus(kMediaOk);
    }
    void Close() override {
        ++closes;
        ResetState();
    }
    int opens = 0;
    int closes = 0;
};

} // namespace

// Building a reader must not touch its file: the status is still kMediaClosed, not an open error,
// for these paths. Close has to be harmless on a reader that was never opened.
TEST(ReaderLifecycle, CreatedReadersAreClosedAndEmpty) {
    const std::function<std::unique_ptr<KtAbstractMediaFile>()> makers[] = {
        [] { return std::make_unique<AVIFile>(L"/m/a.avi", L""); },
        [] { return std::make_unique<WAVFile>(L"/m/a.wav"); },
        [] { return std::make_unique<DSAudioFile>(L"/m/a.mp3", L"/tmp"); },
        [] { return std::make_unique<WindowsMediaFile>(L"/m/a.wmv", L""); },
        [] { return std::make_unique<MCFile>(L"/m/a.mp4"); },
        [] { return std::make_unique<ImageSequenceFile>(L"/m/shots", 25.0); },
    };
    for (const auto& make : makers) {
        const auto reader = make();
        SCOPED_TRACE(reader->Type());
        EXPECT_EQ(reader->Status(), kMediaClosed);
        EXPECT_TRUE(reader->Streams().empty());
        EXPECT_EQ(reader->FindStream(StreamAudio), nullptr);
        EXPECT_EQ(reader->FindStream(StreamVideo), nullptr);
        reader->Close();
        EXPECT_EQ(reader->Status(), kMediaClosed);
    }
}

TEST(ReaderLifecycle, AFifoWithAMediaNameIsRefusedWithoutWaitingForAWriter) {
    mediatest::ScratchDir dir;
    const std::function<std::unique_ptr<KtAbstractMediaFile>(const std::wstring&)> makers[] = {
        [](const std::wstring& path) { return std::make_unique<AVIFile>(path + L".avi", L""); },
        [](const std::wstring& path) { return std::make_unique<WAVFile>(path + L".wav"); },
        [](const std::wstring& path) { return std::make_unique<DSAudioFile>(path + L".mp3", L""); },
        [](const std::wstring& path) { return std::make_unique<WindowsMediaFile>(path + L".wmv", L""); },
        [](const std::wstring& path) { return std::make_unique<MCFile>(path + L".mp4"); },
    };
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A reader that opened it that way would hang the test instead of failing it. The
    // makers append their own suffix to "take", so each suffix needs its FIFO.
    for (const char* suffix : {".avi", ".wav", ".mp3", ".wmv", ".mp4"})
        ASSERT_EQ(mkfifo((dir / (std::string("take") + suffix)).c_str(), 0600), 0);
    for (const auto& make : makers) {
        const auto reader = make(shim::WidePath(dir / "take"));
        SCOPED_TRACE(reader->Type());
        reader->Open();
        EXPECT_EQ(reader->Status(), kMediaCannotOpen);
    }
}

// The extension counts without regard to case, and it needs a dot: a file named just MP3 has no
// type.
TEST(ReaderLifecycle, DirectShowAudioTypeFollowsTheName) {
    EXPECT_EQ(DSAudioFile(L"/m/song.MP3", L"").Type(), FileTypeMP3);
    EXPECT_EQ(DSAudioFile(L"/m/tone.wav", L"").Type(), FileTypeWAV);
    EXPECT_EQ(DSAudioFile(L"/m/tone.ogg", L"").Type(), FileTypeNone);
    EXPECT_EQ(DSAudioFile(L"/m/MP3", L"").Type(), FileTypeNone);
}

TEST(ReaderLifecycle, WakeOnAnOpenReaderChangesNothing) {
    CountingReader reader;
    reader.Open();
    const auto video = reader.FindStream(StreamVideo);
    EXPECT_EQ(reader.Wake(), kMediaNotSleeping);
    EXPECT_EQ(reader.opens, 1);
    EXPECT_EQ(reader.Status(), kMediaOk);
    // The same stream object as before shows that Wake did not rebuild the list behind the
    // caller's back.
    EXPECT_EQ(reader.FindStream(StreamVideo), video);
}

TEST(ReaderLifecycle, SleepTwiceThenWakeReopensOnce) {
    CountingReader reader;
    reader.Open();
    // Keeping this reference matters for the later comparison: while the old stream is alive, the
    // new one cannot be allocated at the same address and look equal to it.
    const auto keptAudio = reader.FindStream(StreamAudio);
    reader.Sleep();
    EXPECT_TRUE(reader.IsSleeping());
    EXPECT_EQ(reader.Status(), kMediaClosed);
    EXPECT_TRUE(reader.Streams().empty());
    // Saved after the first Sleep because Open has already counted a Close of its own. The second
    // Sleep must leave the number as it is.
    const int closesAfterFirstSleep = reader.closes;
    reader.Sleep();
    EXPECT_EQ(reader.closes, closesAfterFirstSleep);

    EXPECT_EQ(reader.Wake(), kMediaOk);
    // One call from the test and one from Wake.
    EXPECT_EQ(reader.opens, 2);
    EXPECT_FALSE(reader.IsSleeping());
    EXPECT_EQ(reader.Status(), kMediaOk);
    // A fresh stream list; the caller's old reference stays valid on its own.
    EXPECT_NE(reader.FindStream(StreamAudio), keptAudio);
    EXPECT_EQ(keptAudio->Type(), StreamAudio);
    EXPECT_EQ(reader.Wake(), kMediaNotSleeping);
}

TEST(ReaderLifecycle, FindStreamTakesTheFirstOfItsTypeInListOrder) {
    // Two audio streams show that the first match wins, and the null entry at the end must be
    // stepped over: the search for type 7 matches nothing and so reaches it.
    KtMediaStreamList streams{std::make_shared<FakeAudio>(1, 16, 1), std::make_shared<FakeVideo>(2, 2),
                              std::make_shared<FakeAudio>(2, 16, 1), nullptr};
    EXPECT_EQ(FindStream(streams, StreamAudio), streams[0]);
    EXPECT_EQ(FindStream(streams, StreamVideo), streams[1]);
    EXPECT_EQ(FindStream(streams, 7), nullptr);
    EXPECT_EQ(FindStream({}, StreamAudio), nullptr);
    EXPECT_TRUE(StreamFinder(StreamVideo)(streams[1]));
    EXPECT_FALSE(StreamFinder(StreamVideo)(streams[3]));
}

TEST(StreamBase, DescribesItsSampleFrames) {
    // The argument checks of GetSamples and GetFrame are in ReaderContractTest, for every reader.
    FakeAudio audio(100, 16, 2);
    EXPECT_EQ(audio.SampleFrameBytes(), 4);
    // 100 samples at the fake's 48000 per second last 2.08 ms, shown as 2 ms.
    EXPECT_EQ(audio.DurationTimeCode(), "00:00:00.002");
}

TEST(StreamBase, FrameBufferSizeNeverWrapsAround) {
    EXPECT_EQ(FakeVideo(5, 3).FrameBufferSize(ThreeChannels), 45);
    EXPECT_EQ(FakeVideo(5, 3).FrameBufferSize(FourChannels), 60);
    // 40000 * 40000 * 4 is 6,400,000,000, far above INT_MAX, so the size is held at INT_MAX. A
    // negative width gets the same answer, and the caller never sees a small or negative size that
    // a buffer could satisfy.
    EXPECT_EQ(FakeVideo(40000, 40000).FrameBufferSize(FourChannels), INT_MAX);
    EXPECT_EQ(FakeVideo(-4, 3).FrameBufferSize(ThreeChannels), INT_MAX);
}

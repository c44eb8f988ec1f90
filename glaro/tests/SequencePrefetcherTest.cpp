// The sequence prefetcher with its real worker thread: settings, which clips are read ahead and
// when, jumps, flushes, stops and failures, over stand-in streams that count reads and can hold the
// worker inside a read; and the engine's playback switch that drives it.

#include "GlTest.h"

#include "EngineTestSupport.h"
#include <glaro/AbstractGlaroContext.h>

#include <core/Renderer.h>
#include <glaro/Glaro.h>
#include <prefetch/PlaybackReadAhead.h>
#include <prefetch/SequencePrefetcher.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <TestMedia.h>

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

using namespace oxel::glaro::lib;
using namespace oxel::project;
using namespace std::chrono_literals;

namespace {

// Holds the readers that enter it until the test lets them through, one permit each.
class Gate {
public:
    // Counts the arrival before waiting, so WaitEntered sees a reader that is held here as well as
    // one that goes straight through.
    void Pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        // The predicate is checked before sleeping and after each wake-up, so a permit released
        // before the reader arrives is not lost and a spurious wake-up lets nobody through.
        changed_.wait(lock, [this] { return open_ || permits_ > 0; });
        // Passing an open gate costs no permit; permits left over stay valid after the next Close.
        if (!open_)
            --permits_;
    }
    // Wakes every waiter, but each one rechecks the count under the lock, so with Release(2) and
    // three waiters the third goes back to sleep.
    void Release(int permits) {
        std::lock_guard lock(mutex_);
        permits_ += permits;
        changed_.notify_all();
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Needs no notification: closing can only make the wait condition harder to meet. A reader
    // that has already passed is not affected.
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // The count runs from the gate's construction and is never reset, so passes made while the
    // gate was open count too. Gives up after 5 s and returns false, so a read that never comes
    // fails the test instead of hanging it.
    bool WaitEntered(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return entered_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int permits_ = 0;
    // Open from the start, so tests that never touch the gate run without being held.
    bool open_ = true;
};

// A stream of `frames` frames that records each read (frame and size limits) and may wait at the
// gate or throw.
class StandInStream : public VideoFrameSource {
public:
    // Keeps a reference to the gate, which therefore has to outlive the stream and any read still
    // inside it.
    StandInStream(Gate& gate, int frames) : gate_(gate), frames_(frames) {}
    std::int32_t Width() const override { return 16; }
    std::int32_t Height() const override { return 16; }
    std::int32_t FrameCount(double) const override { return frames_; }
    std::int32_t PixelBitCount() const override { return 24; }
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight, boost::shared_array<std::uint8_t>&,
                 unsigned&, const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize,
                 int* width, int* height, int) const override {
        {
            // The lock covers the recording only. Held across the gate it would block Reads() for
            // as long as the worker is held there.
            std::lock_guard lock(mutex_);
            // Recorded before the gate, so once WaitEntered has returned true the held read is
            // already visible in Reads(), and a read that later throws is counted too.
            reads.push_back({rate, frame, maxWidth, maxHeight, destinationSize, destination != nullptr});
        }
        gate_.Pass();
        if (throwing)
            throw std::bad_alloc();
        *width = 16;
        *height = 16;
        return 0;
    }
    struct Read {
        double rate;
        int frame, maxWidth, maxHeight;
        unsigned destinationSize;
        bool destination;
    };
    // Returns a copy made under the lock, so a test can walk the list while a worker adds to it.
    std::vector<Read> Reads() const {
        std::lock_guard lock(mutex_);
        return reads;
    }
    // A plain flag without the lock: the tests change it only when no fetch is pending.
    bool throwing = false;

private:
    Gate& gate_;
    int frames_;
    mutable std::mutex mutex_;
    // Mutable, like its mutex, because GetFrame is const and still has to record.
    mutable std::vector<Read> reads;
};

// Builds a project with one 25 fps sequence and a private settings folder. A test adds settings,
// media, tracks and clips first, then calls Start, then reports frames; the worker looks up
// streams without a lock, so they must be in place before a fetch runs.
class PrefetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // files.
        folder = std::filesystem::temp_directory_path() /
                 ("lorvex-prefetch-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "settings");
        // Redirects system-scope INI files for the whole process, so it has to happen before any
        // QSettings object is created for the test. The machine's real settings are neither read
        // nor written.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                           QString::fromStdString((folder / "settings").string()));
        project = std::make_shared<Project>();
        sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 1000);
        // With the default 2 s of look-ahead this gives a window of 50 frames, the number behind
        // most clip positions below: at frame 100 the window reaches 150.
        sequence->Settings().SetFrameRate(25.0);
        project->SetSequence(sequence);
    }
    void TearDown() override {
        // The prefetcher goes first, because its destructor waits for the worker, which may still
        // be using the streams and the gate.
        prefetcher.reset();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Must run before Start, since the tests expect the values to be in force as soon as the
    // prefetcher exists. Organisation, application and group match the last parts of the path that
    // Start passes.
    void WriteSettings(const std::map<QString, QString>& values) {
        QSettings settings(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Lorvex"),
                           QStringLiteral("Engine"));
        settings.beginGroup(QStringLiteral("GlobalOptions"));
        for (const auto& [key, value] : values)
            settings.setValue(key, value);
        settings.endGroup();
        // Writes the file now, so the prefetcher's own settings object finds the values.
        settings.sync();
    }
    // Creates a prefetcher that asks for the project through a callback and gets its streams from
    // the map, never from the media files. Calling it again replaces the previous prefetcher.
    void Start() {
        prefetcher = std::make_unique<SequencePrefetcher>(
            [this] { return project; }, L"SOFTWARE\\Lorvex\\Engine\\GlobalOptions",
            [this](const AssetPtr& asset) -> VideoFrameSourcePtr {
                const auto found = streams.find(asset->ID());
                return found == streams.end() ? nullptr : found->second;
            });
    }
    // A media asset (a real file) whose reads go to a stand-in of `frames` frames.
    MediaAssetPtr Media(int frames = 100) {
        // The counter gives each asset a file of its own, so no two assets share a path.
        const auto path = folder / ("clip" + std::to_string(++files) + ".avi");
        mediatest::MovieFixture movie;
        movie.container = "avi";
        movie.video = mediatest::VideoFixture{};
        mediatest::WriteMovie(path, movie);
        auto asset = project->Media().CreateMediaAsset(path.wstring());
        project->Assets().AddAsset(asset);
        streams[asset->ID()] = std::make_shared<StandInStream>(gate, frames);
        return asset;
    }
    StandInStream& StreamOf(const AssetPtr& asset) { return *streams.at(asset->ID()); }
    VideoTrackPtr Track(bool visible = true) {
        auto track = VideoTrack::Create(sequence, L"Video");
        track->SetVisible(visible);
        sequence->AddVideoTrack(track);
        return track;
    }
    // Places the clip on sequence frames start up to, but not including, end, showing source frame
    // in at start. Clip(track, asset, 130, 140, 7) shows source frame 7 at 130, so source frame 0
    // lies at 130 - 7 = 123.
    VisualObjectPtr Clip(const VideoTrackPtr& track, const AssetPtr& asset, int start, int end, int in = 0) {
        auto clip = VisualObject::Create(asset, sequence);
        track->Objects().Insert(clip, start);
        clip->SetEndFrame(end);
        clip->SetAssetInstanceStart(in);
        return clip;
    }
    ::testing::AssertionResult Idle() {
        // Polls for about 5 s (500 times 10 ms). The running fetch counts as pending, so zero
        // means its reads are over, not merely that the queue was taken.
        for (int i = 0; i < 500; ++i) {
            if (prefetcher->PendingTasks() == 0)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(10ms);
        }
        return ::testing::AssertionFailure() << prefetcher->PendingTasks() << " fetches still pending";
    }

    std::filesystem::path folder;
    std::shared_ptr<Project> project;
    EditorSequencePtr sequence;
    Gate gate;
    // Keyed by asset ID, which is how the prefetcher's callback finds the stream.
    std::map<kcore::KtID, std::shared_ptr<StandInStream>> streams;
    int files = 0;
    // Declared last so that it is destroyed first, before the streams, the gate and the project
    // its worker uses.
    std::unique_ptr<SequencePrefetcher> prefetcher;
};

} // namespace

// First the defaults without a settings file, then how stored text is parsed. The seconds are kept
// as parsed and limited only when turned into frames.
TEST_F(PrefetcherTest, SettingsFromTheSystemScopeFile) {
    Start();
    EXPECT_TRUE(prefetcher->IsRunning());
    EXPECT_EQ(prefetcher->LookAheadSeconds(), 2);
    EXPECT_FALSE(prefetcher->TraceOn());
    // The frame window is worked out by this call: 2 s at 25 fps is 50.
    prefetcher->SetCurrentFrame(0);
    EXPECT_EQ(prefetcher->LookAheadFrames(), 50);
    prefetcher.reset();

    struct Case {
        const char* seconds;
        const char* trace;
        std::int32_t storedSeconds, frames;
        bool traceOn;
    };
    // A fractional rate makes the rounding visible: 2 x 29.97 = 59.94 gives 60, and 5 x 29.97 =
    // 149.85 gives 150.
    sequence->Settings().SetFrameRate(29.97);
    // Leading blanks, a plus sign and trailing text are accepted in the seconds, and text without
    // a number gives 0. A negative value gives no frames, and 99999 is cut to 3600, so 3600 x
    // 29.97 = 107892. The trace turns on for exactly "true": other case, a trailing blank, "yes"
    // and "1" leave it off.
    for (const Case& c :
         {Case{"2", "true", 2, 60, true}, Case{"  +3", "True", 3, 90, false},
          Case{"-2", "TRUE", -2, 0, false}, Case{"abc", "true ", 0, 0, false},
          Case{"5 seconds", "yes", 5, 150, false}, Case{"99999", "1", 99999, 107892, false}}) {
        SCOPED_TRACE(c.seconds);
        WriteSettings({{QStringLiteral("GlaroPrefetchScanAheadSecs"), QString::fromLatin1(c.seconds)},
                       {QStringLiteral("GlaroPrefetchLog"), QString::fromLatin1(c.trace)}});
        Start();
        EXPECT_EQ(prefetcher->LookAheadSeconds(), c.storedSeconds);
        EXPECT_EQ(prefetcher->TraceOn(), c.traceOn);
        testing::internal::CaptureStdout();
        prefetcher->SetCurrentFrame(0);
        // The capture ends as soon as SetCurrentFrame returns, so the line looked for must be
        // printed by the call itself.
        const std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_EQ(prefetcher->LookAheadFrames(), c.frames) << "ceil(rate x seconds kept within 0..3600)";
        EXPECT_EQ(trace.find("SequencePrefetcher::SetCurrentFrame(0)") != std::string::npos, c.traceOn);
        prefetcher.reset();
    }
}

TEST_F(PrefetcherTest, OnlyMultiplesOfTenQueueAfterTheFirstFrame) {
    WriteSettings({{QStringLiteral("GlaroPrefetchLog"), QStringLiteral("true")}});
    Start();
    testing::internal::CaptureStdout();
    // Not a multiple of ten, but accepted because no frame has been reported yet.
    prefetcher->SetCurrentFrame(123);
    for (int n = 124; n < 130; ++n)
        prefetcher->SetCurrentFrame(n);
    prefetcher->SetCurrentFrame(-5); // the C++ remainder of -5 is -5
    EXPECT_EQ(prefetcher->LastFrame(), 123);
    // Within 123 + 50, so this is ordinary progress and not a jump.
    prefetcher->SetCurrentFrame(130);
    EXPECT_EQ(prefetcher->LastFrame(), 130);
    // Waits before ending the capture, so what the worker prints falls inside it.
    ASSERT_TRUE(Idle());
    const std::string trace = testing::internal::GetCapturedStdout();
    std::size_t queued = 0;
    for (std::size_t at = trace.find("SetCurrentFrame("); at != std::string::npos;
         at = trace.find("SetCurrentFrame(", at + 1))
        ++queued;
    // One trace line each for 123 and 130; the seven calls between them leave none.
    EXPECT_EQ(queued, 2u);
}

// At frame 100 the window reaches 150. An asset is read once, from its earliest clip starting in
// the window, unless it is already on screen, and a hidden track counts as on screen. No
// read-ahead is set here; with one, an asset on screen is treated differently, as a later test
// shows.
TEST_F(PrefetcherTest, WhichClipsAreReadAhead) {
    const auto onScreen = Media(), upcoming = Media(), twice = Media(), hiddenOnScreen = Media(),
               outside = Media(), started = Media();
    const auto solid = SolidAsset::Create(L"Solid", {1, 1, 1, 1}, 8, 8, PAR_Square);
    project->Assets().AddAsset(solid);
    streams[solid->ID()] = std::make_shared<StandInStream>(gate, 100);
    const auto v1 = Track(), v2 = Track(false), v3 = Track();
    Clip(v1, onScreen, 90, 110);
    Clip(v1, onScreen, 120, 130);    // its asset is on screen now
    Clip(v1, upcoming, 130, 140, 7); // read: the earliest upcoming clip of its asset
    Clip(v2, hiddenOnScreen, 95, 105);
    Clip(v3, hiddenOnScreen, 110, 120); // on screen on a hidden track
    Clip(v3, twice, 140, 145, 9);
    Clip(v3, twice, 120, 125, 4);     // the earlier of two clips of one asset
    Clip(v3, solid, 100, 110);        // solids are never read
    Clip(v2, outside, 125, 130, 100); // its source start lies past the stream's 100 frames
    // Ends at 100, which is exclusive, so its asset is not on screen at frame 100 and the clip at
    // 145 can still be read.
    Clip(v3, started, 99, 100);
    Clip(v1, started, 145, 150, 3);
    Start();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());

    const auto readsOf = [&](const AssetPtr& asset) { return StreamOf(asset).Reads(); };
    // Stops the test here on a wrong count, because indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(readsOf(upcoming).size(), 1u);
    const auto read = readsOf(upcoming)[0];
    EXPECT_EQ(read.rate, 25.0);
    EXPECT_EQ(read.frame, 7);
    EXPECT_EQ(read.maxWidth, 1920);
    EXPECT_EQ(read.maxHeight, 1088);
    // 1920 x 1088 x 4 bytes: the buffer is sized from the limits, not from the stream's own 16 x
    // 16 at 24 bits.
    EXPECT_EQ(read.destinationSize, 8355840u);
    EXPECT_TRUE(read.destination);
    ASSERT_EQ(readsOf(twice).size(), 1u);
    EXPECT_EQ(readsOf(twice)[0].frame, 4);
    EXPECT_EQ(readsOf(started).size(), 1u) << "the clip at 145 is in the window; the one at 99 began before";
    EXPECT_EQ(readsOf(started)[0].frame, 3);
    for (const auto& asset : std::vector<AssetPtr>{onScreen, hiddenOnScreen, solid, outside})
        EXPECT_TRUE(readsOf(asset).empty());
    const auto fetched = prefetcher->Fetched();
    // One entry per asset read, keyed by the asset's ID as text: upcoming, twice and started.
    EXPECT_EQ(fetched.size(), 3u);
    EXPECT_EQ(fetched.at(twice->ID().ToStdString()).startFrame, 120);
}

TEST_F(PrefetcherTest, AClipIsReadOnceUntilPlaybackReachesIt) {
    const auto asset = Media();
    const auto track = Track();
    Clip(track, asset, 130, 135, 1);
    Clip(track, asset, 160, 170, 2);
    Start();
    // The clip at 130 stays ahead of all three frames, so the record of its first read suppresses
    // the others. Waiting after each step keeps the fetches from piling up.
    for (int n : {100, 110, 120}) {
        prefetcher->SetCurrentFrame(n);
        ASSERT_TRUE(Idle());
    }
    ASSERT_EQ(StreamOf(asset).Reads().size(), 1u);
    // Past the first clip, the later one is read.
    prefetcher->SetCurrentFrame(140);
    ASSERT_TRUE(Idle());
    const auto reads = StreamOf(asset).Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].frame, 2);
}

TEST_F(PrefetcherTest, WithTheRenderersReadAheadAnUpcomingClipIsDecodedAheadInTheLaneItsRenderUses) {
    const auto asset = Media();
    const auto clip = Clip(Track(), asset, 130, 140, 7);
    Start();
    const auto readAhead = std::make_shared<PlaybackReadAhead>();
    // Set before the first frame is reported, so the very first fetch already hands its clip to a
    // lane.
    prefetcher->SetReadAhead(readAhead);
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(readAhead->LaneCount(), 1u);
    std::vector<int> frames;
    // Idle covers the fetch only; the lane goes on decoding afterwards, so the reads are polled
    // for up to 3 s.
    for (int i = 0; i < 300 && frames.size() < 5; ++i) {
        std::this_thread::sleep_for(10ms);
        frames.clear();
        for (const auto& read : StreamOf(asset).Reads())
            frames.push_back(read.frame);
    }
    // Leaves time for a sixth read to show up, since the loop above stops at five and could not
    // notice that the lane goes on.
    std::this_thread::sleep_for(50ms);
    frames.clear();
    for (const auto& read : StreamOf(asset).Reads())
        frames.push_back(read.frame);
    EXPECT_EQ(frames, (std::vector<int>{7, 8, 9, 10, 11})) << "from the clip's first source frame, bounded";

    // The render at the cut names the clip and where its source frame 0 lies: the primed lane.
    readAhead->BeginRender();
    // The key is the clip's ID and the sequence frame of source frame 0, here 123. The same key
    // finds the existing lane, so the count below stays at 1.
    const auto lane = readAhead->Lane({clip->ID(), 130 - 7}, streams.at(asset->ID()), 25.0, 1920, 1088);
    EXPECT_EQ(readAhead->LaneCount(), 1u);
    EXPECT_EQ(lane->HeldFrames(), (std::vector<int>{7, 8, 9, 10, 11}));
    readAhead->EndRender();
}

// A cut within one file: the clip after it shows the file on screen from another place. Its lane
// is started before the cut as any clip about to start, not made by the render at the cut.
TEST_F(PrefetcherTest, WithTheRenderersReadAheadTheFarSideOfACutWithinAFileIsDecodedAhead) {
    // Long enough for the second clip, whose source starts at frame 200.
    const auto asset = Media(300);
    const auto track = Track();
    Clip(track, asset, 0, 130, 0);
    const auto after = Clip(track, asset, 130, 140, 200);
    Start();
    const auto readAhead = std::make_shared<PlaybackReadAhead>();
    prefetcher->SetReadAhead(readAhead);
    // The file is on screen at 100 through the first clip, yet the second clip gets its lane: with
    // a read-ahead set, being on screen does not rule an asset out.
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(readAhead->LaneCount(), 1u);
    std::vector<int> held;
    readAhead->BeginRender();
    // 130 - 200 = -70: source frame 0 may lie before the start of the sequence. For the first clip
    // that place is 0.
    const auto lane = readAhead->Lane({after->ID(), 130 - 200}, streams.at(asset->ID()), 25.0, 1920, 1088);
    EXPECT_EQ(readAhead->LaneCount(), 1u) << "the render at the cut uses the primed lane";
    for (int i = 0; i < 300 && held.size() < 5; ++i) {
        held = lane->HeldFrames();
        if (held.size() < 5)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(held, (std::vector<int>{200, 201, 202, 203, 204}));
    readAhead->EndRender();
}

TEST_F(PrefetcherTest, AJumpPastTheWindowCancelsBetweenClipsAndStartsOver) {
    WriteSettings({{QStringLiteral("GlaroPrefetchLog"), QStringLiteral("true")}});
    const auto first = Media(), second = Media(), later = Media();
    const auto track = Track();
    Clip(track, first, 110, 120);
    Clip(track, second, 130, 140);
    Clip(track, later, 180, 190);
    Start();
    // Holds the first fetch inside its first read, so the next calls meet a busy worker.
    gate.Close();
    testing::internal::CaptureStdout();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(gate.WaitEntered(1));
    prefetcher->SetCurrentFrame(110); // queued behind the running fetch
    // The gate is opened from another thread because the jump below may wait for the held read,
    // and this thread could then not open it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        gate.Open();
    });
    // The new window, 170 to 220, holds the clip at 180 and neither of the earlier ones.
    prefetcher->SetCurrentFrame(170); // 110 + 50 < 170
    // Joined before the next ASSERT, which may return early: destroying a joinable std::thread
    // ends the process.
    releaser.join();
    ASSERT_TRUE(Idle());
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(StreamOf(first).Reads().size(), 1u);
    EXPECT_TRUE(StreamOf(second).Reads().empty()) << "cancelled before its next clip";
    EXPECT_EQ(StreamOf(later).Reads().size(), 1u);
    const auto fetched = prefetcher->Fetched();
    ASSERT_EQ(fetched.size(), 1u) << "what was read before the jump is forgotten";
    EXPECT_EQ(fetched.begin()->second.startFrame, 180);
    EXPECT_EQ(prefetcher->LastFrame(), 170);
    EXPECT_EQ(prefetcher->LookAheadFrames(), 50);
    EXPECT_EQ(trace.find("SequencePrefetch::Fetched(110)"), std::string::npos)
        << "the queued fetch was dropped";
    EXPECT_NE(trace.find("SequencePrefetch::Fetched(170)"), std::string::npos);
}

TEST_F(PrefetcherTest, MoreThanFivePendingFetchesAreDroppedButTheRunningOneFinishes) {
    const auto first = Media(), second = Media(), third = Media();
    const auto track = Track();
    Clip(track, first, 105, 108);
    Clip(track, second, 108, 110);
    Clip(track, third, 200, 210);
    Start();
    gate.Close();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(gate.WaitEntered(1));
    // Steps of ten stay inside the window, so none of these is a jump and each one queues behind
    // the held fetch.
    for (int n = 110; n <= 150; n += 10)
        prefetcher->SetCurrentFrame(n);
    // One running and five queued. More than five are therefore pending when 160 is reported,
    // which sets off the drop.
    EXPECT_EQ(prefetcher->PendingTasks(), 6);
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        // Exactly two permits let the running fetch finish both clips and still hold the next
        // fetch at its first read.
        gate.Release(2); // the running fetch's two reads
    });
    prefetcher->SetCurrentFrame(160);
    releaser.join();
    ASSERT_TRUE(gate.WaitEntered(3)); // the new fetch, held at its read of the clip at 200
    EXPECT_EQ(prefetcher->PendingTasks(), 1);
    // A cancelled fetch would have stopped after the first clip, leaving this one unread.
    EXPECT_EQ(StreamOf(second).Reads().size(), 1u) << "the running fetch was not cancelled";
    gate.Open();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(StreamOf(first).Reads().size(), 1u) << "the dropped fetches read nothing";
    EXPECT_EQ(StreamOf(third).Reads().size(), 1u);
}

TEST_F(PrefetcherTest, StopWaitsForTheReadInProgressAndFailuresDoNotEndTheWorker) {
    WriteSettings({{QStringLiteral("GlaroPrefetchLog"), QStringLiteral("true")}});
    const auto first = Media(), second = Media();
    const auto track = Track();
    Clip(track, first, 110, 120);
    Clip(track, second, 130, 140);
    Start();
    gate.Close();
    testing::internal::CaptureStdout();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(gate.WaitEntered(1));
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        // Set before the gate opens, so a Stop that really waited for the read cannot return while
        // the flag is still false.
        released = true;
        gate.Open();
    });
    prefetcher->Stop();
    EXPECT_TRUE(released) << "Stop returned before the read ended";
    releaser.join();
    // The stop takes effect between clips: the read in progress ends, and the next one is not
    // begun.
    EXPECT_TRUE(StreamOf(second).Reads().empty());
    EXPECT_EQ(prefetcher->PendingTasks(), 0);
    // Back to the state before any report, so the next frame counts as a first one.
    EXPECT_EQ(prefetcher->LastFrame(), -1);
    EXPECT_EQ(prefetcher->LookAheadFrames(), -1);
    EXPECT_TRUE(prefetcher->Fetched().empty());

    // A read that throws costs its fetch only.
    StreamOf(first).throwing = true;
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    StreamOf(first).throwing = false;
    // Also forgets what was fetched, so the following fetch starts over and reads both clips.
    prefetcher->Stop();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("SequencePrefetcher::Stop()"), std::string::npos);
    EXPECT_NE(trace.find("SequencePrefetch::Failed(100)"), std::string::npos);
    EXPECT_NE(trace.find("SequencePrefetch::Fetched(100) asset: "), std::string::npos);
    EXPECT_EQ(prefetcher->Fetched().size(), 2u);

    // Destroying it while a read is held: the destructor waits for the read, then the thread.
    gate.Close();
    prefetcher->Stop();
    prefetcher->SetCurrentFrame(100);
    // Fifth pass since the test began: one held read, one that threw, two from the good fetch, and
    // now this one.
    ASSERT_TRUE(gate.WaitEntered(5));
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.Open();
    });
    prefetcher.reset();
    opener.join();
}

TEST_F(PrefetcherTest, StopOnAnIdleWorkerIsAcknowledgedAtOnceAndSilentWithoutTheLog) {
    const auto media = Media();
    Clip(Track(), media, 110, 120);
    Start();
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    // Makes sure there is something to forget; otherwise the empty results below would prove
    // nothing.
    ASSERT_FALSE(prefetcher->Fetched().empty());

    // The worker sleeps on an empty queue: each Stop wakes it and is acknowledged by it.
    testing::internal::CaptureStdout();
    const auto begin = std::chrono::steady_clock::now();
    // The second round stops a worker that has already been stopped and has nothing left to clear.
    for (int i = 0; i < 2; ++i) {
        prefetcher->Stop();
        EXPECT_EQ(prefetcher->PendingTasks(), 0);
        EXPECT_EQ(prefetcher->LastFrame(), -1);
        EXPECT_EQ(prefetcher->LookAheadFrames(), -1);
        EXPECT_TRUE(prefetcher->Fetched().empty());
    }
    // Bounds both rounds together, so a Stop that is not acknowledged promptly shows up here.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The worker still serves requests afterwards.
    prefetcher->SetCurrentFrame(100);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(prefetcher->Fetched().size(), 1u);
}

// --- the engine's playback switch ----------------------------------------------------------------

namespace {

// MakeCurrent does nothing, so the engine draws with whatever context is already current on the
// thread.
struct NoPlaybackContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

// Adds nothing to its base; it gives the engine test a suite name of its own, apart from the
// prefetcher fixture.
class PlaybackSwitch : public glaro::testing::GlTest {};

} // namespace

TEST_F(PlaybackSwitch, PlaybackModeDrivesTheRenderersPrefetcher) {
    auto project = std::make_shared<Project>();
    project->SetSequence(EditorSequence::Create(AudioVideoSettings::Preset_None, 100));
    const auto engine =
        oxel::glaro::Glaro::Create(std::make_shared<NoPlaybackContext>(), project,
                                   enginetest::InstalledFonts(), L"", 50, false, 100, 70, 128, 500);
    // A reference into the engine, valid only while the engine lives.
    Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
    ASSERT_TRUE(renderer.prefetcher);
    // Creating the engine reports no frame; reporting starts with playback mode.
    EXPECT_EQ(renderer.prefetcher->LastFrame(), -1);
    engine->SetPlaybackMode(true);
    EXPECT_TRUE(renderer.playbackMode);
    EXPECT_EQ(renderer.prefetcher->LastFrame(), 0) << "the engine's current frame is reported at once";
    EXPECT_EQ(renderer.prefetcher->LookAheadFrames(), 60) << "2 s of the sequence's 30 fps";
    // Leaving playback has the effect of Stop: last frame and window return to -1.
    engine->SetPlaybackMode(false);
    EXPECT_FALSE(renderer.playbackMode);
    EXPECT_EQ(renderer.prefetcher->LastFrame(), -1);
    EXPECT_EQ(renderer.prefetcher->LookAheadFrames(), -1);
}

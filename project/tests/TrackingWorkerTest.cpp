/*
 * Runs TrackingWorker and StartTracking on drawn frames whose spot positions are known, and checks
 * the reports that come back. SyntheticFrames supplies the pixels, Input describes a run, and a
 * Recorder gathers progress and finish callbacks into one list in order of arrival. Reports carry
 * layer frames, while the expected positions come from PrimaryAt and SecondaryAt of the media
 * frame, which is the asset instance start plus the layer frame. With delivery on the worker
 * thread a test waits for reports or finishes, stops the worker and then reads the list; with
 * queued delivery it has to process Qt events before a worker report can arrive.
 */
#include "tracking/TrackingWorker.h"
#include "tracking/TrackingStart.h"

#include <project/testing/NearChecks.h>
#include <project/testing/ThrownMessage.h>
#include <project/testing/TrackingTestSupport.h>

#include <project/PropertyManager.h>
#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <boost/variant/get.hpp>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace oxel::project;
using namespace std::chrono_literals;
using namespace tracking_test;
using TAO = TrackingActiveObject;

namespace {
constexpr int kWidth = 160, kHeight = 120;

// Media frames drawn on request; records which frames were read.
class SyntheticFrames : public TrackingFrameSource {
public:
    // The media length as told by FrameCount. GetFrame does not enforce it and would draw frame 8
    // even with count 8, so a run that ends at this limit has respected FrameCount and was not
    // stopped by a failed read.
    int count = 30;
    int width = kWidth, height = kHeight;
    // Bytes taken off the buffer size that FrameBufferSize announces. With 4, a 160 x 120 frame of
    // 76800 bytes is announced as 76796, one pixel short.
    int bufferShortfall = 0;
    int failAt = -1;            // GetFrame returns a decoder error for this frame
    int throwAt = -1;           // GetFrame throws for this frame
    // A negative value keeps the spot in all frames. With 3, media frames 0 to 2 show it and frame
    // 3 is the first without it.
    int secondaryGoneFrom = -1; // the secondary spot is not drawn from this frame on

    int Width() const override { return width; }
    int Height() const override { return height; }
    int FrameBufferSize() const override { return width * height * 4 - bufferShortfall; }
    int FrameCount(double) const override { return count; }
    // Takes a media frame number, not a layer frame. Zero means that the buffer was filled; the
    // error codes and the exception leave it untouched.
    int GetFrame(double frameRate, int frame, std::uint8_t* buffer, int bufferSize) override {
        {
            // The read is noted before anything can fail, so frames that end in an error or an
            // exception are listed too. The inner block releases the lock before the drawing
            // starts, so Reads() does not have to wait for a frame to be drawn.
            std::lock_guard<std::mutex> lock(mutex);
            reads.push_back(frame);
            rates.push_back(frameRate);
        }
        if (frame == failAt)
            return 15;
        if (frame == throwAt)
            throw std::runtime_error("decoder crashed");
        std::vector<KtPoint2_32f> spots{PrimaryAt(frame)};
        if (secondaryGoneFrom < 0 || frame < secondaryGoneFrom)
            spots.push_back(SecondaryAt(frame));
        const auto pixels = SpotsFrame(width, height, spots, 4);
        // Checked before the copy, since memcpy would otherwise write past the end of a buffer
        // that is too small.
        if (bufferSize < static_cast<int>(pixels.size()))
            return 12;
        std::memcpy(buffer, pixels.data(), pixels.size());
        return 0;
    }

    // Returns a copy made under the lock, so the caller can look through it while a run is still
    // adding frames.
    std::vector<int> Reads() {
        std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }

    // Guards reads and rates, which GetFrame extends while the test's own thread may be looking at
    // them.
    std::mutex mutex;
    std::vector<int> reads;
    std::vector<double> rates;
};

// The point's state at the start of a run: a feature box of 24 x 24 pixels centred on the given
// position, in a search area twice as wide and high. The search position is not set here and keeps
// the value that TrackingPointState gives it.
TrackingPointState StateAt(KtPoint2_32f position) {
    TrackingPointState s;
    s.featureX = position.x;
    s.featureY = position.y;
    s.featureWidth = s.featureHeight = 24;
    s.searchWidth = s.searchHeight = 48;
    return s;
}

// Builds a run whose points start exactly on the drawn spots. With assetInstanceStart 3 and
// startFrame 10 the first media frame is 13, so the points are placed at PrimaryAt(13) and
// SecondaryAt(13). If the two numbers were not added here, tracking would begin beside the spot.
// Method and options keep their defaults, and a test that needs others changes them in the
// returned value.
TrackingRunInput Input(const std::shared_ptr<SyntheticFrames>& frames, int startFrame,
                       TAO::Direction direction, TAO::Duration duration, int assetInstanceStart, int length,
                       Tracker::TrackerType type = Tracker::DoublePoint) {
    TrackingRunInput input;
    input.direction = direction;
    input.duration = duration;
    input.frameRate = 25.0;
    input.assetInstanceStart = assetInstanceStart;
    input.startFrame = startFrame;
    input.length = length;
    input.frames = frames;
    input.type = type;
    input.primary = StateAt(PrimaryAt(assetInstanceStart + startFrame));
    input.secondary = StateAt(SecondaryAt(assetInstanceStart + startFrame));
    return input;
}

// Raises insideStart for just the length of the call, which lets the tests tell by duringStart the
// report of the start frame from those that follow. The recorder must be the one whose callbacks
// the worker was given.
void Start(TrackingWorker& worker, Recorder& recorder, const TrackingRunInput& input) {
    recorder.insideStart = true;
    worker.Start(input);
    recorder.insideStart = false;
}

using testsupport::ExpectNear;
} // namespace

TEST(TrackingWorker, OneFrameReportsTheStartInsideStartThenTheNextFrameFromTheWorker) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    Start(worker, recorder, Input(frames, 10, TAO::Forward, TAO::OneFrame, 3, 15));
    ASSERT_TRUE(recorder.WaitForFinishes(1));
    // The run is already over here, so Stop must not add an Aborted report; the count of three
    // below would show it.
    worker.Stop();

    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].frame, 10);
    EXPECT_TRUE(reports[0].duringStart);
    EXPECT_EQ(reports[0].thread, std::this_thread::get_id());
    // Compared exactly, because the start report passes on the position from the input. The
    // tracked positions further down are measured from pixels and get a tolerance of 0.1.
    EXPECT_EQ(reports[0].primary, PrimaryAt(13));
    EXPECT_EQ(reports[0].secondary, SecondaryAt(13));

    EXPECT_FALSE(reports[1].isFinish);
    EXPECT_EQ(reports[1].frame, 11);
    EXPECT_NE(reports[1].thread, std::this_thread::get_id());
    ExpectNear(reports[1].primary, PrimaryAt(14), 0.1f, "primary");
    ExpectNear(reports[1].secondary, SecondaryAt(14), 0.1f, "secondary");

    EXPECT_TRUE(reports[2].isFinish);
    EXPECT_EQ(reports[2].reason, TAO::TrackedOneFrame);
    // Media frames are the asset instance start plus the layer frame, at the composition's rate.
    EXPECT_EQ(frames->Reads(), (std::vector<int>{13, 14}));
    // Read without the mutex, which is possible only because the run has ended and no GetFrame
    // call can still be adding to the list.
    EXPECT_EQ(frames->rates, (std::vector<double>{25.0, 25.0}));
}

TEST(TrackingWorker, ToEndRunsToTheLayersEdgeInEitherDirection) {
    struct Case {
        const char* what;
        int start;
        TAO::Direction direction;
        std::vector<int> frames;
    };
    // Layer frames run from 0 to 5, and the asset instance starts at media frame 2. Forward from 4
    // therefore reads media frames 6 and 7, and backward from 3 reads 5, 4, 3 and 2. The media has
    // 30 frames, so it is the layer's edge that ends both runs.
    const int length = 6;
    const Case cases[] = {
        {"forward from the last frame but one", length - 2, TAO::Forward, {4, 5}},
        {"backward to the first frame", 3, TAO::Backward, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        auto frames = std::make_shared<SyntheticFrames>();
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
        Start(worker, recorder, Input(frames, c.start, c.direction, TAO::ToEnd, 2, length));
        ASSERT_TRUE(recorder.WaitForFinishes(1)) << c.what;
        worker.Stop();

        const auto reports = recorder.Reports();
        // One report for each frame, the start frame included, plus the finish report.
        ASSERT_EQ(reports.size(), c.frames.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(reports[i].frame, c.frames[i]) << c.what;
            ExpectNear(reports[i].primary, PrimaryAt(2 + c.frames[i]), 0.1f, c.what);
            ExpectNear(reports[i].secondary, SecondaryAt(2 + c.frames[i]), 0.1f, c.what);
            // The worker paces itself: at most 20 reports a second.
            if (i >= 2) {
                // 1000 ms divided by 20 reports gives the 50 ms. The gap between reports 0 and 1
                // is left out, as report 0 is made inside Start and not by the worker's loop. The
                // forward case has just two frames, so the backward case alone gets here, with i
                // at 2 and 3.
                EXPECT_GE(reports[i].at - reports[i - 1].at, 50ms) << c.what;
            }
        }
        EXPECT_TRUE(reports.back().isFinish);
        EXPECT_EQ(reports.back().reason, TAO::NoMoreFrames) << c.what;
    }
}

// Each case tracks the same four frames, media 4 to 7, so the methods differ only in the tolerance
// they are allowed: a tenth of a pixel for optical flow and half a pixel for template matching.
TEST(TrackingWorker, BothMethodsAndPixelFormatsFollowTheMotion) {
    struct Case {
        const char* what;
        Tracker::TrackerMethod method;
        std::int32_t channels;
        float tolerance;
    };
    const Case cases[] = {
        {"optical flow", Tracker::OpticalFlow, 0, 0.1f},
        // Colour applies to template matching only; optical flow ignores it.
        {"optical flow, colour asked", Tracker::OpticalFlow, 1, 0.1f},
        {"template matching, luminance", Tracker::TemplateMatch, 0, 0.5f},
        {"template matching, colour", Tracker::TemplateMatch, 1, 0.5f},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        auto frames = std::make_shared<SyntheticFrames>();
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
        TrackingRunInput input = Input(frames, 0, TAO::Forward, TAO::ToEnd, 4, 4);
        // Input leaves method and options at their defaults, so they have to be set before Start
        // receives the description.
        input.method = c.method;
        input.options.TrackImageChannels = c.channels;
        Start(worker, recorder, input);
        ASSERT_TRUE(recorder.WaitForFinishes(1)) << c.what;
        worker.Stop();
        const auto reports = recorder.Reports();
        ASSERT_EQ(reports.size(), 5u) << c.what;
        // Report 0 is the untracked start and report 4 the finish, which leaves 1 to 3 as measured
        // positions.
        for (int f = 1; f <= 3; ++f) {
            ExpectNear(reports[f].primary, PrimaryAt(4 + f), c.tolerance, c.what);
            ExpectNear(reports[f].secondary, SecondaryAt(4 + f), c.tolerance, c.what);
        }
        EXPECT_EQ(reports.back().reason, TAO::NoMoreFrames) << c.what;
    }
}

// The secondary spot is still drawn in each frame, but a single-point run must not follow it. Its
// reported position is compared exactly with the starting one, so even a small measured change
// would fail the test.
TEST(TrackingWorker, SinglePointReportsTheSecondaryWhereItStarted) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    Start(worker, recorder, Input(frames, 0, TAO::Forward, TAO::ToEnd, 0, 3, Tracker::SinglePoint));
    ASSERT_TRUE(recorder.WaitForFinishes(1));
    worker.Stop();
    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].secondary, SecondaryAt(0)) << i;
        ExpectNear(reports[i].primary, PrimaryAt(i), 0.1f, "primary");
    }
}

// With the spot gone from frame 3 on, frames 0 to 2 are reported as usual. Frame 3 is still
// reported, with the primary properly tracked, and then the run ends, giving four progress reports
// and one finish. The layer has 10 frames, so its edge cannot be what ended the run.
TEST(TrackingWorker, ALostSecondaryEndsTheRunAfterReportingBothPositions) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    frames->secondaryGoneFrom = 3;
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    Start(worker, recorder, Input(frames, 0, TAO::Forward, TAO::ToEnd, 0, 10));
    ASSERT_TRUE(recorder.WaitForFinishes(1));
    worker.Stop();
    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[3].frame, 3);
    ExpectNear(reports[3].primary, PrimaryAt(3), 0.1f, "primary, tracked on");
    // Nothing is promised about where a lost point is reported, just that it is not the place
    // where the spot would have been.
    EXPECT_NE(reports[3].secondary, SecondaryAt(3));
    EXPECT_EQ(reports[4].reason, TAO::PointsLost);
}

// Media frame 8 is layer frame 6, so a media length of 8 or an error at 8 leaves layer frames 4
// and 5 reported. An exception at media frame 9 lets layer frame 6 through as well. When the start
// frame itself cannot be read, frame 4 is reported all the same, because that report comes from
// the input inside Start and needs no pixels.
TEST(TrackingWorker, UnreadableFramesEndWithErrorAndNoReportForThem) {
    struct Case {
        const char* what;
        int count, failAt, throwAt;
        std::vector<int> reported;
    };
    // Layer frames 4.. map to media frames 6..; the layer is 10 frames long.
    const Case cases[] = {
        {"past the media's end", 8, -1, -1, {4, 5}},
        {"decoder error", 30, 8, -1, {4, 5}},
        {"decoder throws", 30, -1, 9, {4, 5, 6}},
        {"start frame unreadable", 30, 6, -1, {4}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        auto frames = std::make_shared<SyntheticFrames>();
        frames->count = c.count;
        frames->failAt = c.failAt;
        frames->throwAt = c.throwAt;
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
        Start(worker, recorder, Input(frames, 4, TAO::Forward, TAO::ToEnd, 2, 10));
        ASSERT_TRUE(recorder.WaitForFinishes(1)) << c.what;
        worker.Stop();
        const auto reports = recorder.Reports();
        ASSERT_EQ(reports.size(), c.reported.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.reported.size(); ++i)
            EXPECT_EQ(reports[i].frame, c.reported[i]) << c.what;
        EXPECT_EQ(reports.back().reason, TAO::Error) << c.what;
    }
}

// Whatever fails on the worker thread ends the run with Error and exactly one finish report; the
// program goes on.
TEST(TrackingWorker, FailuresOnTheWorkerThreadEndWithError) {
    struct Case {
        const char* what;
        // Applied after Input has built a valid run and before Start, so each case breaks one
        // thing in a run that would otherwise work.
        std::function<void(SyntheticFrames&, TrackingRunInput&)> edit;
        bool progressThrows;
    };
    const Case cases[] = {
        {"no frame source", [](SyntheticFrames&, TrackingRunInput& in) { in.frames.reset(); }, false},
        {"empty frames", [](SyntheticFrames& f, TrackingRunInput&) { f.width = 0; }, false},
        {"buffer smaller than a frame", [](SyntheticFrames& f, TrackingRunInput&) { f.bufferShortfall = 4; },
         false},
        {"progress callback throws", [](SyntheticFrames&, TrackingRunInput&) {}, true},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        // The start report is delivered on this thread, inside Start. Throwing there would send
        // the exception into the test itself, so the callback compares thread ids and throws only
        // when the worker calls it.
        const std::thread::id owner = std::this_thread::get_id();
        auto progress = recorder.Progress();
        // The callback holds progress, owner and c by reference. They are declared before the
        // worker and so outlive it, which matters because the worker may call back until it is
        // destroyed.
        TrackingWorker worker(
            [&](int frame, const KtPoint2_32f& p1, const KtPoint2_32f& p2) {
                // Recorded before the throw, so the failing report is still in the list.
                progress(frame, p1, p2);
                if (c.progressThrows && std::this_thread::get_id() != owner)
                    throw 42;
            },
            recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
        auto frames = std::make_shared<SyntheticFrames>();
        TrackingRunInput input = Input(frames, 0, TAO::Forward, TAO::ToEnd, 0, 10);
        c.edit(*frames, input);
        Start(worker, recorder, input);
        ASSERT_TRUE(recorder.WaitForFinishes(1)) << c.what;
        worker.Stop();
        const auto reports = recorder.Reports();
        // Counted after Stop, so a second finish report sent by stopping a run that has already
        // failed would be noticed. The number of progress reports is not checked, as it depends on
        // how far a case gets.
        EXPECT_EQ(recorder.Finishes(), 1) << c.what;
        EXPECT_EQ(reports.back().reason, TAO::Error) << c.what;
    }
}

// An exception that leaves a thread's function ends the whole program through std::terminate, so
// the worker has to catch what the finish callback throws. The second run shows that the same
// worker can still be used afterwards.
TEST(TrackingWorker, AThrowingFinishCallbackDoesNotEndTheProgram) {
    Recorder recorder;
    auto finish = recorder.Finish();
    TrackingWorker worker(
        recorder.Progress(),
        [&](TAO::FinishReason reason) {
            // The finish is recorded before the throw; otherwise WaitForFinishes would have
            // nothing to wait for.
            finish(reason);
            throw std::runtime_error("panel gone");
        },
        TAO::ReportDelivery::OnWorkerThread);
    auto frames = std::make_shared<SyntheticFrames>();
    for (int run = 1; run <= 2; ++run) {
        Start(worker, recorder, Input(frames, 0, TAO::Forward, TAO::OneFrame, 0, 10));
        // Finishes add up over both runs, hence the wait for run and not for 1. Each run leaves a
        // start, a tracked frame and a finish, which puts the finishes at indexes 2 and 5.
        ASSERT_TRUE(recorder.WaitForFinishes(run));
        worker.Stop();
    }
    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[2].reason, TAO::TrackedOneFrame);
    EXPECT_EQ(reports[5].reason, TAO::TrackedOneFrame);
}

// Frames 3 to 29 are left to track, and at 50 ms or more apiece they take over a second. Stopping
// after the third report therefore lands well inside the run.
TEST(TrackingWorker, StopReturnsAfterTheAbortedReport) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    Start(worker, recorder, Input(frames, 2, TAO::Forward, TAO::ToEnd, 0, 30));
    ASSERT_TRUE(recorder.WaitForReports(3));
    worker.Stop();
    // There is no wait between Stop and this check: the finish report must already have been
    // delivered when Stop returns.
    EXPECT_EQ(recorder.Finishes(), 1);
    EXPECT_EQ(recorder.Reports().back().reason, TAO::Aborted);
    // A second Stop has nothing to stop.
    worker.Stop();
    EXPECT_EQ(recorder.Finishes(), 1);
}

// The second run starts at frame 20 and goes backward, far from the frames that the first has
// reached by then, so the reports of the two runs can be told apart by their frame numbers.
TEST(TrackingWorker, StartWhileRunningAbortsTheOldRunFirst) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    Start(worker, recorder, Input(frames, 2, TAO::Forward, TAO::ToEnd, 0, 30));
    ASSERT_TRUE(recorder.WaitForReports(2));
    Start(worker, recorder, Input(frames, 20, TAO::Backward, TAO::OneFrame, 0, 30));
    // Two finishes are due: Aborted from the old run and TrackedOneFrame from the new one.
    ASSERT_TRUE(recorder.WaitForFinishes(2));
    worker.Stop();

    const auto reports = recorder.Reports();
    std::size_t restart = 0;
    // How many frames the old run reports before it is aborted depends on timing, so the new run's
    // first report is searched for instead of expected at a fixed index.
    while (restart < reports.size() && !(reports[restart].duringStart && reports[restart].frame == 20))
        ++restart;
    ASSERT_LT(restart, reports.size());
    // The index is unsigned, and restart - 1 below would wrap round to a huge number if the new
    // run's report came first.
    ASSERT_GE(restart, 1u);
    // The finish of the old run sits directly before the first report of the new one, so no late
    // report from the old run can mix with the new.
    EXPECT_TRUE(reports[restart - 1].isFinish);
    EXPECT_EQ(reports[restart - 1].reason, TAO::Aborted);
    ASSERT_EQ(reports.size(), restart + 3);
    EXPECT_EQ(reports[restart + 1].frame, 19);
    ExpectNear(reports[restart + 1].primary, PrimaryAt(19), 0.1f, "new run");
    EXPECT_EQ(reports[restart + 2].reason, TAO::TrackedOneFrame);
}

TEST(TrackingWorker, DestroyingARunningWorkerAbortsIt) {
    Recorder recorder;
    auto frames = std::make_shared<SyntheticFrames>();
    // Held by pointer so that the test can destroy the worker while the recorder, which its
    // callbacks use, is still alive.
    auto worker = std::make_unique<TrackingWorker>(recorder.Progress(), recorder.Finish(),
                                                   TAO::ReportDelivery::OnWorkerThread);
    Start(*worker, recorder, Input(frames, 0, TAO::Forward, TAO::ToEnd, 0, 30));
    ASSERT_TRUE(recorder.WaitForReports(2));
    worker.reset();
    // Checked straight after the destructor, which must have waited for the Aborted report just as
    // Stop does.
    EXPECT_EQ(recorder.Finishes(), 1);
    EXPECT_EQ(recorder.Reports().back().reason, TAO::Aborted);
}

TEST(TrackingWorker, QueuedReportsArriveOnTheOwnersThreadAndOnlyForTheCurrentRun) {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are locals declared before it.
    int argc = 1;
    char name[] = "project_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Queued reports are delivered while this thread processes its events, so simply blocking
    // until a finish arrives would hold up the very report it waits for. The loop handles events
    // with short sleeps between and gives up after 5 seconds, returning false.
    const auto pump = [](Recorder& recorder, int finishes) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (recorder.Finishes() < finishes && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        return recorder.Finishes() >= finishes;
    };
    auto frames = std::make_shared<SyntheticFrames>();

    {
        // A restart: whatever the old run still has queued, its Aborted included, is dropped.
        Recorder recorder;
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::QueuedToOwner);
        Start(worker, recorder, Input(frames, 2, TAO::Forward, TAO::ToEnd, 0, 30));
        // Two worker reports are queued, not yet delivered.
        std::this_thread::sleep_for(150ms);
        // The start report is the exception to queuing: it is made directly inside Start, so it is
        // here before any event has been processed.
        EXPECT_EQ(recorder.Reports().size(), 1u);
        Start(worker, recorder, Input(frames, 20, TAO::Backward, TAO::OneFrame, 0, 30));
        ASSERT_TRUE(pump(recorder, 1));
        const auto reports = recorder.Reports();
        // The two start reports, frame 19 and its finish. If the queued frames of the old run or
        // its Aborted had been let through, there would be more.
        ASSERT_EQ(reports.size(), 4u);
        EXPECT_EQ(reports[0].frame, 2);
        EXPECT_EQ(reports[1].frame, 20);
        EXPECT_EQ(reports[2].frame, 19);
        EXPECT_EQ(reports[3].reason, TAO::TrackedOneFrame);
        for (const Report& r : reports)
            EXPECT_EQ(r.thread, std::this_thread::get_id());
    }
    {
        // Stop without a new run: its Aborted still arrives.
        Recorder recorder;
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::QueuedToOwner);
        Start(worker, recorder, Input(frames, 2, TAO::Forward, TAO::ToEnd, 0, 30));
        // No new run has replaced this one, so its reports still count as current. How many
        // tracked frames come before the Aborted depends on timing, and only the last report is
        // checked.
        worker.Stop();
        ASSERT_TRUE(pump(recorder, 1));
        EXPECT_EQ(recorder.Reports().back().reason, TAO::Aborted);
    }
    {
        // Reports still queued when the worker goes are dropped.
        Recorder recorder;
        {
            // The inner block destroys the worker while the recorder lives on. The 150 ms give the
            // run time to queue its reports, and the event processing afterwards must not deliver
            // them to the callbacks of a worker that is gone.
            TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::QueuedToOwner);
            Start(worker, recorder, Input(frames, 2, TAO::Forward, TAO::OneFrame, 0, 30));
            std::this_thread::sleep_for(150ms);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.Reports().size(), 1u);
    }
}

TEST(TrackingWorker, EmptyCallbacksAreRefused) {
    const auto progress = [](int, const KtPoint2_32f&, const KtPoint2_32f&) {};
    const auto finish = [](TAO::FinishReason) {};
    for (auto delivery : {TAO::ReportDelivery::OnWorkerThread, TAO::ReportDelivery::QueuedToOwner}) {
        // The extra parentheses are needed because the preprocessor would split the macro argument
        // at the commas inside the braces.
        EXPECT_THROW((TrackingActiveObject{nullptr, finish, delivery}), std::invalid_argument);
        EXPECT_THROW((TrackingActiveObject{progress, nullptr, delivery}), std::invalid_argument);
        EXPECT_NO_THROW((TrackingActiveObject{progress, finish, delivery}));
    }
}

namespace {
// An asset layer as Start sees it.
class FakeLayer : public TrackedLayer {
public:
    // Valid start frames are 0 to 19.
    int length = 20;
    bool hasVideo = true;
    // Empty unless a test fills it; the start must then be refused with NoVideo.
    std::optional<TrackedMedia> media;
    int Length() const override { return length; }
    bool HasVideo() const override { return hasVideo; }
    std::optional<TrackedMedia> Media() const override { return media; }
};
} // namespace

// The range cases use length 20. Frame -1 going forward and frame 20 going backward both have a
// neighbour inside the layer, so it is the start frame itself that gets refused. Frames 0 and 19
// are valid starts, but backward from 0 and forward from 19 have no next frame to track.
TEST(TrackingStart, RefusesRunsThatCannotStartWithoutAnyReport) {
    struct Case {
        const char* what;
        int start;
        TAO::Direction direction;
        // Gets the tracker pointer by reference, so that a case can remove the tracker altogether
        // as well as one of its points.
        std::function<void(FakeLayer&, TrackerPtr&)> edit;
        TAO::StartResult expected;
    };
    const auto none = [](FakeLayer&, TrackerPtr&) {};
    const Case cases[] = {
        {"before the first frame", -1, TAO::Forward, none, TAO::InvalidStartFrame},
        {"at the length", 20, TAO::Backward, none, TAO::InvalidStartFrame},
        {"backward from the first frame", 0, TAO::Backward, none, TAO::InvalidDirection},
        {"forward from the last frame", 19, TAO::Forward, none, TAO::InvalidDirection},
        {"no video", 5, TAO::Forward, [](FakeLayer& l, TrackerPtr&) { l.hasVideo = false; }, TAO::NoVideo},
        {"not a media asset, or no composition", 5, TAO::Forward,
         [](FakeLayer& l, TrackerPtr&) { l.media.reset(); }, TAO::NoVideo},
        {"no tracker", 5, TAO::Forward, [](FakeLayer&, TrackerPtr& t) { t.reset(); }, TAO::NoVideo},
        {"tracker without its secondary point", 5, TAO::Forward,
         [](FakeLayer&, TrackerPtr& t) { t->SetSecondaryTrackingPoint(nullptr); }, TAO::NoVideo},
        {"tracker without its primary point", 5, TAO::Backward,
         [](FakeLayer&, TrackerPtr& t) { t->SetPrimaryTrackingPoint(nullptr); }, TAO::NoVideo},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
        FakeLayer layer;
        layer.media = TrackedMedia{std::make_shared<SyntheticFrames>(), 25.0, 0, 0};
        TrackerPtr tracker = Tracker::Create(L"T", PrimaryAt(0), SecondaryAt(0), 24, 48);
        c.edit(layer, tracker);
        EXPECT_EQ(StartTracking(worker, layer, c.direction, TAO::ToEnd, c.start, tracker, TrackingOptions()),
                  c.expected)
            << c.what;
        // Gives a run that was started by mistake the chance to report its end, so the list is
        // empty only if nothing was started.
        worker.Stop();
        EXPECT_TRUE(recorder.Reports().empty()) << c.what;
    }
}

TEST(TrackingStart, StartsFromThePointsAtThePlayheadAndStopsThePreviousRun) {
    Recorder recorder;
    TrackingWorker worker(recorder.Progress(), recorder.Finish(), TAO::ReportDelivery::OnWorkerThread);
    auto frames = std::make_shared<SyntheticFrames>();
    FakeLayer layer;
    // The composition's playhead is 400 ms into the layer; the run starts on layer frame 6, which
    // shows media frame 8.
    layer.media = TrackedMedia{frames, 25.0, 400, 2};
    const TrackerPtr tracker = Tracker::Create(L"T", PrimaryAt(0), SecondaryAt(0), 24, 48);
    tracker->SetType(Tracker::DoublePoint);
    // The keys tell which time the points are read at. Layer frame 6 lies at 240 ms at 25 frames a
    // second, between the two keys, while the playhead is at 400 ms. Only a read at the playhead
    // gives PrimaryAt(8), the position that fits media frame 6 + 2.
    tracker->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 0, PrimaryAt(0));
    tracker->PrimaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 400, PrimaryAt(8));
    tracker->SecondaryTrackingPoint()->Animation().SetKeyFrame("featurePosition", 400, SecondaryAt(8));

    EXPECT_EQ(StartTracking(worker, layer, TAO::Forward, TAO::ToEnd, 3, tracker, TrackingOptions()),
              TAO::Started);
    ASSERT_TRUE(recorder.WaitForReports(2));
    // Set by hand because StartTracking calls the worker itself, so the Start helper cannot be
    // used.
    recorder.insideStart = true;
    EXPECT_EQ(StartTracking(worker, layer, TAO::Forward, TAO::OneFrame, 6, tracker, TrackingOptions()),
              TAO::Started);
    recorder.insideStart = false;
    ASSERT_TRUE(recorder.WaitForFinishes(2));
    worker.Stop();

    auto reports = recorder.Reports();
    ASSERT_GE(reports.size(), 4u);
    // The first run reports a varying number of frames before it is aborted. Keeping the last four
    // leaves its Aborted and the three reports of the second run; the check before this line keeps
    // the subtraction inside the list.
    reports.erase(reports.begin(), reports.end() - 4);
    EXPECT_EQ(reports[0].reason, TAO::Aborted);
    EXPECT_TRUE(reports[1].duringStart);
    EXPECT_EQ(reports[1].frame, 6);
    EXPECT_EQ(reports[1].primary, PrimaryAt(8));
    EXPECT_EQ(reports[1].secondary, SecondaryAt(8));
    EXPECT_EQ(reports[2].frame, 7);
    ExpectNear(reports[2].primary, PrimaryAt(9), 0.1f, "primary");
    ExpectNear(reports[2].secondary, SecondaryAt(9), 0.1f, "secondary");
    EXPECT_EQ(reports[3].reason, TAO::TrackedOneFrame);
    // Layer frame 7 plus the instance start of 2.
    EXPECT_EQ(frames->Reads().back(), 9);
}

TEST(TrackingWorker, ReadsPointStatesAtATime) {
    const TrackerPtr tracker = Tracker::Create(L"T", {1, 2}, {3, 4}, 16, 48);
    TrackingPoint& point = *tracker->PrimaryTrackingPoint();
    point.Animation().SetKeyFrame("featurePosition", 0, KtPoint2_32f(10, 20));
    point.Animation().SetKeyFrame("featurePosition", 400, KtPoint2_32f(30, -40));
    point.Animation().SetStaticValue("searchPosition", KtPoint2_32f(5, 6));
    point.Animation().SetStaticValue("featureDimensions", KtPoint2_32f(12, 14));

    // The feature position comes from the key at 400 ms and the other values from static ones. The
    // search size was never changed, so it still has the 48 passed to Create, whereas the feature
    // size of 16 has been replaced by 12 x 14.
    const TrackingPointState s = ReadTrackingPointState(point, 400);
    EXPECT_EQ(s.featureX, 30.0f);
    EXPECT_EQ(s.featureY, -40.0f);
    EXPECT_EQ(s.featureWidth, 12.0f);
    EXPECT_EQ(s.featureHeight, 14.0f);
    EXPECT_EQ(s.searchX, 5.0f);
    EXPECT_EQ(s.searchY, 6.0f);
    EXPECT_EQ(s.searchWidth, 48.0f);
    EXPECT_EQ(s.searchHeight, 48.0f);
    EXPECT_EQ(ReadTrackingPointState(point, 0).featureX, 10.0f);

    // Stores a single float where a pair is expected. The mismatch must surface as boost::bad_get
    // and not as a state with made-up sizes.
    point.Animation().SetStaticValue("searchDimensions", 3.0f);
    EXPECT_THROW(ReadTrackingPointState(point, 0), boost::bad_get);
}

TEST(FrameTimer, CountsFromStart) {
    FrameTimer timer;
    EXPECT_EQ(ThrownMessage([&] { timer.ElapsedMilliseconds(); }), "Timer has not been started");
    timer.Start();
    std::this_thread::sleep_for(20ms);
    const auto elapsed = timer.ElapsedMilliseconds();
    // sleep_for never returns early, so the lower limit is firm. The upper one is wide because a
    // busy machine may wake the thread late.
    EXPECT_GE(elapsed, 20);
    EXPECT_LT(elapsed, 2000);
}

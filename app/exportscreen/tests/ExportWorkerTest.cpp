// The export worker over scripted engines and recording encoders: the reports of each kind of job
// over each export area, exact sound per frame at fractional rates, every failure and where it is
// reported, cancellation from the test thread, and the OpenGL context changing hands between the
// GUI thread and the worker thread.

#include "ExportTestSupport.h"

#include <exportscreen/ExportActiveObject.h>

#include <glaro/gl/KtGLexception.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <numeric>
#include <stdexcept>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::AudioFrameData;
using oxel::ui::exportscreen::ExportArea;
using oxel::ui::exportscreen::VideoFrameData;

// Fixture for jobs run by a real ExportActiveObject over scripted engines. The project has ten
// frames at 25 fps with in point 2 and out point 6, so the work area is frames 2 to 5. Table tests
// replace the engines and encoders and reset the reports for each case, because the recorders
// accumulate what they see.
class ExportWorker : public ::testing::Test {
public:
    void SetUp() override {
        project = MakeProject(25.0, 10);
        project->Sequence()->SetInPoint(2);
        project->Sequence()->SetOutPoint(6);
        previous = Document()->GetProject();
        Document()->SetProject(project);
        // The worker's constructor throws when no OpenGL context is current on the calling thread,
        // so the context has to be current before a test builds a worker.
        Document()->GetRenderContext()->MakeCurrent();
    }
    void TearDown() override {
        Document()->SetProject(previous);
        // A test may leave the context released, as the last one does with doneCurrent, so it is
        // made current again for whatever runs next.
        Document()->GetRenderContext()->MakeCurrent();
    }

    // Runs one video job to its end and destroys the worker.
    void RunVideo(ExportArea area, const VideoFrameData& video, int sampleRate = 48000) {
        // The worker is local, so it is destroyed when this helper returns and the context is back
        // on the test thread for the caller's checks. A failed ASSERT below returns from this
        // helper only; the calling test carries on with its own expectations.
        ExportActiveObject worker(Document(), videoEncoder, audioEncoder, reports.Callback(), engines);
        worker.ExportVideo(project->Sequence(), area, video, AudioFrameData{sampleRate});
        ASSERT_TRUE(reports.WaitForEnd());
    }

    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    std::shared_ptr<ScriptedEngines> engines = std::make_shared<ScriptedEngines>();
    std::shared_ptr<RecordingVideoEncoder> videoEncoder = std::make_shared<RecordingVideoEncoder>();
    std::shared_ptr<RecordingAudioEncoder> audioEncoder = std::make_shared<RecordingAudioEncoder>();
    Reports reports;
    // Frame size for the failure cases only: a case changes it in its arrange step and the test
    // reads it afterwards.
    QSize size{8, 4};
};

VideoFrameData Video(int width, int height, int colorDepth = 1001) {
    VideoFrameData video;
    video.width = width;
    video.height = height;
    video.colorDepth = colorDepth;
    return video;
}

// Builds the reports of a job without failure over start to end, with end exclusive. Each report
// holds status, percent, frame and frame status. For 2 and 6 the step is 25, giving progress 25,
// 50, 75 and 100 at frames 2, 3, 4 and 5, then the finished report with 100 and frame -1.
std::vector<Report> ProgressThenFinished(int start, int end) {
    std::vector<Report> expected;
    const double step = 100.0 / (end - start);
    double percent = 0.0;
    for (int f = start; f < end; ++f) {
        percent += step;
        expected.push_back({0, percent, f, 1});
    }
    expected.push_back({1, 100.0, -1, 1});
    return expected;
}

// Runs one job for each row and compares the complete list of reports, then checks that export
// mode was entered and left once and that the disabled half of the job did no work.
TEST_F(ExportWorker, EachAreaAndKindOfJobRendersPushesAndReportsItsFrames) {
    struct Case {
        const char* name;
        bool video;
        bool audio;
        ExportArea area;
        int start, end;
    };
    // End is exclusive here too: the work area 2 to 6 covers four frames. An empty content range
    // and an area value outside the enumeration both fall back to the whole timeline of ten
    // frames.
    const Case cases[] = {
        {"picture and sound, whole timeline", true, true, oxel::ui::exportscreen::EntireTimeline, 0, 10},
        {"sound only, work area", false, true, oxel::ui::exportscreen::WorkArea, 2, 6},
        {"picture only, empty content range", true, false, oxel::ui::exportscreen::ContentArea, 0, 10},
        {"an unknown area is the whole timeline", true, true, static_cast<ExportArea>(77), 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engines = std::make_shared<ScriptedEngines>();
        // A null encoder is how a job is told to leave out the picture or the sound.
        videoEncoder = c.video ? std::make_shared<RecordingVideoEncoder>() : nullptr;
        audioEncoder = c.audio ? std::make_shared<RecordingAudioEncoder>() : nullptr;
        reports.Reset();
        RunVideo(c.area, Video(8, 4));
        EXPECT_EQ(reports.All(), ProgressThenFinished(c.start, c.end));
        EXPECT_EQ(engines->begins, 1);
        EXPECT_EQ(engines->ends, 1);
        std::vector<int> frames(static_cast<std::size_t>(c.end - c.start));
        std::iota(frames.begin(), frames.end(), c.start);
        // A job with sound only must not render at all, so the expected list is empty in that
        // case.
        EXPECT_EQ(engines->renderedFrames, c.video ? frames : std::vector<int>{});
        if (c.video) {
            std::vector<int> pushed(frames.begin(), frames.end());
            // The first byte of each pushed picture equals its frame number, so this one
            // comparison shows that no frame was lost, repeated or pushed out of order.
            EXPECT_EQ(videoEncoder->firstBytes, pushed);
        }
        if (c.audio) {
            EXPECT_EQ(audioEncoder->byteCounts.size(), frames.size());
        }
    }
}

// Checks that rows are packed without padding. A width of 10 makes this visible: three bytes a
// pixel give a stride of 30, where rows aligned to four bytes would need 32. The unknown depth 5
// is handled like 1001.
TEST_F(ExportWorker, FramesArePushedInTheChannelOrderAndStrideOfTheirColourDepth) {
    struct Case {
        int colorDepth;
        int order;
        int stride;
        std::uint32_t size;
    };
    for (const Case c :
         {Case{1001, kstw::media::BGR, 30, 10 * 3 * 3}, Case{1002, kstw::media::BGRA, 40, 10 * 3 * 4},
          Case{5, kstw::media::BGR, 30, 10 * 3 * 3}}) {
        SCOPED_TRACE(c.colorDepth);
        engines = std::make_shared<ScriptedEngines>();
        videoEncoder = std::make_shared<RecordingVideoEncoder>();
        audioEncoder = nullptr;
        reports.Reset();
        RunVideo(oxel::ui::exportscreen::WorkArea, Video(10, 3, c.colorDepth));
        EXPECT_EQ(videoEncoder->order, c.order);
        EXPECT_EQ(videoEncoder->stride, c.stride);
        EXPECT_EQ(engines->lastSize, c.size);
    }
}

// Frame f carries S(f + 1) - S(f) sample frames from S(f), S(f) = floor(f x rate / exact frame rate).
TEST_F(ExportWorker, EachFrameCarriesExactlyItsShareOfTheSoundAtFractionalRates) {
    // fps is the rounded rate stored in the project settings, while num / den is the exact
    // fraction that the sound has to follow, such as 30000 / 1001 for 29.97.
    struct Case {
        double fps;
        std::int64_t num, den;
        int rate;
    };
    for (const Case c :
         {Case{29.97, 30000, 1001, 48000}, Case{23.976, 24000, 1001, 44100}, Case{25.0, 25, 1, 48000}}) {
        SCOPED_TRACE(c.fps);
        project->Sequence()->Settings().SetFrameRate(c.fps);
        project->Sequence()->Settings().SetFrameCount(90);
        engines = std::make_shared<ScriptedEngines>();
        videoEncoder = nullptr;
        audioEncoder = std::make_shared<RecordingAudioEncoder>();
        reports.Reset();
        RunVideo(oxel::ui::exportscreen::EntireTimeline, Video(8, 4), c.rate);
        // Multiplies before dividing, in 64 bits, so that the integer division is the only
        // rounding. At 48000 and 30000 / 1001, first(1) is 1601 (from 1601.6) and first(2) is 3203
        // (from 3203.2), so frame 0 carries 1601 sample frames and frame 1 carries 1602.
        const auto first = [&](std::int64_t f) { return f * c.rate * c.den / c.num; };
        // Has to be an ASSERT: the loop below indexes the recorded lists up to 89.
        ASSERT_EQ(engines->mixCounts.size(), 90u);
        for (int f = 0; f < 90; ++f) {
            EXPECT_EQ(engines->mixStarts[f], first(f)) << f;
            EXPECT_EQ(engines->mixCounts[f], first(f + 1) - first(f)) << f;
            // One sample frame takes four bytes in the buffer given to the audio encoder.
            EXPECT_EQ(audioEncoder->byteCounts[f], engines->mixCounts[f] * 4) << f;
        }
        // The shares telescope, so their sum is the start of frame 90: 144144 at 48 kHz and 29.97.
        // Rounding each frame down by itself would give 90 x 1601 = 144090 and let the sound drift
        // from the picture.
        const std::int64_t total =
            std::accumulate(engines->mixCounts.begin(), engines->mixCounts.end(), std::int64_t{0});
        EXPECT_EQ(total, first(90));
    }
    // At 29.97 and 48 kHz the frames hold 1601 or 1602 sample frames, never 1600.
    EXPECT_EQ(1601, 1 * 48000 * 1001 / 30000);
}

// Each row injects one failure and names the report that must come last. Its percent counts the
// frames finished before the failure, and the report count is those progress reports plus the
// single error: a refusal at frame 3 gives 30 percent and 3 + 1 = 4 reports.
TEST_F(ExportWorker, AFailureEndsTheJobWithOneErrorAtItsFrameAndLeavesTheExportScope) {
    struct Case {
        const char* name;
        std::function<void(ExportWorker&)> arrange;
        Report last;
        std::size_t reportCount;
    };
    // Returns an arrange step that installs a render hook throwing at one frame. Both inner
    // lambdas capture by copy, because the hook runs on the worker long after this call has
    // returned.
    const auto throwAt = [](int frame, std::function<void()> thrower) {
        return [=](ExportWorker& t) {
            t.engines->onRender = [=](int f) {
                if (f == frame)
                    thrower();
            };
        };
    };
    // The fourth value of an expected report tells the failures apart: 3 for a refused picture, 4
    // for missing samples, 5 for refused samples, 7 for GL out of memory, 8 for exhausted memory,
    // and 2 for other exceptions during a render, including other GL errors.
    const std::vector<Case> cases = {
        {"the encoder refuses a frame",
         [](ExportWorker& t) { t.videoEncoder->pushResult = [](int n) { return n == 3 ? 36 : 0; }; },
         {2, 30.0, 3, 3},
         4},
        {"the mixer gives no samples",
         [](ExportWorker& t) {
             // Frame 0 starts at sample 0 and gets its samples. Frame 1 starts at 48000 / 25 =
             // 1920, which lies inside the range, so the mixer returns none and the error belongs
             // to frame 1 at 10 percent.
             t.engines->onMix = [](std::int64_t s, int n) { return s > 0 && s < 2000 * 2 ? 0 : n; };
         },
         {2, 10.0, 1, 4},
         2},
        {"the audio encoder refuses the first samples",
         [](ExportWorker& t) { t.audioEncoder->pushResult = [](int) { return 37; }; },
         {2, 0.0, 0, 5},
         1},
        {"GL out of memory",
         throwAt(4, [] { throw kcore::gl::KtGLexception("out of memory", 0x0505); }),
         {2, 40.0, 4, 7},
         5},
        {"another GL error",
         throwAt(2, [] { throw kcore::gl::KtGLexception("invalid operation", 0x0502); }),
         {2, 20.0, 2, 2},
         3},
        {"memory exhausted", throwAt(0, [] { throw std::bad_alloc(); }), {2, 0.0, 0, 8}, 1},
        {"any other failure of a render",
         throwAt(5, [] { throw std::runtime_error("scene"); }),
         {2, 50.0, 5, 2},
         6},
        {"a buffer too large to address",
         [](ExportWorker& t) {
             // At four bytes a pixel this needs 19,600,000,000 bytes, beyond what 32 bits can
             // hold. Wrapped, it would look like a plausible 2,420,130,816, so the job has to
             // notice the overflow and report it as exhausted memory on frame 0.
             t.size = {70000, 70000};
         },
         {2, 0.0, 0, 8},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engines = std::make_shared<ScriptedEngines>();
        videoEncoder = std::make_shared<RecordingVideoEncoder>();
        audioEncoder = std::make_shared<RecordingAudioEncoder>();
        reports.Reset();
        size = {8, 4};
        // Runs after the new engines and encoders are in place, since it sets hooks on those
        // objects, and before RunVideo, which takes the size it may have changed.
        c.arrange(*this);
        RunVideo(oxel::ui::exportscreen::EntireTimeline, Video(size.width(), size.height(), 1002));
        EXPECT_EQ(reports.Last(), c.last);
        EXPECT_EQ(reports.All().size(), c.reportCount);
        EXPECT_EQ(reports.Count(2), 1);
        EXPECT_EQ(engines->begins, 1);
        EXPECT_EQ(engines->ends, 1);
        // The worker is already destroyed here, so a failed job must have handed the context back
        // just as a successful one does.
        EXPECT_TRUE(ScriptedEngines::IsRenderContextCurrentHere());
    }
}

TEST_F(ExportWorker, AnEngineThatCannotEnterExportModeIsReportedBeforeTheFirstFrame) {
    struct Throwing : ScriptedEngines {
        // Throws before any frame is touched. The error carries the first frame of the work area,
        // 2, at 0 percent, and EndExport is not called because export mode was never entered.
        void BeginExport() override { throw std::runtime_error("no export mode"); }
    };
    engines = std::make_shared<Throwing>();
    RunVideo(oxel::ui::exportscreen::WorkArea, Video(8, 4));
    EXPECT_EQ(reports.All(), (std::vector<Report>{{2, 0.0, 2, 2}}));
    EXPECT_TRUE(engines->renderedFrames.empty());
    EXPECT_EQ(engines->ends, 0);
}

TEST_F(ExportWorker, AnEmptyRangeFinishesAtOnce) {
    // In and out point are now both 2, so the range holds no frame. Unlike an empty content area,
    // an empty work area does not fall back to the whole timeline; the job still enters and leaves
    // export mode once.
    project->Sequence()->SetOutPoint(2);
    RunVideo(oxel::ui::exportscreen::WorkArea, Video(8, 4));
    EXPECT_EQ(reports.All(), (std::vector<Report>{{1, 100.0, -1, 1}}));
    EXPECT_EQ(engines->begins, 1);
    EXPECT_EQ(engines->ends, 1);
}

// The render of a chosen frame waits until the test thread has asked to cancel.
TEST_F(ExportWorker, ACancelFromTheGuiThreadStopsTheJobAfterTheFrameItIsOn) {
    struct Case {
        int cancelAt; // -1: before the job starts
        std::vector<Report> tail;
    };
    // A cancel asked for before the job starts does not carry over to it, so that job runs to its
    // end. One asked for during frame 3 lets the frame finish, then reports the cancel with the
    // same 40 percent and frame. Even on the last frame the job ends as cancelled, not finished.
    const Case cases[] = {
        {-1, {{0, 100.0, 9, 1}, {1, 100.0, -1, 1}}},
        {3, {{0, 40.0, 3, 1}, {3, 40.0, 3, 0}}},
        {9, {{0, 100.0, 9, 1}, {3, 100.0, 9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        engines = std::make_shared<ScriptedEngines>();
        reports.Reset();
        // A promise can be fulfilled only once, so each case needs a new pair. They are declared
        // outside the worker's scope because the render hook refers to reached from the worker
        // thread.
        std::promise<void> reached;
        std::promise<void> cancelled;
        // The hook is stored in a std::function, which needs a copyable callable; a shared_future
        // can be copied, a plain future cannot.
        std::shared_future<void> cancelledFuture = cancelled.get_future().share();
        engines->onRender = [&, cancelledFuture](int f) {
            if (f == c.cancelAt) {
                reached.set_value();
                cancelledFuture.wait();
            }
        };
        {
            ExportActiveObject worker(Document(), videoEncoder, audioEncoder, reports.Callback(), engines);
            if (c.cancelAt < 0)
                worker.Cancel();
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, Video(8, 4),
                               AudioFrameData{48000});
            if (c.cancelAt >= 0) {
                reached.get_future().wait();
                // The cancel is requested before the render is let go. The other way round the
                // worker could move on to later frames first, and the last report would vary from
                // run to run.
                worker.Cancel();
                cancelled.set_value();
            }
            ASSERT_TRUE(reports.WaitForEnd());
        }
        const std::vector<Report> all = reports.All();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(std::vector<Report>(all.end() - 2, all.end()), c.tail);
        EXPECT_EQ(engines->ends, 1);
    }
}

// The writer is held at frame 3 until the job has begun every frame it may: never more than the
// depth are under way, the frames are pushed in order, a failure of the deepest frame still ends
// the job with its error there, and a cancel with every frame under way writes no more than those.
TEST_F(ExportWorker, NoMoreFramesThanTheDepthAreUnderWayWhileTheWriterIsHeld) {
    constexpr int kHeldAt = 3;
    using Then = UnderWayEnd;
    for (const UnderWayCase& c : UnderWayCases({1, 2, ExportActiveObject::kPipelineDepth})) {
        const int depth = c.count;
        SCOPED_TRACE("depth " + std::to_string(depth) + ", case " + std::to_string(int(c.then)));
        engines = std::make_shared<ScriptedEngines>();
        videoEncoder = std::make_shared<RecordingVideoEncoder>();
        reports.Reset();
        // The last frame that may have begun while the writer is held. With frame 3 held and a
        // depth of 2, frames 3 and 4 are under way and the deepest is 4.
        const int deepest = kHeldAt + depth - 1;
        UnderWayProbe probe(reports, kHeldAt, depth);
        engines->onRender = [&](int f) {
            // Counts the frame before a possible throw, so a frame that fails still counts as
            // under way.
            probe.Begun(f);
            if (c.then == Then::FailDeepest && f == deepest)
                throw std::runtime_error("a layer could not be drawn");
        };
        videoEncoder->pushResult = [&](int n) {
            probe.Pushing(n);
            return 0;
        };
        {
            ExportActiveObject worker(Document(), videoEncoder, nullptr, reports.Callback(), engines, depth);
            // Set once the worker exists, since the hook calls it, and before ExportVideo, since
            // the hook may run as soon as the job does.
            if (c.then == Then::Cancel)
                probe.whenFull = [&] { worker.Cancel(); };
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, Video(8, 4),
                               AudioFrameData{});
            ASSERT_TRUE(reports.WaitForEnd());
        }
        // At depth 1 the deepest frame is the held one: failed, it is never pushed.
        if (c.then != Then::FailDeepest || depth > 1) {
            EXPECT_TRUE(probe.Filled());
        }
        // Equality checks both sides: the job does not exceed the depth, and it really uses all of
        // it.
        EXPECT_EQ(probe.Most(), depth);
        const Report last = reports.Last();
        int written = 10;
        if (c.then == Then::FailDeepest) {
            // At depth 2 frame 4 fails while frame 3 is still being written. The error has to wait
            // for frame 3, so it comes with 40 percent after four progress reports.
            EXPECT_EQ(last, (Report{ExportActiveObject::Error, 10.0 * deepest, deepest,
                                    ExportActiveObject::RenderFailed}));
            written = deepest;
        } else if (c.then == Then::Cancel) {
            EXPECT_EQ(last.status, ExportActiveObject::Cancelled);
            // Those under way when it was asked for, and the one begun as it was seen.
            EXPECT_GE(last.frame, kHeldAt);
            EXPECT_LE(last.frame, kHeldAt + depth);
            written = last.frame + 1;
        } else {
            EXPECT_EQ(reports.All(), ProgressThenFinished(0, 10));
        }
        EXPECT_EQ(reports.Count(ExportActiveObject::Progress), written);
        std::vector<int> frames(static_cast<std::size_t>(written));
        std::iota(frames.begin(), frames.end(), 0);
        // Pictures are written in frame order from 0 without gaps, whatever the depth and however
        // the job ended.
        EXPECT_EQ(videoEncoder->firstBytes, frames);
        EXPECT_EQ(engines->ends, 1);
    }
}

TEST_F(ExportWorker, TheContextIsCurrentOnTheWorkerDuringTheJobAndBackOnTheGuiThreadAfterwards) {
    const auto context = Document()->GetRenderContext();
    ASSERT_EQ(QOpenGLContext::currentContext(), context->Context());
    QStringList warnings;
    // Qt takes the message handler as a plain function pointer, so the lambda cannot capture
    // anything and reaches the local list through this static pointer.
    static QStringList* capture = nullptr;
    capture = &warnings;
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capture->append(text); });
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    int released = 0;
    bool releasedInContext = false;
    // The work area starts at frame 2: the job waits on its first frame.
    engines->onRender = [held](int f) {
        if (f == 2)
            held.wait();
    };
    {
        ExportActiveObject worker(Document(), videoEncoder, nullptr, reports.Callback(), engines);
        // Given away: current on no thread until the job takes it.
        EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
        worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::WorkArea, Video(8, 4),
                           AudioFrameData{});
        // While the worker holds it the GUI thread cannot take it.
        ASSERT_TRUE(exporttest::ProcessUntil([&] { return engines->begins == 1; }));
        EXPECT_FALSE(context->AcquireOnThisThread());
        // Nor make it current to delete what a pane going now holds: that waits for the job's end.
        EXPECT_FALSE(context->IsOnThisThread());
        context->ReleaseInContext([&] {
            ++released;
            releasedInContext = QOpenGLContext::currentContext() == context->Context() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        EXPECT_EQ(released, 0);
        // Lets the first frame go only after the checks above, which need the job to be still
        // running.
        hold.set_value();
        ASSERT_TRUE(reports.WaitForEnd());
        // The end of the job is not enough: the deferred release waits until the worker is
        // destroyed at the close of this scope and the context has come back.
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1) << "released once the context is back";
    EXPECT_TRUE(releasedInContext);
    // Puts the earlier handler back while the list that the static pointer refers to still exists.
    qInstallMessageHandler(before);
    EXPECT_TRUE(engines->contextCurrentAtBegin);
    EXPECT_TRUE(engines->renderedWithOwnContext);
    EXPECT_EQ(QOpenGLContext::currentContext(), context->Context());
    // Being current and belonging to a thread are separate in Qt, so the context object itself has
    // to have moved back as well.
    EXPECT_EQ(context->Context()->thread(), QThread::currentThread());
    // Qt may only log a warning when an object is used from the wrong thread, so the captured
    // messages are searched for one.
    EXPECT_FALSE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("different thread")))
        << warnings.join('\n').toStdString();
}

TEST_F(ExportWorker, WithoutACurrentContextNoWorkerIsBuilt) {
    Document()->GetRenderContext()->Context()->doneCurrent();
    try {
        ExportActiveObject worker(Document(), videoEncoder, audioEncoder, reports.Callback(), engines);
        ADD_FAILURE() << "the worker was built";
    } catch (const std::runtime_error& error) {
        // The exporter shows this text to the user below its own message, so the wording matters
        // beyond this class.
        EXPECT_STREQ(error.what(), "An OpenGL rendering context is not set for this thread");
    }
    // A constructor that throws must leave the context obtainable on this thread, with nothing
    // reported through the callback.
    EXPECT_TRUE(Document()->GetRenderContext()->AcquireOnThisThread());
    EXPECT_TRUE(reports.All().empty());
}

} // namespace

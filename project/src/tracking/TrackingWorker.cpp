/*
 * Follows one or two points through a layer's frames on a background thread. Start copies the
 * input into the thread, where RunTracking reads frames into two alternating buffers, moves the
 * positions with TrackPointStep and returns the reason it ended. Reports either call the callbacks
 * straight from the worker thread or are posted to a mailbox object, where a run number sorts out
 * those of an earlier run. The threads share the stop_ flag, which the owner sets and the loop
 * polls.
 */
#include "tracking/TrackingWorker.h"

#include "tracking/TrackPointStep.h"

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TrackingPoint.h>

#include <QMetaObject>

#include <boost/variant/get.hpp>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace oxel::project {

namespace {
using Reason = TrackingActiveObject::FinishReason;

KtPoint2_32f PointAt(const PropertyManager& animation, const char* name, int time) {
    std::shared_ptr<AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint2_32f>(animation.ValueAtTime(name, time, noEngine, nullptr));
}

void Sleep(std::int64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// One point's step: the request carries the point's sizes from its start state.
PointStepResult Step(const TrackingRunInput& input, const TrackingPointState& state, int width, int height,
                     std::int32_t pixelFormat, const std::uint8_t* previous, const std::uint8_t* next,
                     std::int32_t imageSize, KtPoint2_32f& position) {
    // The position goes in through the request and is also handed to TrackPointStep on its own.
    // Step takes it by reference, so whatever is written there is where the next frame's request
    // starts.
    TrackPointRequest request;
    request.templateMatching = input.method == Tracker::TemplateMatch ? 1 : 0;
    request.errorTolerance = input.options.ErrorTolerance;
    request.iterations = input.options.Iterations;
    request.imageChannels = input.options.TrackImageChannels;
    request.comparisonMethod = input.options.ComparisonMethod;
    request.width = width;
    request.height = height;
    request.pixelFormat = pixelFormat;
    request.previousImage = previous;
    request.nextImage = next;
    request.imageSize = imageSize;
    request.position = position;
    request.featureDimensions = KtPoint2_32f(state.featureWidth, state.featureHeight);
    // The search offset and the sizes keep their start values for the whole run; they are not
    // animated along with the frames.
    request.searchPosition = KtPoint2_32f(state.searchX, state.searchY);
    request.searchDimensions = KtPoint2_32f(state.searchWidth, state.searchHeight);
    return TrackPointStep(request, position);
}
} // namespace

TrackingPointState ReadTrackingPointState(const TrackingPoint& point, int time) {
    const PropertyManager& animation = point.Animation();
    TrackingPointState state;
    const KtPoint2_32f position = PointAt(animation, keys::kFeaturePosition, time);
    const KtPoint2_32f feature = PointAt(animation, keys::kFeatureDimensions, time);
    const KtPoint2_32f search = PointAt(animation, keys::kSearchPosition, time);
    const KtPoint2_32f searchSize = PointAt(animation, keys::kSearchDimensions, time);
    state.featureX = position.x;
    state.featureY = position.y;
    state.featureWidth = feature.x;
    state.featureHeight = feature.y;
    state.searchX = search.x;
    state.searchY = search.y;
    state.searchWidth = searchSize.x;
    state.searchHeight = searchSize.y;
    return state;
}

void FrameTimer::Start() {
    start_ = std::chrono::steady_clock::now();
    started_ = true;
}

std::int64_t FrameTimer::ElapsedMilliseconds() const {
    if (!started_)
        throw std::runtime_error("Timer has not been started");
    // The cast truncates: 39.9 ms counts as 39.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
        .count();
}

Reason RunTracking(const TrackingRunInput& input, const TrackingActiveObject::ProgressCallback& progress,
                   const std::atomic<bool>& stop) {
    // Dereferenced without a check, so the caller must have made sure that frames is set. The
    // start frame is not compared with the layer's length here either; StartTracking does that.
    TrackingFrameSource& frames = *input.frames;
    const int W = frames.Width(), H = frames.Height();
    const int S = frames.FrameBufferSize();
    // Widened before multiplying, since 50000 x 50000 does not fit an int. Once the check below
    // has passed, pixels is at most a quarter of S, so the later cast to 32 bits loses nothing.
    const std::int64_t pixels = static_cast<std::int64_t>(W) * H;
    // A buffer must hold every byte the conversion and the steps read.
    if (W <= 0 || H <= 0 || pixels * 4 > S)
        return TrackingActiveObject::Error;

    std::vector<std::uint8_t> colourA(static_cast<std::size_t>(S)), colourB(static_cast<std::size_t>(S));
    std::vector<std::uint8_t> greyA(static_cast<std::size_t>(pixels)),
        greyB(static_cast<std::size_t>(pixels));
    // Colour images are compared for template matching with a channel setting of 1; other runs
    // work on luminance. Frames are read into the colour pair in both cases, because the grey pair
    // is made from it.
    const bool colour = input.method == Tracker::TemplateMatch && input.options.TrackImageChannels == 1;
    const std::int32_t pixelFormat = colour ? FourBytesPerPixel : OneBytePerPixel;
    const std::int32_t imageSize = colour ? S : static_cast<std::int32_t>(pixels);
    std::uint8_t* const workingA = colour ? colourA.data() : greyA.data();
    std::uint8_t* const workingB = colour ? colourB.data() : greyB.data();

    KtPoint2_32f p1(input.primary.featureX, input.primary.featureY);
    KtPoint2_32f p2(input.secondary.featureX, input.secondary.featureY);
    int f = input.startFrame;

    // Reads the frame f of the layer into the colour buffer, and its luminance into the grey one.
    const auto read = [&](std::uint8_t* colourBuffer, std::uint8_t* greyBuffer) {
        // With assetInstanceStart 100, layer frame 5 is media frame 105. The index can leave the
        // media while f is still inside the layer, which ends the run with Error.
        const int index = input.assetInstanceStart + f;
        if (index < 0 || index >= frames.FrameCount(input.frameRate))
            return false;
        if (frames.GetFrame(input.frameRate, index, colourBuffer, S) != 0)
            return false;
        return colour || ConvertFrameToGrey(colourBuffer, greyBuffer, W, H) == 0;
    };
    // The start frame goes into pair A, which is what ping = true names as the previous image in
    // the first pass.
    if (!read(colourA.data(), greyA.data()))
        return TrackingActiveObject::Error;

    // The frame just read is the next step's previous image: buffers A and B take turns.
    bool ping = true;
    FrameTimer timer;
    for (;;) {
        timer.Start();
        // A run started at 10 going forward reads frame 11 first and compares it with 10.
        f += input.direction == TrackingActiveObject::Backward ? -1 : 1;
        // Relaxed order is enough: the flag carries no other data, and the join in Stop does the
        // synchronising.
        if (stop.load(std::memory_order_relaxed))
            return TrackingActiveObject::Aborted;
        const std::uint8_t* previous = ping ? workingA : workingB;
        const std::uint8_t* next = ping ? workingB : workingA;
        // Overwrites the older image, from two frames back once the run is under way, and leaves
        // the previous one intact for the steps.
        if (!read(ping ? colourB.data() : colourA.data(), ping ? greyB.data() : greyA.data()))
            return TrackingActiveObject::Error;
        if (stop.load(std::memory_order_relaxed))
            return TrackingActiveObject::Aborted;

        const PointStepResult r1 =
            Step(input, input.primary, W, H, pixelFormat, previous, next, imageSize, p1);
        if (stop.load(std::memory_order_relaxed))
            return TrackingActiveObject::Aborted;
        bool lost = r1 == PointStepResult::Lost;
        // The second point is stepped even if the first is already lost, so that the report
        // carries both positions for the same frame. With a single point, p2 is reported unchanged
        // at its start position.
        if (input.type == Tracker::DoublePoint) {
            const PointStepResult r2 =
                Step(input, input.secondary, W, H, pixelFormat, previous, next, imageSize, p2);
            lost = lost || r2 == PointStepResult::Lost;
        }
        if (lost) {
            progress(f, p1, p2);
            return TrackingActiveObject::PointsLost;
        }

        const std::int64_t elapsed = timer.ElapsedMilliseconds();
        // A frame that took 15 ms sleeps 25 + 10, making 50 ms in all; one that took 60 ms sleeps
        // just 10. A stop that comes during the sleep is noticed at the next poll, so this frame
        // is still reported.
        Sleep(elapsed < kFrameBudgetMs ? kFrameBudgetMs - elapsed + kFramePauseMs : kFramePauseMs);
        progress(f, p1, p2);
        if (input.duration == TrackingActiveObject::OneFrame)
            return TrackingActiveObject::TrackedOneFrame;
        ping = !ping;
        // With a length of 10, a forward run ends here after reporting frame 9 and a backward one
        // after frame 0. A one-frame run that lands on such an edge has already returned
        // TrackedOneFrame.
        if (f == 0 || f == input.length - 1)
            return TrackingActiveObject::NoMoreFrames;
    }
}

TrackingWorker::TrackingWorker(ProgressCallback progress, FinishCallback finish, ReportDelivery delivery)
    : progress_(std::move(progress)), finish_(std::move(finish)) {
    if (!progress_ || !finish_)
        throw std::invalid_argument("Tracking callbacks must not be empty");
    // A QObject belongs to the thread that creates it, and queued calls run in that thread's event
    // loop, so the worker has to be constructed on the thread that is to receive the reports.
    if (delivery == ReportDelivery::QueuedToOwner)
        mailbox_ = std::make_unique<QObject>();
}

TrackingWorker::~TrackingWorker() {
    // A std::thread that is still joinable when destroyed terminates the program, and the running
    // thread uses this object's members.
    Stop();
}

void TrackingWorker::Stop() {
    if (!thread_.joinable())
        return;
    // The join waits for the read, step or pause under way, so Stop must be called from a thread
    // other than the worker's. It leaves the run number alone: a queued finish report of the
    // stopped run still arrives unless a new Start comes first.
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

TrackingWorker::Reporters TrackingWorker::ReportersForRun() {
    if (!mailbox_)
        return {progress_, finish_};
    // Queued reports carry their run; on arrival they are dropped unless that run is still current.
    const std::uint64_t run = ++currentRun_;
    QObject* mailbox = mailbox_.get();
    Reporters reporters;
    // Frame and positions are captured by value, because the loop goes on changing its own while
    // the report waits. If run 1 posted this and Start has since made 2 current, the comparison
    // drops it.
    reporters.progress = [this, mailbox, run](int frame, const KtPoint2_32f& p1, const KtPoint2_32f& p2) {
        QMetaObject::invokeMethod(
            mailbox,
            [this, run, frame, p1, p2] {
                if (run == currentRun_)
                    progress_(frame, p1, p2);
            },
            Qt::QueuedConnection);
    };
    reporters.finish = [this, mailbox, run](TrackingActiveObject::FinishReason reason) {
        QMetaObject::invokeMethod(
            mailbox,
            [this, run, reason] {
                if (run == currentRun_)
                    finish_(reason);
            },
            Qt::QueuedConnection);
    };
    return reporters;
}

void TrackingWorker::Start(const TrackingRunInput& input) {
    Stop();
    // The run number moves on before the start frame is reported, so reports left over from the
    // previous run are already stale if the callback processes events.
    Reporters reporters = ReportersForRun();
    progress_(input.startFrame, KtPoint2_32f(input.primary.featureX, input.primary.featureY),
              KtPoint2_32f(input.secondary.featureX, input.secondary.featureY));
    // Cleared after Stop has joined the old thread; cleared earlier, the old loop could miss its
    // stop and keep running.
    stop_.store(false, std::memory_order_relaxed);
    // The captured copy of input shares ownership of the frame source and so keeps it alive until
    // the thread is done.
    thread_ = std::thread([this, input, reporters = std::move(reporters)] {
        Reason reason = TrackingActiveObject::Error;
        // Nothing may leave this thread: an escaped exception would end the program.
        try {
            reason =
                input.frames ? RunTracking(input, reporters.progress, stop_) : TrackingActiveObject::Error;
        } catch (...) {
            reason = TrackingActiveObject::Error;
        }
        // Sets the finish report at least one pause apart from the last progress report.
        Sleep(kFramePauseMs);
        try {
            reporters.finish(reason);
        } catch (...) {
        }
    });
}

} // namespace oxel::project

#pragma once
// The engine of TrackingActiveObject: runs the tracking loop over a frame source on a thread of
// its own, with everything it needs copied in at start, and delivers its reports.

#include "tracking/TrackingFrameSource.h"

#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace oxel::project {

// One point as the worker needs it, read when a run starts.
struct TrackingPointState {
    float featureX = 0, featureY = 0;          // "featurePosition"
    float featureWidth = 0, featureHeight = 0; // "featureDimensions"
    float searchX = 0, searchY = 0;            // "searchPosition"
    float searchWidth = 0, searchHeight = 0;   // "searchDimensions"
};

// The point's properties at time (ms from the layer's start). A property that does not hold a
// two-component point throws boost::bad_get.
TrackingPointState ReadTrackingPointState(const TrackingPoint& point, int time);

// Milliseconds since Start, on a steady clock.
class FrameTimer {
public:
    void Start();
    // Throws std::runtime_error "Timer has not been started" before the first Start.
    std::int64_t ElapsedMilliseconds() const;

private:
    std::chrono::steady_clock::time_point start_;
    bool started_ = false;
};

// What a run needs, copied when it starts: the worker reads nothing of the project afterwards.
struct TrackingRunInput {
    TrackingOptions options;
    TrackingActiveObject::Direction direction = TrackingActiveObject::Forward;
    TrackingActiveObject::Duration duration = TrackingActiveObject::OneFrame;
    double frameRate = 30.0;    // of the layer's composition
    int assetInstanceStart = 0; // media frame shown at the layer's first frame
    int startFrame = 0;         // counted from the layer's first frame
    int length = 0;             // of the layer, in frames
    std::shared_ptr<TrackingFrameSource> frames;
    Tracker::TrackerMethod method = Tracker::OpticalFlow;
    Tracker::TrackerType type = Tracker::SinglePoint;
    TrackingPointState primary, secondary;
};

// Each tracked frame takes at least this long, so that the owner gets at most 20 reports a second.
constexpr int kFrameBudgetMs = 40;
constexpr int kFramePauseMs = 10;

class TrackingWorker {
public:
    using ProgressCallback = TrackingActiveObject::ProgressCallback;
    using FinishCallback = TrackingActiveObject::FinishCallback;
    using ReportDelivery = TrackingActiveObject::ReportDelivery;

    // Throws std::invalid_argument when a callback is empty.
    TrackingWorker(ProgressCallback progress, FinishCallback finish, ReportDelivery delivery);
    ~TrackingWorker();
    TrackingWorker(const TrackingWorker&) = delete;
    TrackingWorker& operator=(const TrackingWorker&) = delete;

    // Stops a previous run, reports the start frame with the start positions on this thread, then
    // tracks on the worker thread.
    void Start(const TrackingRunInput& input);
    void Stop();

private:
    struct Reporters {
        ProgressCallback progress;
        FinishCallback finish;
    };
    Reporters ReportersForRun();

    ProgressCallback progress_;
    FinishCallback finish_;
    // Receives the queued reports on the owner's thread; null when reports are made on the worker
    // thread. Destroyed after the worker is joined, which drops what is still queued.
    std::unique_ptr<QObject> mailbox_;
    // Which run's queued reports are still wanted; only the owner's thread touches it.
    std::uint64_t currentRun_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// The tracking loop on the calling thread, from the start frame's read to the reason it ended.
// Reports each tracked frame through progress; polls stop before each read, after it and after the
// primary point's step. Failures of the source or of the callback are the caller's to catch.
TrackingActiveObject::FinishReason RunTracking(const TrackingRunInput& input,
                                               const TrackingActiveObject::ProgressCallback& progress,
                                               const std::atomic<bool>& stop);

} // namespace oxel::project

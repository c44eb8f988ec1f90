#pragma once
// Follows a tracker's points through the video of an asset layer, frame by frame, forwards or
// backwards, for one frame or to the layer's end, on a worker thread of its own. It writes nothing
// into the project: it reports each tracked frame with the points' new positions, and the end of
// the run with its reason.
//
// Threads: construct, Start, Stop and destroy on one thread (the owner's, normally the GUI
// thread). The first report of a run is made inside Start on the owner's thread; the others on
// the worker thread, or, with QueuedToOwner, through the owner thread's event queue. Stop, Start
// and the destructor wait for the worker, so a callback must never wait for the owner's thread nor
// call them.

#include <kcore/matl/KtPoint.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace oxel::project {

class AssetLayer;
class Project;
class Tracker;

// The options the tracking panel hands to a run.
struct PROJECT_API TrackingOptions {
    // A step whose error exceeds this x 100 reports its point lost (0.25: 25 %).
    float ErrorTolerance = 0.25f;
    // Optical flow iterations per pyramid level.
    std::int32_t Iterations = 15;
    // 0 luminance, 1 colour; colour applies to template matching only.
    std::int32_t TrackImageChannels = 0;
    // Template-matching score, 0 to 5: squared difference, normalised squared difference, cross
    // correlation, normalised cross correlation, correlation coefficient, normalised correlation
    // coefficient.
    std::int32_t ComparisonMethod = 5;
};

class PROJECT_API TrackingActiveObject {
public:
    enum Direction : std::int32_t { Forward = 0, Backward = 1 };
    // Any value other than OneFrame runs to the end.
    enum Duration : std::int32_t { OneFrame = 0, ToEnd = 1 };
    enum StartResult : std::int32_t {
        Started = 0,
        NoVideo = 1,           // no video, not a media asset, or a tracker that lacks a point
        InvalidStartFrame = 2, // outside the layer
        InvalidDirection = 3,  // backward from the first frame or forward from the last
    };
    enum FinishReason : std::int32_t {
        Aborted = 0,         // Stop, a new Start or the destructor
        TrackedOneFrame = 1, // a one-frame run completed
        NoMoreFrames = 2,    // the layer's first or last frame was reached
        PointsLost = 3,      // a point was lost; its last report gives the positions reached
        Error = 4,           // a frame could not be read, or the run failed otherwise
    };
    // How the reports after a run's first one reach the callbacks.
    enum class ReportDelivery : std::int32_t {
        // Called on the worker thread as they happen.
        OnWorkerThread = 0,
        // Posted to the event queue of the thread that constructed the object, which must run a Qt
        // event loop. Reports of a run that a later Start replaced, and reports still queued when
        // the object is destroyed, are dropped.
        QueuedToOwner = 1,
    };

    using ProgressCallback = std::function<void(int frame, const kcore::KtPoint<2, float>& primaryPosition,
                                                const kcore::KtPoint<2, float>& secondaryPosition)>;
    using FinishCallback = std::function<void(FinishReason reason)>;

    // Throws std::invalid_argument when a callback is empty.
    TrackingActiveObject(ProgressCallback progress, FinishCallback finish,
                         ReportDelivery delivery = ReportDelivery::OnWorkerThread);
    // Stops a running worker, which reports Aborted.
    ~TrackingActiveObject();
    TrackingActiveObject(const TrackingActiveObject&) = delete;
    TrackingActiveObject& operator=(const TrackingActiveObject&) = delete;

    // Stops a running worker first (it reports Aborted). Then refuses a start frame outside the
    // layer, a direction leading out of it from its first or last frame, and a layer without video
    // to track: no video, an asset that is missing or not a media asset with video, no composition,
    // or a tracker lacking one of its points; a refused start reports nothing. Otherwise copies
    // what the run needs (the points as they are at the composition's playhead), reports
    // startFrame with the points' positions on this thread and starts the worker. startFrame
    // counts from the layer's first frame. Reading a point property that holds another kind of
    // value throws boost::bad_get before anything is reported.
    StartResult Start(Direction direction, Duration duration, const std::shared_ptr<Project>& project,
                      const std::shared_ptr<AssetLayer>& layer, int startFrame,
                      const std::shared_ptr<Tracker>& tracker, const TrackingOptions& options);
    // Asks a running worker to end and waits until it has made its finish report; else nothing.
    void Stop();

private:
    struct TrackingActiveObject_Impl;
    std::unique_ptr<TrackingActiveObject_Impl> impl_;
};

} // namespace oxel::project

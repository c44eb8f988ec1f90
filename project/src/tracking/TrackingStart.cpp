/*
 * Turns a request to track into a running worker, or into the reason it is refused. The checks go
 * from the frame numbers to the tracker and last to the media, and the first one that fails
 * decides the result. A request that passes is copied into a TrackingRunInput, so the run no
 * longer depends on the layer or the tracker.
 */
#include "tracking/TrackingStart.h"

namespace oxel::project {

TrackingActiveObject::StartResult StartTracking(TrackingWorker& worker, const TrackedLayer& layer,
                                                TrackingActiveObject::Direction direction,
                                                TrackingActiveObject::Duration duration, int startFrame,
                                                const TrackerPtr& tracker, const TrackingOptions& options) {
    // Stopping comes before the checks, so a refused request still ends the run in progress.
    worker.Stop();
    const int length = layer.Length();
    if (startFrame < 0 || startFrame >= length)
        return TrackingActiveObject::InvalidStartFrame;
    // With a length of 10, frame 0 backward and frame 9 forward are refused; a layer of one frame
    // refuses both directions.
    if ((startFrame == 0 && direction == TrackingActiveObject::Backward) ||
        (startFrame == length - 1 && direction == TrackingActiveObject::Forward))
        return TrackingActiveObject::InvalidDirection;
    if (!layer.HasVideo())
        return TrackingActiveObject::NoVideo;
    // A tracker read without one of its points has nothing to follow for it.
    if (!tracker || !tracker->PrimaryTrackingPoint() || !tracker->SecondaryTrackingPoint())
        return TrackingActiveObject::NoVideo;
    const std::optional<TrackedMedia> media = layer.Media();
    if (!media || !media->frames)
        return TrackingActiveObject::NoVideo;

    TrackingRunInput input;
    input.options = options;
    input.direction = direction;
    input.duration = duration;
    input.frameRate = media->frameRate;
    input.assetInstanceStart = media->assetInstanceStart;
    input.startFrame = startFrame;
    input.length = length;
    input.frames = media->frames;
    input.method = tracker->Method();
    input.type = tracker->Type();
    // Sampled at the playhead, which is a separate input from startFrame. If this throws, the
    // worker stays stopped.
    input.primary = ReadTrackingPointState(*tracker->PrimaryTrackingPoint(), media->playheadTime);
    input.secondary = ReadTrackingPointState(*tracker->SecondaryTrackingPoint(), media->playheadTime);
    worker.Start(input);
    return TrackingActiveObject::Started;
}

} // namespace oxel::project

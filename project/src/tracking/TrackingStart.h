#pragma once
// The checks and copies of TrackingActiveObject::Start, over what it asks of the asset layer and
// the project, so that they hold for any layer a run can be started on.

#include "tracking/TrackingFrameSource.h"
#include "tracking/TrackingWorker.h"

#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <memory>
#include <optional>

namespace oxel::project {

// What a run reads of the layer's media, taken only once the layer is known to show video.
struct TrackedMedia {
    std::shared_ptr<TrackingFrameSource> frames;
    double frameRate = 0.0;     // of the layer's composition
    int playheadTime = 0;       // the composition's current time relative to the layer, in ms
    int assetInstanceStart = 0; // media frame shown at the layer's first frame
};

class TrackedLayer {
public:
    virtual ~TrackedLayer() = default;
    virtual int Length() const = 0;
    virtual bool HasVideo() const = 0;
    // Empty when the layer's asset is missing or is not a media asset with video, or the layer has
    // no composition.
    virtual std::optional<TrackedMedia> Media() const = 0;
};

// Stops a previous run, then refuses a start frame outside the layer, a direction leading out of
// it, and a layer or tracker that cannot be tracked; otherwise copies what the run needs (the
// points as they are at the playhead) and starts it. Reading a point property of another kind
// throws boost::bad_get before anything is reported.
TrackingActiveObject::StartResult StartTracking(TrackingWorker& worker, const TrackedLayer& layer,
                                                TrackingActiveObject::Direction direction,
                                                TrackingActiveObject::Duration duration, int startFrame,
                                                const TrackerPtr& tracker, const TrackingOptions& options);

} // namespace oxel::project

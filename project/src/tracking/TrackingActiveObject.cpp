/*
 * Connects a project's asset layer to the tracking worker. Start wraps the project and layer in an
 * adapter that answers the questions a run asks about its layer, then hands it to StartTracking
 * with the worker this object owns. The adapter supplies the frames and timing, or no media at all
 * when the layer has no video stream to follow.
 */
#include <project/TrackingActiveObject.h>

#include "tracking/MediaStreamFrameSource.h"
#include "tracking/TrackingStart.h"
#include "tracking/TrackingWorker.h"

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <stdexcept>
#include <utility>

namespace oxel::project {

namespace {
// An asset layer of a project as a run sees it.
class AssetLayerTracking : public TrackedLayer {
public:
    // Keeps references only, so the project and layer must outlive the adapter.
    AssetLayerTracking(const Project& project, const AssetLayer& layer) : project_(project), layer_(layer) {}

    int Length() const override { return layer_.Length(); }
    bool HasVideo() const override { return layer_.HasVideo(); }
    std::optional<TrackedMedia> Media() const override {
        const AssetList& assets = project_.Assets();
        // Images, solids and compositions have no video stream to follow.
        const auto media = std::dynamic_pointer_cast<MediaAsset>(layer_.Asset(assets));
        // A null asset fails the cast too and ends here.
        if (!media)
            return std::nullopt;
        CompositionAssetPtr composition;
        try {
            composition = layer_.ParentComposition(assets);
        } catch (const std::runtime_error&) {
            // A layer whose parent composition cannot be resolved counts as having no media
            // instead of letting the exception leave Start.
            return std::nullopt;
        }
        const MediaVideoStreamPtr stream = media->VideoStream();
        if (!composition || !stream)
            return std::nullopt;
        TrackedMedia tracked;
        tracked.frames = std::make_shared<MediaStreamFrameSource>(stream);
        // This is the composition's rate, not the media's own, so frame numbers count on the
        // composition's timeline: at 25 frames per second, frame 50 lies 2 seconds after frame 0.
        tracked.frameRate = composition->Settings().FrameRate();
        tracked.playheadTime = layer_.PlayheadRelativeTime(assets);
        tracked.assetInstanceStart = layer_.AssetInstanceStart();
        return tracked;
    }

private:
    const Project& project_;
    const AssetLayer& layer_;
};
} // namespace

struct TrackingActiveObject::TrackingActiveObject_Impl {
    TrackingActiveObject_Impl(ProgressCallback progress, FinishCallback finish, ReportDelivery delivery)
        : worker(std::move(progress), std::move(finish), delivery) {}
    TrackingWorker worker;
};

TrackingActiveObject::TrackingActiveObject(ProgressCallback progress, FinishCallback finish,
                                           ReportDelivery delivery)
    : impl_(std::make_unique<TrackingActiveObject_Impl>(std::move(progress), std::move(finish), delivery)) {}

TrackingActiveObject::~TrackingActiveObject() = default;

TrackingActiveObject::StartResult
TrackingActiveObject::Start(Direction direction, Duration duration, const std::shared_ptr<Project>& project,
                            const std::shared_ptr<AssetLayer>& layer, int startFrame,
                            const std::shared_ptr<Tracker>& tracker, const TrackingOptions& options) {
    // A call without a project or layer still stops the worker, so a failed start does not leave
    // an earlier run going.
    if (!project || !layer) {
        impl_->worker.Stop();
        return NoVideo;
    }
    // This local lives only until Start returns. The frame source is held by shared_ptr and can
    // outlast it.
    const AssetLayerTracking tracked(*project, *layer);
    return StartTracking(impl_->worker, tracked, direction, duration, startFrame, tracker, options);
}

void TrackingActiveObject::Stop() {
    impl_->worker.Stop();
}

} // namespace oxel::project

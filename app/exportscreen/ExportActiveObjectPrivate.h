#pragma once
// The private part of the export worker, shared by the files that implement it: what a job holds
// for its length, how far its stages run ahead, the job's work on the worker thread, and the
// failures in the user's words. Only the worker's own sources include this.

#include <exportscreen/ExportActiveObject.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportLanes.h>

#include <glaro/Glaro.h>
#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace oxel::glaro {
class SourceReadFailure;
} // namespace oxel::glaro

namespace oxel::vimra {
class SoundReadFailure;
} // namespace oxel::vimra

namespace oxel::ui::common {
class OxelRenderContext;
class RenderLane;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

using Status = ExportActiveObject::ProgressStatus;
using Detail = ExportActiveObject::FrameStatus;

// The failures the engines note, in the user's words (ExportEngines.cpp).
QString SourceFailureText(const glaro::SourceReadFailure& failure);
QString SoundFailureText(const vimra::SoundReadFailure& failure);
bool DiskFull(int error);
QString WriteFailureText(int error);

// The copy of the project a job on the program's context renders, and the engine over it; the
// engine the job's engines were made with waits in kept.
struct OwnCopy {
    project::ProjectPtr project;
    std::shared_ptr<glaro::Glaro> glaro;
    std::shared_ptr<glaro::Glaro> kept;
};

// What both job loops hold for their length.
struct JobContext {
    std::shared_ptr<common::OxelRenderContext> renderContext;
    std::shared_ptr<ExportEngines> engines;
    project::ProjectPtr project;
    ExportActiveObject::Callback callback;
    std::atomic<bool>* cancel = nullptr;
    // A job on render lanes: the lanes. What every copy of the job's project is made from.
    std::vector<common::RenderLane*> lanes;
    ExportLanes::Source source;
    // A job on the program's context: its copy, made once the context is taken.
    std::shared_ptr<OwnCopy> own = std::make_shared<OwnCopy>();

    void Send(Status status, double percent, int frame, Detail detail) const {
        if (callback)
            callback(status, percent, frame, detail);
    }
    // True (after sending Cancelled) when a cancel was asked for since the last look.
    bool CancelledAt(double percent, int frame) const {
        if (!cancel->exchange(false))
            return false;
        Send(ExportActiveObject::Cancelled, percent, frame, ExportActiveObject::None);
        return true;
    }
};

// How far the stages may run ahead of the frame being reported: frames whose read-back is under
// way, frames rendered and not yet written, and blocks of sound mixed and not yet written.
struct PipelineDepth {
    int readBack;
    int inFlight;
    int mixedAhead;

    static PipelineDepth Of(int depth) {
        if (depth <= 1)
            return {1, 1, 1};
        return {2, depth, depth};
    }
    // On lanes the "read-back" frames are those given to the lanes and not yet taken back.
    static PipelineDepth OfLanes(int lanes) {
        const int ahead = lanes + ExportActiveObject::kLaneFramesAhead;
        return {lanes + ExportActiveObject::kLaneFramesQueued, ahead, ahead};
    }
};

// The job on the worker thread: renders the frames of the timeline's area through the pipeline and
// hands them to the encoders; the reports go through the job's callback.
template <typename TimelinePtr>
void ProcessVideo(const JobContext& job,
                  const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                  const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                  PipelineDepth depth, const TimelinePtr& timeline, ExportArea area,
                  const VideoFrameData& video, const AudioFrameData& audio);
// The same for an image sequence: one image file a frame, into folder.
template <typename TimelinePtr>
void ProcessImages(const JobContext& job, PipelineDepth depth, const TimelinePtr& timeline,
                   const QString& folder, ExportArea area, const ImageSequenceData& images);

} // namespace oxel::ui::exportscreen

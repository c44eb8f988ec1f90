#pragma once
// The export worker: renders every frame of an editor sequence or a composite shot on its own
// thread and feeds the frames and the mixed sound to KtMedia's encoders (a video job), or writes
// one image file per frame (an image-sequence job). A job overlaps its stages: the next frame
// renders while the last one is read back, a writer thread feeds the encoders or the image files,
// and a mixer thread mixes the sound ahead; the encoders see the same calls in the same order as
// when each frame was done before the next. It borrows the program's one OpenGL context:
// building the worker takes it from the GUI thread, each job holds it on the worker thread, and
// destroying the worker (which joins the thread first) gives it back to the GUI thread. Progress
// and the outcome reach the owner through a callback made on the worker thread.

#include <exportscreen/ExportEngines.h>
#include <exportscreen/ExportJobs.h>
#include <settings/LorvexAppApi.h>

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace oxel::ui::common {
class ActiveObject;
class OxelDocument;
class OxelRenderContext;
class RenderLane;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

class ExportActiveObject {
public:
    enum ProgressStatus : int {
        Progress = 0,  // after each frame, with Ok
        Finished = 1,  // once after the last frame: 100.0, frame -1, Ok
        Error = 2,     // once; the job ends
        Cancelled = 3, // once, with None; the job ends
    };
    enum FrameStatus : int {
        None = 0,
        Ok = 1,
        RenderFailed = 2,      // also: an image not written (but for a full disk), or any other failure
        PushFrameFailed = 3,   // the video encoder refused the frame
        MixSamplesFailed = 4,  // the mixer gave no samples
        PushSamplesFailed = 5, // the audio encoder refused the samples
        WriteFrameFailed = 6,  // image jobs: the disk had no room for the image file
        OutOfVideoMemory = 7,  // GL_OUT_OF_MEMORY
        OutOfMemory = 8,       // memory exhausted, or a frame buffer too large to address
    };
    // (status, percent done 0 to 100, timeline frame or -1 with Finished, detail); called on the
    // worker thread: it must return quickly and hand the values over to the GUI thread.
    using Callback = std::function<void(ProgressStatus, double, int, FrameStatus)>;
    // Frames under way in a job: two in the read-back ring, and up to two more rendered and waiting
    // for the writer or being written (as many blocks of sound are mixed ahead).
    static constexpr int kPipelineDepth = 4;
    // On render lanes: one frame more than the lanes queued for the next free lane, and two
    // rendered and waiting for the writer or being written.
    static constexpr int kLaneFramesAhead = 3;
    // Of those, the frames given to the lanes and not yet taken back: one a lane and the queued
    // one. Only these still read source pictures.
    static constexpr int kLaneFramesQueued = 1;

    // The render lanes the jobs run on; 0 when they render on the program's context.
    LORVEX_APP_API int LaneCount() const;

    // On the GUI thread while the program's render context is current there. Throws
    // std::runtime_error "An OpenGL rendering context is not set for this thread" when no context
    // is current; then no thread is left running. engines replaces the document's render engine
    // and mixers (tests). depth is how many frames a job has under way at most, between the start
    // of their render and their report; 1 does each frame wholly before the next (the reference run
    // of the pipeline's tests). lanes above 1 renders on that many render lanes, each from a copy of
    // the project of its own, with up to lanes + kLaneFramesAhead frames under way; a lane whose
    // context cannot be made is left out (one line in the log), and with fewer than two left the
    // job renders on the program's context as with 1.
    LORVEX_APP_API
    ExportActiveObject(const std::shared_ptr<common::OxelDocument>& document,
                       const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                       const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                       Callback callback, std::shared_ptr<ExportEngines> engines = nullptr,
                       int depth = kPipelineDepth, int lanes = 1);
    // Joins the worker thread (the queued job runs to its end first), then makes the render context
    // current on the GUI thread again.
    LORVEX_APP_API ~ExportActiveObject();
    LORVEX_APP_API ExportActiveObject(const ExportActiveObject&) = delete;
    ExportActiveObject& operator=(const ExportActiveObject&) = delete;

    // Queue one job and return at once. Without a video encoder nothing is rendered, without an
    // audio encoder nothing is mixed.
    LORVEX_APP_API void ExportVideo(const project::EditorSequencePtr& timeline, ExportArea area,
                                    const VideoFrameData& video, const AudioFrameData& audio);
    LORVEX_APP_API void ExportVideo(const project::CompositionAssetPtr& timeline, ExportArea area,
                                    const VideoFrameData& video, const AudioFrameData& audio);
    LORVEX_APP_API void ExportImageSequence(const project::EditorSequencePtr& timeline, const QString& folder,
                                            ExportArea area, const ImageSequenceData& images);
    LORVEX_APP_API void ExportImageSequence(const project::CompositionAssetPtr& timeline,
                                            const QString& folder, ExportArea area,
                                            const ImageSequenceData& images);

    // The running job stops after the frame it is on and reports Cancelled. A cancel made before a
    // job starts is dropped when it starts.
    LORVEX_APP_API void Cancel();

    // What the job knew of a failure at frame, beyond its status (ExportEngines).
    LORVEX_APP_API QString FailureReason(int frame, ExportEngines::Stage stage) const;

private:
    template <typename TimelinePtr>
    void PostVideo(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& video,
                   const AudioFrameData& audio);
    template <typename TimelinePtr>
    void PostImages(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                    const ImageSequenceData& images);

    std::shared_ptr<common::OxelDocument> m_document;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> m_videoEncoder;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> m_audioEncoder;
    Callback m_callback;
    std::shared_ptr<ExportEngines> m_engines;
    int m_depth;
    std::atomic<bool> m_cancel{false};
    std::vector<std::unique_ptr<common::RenderLane>> m_lanes; // made and destroyed on the GUI thread
    std::unique_ptr<common::ActiveObject> m_worker;           // last: its thread uses the members above
};

} // namespace oxel::ui::exportscreen

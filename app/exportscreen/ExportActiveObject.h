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

#include <common/settings/LorvexAppApi.h>
#include <exportscreen/ExportJobs.h>

#include <glaro/Glaro.h>
#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace oxel::ui::common {
class ActiveObject;
class OxelDocument;
class OxelRenderContext;
class RenderLane;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

// What the jobs ask of the render engine and of the sound mixers. The worker's own form calls
// Glaro and Vimra's mixers; a test derives from it to script failures.
class LORVEX_APP_API ExportEngines {
public:
    explicit ExportEngines(std::shared_ptr<glaro::Glaro> glaro);
    virtual ~ExportEngines();

    virtual void BeginExport();
    virtual void EndExport();
    // A job on the program's context renders its own copy of the project through an engine of its
    // own: between the job's context taken and BeginExport it is put in place of the engine these
    // were made with, which it gives back (and the job puts back after EndExport). Whether these
    // were made with an engine at all.
    std::shared_ptr<glaro::Glaro> RenderWith(std::shared_ptr<glaro::Glaro> glaro);
    bool HasEngine() const { return m_glaro != nullptr; }
    // A frame render in two halves over the engine's read-back ring: StartFrame renders the frame
    // and starts its read-back, FinishFrame writes the oldest frame started and not yet finished into
    // the buffer of `size` channel values (Glaro::StartRenderFrame and FinishRenderFrame). Both run
    // on the thread that holds the render context; EndExport empties the ring.
    virtual void StartFrame(const project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                            kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                            glaro::AspectMode aspectMode, int width, int height);
    virtual void StartFrame(const project::CompositionAssetPtr& timeline, int frame, std::int32_t bpc,
                            kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                            glaro::AspectMode aspectMode, int width, int height);
    // True when the frame came as the read-back planes (SetReadBackPlanes), false when packed.
    virtual bool FinishFrame(std::uint32_t size, void* buffer);
    // The frames the ring of the next export holds at most.
    void SetReadBackDepth(int depth);
    // With planes, the frames StartFrame starts from now on are read back as the writer's Y, U and V
    // planes (Glaro::PlanesBufferSize bytes) instead of packed pixels in the order given; with
    // planes.onlyWhereMixed only the frames the engine mixes into their planes are, the others packed.
    void SetReadBackPlanes(const std::optional<glaro::YuvPlanes>& planes);
    const std::optional<glaro::YuvPlanes>& ReadBackPlanes() const { return m_planes; }
    // A job on render lanes: the context of lane `index`, made on the GUI thread when the worker is
    // built (throws when it cannot be made), and the engines of a lane over the lane's own render
    // engine, made on the lane's thread when a job starts. A test derives to refuse a context or
    // to script a lane's failures.
    virtual std::shared_ptr<common::OxelRenderContext> MakeLaneContext(int index);
    virtual std::shared_ptr<ExportEngines> ForLane(std::shared_ptr<glaro::Glaro> glaro, int index);

    // The two stages whose failures can say more than their status: the picture (a clip's file that
    // could not be read, an image the disk had no room for) and the sound (a clip's sound that could
    // not be mixed). Both may fail at one frame, each for a reason of its own.
    enum class Stage { Picture, Sound };
    // Why a frame failed at a stage, in the user's words. Empty when nothing was noted. Any thread.
    QString FailureReason(int frame, Stage stage) const;
    void NoteFailure(int frame, Stage stage, const QString& reason);
    // A lane's engines note their failures where the job's engines keep theirs, so that the job
    // can say why a frame that a lane rendered failed.
    void ShareFailureNotesOf(const ExportEngines& job);

    // The mixers at the given rate, called from the job's mixer thread while frames render: bytes
    // of the longest frame, the first sample frame of a video frame, and the mix of count sample
    // frames from start (the count, or below 1 on failure).
    virtual unsigned FrameAudioBufferSize(const project::EditorSequencePtr& timeline, int rate);
    virtual unsigned FrameAudioBufferSize(const project::CompositionAssetPtr& timeline, int rate);
    virtual std::int64_t FirstSampleFrame(const project::EditorSequencePtr& timeline, int rate, int frame);
    virtual std::int64_t FirstSampleFrame(const project::CompositionAssetPtr& timeline, int rate, int frame);
    virtual int GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& timeline,
                           std::int64_t start, int count, unsigned char* buffer, int size, int rate);
    virtual int GetSamples(const project::ProjectPtr& project, const project::CompositionAssetPtr& timeline,
                           std::int64_t start, int count, unsigned char* buffer, int size, int rate);

private:
    glaro::FrameReadBack& Ring();

    std::shared_ptr<glaro::Glaro> m_glaro;
    int m_readBackDepth = 1;
    std::optional<glaro::YuvPlanes> m_planes;
    std::unique_ptr<glaro::FrameReadBack> m_ring;
    struct FailureNotes {
        std::mutex mutex;
        std::map<std::pair<int, Stage>, QString> reasons;
    };
    std::shared_ptr<FailureNotes> m_notes = std::make_shared<FailureNotes>();
};

class LORVEX_APP_API ExportActiveObject {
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
    int LaneCount() const;

    // On the GUI thread while the program's render context is current there. Throws
    // std::runtime_error "An OpenGL rendering context is not set for this thread" when no context
    // is current; then no thread is left running. engines replaces the document's render engine
    // and mixers (tests). depth is how many frames a job has under way at most, between the start
    // of their render and their report; 1 does each frame wholly before the next (the reference run
    // of the pipeline's tests). lanes above 1 renders on that many render lanes, each from a copy of
    // the project of its own, with up to lanes + kLaneFramesAhead frames under way; a lane whose
    // context cannot be made is left out (one line in the log), and with fewer than two left the
    // job renders on the program's context as with 1.
    ExportActiveObject(const std::shared_ptr<common::OxelDocument>& document,
                       const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                       const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                       Callback callback, std::shared_ptr<ExportEngines> engines = nullptr,
                       int depth = kPipelineDepth, int lanes = 1);
    // Joins the worker thread (the queued job runs to its end first), then makes the render context
    // current on the GUI thread again.
    ~ExportActiveObject();
    ExportActiveObject(const ExportActiveObject&) = delete;
    ExportActiveObject& operator=(const ExportActiveObject&) = delete;

    // Queue one job and return at once. Without a video encoder nothing is rendered, without an
    // audio encoder nothing is mixed.
    void ExportVideo(const project::EditorSequencePtr& timeline, ExportArea area, const VideoFrameData& video,
                     const AudioFrameData& audio);
    void ExportVideo(const project::CompositionAssetPtr& timeline, ExportArea area,
                     const VideoFrameData& video, const AudioFrameData& audio);
    void ExportImageSequence(const project::EditorSequencePtr& timeline, const QString& folder,
                             ExportArea area, const ImageSequenceData& images);
    void ExportImageSequence(const project::CompositionAssetPtr& timeline, const QString& folder,
                             ExportArea area, const ImageSequenceData& images);

    // The running job stops after the frame it is on and reports Cancelled. A cancel made before a
    // job starts is dropped when it starts.
    void Cancel();

    // What the job knew of a failure at frame, beyond its status (ExportEngines).
    QString FailureReason(int frame, ExportEngines::Stage stage) const;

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

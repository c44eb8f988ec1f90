// First: oneTBB's headers, which the worker thread's queue uses, clash with Qt's emit macro.
#include <model/ActiveObject.h>

#include <exportscreen/ExportActiveObject.h>

#include <exportscreen/ExportActiveObjectPrivate.h>
#include <exportscreen/ExportLanes.h>

#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/ProjectCopies.h>
#include <common/lanes/RenderLane.h>
#include <settings/ApplicationSettings.h>

#include <QOpenGLContext>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace oxel::ui::exportscreen {

// The order keeps a failure harmless: the context check comes before anything is made, and the
// worker thread starts after the lanes. The program's context is let go last, because the lanes
// are made while it is still current.
ExportActiveObject::ExportActiveObject(
    const std::shared_ptr<common::OxelDocument>& document,
    const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
    const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder, Callback callback,
    std::shared_ptr<ExportEngines> engines, int depth, int lanes)
    : m_document(document), m_videoEncoder(videoEncoder), m_audioEncoder(audioEncoder),
      m_callback(std::move(callback)), m_engines(std::move(engines)), m_depth(depth) {
    // A context without a surface counts as none, since both are needed for it to be current for
    // drawing.
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == nullptr || current->surface() == nullptr)
        throw std::runtime_error("An OpenGL rendering context is not set for this thread");
    if (!m_engines)
        m_engines = std::make_shared<ExportEngines>(m_document->GetGlaro());
    m_engines->SetReadBackDepth(PipelineDepth::Of(m_depth).readBack);
    if (lanes > 1) {
        // Made here, on the GUI thread, where their surfaces must be made; the program's context
        // stays current meanwhile.
        m_lanes = common::RenderLane::MakeLanes(
            lanes, [engines = m_engines](int index) { return engines->MakeLaneContext(index); });
        // A single lane would bring no overlap between lanes, so it is dropped and the job uses
        // the program's context. If 4 are asked for and 1 is made, the list ends empty and
        // LaneCount gives 0.
        if (m_lanes.size() < 2) {
            if (!m_lanes.empty())
                qWarning("export: one render lane of %d could be made; the export renders on the program's "
                         "context",
                         lanes);
            m_lanes.clear();
        }
    }
    m_worker = std::make_unique<common::ActiveObject>(m_document->GetGuardClient());
    // From here until a job takes it, the context is current on no thread.
    if (const auto context = m_document->GetRenderContext())
        context->ReleaseFromThisThread();
}

// Must run on the GUI thread, as that is the thread which takes the context back. It does not
// cancel, so an owner that wants a quick end calls Cancel first.
ExportActiveObject::~ExportActiveObject() {
    // The job has left its export scope once its thread is joined, so the context is free to take.
    m_worker.reset();
    // Jobs hold bare pointers to the lanes, so these may go only after the join above.
    m_lanes.clear();
    const auto context = m_document->GetRenderContext();
    if (!context)
        return;
    // Each failed try is followed by a 10 ms sleep, which makes about 100 ms of waiting at worst.
    // After the tenth the destructor returns without the context.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        if (context->AcquireOnThisThread())
            return;
        qWarning("export: the OpenGL context could not be taken back (attempt %d of 10)", attempt);
        QThread::msleep(10);
    }
}

// Gives 0, or 2 and more, never 1, because the constructor clears a lone lane.
int ExportActiveObject::LaneCount() const {
    return static_cast<int>(m_lanes.size());
}

namespace {

// Gathers what a job needs, so that the worker thread does not have to reach into the document for
// it. The cancel flag and the lanes go in as bare pointers to the worker object's own members;
// they stay valid because the destructor joins the thread before those members go.
JobContext MakeJob(const common::OxelDocument& document, const std::shared_ptr<ExportEngines>& engines,
                   const ExportActiveObject::Callback& callback, std::atomic<bool>& cancel,
                   const std::vector<std::unique_ptr<common::RenderLane>>& lanes) {
    JobContext job;
    job.renderContext = document.GetRenderContext();
    job.engines = engines;
    job.project = document.GetProject();
    job.callback = callback;
    job.cancel = &cancel;
    // Taken here, on the GUI thread, as the job is queued: the job's copies are made from it.
    if (job.project) {
        // The snapshot, counts, playheads and sounds are read in one go so that they describe the
        // same state of the project. Reading some of them later, on the worker thread, could mix
        // in edits made after the job was queued.
        job.source.snapshot = job.project->Snapshot();
        job.source.mediaFrames = common::CountMediaFrames(*job.project);
        job.source.playheads = common::TakePlayheads(*job.project);
        job.source.sounds = common::TakeConformedSounds(*job.project);
        job.source.expressions = job.project->ExpressionEngine() != nullptr;
    }
    job.source.pluginManager = document.GetPluginManager();
    job.source.fontCache = document.GetFontCache();
    job.source.registryKey = common::GetGlobalOptionsRegistryKey().toStdWString();
    job.source.engineLog = common::GetGlaroLog();
    for (const auto& lane : lanes)
        job.lanes.push_back(lane.get());
    // Without lanes the program's context counts as one: an empty list gives 1, three lanes give
    // 3.
    job.source.lanes = std::max(static_cast<int>(lanes.size()), 1);
    return job;
}

// Once there are lanes, their number sets the depth and the depth given to the constructor is
// ignored: depth 1 with 4 lanes made gives OfLanes(4), not Of(1).
PipelineDepth DepthOf(int depth, const std::vector<std::unique_ptr<common::RenderLane>>& lanes) {
    return lanes.empty() ? PipelineDepth::Of(depth) : PipelineDepth::OfLanes(static_cast<int>(lanes.size()));
}

} // namespace

// Shared by both kinds of timeline. The job is built before Post, on the calling thread, and that
// is what ties it to the project as it stands at the call.
template <typename TimelinePtr>
void ExportActiveObject::PostVideo(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& video,
                                   const AudioFrameData& audio) {
    JobContext job = MakeJob(*m_document, m_engines, m_callback, m_cancel, m_lanes);
    // Everything is captured by value, so the timeline and the encoders stay alive until the job
    // is done, even if the caller lets go of them at once.
    m_worker->Post([job, timeline, area, video, audio, videoEncoder = m_videoEncoder,
                    audioEncoder = m_audioEncoder, depth = DepthOf(m_depth, m_lanes)] {
        ProcessVideo(job, videoEncoder, audioEncoder, depth, timeline, area, video, audio);
    });
}

template <typename TimelinePtr>
void ExportActiveObject::PostImages(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                                    const ImageSequenceData& images) {
    JobContext job = MakeJob(*m_document, m_engines, m_callback, m_cancel, m_lanes);
    // The encoders are left out: an image job does not use them, even when the worker was built
    // with some.
    m_worker->Post([job, timeline, folder, area, images, depth = DepthOf(m_depth, m_lanes)] {
        ProcessImages(job, depth, timeline, folder, area, images);
    });
}

// The public overloads name the two timeline types, which lets the template bodies stay in this
// file.
void ExportActiveObject::ExportVideo(const project::EditorSequencePtr& timeline, ExportArea area,
                                     const VideoFrameData& video, const AudioFrameData& audio) {
    PostVideo(timeline, area, video, audio);
}

void ExportActiveObject::ExportVideo(const project::CompositionAssetPtr& timeline, ExportArea area,
                                     const VideoFrameData& video, const AudioFrameData& audio) {
    PostVideo(timeline, area, video, audio);
}

void ExportActiveObject::ExportImageSequence(const project::EditorSequencePtr& timeline,
                                             const QString& folder, ExportArea area,
                                             const ImageSequenceData& images) {
    PostImages(timeline, folder, area, images);
}

void ExportActiveObject::ExportImageSequence(const project::CompositionAssetPtr& timeline,
                                             const QString& folder, ExportArea area,
                                             const ImageSequenceData& images) {
    PostImages(timeline, folder, area, images);
}

// Sets the flag and returns without waiting. The owner learns that the job has stopped from the
// callback, not from this call.
void ExportActiveObject::Cancel() {
    m_cancel.store(true);
}

// Asks the same engines object that the jobs were given, so a reason noted there during a job can
// be read from here.
QString ExportActiveObject::FailureReason(int frame, ExportEngines::Stage stage) const {
    return m_engines ? m_engines->FailureReason(frame, stage) : QString();
}

} // namespace oxel::ui::exportscreen

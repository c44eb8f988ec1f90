// First: oneTBB's headers, which the worker thread's queue uses, clash with Qt's emit macro.
#include <common/ActiveObject.h>

#include <exportscreen/ExportActiveObject.h>

#include <exportscreen/ImagePolicies.h>

#include <common/AssetQueries.h>
#include <common/OxelDocument.h>
#include <common/OxelRenderContext.h>

#include <glaro/gl/KtGLexception.h>
#include <project/ProjectSettings.h>
#include <vimra/CompositionAudioMixer.h>
#include <vimra/SequenceAudioMixer.h>

#include <QDir>
#include <QOpenGLContext>
#include <QRect>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace oxel::ui::exportscreen {

namespace {

using Status = ExportActiveObject::ProgressStatus;
using Detail = ExportActiveObject::FrameStatus;

constexpr int kGlOutOfMemory = 0x0505;
// Glaro takes the buffer's size as a 32-bit count of channel values.
constexpr std::uint64_t kMaxChannelValues = std::numeric_limits<std::uint32_t>::max();

// The detail of the failure being handled, in a catch block.
Detail DetailOfCurrentException() {
    try {
        throw;
    } catch (const kcore::gl::KtGLexception& error) {
        return error.ErrorCode() == kGlOutOfMemory ? ExportActiveObject::OutOfVideoMemory
                                                   : ExportActiveObject::RenderFailed;
    } catch (const std::bad_alloc&) {
        return ExportActiveObject::OutOfMemory;
    } catch (...) {
        return ExportActiveObject::RenderFailed;
    }
}

// A frame buffer the job cannot address or allocate.
struct BufferTooLarge : std::bad_alloc {};

std::vector<std::uint8_t> AllocateFrameBuffer(int width, int height, kstw::media::KtChannelOrder order,
                                              std::uint64_t bytesPerValue, std::uint32_t& values) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("The export size is empty.");
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                                (order == kstw::media::BGRA ? 4u : 3u);
    if (count > kMaxChannelValues || count * bytesPerValue > std::numeric_limits<std::size_t>::max() / 2)
        throw BufferTooLarge();
    values = static_cast<std::uint32_t>(count);
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count * bytesPerValue));
}

// The operations in which the two kinds of timeline differ.
int FrameCount(const project::EditorSequence& timeline) {
    return timeline.Settings().FrameCount();
}
int FrameCount(const project::CompositionAsset& timeline) {
    return timeline.Settings().FrameCount();
}
bool ContentRange(const project::EditorSequence& timeline, int& start, int& end) {
    return common::GetSequenceContentRange(timeline, start, end);
}
bool ContentRange(const project::CompositionAsset& timeline, int& start, int& end) {
    return common::GetCompositionContentRange(timeline, start, end);
}

QSize SourceSize(const project::EditorSequence& timeline) {
    return QSize(timeline.Settings().Width(), timeline.Settings().Height());
}
QSize SourceSize(const project::CompositionAsset& timeline) {
    return QSize(timeline.Settings().Width(), timeline.Settings().Height());
}

// Writes the part of the placed picture that lies inside the output into it, black elsewhere.
void CopyPlaced(const std::vector<std::uint8_t>& placed, const QRect& where, std::vector<std::uint8_t>& frame,
                const QSize& output, int channels) {
    std::fill(frame.begin(), frame.end(), std::uint8_t(0));
    const QRect inside = where & QRect(QPoint(0, 0), output);
    if (inside.isEmpty())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(inside.width()) * channels;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const std::size_t from =
            (static_cast<std::size_t>(y - where.top()) * where.width() + (inside.left() - where.left())) *
            channels;
        const std::size_t to = (static_cast<std::size_t>(y) * output.width() + inside.left()) * channels;
        std::copy_n(placed.data() + from, rowBytes, frame.data() + to);
    }
}

struct FrameRange {
    int start = 0;
    int end = 0;
    int Total() const { return end > start ? end - start : 0; }
};

template <typename TimelinePtr> FrameRange RangeOf(const TimelinePtr& timeline, ExportArea area) {
    FrameRange range{0, FrameCount(*timeline)};
    if (area == WorkArea) {
        range = {timeline->InPoint(), timeline->OutPoint()};
    } else if (area == ContentArea) {
        // A timeline without objects gives its whole length.
        ContentRange(*timeline, range.start, range.end);
    }
    return range;
}

// Holds the render context and the engine's export mode for one job: the context current on the
// worker thread with BeginExport on entry; EndExport and the context let go (current nowhere,
// belonging to no thread) on every way out.
class ExportScope {
public:
    ExportScope(common::OxelRenderContext* context, ExportEngines& engines) : m_context(context), m_engines(engines) {
        if (m_context != nullptr && !m_context->AcquireOnThisThread())
            throw std::runtime_error("The OpenGL rendering context could not be made current for the export.");
        try {
            m_engines.BeginExport();
        } catch (...) {
            Release();
            throw;
        }
    }
    ~ExportScope() {
        try {
            m_engines.EndExport();
        } catch (...) {
            qWarning("export: the render engine failed to leave its export mode");
        }
        Release();
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    void Release() {
        if (m_context != nullptr)
            m_context->ReleaseFromThisThread();
    }

    common::OxelRenderContext* m_context;
    ExportEngines& m_engines;
};

// What both job loops hold for their length.
struct JobContext {
    std::shared_ptr<common::OxelRenderContext> renderContext;
    std::shared_ptr<ExportEngines> engines;
    project::ProjectPtr project;
    ExportActiveObject::Callback callback;
    std::atomic<bool>* cancel = nullptr;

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

// Runs body inside the export scope; a failure anywhere, also before the first frame, ends the job
// with one Error carrying the percent and frame reached.
template <typename Body> void RunInScope(const JobContext& job, int& frame, double& percent, Body&& body) {
    try {
        const ExportScope scope(job.renderContext.get(), *job.engines);
        try {
            body();
        } catch (...) {
            job.Send(ExportActiveObject::Error, percent, frame, DetailOfCurrentException());
        }
    } catch (...) {
        job.Send(ExportActiveObject::Error, percent, frame, DetailOfCurrentException());
    }
}

template <typename TimelinePtr> class ExportVideoProcessor {
public:
    ExportVideoProcessor(JobContext job, std::shared_ptr<kstw::media::KtAbstractVideoEncoder> video,
                         std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audio)
        : m_job(std::move(job)), m_video(std::move(video)), m_audio(std::move(audio)) {}

    void Process(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& videoData,
                 const AudioFrameData& audioData) {
        m_job.cancel->store(false);
        const FrameRange range = RangeOf(timeline, area);
        int f = range.start;
        double percent = 0.0;
        RunInScope(m_job, f, percent, [&] {
            const double step = range.Total() > 0 ? 100.0 / range.Total() : 100.0;
            const kstw::media::KtChannelOrder order = ChannelOrderForColorDepth(videoData.colorDepth);
            const int stride = BitsPerPixelForColorDepth(videoData.colorDepth) / 8 * videoData.width;
            std::uint32_t values = 0;
            std::vector<std::uint8_t> frameBuffer;
            if (m_video)
                frameBuffer = AllocateFrameBuffer(videoData.width, videoData.height, order, 1, values);
            // Pixels of another shape than the timeline's: the engine stretches the picture into
            // the part of the frame it fills, and the rest stays black.
            const QSize output(videoData.width, videoData.height);
            const QRect placed = m_video ? OutputPlacement(videoData.scaleMode, SourceSize(*timeline),
                                                           videoData.pixelAspect, output)
                                         : QRect(QPoint(0, 0), output);
            const bool reshaped = m_video && videoData.scaleMode != glaro::ScaleStretch &&
                                  std::fabs(videoData.pixelAspect - 1.0) > 1e-9;
            std::uint32_t placedValues = 0;
            std::vector<std::uint8_t> placedBuffer;
            if (reshaped)
                placedBuffer = AllocateFrameBuffer(placed.width(), placed.height(), order, 1, placedValues);
            ExportEngines& engines = *m_job.engines;
            const int rate = audioData.sampleRate;
            std::vector<std::uint8_t> sound;
            std::int64_t first = 0;
            if (m_audio) {
                sound.resize(engines.FrameAudioBufferSize(timeline, rate));
                first = engines.FirstSampleFrame(timeline, rate, range.start);
            }
            for (f = range.start; f < range.end; ++f) {
                if (m_video) {
                    if (reshaped) {
                        engines.RenderFrame(timeline, f, project::BPC_8BitInteger, order, glaro::ScaleStretch,
                                            videoData.aspectMode, placed.width(), placed.height(),
                                            placedValues, placedBuffer.data());
                        CopyPlaced(placedBuffer, placed, frameBuffer, output,
                                   order == kstw::media::BGRA ? 4 : 3);
                    } else {
                        engines.RenderFrame(timeline, f, project::BPC_8BitInteger, order, videoData.scaleMode,
                                            videoData.aspectMode, videoData.width, videoData.height, values,
                                            frameBuffer.data());
                    }
                    if (m_video->PushFrame(frameBuffer.data(), stride, videoData.width, videoData.height, order) !=
                        0) {
                        m_job.Send(ExportActiveObject::Error, percent, f, ExportActiveObject::PushFrameFailed);
                        return;
                    }
                }
                if (m_audio) {
                    // Frame f holds S(f + 1) - S(f) sample frames, so the sound keeps to the picture
                    // on fractional frame rates and ends exactly with the last frame.
                    const std::int64_t next = engines.FirstSampleFrame(timeline, rate, f + 1);
                    const std::int64_t count = next - first;
                    if (count > 0 && static_cast<std::uint64_t>(count) * 4 > sound.size())
                        sound.resize(static_cast<std::size_t>(count) * 4);
                    const int n = count < 1 || count > std::numeric_limits<int>::max() / 4
                                      ? 0
                                      : engines.GetSamples(m_job.project, timeline, first, static_cast<int>(count),
                                                           sound.data(), static_cast<int>(sound.size()), rate);
                    if (n < 1) {
                        m_job.Send(ExportActiveObject::Error, percent, f, ExportActiveObject::MixSamplesFailed);
                        return;
                    }
                    if (m_audio->PushSamples(sound.data(), n * 4) != 0) {
                        m_job.Send(ExportActiveObject::Error, percent, f, ExportActiveObject::PushSamplesFailed);
                        return;
                    }
                    first = next;
                }
                percent += step;
                m_job.Send(ExportActiveObject::Progress, percent, f, ExportActiveObject::Ok);
                if (m_job.CancelledAt(percent, f))
                    return;
            }
            m_job.Send(ExportActiveObject::Finished, 100.0, -1, ExportActiveObject::Ok);
        });
    }

private:
    JobContext m_job;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> m_video;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> m_audio;
};

template <typename TimelinePtr, typename ImagePolicy> class ExportImageProcessor {
public:
    explicit ExportImageProcessor(JobContext job) : m_job(std::move(job)) {}

    void Process(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                 const ImageSequenceData& images) {
        m_job.cancel->store(false);
        const FrameRange range = RangeOf(timeline, area);
        int f = range.start;
        double percent = 0.0;
        RunInScope(m_job, f, percent, [&] {
            const double step = range.Total() > 0 ? 100.0 / range.Total() : 100.0;
            const QString extension = ExtensionForImageFormat(images.imageFormat);
            const kstw::media::KtChannelOrder order = ChannelOrderForColorDepth(images.colorDepth);
            const bool floats = images.imageFormat == ImageFormatEXR;
            const std::int32_t bpc = floats ? project::BPC_16BitFloat : project::BPC_8BitInteger;
            std::uint32_t values = 0;
            std::vector<std::uint8_t> frameBuffer =
                AllocateFrameBuffer(images.width, images.height, order, floats ? sizeof(float) : 1, values);
            const QDir destination(folder);
            int number = 0;
            for (f = range.start; f < range.end; ++f) {
                m_job.engines->RenderFrame(timeline, f, bpc, order, images.scaleMode, glaro::AspectSquare,
                                           images.width, images.height, values, frameBuffer.data());
                const QString path = destination.absoluteFilePath(
                    ImageFileName(images.prefix, extension, number, range.Total()));
                if (!ImagePolicy::WriteImage(images, frameBuffer.data(), path, extension)) {
                    m_job.Send(ExportActiveObject::Error, percent, f, ExportActiveObject::RenderFailed);
                    return;
                }
                percent += step;
                m_job.Send(ExportActiveObject::Progress, percent, f, ExportActiveObject::Ok);
                if (m_job.CancelledAt(percent, f))
                    return;
                ++number;
            }
            m_job.Send(ExportActiveObject::Finished, 100.0, -1, ExportActiveObject::Ok);
        });
    }

private:
    JobContext m_job;
};

} // namespace

ExportEngines::ExportEngines(std::shared_ptr<glaro::Glaro> glaro) : m_glaro(std::move(glaro)) {}

ExportEngines::~ExportEngines() = default;

void ExportEngines::BeginExport() {
    if (!m_glaro)
        throw std::runtime_error("There is no render engine to export with.");
    m_glaro->BeginExport();
}

void ExportEngines::EndExport() {
    if (m_glaro)
        m_glaro->EndExport();
}

void ExportEngines::RenderFrame(const project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                                kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                                glaro::AspectMode aspectMode, int width, int height, std::uint32_t size,
                                void* buffer) {
    m_glaro->RenderFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height, size, buffer);
}

void ExportEngines::RenderFrame(const project::CompositionAssetPtr& timeline, int frame, std::int32_t bpc,
                                kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                                glaro::AspectMode aspectMode, int width, int height, std::uint32_t size,
                                void* buffer) {
    m_glaro->RenderFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height, size, buffer);
}

// Bit 0 of the mixers' flags: mix at the rate given, not at the timeline's own.
unsigned ExportEngines::FrameAudioBufferSize(const project::EditorSequencePtr& timeline, int rate) {
    return vimra::SequenceAudioMixer::FrameAudioBufferSize(timeline, rate);
}
unsigned ExportEngines::FrameAudioBufferSize(const project::CompositionAssetPtr& timeline, int rate) {
    return vimra::CompositionAudioMixer::FrameAudioBufferSize(timeline, rate);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::EditorSequencePtr& timeline, int rate, int frame) {
    return vimra::SequenceAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::CompositionAssetPtr& timeline, int rate, int frame) {
    return vimra::CompositionAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
int ExportEngines::GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& timeline,
                              std::int64_t start, int count, unsigned char* buffer, int size, int rate) {
    return vimra::SequenceAudioMixer::GetSamples(project, timeline, start, count, buffer, size, 1, rate);
}
int ExportEngines::GetSamples(const project::ProjectPtr& project, const project::CompositionAssetPtr& timeline,
                              std::int64_t start, int count, unsigned char* buffer, int size, int rate) {
    return vimra::CompositionAudioMixer::GetSamples(project, timeline, start, count, buffer, size, 1, rate);
}

ExportActiveObject::ExportActiveObject(const std::shared_ptr<common::OxelDocument>& document,
                                       const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                                       const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                                       Callback callback, std::shared_ptr<ExportEngines> engines)
    : m_document(document), m_videoEncoder(videoEncoder), m_audioEncoder(audioEncoder),
      m_callback(std::move(callback)), m_engines(std::move(engines)) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current == nullptr || current->surface() == nullptr)
        throw std::runtime_error("An OpenGL rendering context is not set for this thread");
    if (!m_engines)
        m_engines = std::make_shared<ExportEngines>(m_document->GetGlaro());
    m_worker = std::make_unique<common::ActiveObject>(m_document->GetGuardClient());
    // From here until a job takes it, the context is current on no thread.
    if (const auto context = m_document->GetRenderContext())
        context->ReleaseFromThisThread();
}

ExportActiveObject::~ExportActiveObject() {
    // The job has left its export scope once its thread is joined, so the context is free to take.
    m_worker.reset();
    const auto context = m_document->GetRenderContext();
    if (!context)
        return;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        if (context->AcquireOnThisThread())
            return;
        qWarning("export: the OpenGL context could not be taken back (attempt %d of 10)", attempt);
        QThread::msleep(10);
    }
}

template <typename TimelinePtr>
void ExportActiveObject::PostVideo(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& video,
                                   const AudioFrameData& audio) {
    JobContext job{m_document->GetRenderContext(), m_engines, m_document->GetProject(), m_callback, &m_cancel};
    m_worker->Post([job, timeline, area, video, audio, videoEncoder = m_videoEncoder,
                    audioEncoder = m_audioEncoder] {
        ExportVideoProcessor<TimelinePtr>(job, videoEncoder, audioEncoder).Process(timeline, area, video, audio);
    });
}

template <typename TimelinePtr>
void ExportActiveObject::PostImages(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                                    const ImageSequenceData& images) {
    JobContext job{m_document->GetRenderContext(), m_engines, m_document->GetProject(), m_callback, &m_cancel};
    m_worker->Post([job, timeline, folder, area, images] {
        if (images.imageFormat == ImageFormatEXR)
            ExportImageProcessor<TimelinePtr, OpenEXR_ImagePolicy>(job).Process(timeline, folder, area, images);
        else
            ExportImageProcessor<TimelinePtr, QImage_ImagePolicy>(job).Process(timeline, folder, area, images);
    });
}

void ExportActiveObject::ExportVideo(const project::EditorSequencePtr& timeline, ExportArea area,
                                     const VideoFrameData& video, const AudioFrameData& audio) {
    PostVideo(timeline, area, video, audio);
}

void ExportActiveObject::ExportVideo(const project::CompositionAssetPtr& timeline, ExportArea area,
                                     const VideoFrameData& video, const AudioFrameData& audio) {
    PostVideo(timeline, area, video, audio);
}

void ExportActiveObject::ExportImageSequence(const project::EditorSequencePtr& timeline, const QString& folder,
                                             ExportArea area, const ImageSequenceData& images) {
    PostImages(timeline, folder, area, images);
}

void ExportActiveObject::ExportImageSequence(const project::CompositionAssetPtr& timeline, const QString& folder,
                                             ExportArea area, const ImageSequenceData& images) {
    PostImages(timeline, folder, area, images);
}

void ExportActiveObject::Cancel() {
    m_cancel.store(true);
}

} // namespace oxel::ui::exportscreen

// First: oneTBB's headers, which the worker thread's queue uses, clash with Qt's emit macro.
#include <common/model/ActiveObject.h>

#include <exportscreen/ExportActiveObject.h>

#include <exportscreen/ExportLanes.h>
#include <exportscreen/ImagePolicies.h>

#include <common/document/OxelDocument.h>
#include <common/expressions/ExpressionSequence.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/ProjectCopies.h>
#include <common/lanes/RenderLane.h>
#include <common/model/AssetQueries.h>
#include <common/settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <glaro/SourceReadFailure.h>
#include <glaro/gl/KtGLexception.h>
#include <project/ProjectSettings.h>
#include <vimra/CompositionAudioMixer.h>
#include <vimra/SequenceAudioMixer.h>
#include <vimra/SoundReadFailure.h>

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QRect>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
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

QString Tr(const char* text) {
    return QCoreApplication::translate("oxel::ui::exportscreen::ExportActiveObject", text);
}

// The file a clip could not read, and why, for the export's message.
QString SourceFailureText(const glaro::SourceReadFailure& failure) {
    const QString path = QDir::toNativeSeparators(QString::fromStdWString(failure.Path()));
    return path + QLatin1Char('\n') +
           (failure.Missing()           ? Tr("The file could not be found at its location.")
            : failure.ShorterThanClip() ? Tr("The file is shorter than a clip or layer that shows it.")
                                        : Tr("Damaged or not a media file"));
}

// The file whose sound a clip could not read, and why.
QString SoundFailureText(const vimra::SoundReadFailure& failure) {
    const QString path = QDir::toNativeSeparators(QString::fromStdWString(failure.Path()));
    QString reason;
    switch (failure.Why()) {
    case vimra::SoundReadFailure::FileMissing:
        reason = Tr("The file could not be found at its location.");
        break;
    case vimra::SoundReadFailure::NotConformed:
        reason = Tr("Its sound has not been prepared for mixing yet. Export again once \"Creating audio "
                    "previews...\" has gone from the status bar.");
        break;
    case vimra::SoundReadFailure::SourceChanged:
        reason = Tr("The file changed after its sound was prepared for mixing. Reload it in the media panel, "
                    "then export again.");
        break;
    case vimra::SoundReadFailure::FileUnreadable:
    default:
        reason = Tr("Damaged or not a media file");
        break;
    }
    return path + QLatin1Char('\n') + reason;
}

bool DiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// A file that could not be written, by the system's error number.
QString WriteFailureText(int error) {
    if (DiskFull(error))
        return Tr("The disk is full. Free some space on it, or export to another disk.");
    return Tr("The system says: %1.").arg(QString::fromLocal8Bit(std::strerror(error)));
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
void CopyPlaced(const std::uint8_t* placed, std::size_t placedBytes, const QRect& where,
                std::vector<std::uint8_t>& frame, const QSize& output, int channels) {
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
        if (from + rowBytes <= placedBytes)
            std::copy_n(placed + from, rowBytes, frame.data() + to);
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
    // enter runs once the context is current, before BeginExport; leave after EndExport, with the
    // context still current.
    ExportScope(common::OxelRenderContext* context, ExportEngines* engines, std::function<void()> enter = {},
                std::function<void()> leave = {})
        : m_context(context), m_engines(engines), m_leave(std::move(leave)) {
        if (m_engines == nullptr)
            return;
        if (m_context != nullptr && !m_context->AcquireOnThisThread())
            throw std::runtime_error(
                "The OpenGL rendering context could not be made current for the export.");
        try {
            if (enter)
                enter();
            m_engines->BeginExport();
        } catch (...) {
            Leave();
            Release();
            throw;
        }
    }
    ~ExportScope() {
        if (m_engines == nullptr)
            return;
        try {
            m_engines->EndExport();
        } catch (...) {
            qWarning("export: the render engine failed to leave its export mode");
        }
        Leave();
        Release();
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    void Leave() {
        if (!m_leave)
            return;
        try {
            m_leave();
        } catch (...) {
            qWarning("export: the job's own render engine failed to close");
        }
    }
    void Release() {
        if (m_context != nullptr)
            m_context->ReleaseFromThisThread();
    }

    common::OxelRenderContext* m_context;
    ExportEngines* m_engines; // null: the job renders on lanes, each in a scope of its own
    std::function<void()> m_leave;
};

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

// A job on the program's context renders a copy of its snapshot through an engine of its own, on
// that context (a job with no snapshot, or engines with no engine, renders as it is given).
void MakeOwnCopy(const JobContext& job) {
    OwnCopy& own = *job.own;
    if (!job.source.snapshot || !job.engines || !job.engines->HasEngine() || !job.renderContext)
        return;
    const std::lock_guard making(ExportSetUpMutex());
    own.project =
        common::LoadProjectCopy(*job.source.snapshot, job.source.pluginManager, job.source.mediaFrames);
    if (!job.source.expressions)
        own.project->SetExpressionEngine(nullptr);
    own.glaro = glaro::Glaro::Create(job.renderContext, own.project, job.source.fontCache,
                                     job.source.registryKey, 50, job.source.engineLog, 100, 70, 128, 500);
    own.kept = job.engines->RenderWith(own.glaro);
}
void DropOwnCopy(const JobContext& job) {
    OwnCopy& own = *job.own;
    if (own.glaro)
        job.engines->RenderWith(std::move(own.kept));
    own.kept.reset();
    own.glaro.reset();
    own.project.reset();
}

// Runs body inside the export scope; a failure anywhere, also before the first frame, ends the job
// with one Error carrying the percent and frame reached.
template <typename Body> void RunInScope(const JobContext& job, int& frame, double& percent, Body&& body) {
    try {
        const bool ownContext = job.lanes.empty();
        const ExportScope scope(
            job.renderContext.get(), ownContext ? job.engines.get() : nullptr,
            [&] {
                if (ownContext)
                    MakeOwnCopy(job);
            },
            [&] {
                if (ownContext)
                    DropOwnCopy(job);
            });
        try {
            body();
        } catch (...) {
            job.Send(ExportActiveObject::Error, percent, frame, DetailOfCurrentException());
        }
    } catch (...) {
        job.Send(ExportActiveObject::Error, percent, frame, DetailOfCurrentException());
    }
}

// A first-in first-out queue between two stages of a job. Put waits while it holds its capacity
// and Take while it is empty; once closed, both return false at once, also to a stage already
// waiting, so that closing every queue stops every stage.
template <typename T> class StageQueue {
public:
    explicit StageQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

    bool Put(T value) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return false;
        m_items.push_back(std::move(value));
        m_changed.notify_all();
        return true;
    }
    bool Take(T& value) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_closed)
            return false;
        value = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return true;
    }
    void Close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    std::size_t m_capacity;
    bool m_closed = false;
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

// The job's timeline in a lane's copy of the project.
project::EditorSequencePtr InCopy(project::Project& copy, const project::EditorSequencePtr&) {
    if (!copy.Sequence())
        throw std::runtime_error("The copy of the project has no editor sequence.");
    return copy.Sequence();
}
project::CompositionAssetPtr InCopy(project::Project& copy, const project::CompositionAssetPtr& composition) {
    for (const project::AssetPtr& asset : copy.Assets().All())
        if (asset && asset->ID() == composition->ID())
            if (auto found = std::dynamic_pointer_cast<project::CompositionAsset>(asset))
                return found;
    throw std::runtime_error("The composite shot is missing from the copy of the project.");
}

// What a job's sound is mixed from, and the longest frame of it.
template <typename TimelinePtr> struct SoundSource {
    project::ProjectPtr project;
    TimelinePtr timeline;
    std::size_t longest = 0;
};

// How the frames of a job are rendered.
struct PictureShape {
    std::int32_t bpc = project::BPC_8BitInteger;
    kstw::media::KtChannelOrder order = kstw::media::BGR;
    glaro::ScaleMode scaleMode = glaro::ScaleStretch;
    glaro::AspectMode aspectMode = glaro::AspectSquare;
    int width = 0;
    int height = 0;
    std::uint32_t values = 0;
    std::size_t bytes = 0;
    // Read back as the writer's planes (values and bytes count their bytes) instead of in order.
    std::optional<glaro::YuvPlanes> planes;
};

// One frame's sound as the mixer left it: `samples` sample frames in `bytes`, or the failure.
struct MixedSound {
    std::vector<std::uint8_t> bytes;
    int samples = 0;
    Detail failure = ExportActiveObject::Ok;
};

// The stages of one job. The thread that holds the render context renders each frame and takes the
// frame before it out of the read-back ring; a writer thread hands the pictures (and the sound) to
// the encoders or the image files, in frame order, one frame at a time, as the single-thread job did;
// a mixer thread mixes the sound of the frames ahead. Reports come from the render thread, in frame
// order and with the same values as when every frame was done before the next began: a frame is
// reported once it is written, a failure at the frame where it happened once every frame before it
// is reported, and a cancel after the frame that was rendering when it was asked for. Every stage
// has stopped before the last report is sent, so the writer's owner may abort it at once.
template <typename TimelinePtr> class ExportPipeline {
public:
    // On the writer thread: frame, its number in the job (from 0), its pixels and whether they came
    // as the writer's planes (PictureShape::planes) rather than packed.
    using WritePicture = std::function<Detail(int, int, std::uint8_t*, bool)>;
    // On the mixer thread: fills the block of the frame.
    using Mix = std::function<void(int, MixedSound&)>;
    // On the writer thread, after the frame's picture.
    using WriteSound = std::function<Detail(int, MixedSound&)>;

    ExportPipeline(const JobContext& job, TimelinePtr timeline, FrameRange range, PipelineDepth depth)
        : m_job(job), m_timeline(std::move(timeline)), m_range(range), m_depth(depth),
          m_pictures(static_cast<std::size_t>(depth.inFlight)),
          m_spare(static_cast<std::size_t>(depth.inFlight)),
          m_sounds(static_cast<std::size_t>(depth.mixedAhead)),
          m_written(static_cast<std::size_t>(std::max(range.Total(), 1))) {}

    ~ExportPipeline() { Stop(); }

    void SetPicture(const PictureShape& shape, WritePicture write) {
        m_shape = shape;
        m_writePicture = std::move(write);
    }
    void SetSound(Mix mix, WriteSound write) {
        m_mix = std::move(mix);
        m_writeSound = std::move(write);
    }

    // Runs the job to its end and sends its reports; percent and frame follow the reports, for a
    // failure that escapes.
    void Run(double& percent, int& frame) {
        const double step = m_range.Total() > 0 ? 100.0 / m_range.Total() : 100.0;
        if (m_writePicture) {
            m_job.engines->SetReadBackPlanes(m_shape.planes);
            // Allocated here, before any stage starts, so that a frame too large fails the job at
            // its first frame as it always did.
            for (int i = 0; i < m_depth.inFlight; ++i)
                m_spare.Put(std::vector<std::uint8_t>(m_shape.bytes));
            // Fresh for each job: an export's pictures owe nothing to what was evaluated before.
            const bool expressions = m_job.lanes.empty() ? m_job.project && m_job.project->ExpressionEngine()
                                                         : m_job.source.expressions;
            if (expressions)
                m_expressions = std::make_shared<common::ExpressionSequence>(m_job.project);
            if (!m_job.lanes.empty())
                StartLanes();
            else
                m_rendered = m_job.own->project ? InCopy(*m_job.own->project, m_timeline) : m_timeline;
        }
        if (m_writeSound)
            m_mixer = std::thread([this] { MixFrames(); });
        if (m_writePicture || m_writeSound)
            m_writer = std::thread([this] { WriteFrames(); });

        int next = m_range.start;     // the next frame to render
        int reported = m_range.start; // the next frame to report
        int stopAt = m_range.end;     // no frame from here on is rendered
        int cancelAfter = -1;
        struct Failure {
            int frame;
            Detail detail;
        };
        std::optional<Failure> failure;
        std::deque<int> reading;    // frames in the read-back ring (or on the lanes), oldest first
        int handed = m_range.start; // frames handed to the writer
        const auto fail = [&](int at, Detail detail) {
            if (!failure || at < failure->frame)
                failure = Failure{at, detail};
            stopAt = std::min(stopAt, at);
            // The lanes begin no frame past it.
            if (m_lanes)
                m_lanes->Withdraw(at);
        };
        // On lanes a cancel keeps the frames a lane has begun (and the next one to report) and
        // drops those still queued: every lane stops within the frame it is on.
        const auto cancelOnLanes = [&] {
            const int dropped = m_lanes->Withdraw(reported);
            const int last = dropped >= 0 ? dropped - 1 : next - 1;
            while (!reading.empty() && reading.back() > last)
                reading.pop_back();
            cancelAfter = last;
            stopAt = std::min(stopAt, last + 1);
        };
        // Takes the oldest frame out of the ring and queues it for the writer.
        // Frames from a failure on are never written: they stay in the ring, which the end of
        // the export scope empties.
        const auto takeOldest = [&] {
            const int oldest = reading.front();
            if (failure && oldest >= failure->frame) {
                reading.clear();
                return;
            }
            reading.pop_front();
            std::vector<std::uint8_t> pixels;
            bool planes = false;
            if (m_lanes) {
                try {
                    pixels = m_lanes->TakeOldest(&planes);
                } catch (...) {
                    fail(oldest, DetailOfCurrentException());
                    reading.clear();
                    return;
                }
                m_pictures.Put(Picture{oldest, std::move(pixels), planes});
                ++handed;
                return;
            }
            if (!m_spare.Take(pixels))
                return;
            try {
                planes = m_job.engines->FinishFrame(m_shape.values, pixels.data());
            } catch (...) {
                fail(oldest, DetailOfCurrentException());
                reading.clear();
                m_spare.Put(std::move(pixels));
                return;
            }
            m_pictures.Put(Picture{oldest, std::move(pixels), planes});
        };

        while (reported < m_range.end) {
            frame = reported;
            if (failure && reported == failure->frame) {
                Stop();
                m_job.Send(ExportActiveObject::Error, percent, failure->frame, failure->detail);
                return;
            }
            // Lanes finish frames while this thread waits: a cancel is looked at on every turn.
            if (m_lanes && cancelAfter < 0 && m_job.cancel->exchange(false)) {
                cancelOnLanes();
                continue;
            }
            if (next < stopAt && next - reported < m_depth.inFlight) {
                if (m_writePicture) {
                    try {
                        if (m_lanes) {
                            std::vector<std::uint8_t> pixels;
                            if (!m_spare.Take(pixels))
                                throw std::logic_error("The export's frame buffers were closed.");
                            m_lanes->Start(next, std::move(pixels));
                        } else {
                            const common::ExpressionSequence::Frame turn(m_expressions.get(), next);
                            m_job.engines->StartFrame(m_rendered, next, m_shape.bpc, m_shape.order,
                                                      m_shape.scaleMode, m_shape.aspectMode, m_shape.width,
                                                      m_shape.height);
                        }
                        reading.push_back(next);
                    } catch (...) {
                        fail(next, DetailOfCurrentException());
                        continue;
                    }
                    if (static_cast<int>(reading.size()) >= m_depth.readBack)
                        takeOldest();
                }
                ++next;
                if (m_lanes) {
                    if (cancelAfter < 0 && m_job.cancel->exchange(false))
                        cancelOnLanes();
                } else if (m_job.cancel->exchange(false)) {
                    cancelAfter = next - 1;
                    stopAt = std::min(stopAt, next);
                }
                continue;
            }
            // On lanes the writer's frames are reported first when it has some: the lanes go on
            // meanwhile, where draining them would leave them idle.
            if (!reading.empty() && !(m_lanes && handed > reported)) {
                takeOldest();
                continue;
            }
            int written = reported;
            Detail detail = ExportActiveObject::Ok;
            // A job with neither encoder only counts its frames.
            if (m_writer.joinable() && !m_written.Take(written, detail)) {
                fail(reported, ExportActiveObject::RenderFailed);
                continue;
            }
            if (detail != ExportActiveObject::Ok) {
                fail(written, detail);
                continue;
            }
            percent += step;
            m_job.Send(ExportActiveObject::Progress, percent, written, ExportActiveObject::Ok);
            ++reported;
            if (written == cancelAfter) {
                Stop();
                m_job.Send(ExportActiveObject::Cancelled, percent, written, ExportActiveObject::None);
                return;
            }
        }
        Stop();
        m_job.Send(ExportActiveObject::Finished, 100.0, -1, ExportActiveObject::Ok);
    }

private:
    struct Picture {
        int frame = 0;
        std::vector<std::uint8_t> pixels;
        bool planes = false;
    };

    // Frames written, in order, each with its outcome; a failed frame is the last one written.
    class Written {
    public:
        explicit Written(std::size_t capacity) : m_queue(capacity) {}
        bool Put(int frame, Detail detail) { return m_queue.Put({frame, detail}); }
        bool Take(int& frame, Detail& detail) {
            std::pair<int, Detail> item;
            if (!m_queue.Take(item))
                return false;
            frame = item.first;
            detail = item.second;
            return true;
        }
        void Close() { m_queue.Close(); }

    private:
        StageQueue<std::pair<int, Detail>> m_queue;
    };

    void MixFrames() {
        for (int f = m_range.start; f < m_range.end; ++f) {
            MixedSound sound;
            try {
                m_mix(f, sound);
            } catch (...) {
                sound.failure = DetailOfCurrentException();
            }
            const bool failed = sound.failure != ExportActiveObject::Ok;
            if (!m_sounds.Put(std::move(sound)) || failed)
                return;
        }
    }

    void WriteFrames() {
        int number = 0;
        for (int f = m_range.start; f < m_range.end; ++f, ++number) {
            Detail detail = ExportActiveObject::Ok;
            try {
                if (m_writePicture) {
                    Picture picture;
                    if (!m_pictures.Take(picture))
                        return;
                    detail = m_writePicture(picture.frame, number, picture.pixels.data(), picture.planes);
                    m_spare.Put(std::move(picture.pixels));
                }
                if (detail == ExportActiveObject::Ok && m_writeSound) {
                    MixedSound sound;
                    if (!m_sounds.Take(sound))
                        return;
                    detail = sound.failure != ExportActiveObject::Ok ? sound.failure : m_writeSound(f, sound);
                }
            } catch (...) {
                detail = DetailOfCurrentException();
            }
            if (!m_written.Put(f, detail) || detail != ExportActiveObject::Ok)
                return;
        }
    }

    void StartLanes() {
        const PictureShape shape = m_shape;
        ExportLanes::Source source = m_job.source;
        source.expressionSequence = m_expressions;
        m_lanes = std::make_unique<ExportLanes>(
            m_job.lanes, std::move(source), m_job.engines,
            [timeline = m_timeline, shape](ExportEngines& engines,
                                           const project::ProjectPtr& copy) -> ExportLanes::RenderFrame {
                auto own = InCopy(*copy, timeline);
                engines.SetReadBackPlanes(shape.planes);
                return [&engines, own, shape](int frame, std::vector<std::uint8_t>& pixels) {
                    engines.StartFrame(own, frame, shape.bpc, shape.order, shape.scaleMode, shape.aspectMode,
                                       shape.width, shape.height);
                    return engines.FinishFrame(shape.values, pixels.data());
                };
            });
    }

    // Closes every queue, stops the lanes, joins the stages and forgets the frames being read back.
    void Stop() {
        if (m_lanes)
            m_lanes->Stop();
        m_pictures.Close();
        m_spare.Close();
        m_sounds.Close();
        m_written.Close();
        if (m_writer.joinable())
            m_writer.join();
        if (m_mixer.joinable())
            m_mixer.join();
    }

    JobContext m_job;
    TimelinePtr m_timeline;
    // On the program's context: the job's own copy's timeline (the one given when there is none).
    TimelinePtr m_rendered;
    FrameRange m_range;
    PipelineDepth m_depth;
    PictureShape m_shape;
    WritePicture m_writePicture;
    Mix m_mix;
    WriteSound m_writeSound;
    StageQueue<Picture> m_pictures;
    StageQueue<std::vector<std::uint8_t>> m_spare;
    StageQueue<MixedSound> m_sounds;
    Written m_written;
    std::thread m_writer;
    std::thread m_mixer;
    std::shared_ptr<common::ExpressionSequence> m_expressions; // when the project has expressions
    std::unique_ptr<ExportLanes> m_lanes;
};

template <typename TimelinePtr> class ExportVideoProcessor {
public:
    ExportVideoProcessor(JobContext job, std::shared_ptr<kstw::media::KtAbstractVideoEncoder> video,
                         std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audio, PipelineDepth depth)
        : m_job(std::move(job)), m_video(std::move(video)), m_audio(std::move(audio)), m_depth(depth) {}

    void Process(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& videoData,
                 const AudioFrameData& audioData) {
        m_job.cancel->store(false);
        const FrameRange range = RangeOf(timeline, area);
        int f = range.start;
        double percent = 0.0;
        RunInScope(m_job, f, percent, [&] {
            ExportPipeline<TimelinePtr> pipeline(m_job, timeline, range, m_depth);
            const kstw::media::KtChannelOrder order = ChannelOrderForColorDepth(videoData.colorDepth);
            const int channels = order == kstw::media::BGRA ? 4 : 3;
            const int stride = BitsPerPixelForColorDepth(videoData.colorDepth) / 8 * videoData.width;
            // The writer's frame, and for pixels of another shape than the timeline's the placed
            // picture: the engine stretches the picture into the part of the frame it fills, and
            // the rest stays black.
            auto frameBuffer = std::make_shared<std::vector<std::uint8_t>>();
            if (m_video) {
                std::uint32_t values = 0;
                *frameBuffer = AllocateFrameBuffer(videoData.width, videoData.height, order, 1, values);
                const QSize output(videoData.width, videoData.height);
                const QRect placed = OutputPlacement(videoData.scaleMode, SourceSize(*timeline),
                                                     videoData.pixelAspect, output);
                const bool reshaped = videoData.scaleMode != glaro::ScaleStretch &&
                                      std::fabs(videoData.pixelAspect - 1.0) > 1e-9;
                PictureShape shape;
                shape.order = order;
                shape.aspectMode = videoData.aspectMode;
                shape.scaleMode = reshaped ? glaro::ScaleStretch : videoData.scaleMode;
                shape.width = reshaped ? placed.width() : videoData.width;
                shape.height = reshaped ? placed.height() : videoData.height;
                if (reshaped) {
                    // Checked as the frame itself is: a size the job cannot address fails it.
                    AllocateFrameBuffer(shape.width, shape.height, order, 1, shape.values);
                } else {
                    shape.values = values;
                }
                // An encoder of 8-bit 4:2:0 takes the frame as planes made by the engine's last pass,
                // so that the read-back moves 1.5 bytes a pixel and nothing converts it on the CPU;
                // frames with alpha or placed into a bigger frame keep to packed pixels. Where only
                // the frames mixed into their planes come as planes, the others come packed: the
                // buffer keeps room for those.
                kstw::media::KtPlanarInput planar;
                const std::uint32_t planeBytes = glaro::Glaro::PlanesBufferSize(shape.width, shape.height);
                if (glaro::Glaro::PlaneFramesWanted() && order == kstw::media::BGR && !reshaped &&
                    planeBytes != 0 && m_video->PlanarInput(planar)) {
                    const bool onlyWhereMixed = glaro::Glaro::PlaneFramesOnlyWhereMixed();
                    shape.planes =
                        glaro::YuvPlanes{planar.bt709 ? glaro::YuvPlanes::BT709 : glaro::YuvPlanes::BT601,
                                         planar.fullRange, onlyWhereMixed};
                    if (!onlyWhereMixed)
                        shape.values = planeBytes;
                }
                shape.bytes = shape.values;
                pipeline.SetPicture(
                    shape,
                    [this, frameBuffer, reshaped, placed, output, channels, stride, order,
                     width = videoData.width, height = videoData.height,
                     placedBytes = shape.bytes](int, int, std::uint8_t* pixels, bool planes) -> Detail {
                        if (planes) {
                            const int chromaWidth = (width + 1) / 2;
                            const std::size_t luma = std::size_t(width) * std::size_t(height);
                            const std::size_t chroma =
                                std::size_t(chromaWidth) * std::size_t((height + 1) / 2);
                            const unsigned char* const plane[3] = {pixels, pixels + luma,
                                                                   pixels + luma + chroma};
                            const int strides[3] = {width, chromaWidth, chromaWidth};
                            return m_video->PushPlanes(plane, strides, width, height) == 0
                                       ? ExportActiveObject::Ok
                                       : ExportActiveObject::PushFrameFailed;
                        }
                        std::uint8_t* picture = pixels;
                        if (reshaped) {
                            CopyPlaced(pixels, placedBytes, placed, *frameBuffer, output, channels);
                            picture = frameBuffer->data();
                        }
                        return m_video->PushFrame(picture, stride, width, height, order) == 0
                                   ? ExportActiveObject::Ok
                                   : ExportActiveObject::PushFrameFailed;
                    });
            }
            if (m_audio) {
                ExportEngines& engines = *m_job.engines;
                const int rate = audioData.sampleRate;
                auto mixed = std::make_shared<SoundSource<TimelinePtr>>();
                pipeline.SetSound(
                    [this, &engines, mixed, live = timeline, rate](int frame, MixedSound& sound) {
                        // On the mixer's thread, which must not read the document the program
                        // goes on editing: the job mixes a copy of its own snapshot.
                        if (!mixed->project) {
                            if (!m_job.source.snapshot)
                                throw std::runtime_error("The export has no snapshot of the project to mix.");
                            const std::lock_guard making(ExportSetUpMutex());
                            mixed->project = common::LoadProjectCopy(
                                *m_job.source.snapshot, m_job.source.pluginManager, m_job.source.mediaFrames);
                            common::GiveConformedSounds(*mixed->project, m_job.source.sounds);
                            mixed->timeline = InCopy(*mixed->project, live);
                            mixed->longest = engines.FrameAudioBufferSize(mixed->timeline, rate);
                        }
                        const TimelinePtr& timeline = mixed->timeline;
                        const std::size_t longest = mixed->longest;
                        // Frame f holds S(f + 1) - S(f) sample frames, so the sound keeps to the
                        // picture on fractional frame rates and ends exactly with the last frame.
                        const std::int64_t first = engines.FirstSampleFrame(timeline, rate, frame);
                        const std::int64_t count =
                            engines.FirstSampleFrame(timeline, rate, frame + 1) - first;
                        sound.bytes.resize(longest);
                        if (count > 0 && static_cast<std::uint64_t>(count) * 4 > sound.bytes.size())
                            sound.bytes.resize(static_cast<std::size_t>(count) * 4);
                        try {
                            sound.samples =
                                count < 1 || count > std::numeric_limits<int>::max() / 4
                                    ? 0
                                    : engines.GetSamples(mixed->project, timeline, first,
                                                         static_cast<int>(count), sound.bytes.data(),
                                                         static_cast<int>(sound.bytes.size()), rate);
                        } catch (const vimra::SoundReadFailure& failure) {
                            engines.NoteFailure(frame, ExportEngines::Stage::Sound,
                                                SoundFailureText(failure));
                            sound.samples = 0;
                        }
                        if (sound.samples < 1)
                            sound.failure = ExportActiveObject::MixSamplesFailed;
                    },
                    [this](int, MixedSound& sound) -> Detail {
                        return m_audio->PushSamples(sound.bytes.data(), sound.samples * 4) == 0
                                   ? ExportActiveObject::Ok
                                   : ExportActiveObject::PushSamplesFailed;
                    });
            }
            pipeline.Run(percent, f);
        });
    }

private:
    JobContext m_job;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> m_video;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> m_audio;
    PipelineDepth m_depth;
};

template <typename TimelinePtr, typename ImagePolicy> class ExportImageProcessor {
public:
    ExportImageProcessor(JobContext job, PipelineDepth depth) : m_job(std::move(job)), m_depth(depth) {}

    void Process(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                 const ImageSequenceData& images) {
        m_job.cancel->store(false);
        const FrameRange range = RangeOf(timeline, area);
        int f = range.start;
        double percent = 0.0;
        RunInScope(m_job, f, percent, [&] {
            ExportPipeline<TimelinePtr> pipeline(m_job, timeline, range, m_depth);
            const QString extension = ExtensionForImageFormat(images.imageFormat);
            const bool floats = images.imageFormat == ImageFormatEXR;
            PictureShape shape;
            shape.order = ChannelOrderForColorDepth(images.colorDepth);
            shape.bpc = floats ? project::BPC_16BitFloat : project::BPC_8BitInteger;
            shape.scaleMode = images.scaleMode;
            shape.aspectMode = glaro::AspectSquare;
            shape.width = images.width;
            shape.height = images.height;
            shape.bytes = AllocateFrameBuffer(images.width, images.height, shape.order,
                                              floats ? sizeof(float) : 1, shape.values)
                              .size();
            const QDir destination(folder);
            const int total = range.Total();
            pipeline.SetPicture(
                shape,
                [images, extension, destination, total,
                 engines = m_job.engines](int frame, int number, std::uint8_t* pixels, bool) -> Detail {
                    const QString path =
                        destination.absoluteFilePath(ImageFileName(images.prefix, extension, number, total));
                    int error = 0;
                    if (ImagePolicy::WriteImage(images, pixels, path, extension, &error))
                        return ExportActiveObject::Ok;
                    if (error != 0)
                        engines->NoteFailure(frame, ExportEngines::Stage::Picture, WriteFailureText(error));
                    // A full disk is no render failure: the user has to free room, not look
                    // at the picture.
                    return DiskFull(error) ? ExportActiveObject::WriteFrameFailed
                                           : ExportActiveObject::RenderFailed;
                });
            pipeline.Run(percent, f);
        });
    }

private:
    JobContext m_job;
    PipelineDepth m_depth;
};

} // namespace

ExportEngines::ExportEngines(std::shared_ptr<glaro::Glaro> glaro) : m_glaro(std::move(glaro)) {}

ExportEngines::~ExportEngines() = default;

std::shared_ptr<glaro::Glaro> ExportEngines::RenderWith(std::shared_ptr<glaro::Glaro> glaro) {
    std::swap(m_glaro, glaro);
    return glaro;
}

void ExportEngines::BeginExport() {
    if (!m_glaro)
        throw std::runtime_error("There is no render engine to export with.");
    m_glaro->BeginExport();
}

void ExportEngines::EndExport() {
    if (!m_glaro)
        return;
    if (m_ring) {
        // The ring's buffers belong to the engine's context: they go before its export mode ends.
        try {
            m_glaro->ReleaseReadBack(*m_ring);
        } catch (...) {
            m_ring.reset();
            m_glaro->EndExport();
            throw;
        }
        m_ring.reset();
    }
    m_glaro->EndExport();
}

void ExportEngines::StartFrame(const project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                               kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                               glaro::AspectMode aspectMode, int width, int height) {
    try {
        if (m_planes)
            m_glaro->StartRenderFrame(timeline, frame, scaleMode, aspectMode, width, height, *m_planes,
                                      Ring());
        else
            m_glaro->StartRenderFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height,
                                      Ring());
    } catch (const glaro::SourceReadFailure& failure) {
        NoteFailure(frame, Stage::Picture, SourceFailureText(failure));
        throw;
    }
}

void ExportEngines::StartFrame(const project::CompositionAssetPtr& timeline, int frame, std::int32_t bpc,
                               kstw::media::KtChannelOrder order, glaro::ScaleMode scaleMode,
                               glaro::AspectMode aspectMode, int width, int height) {
    try {
        if (m_planes)
            m_glaro->StartRenderFrame(timeline, frame, scaleMode, aspectMode, width, height, *m_planes,
                                      Ring());
        else
            m_glaro->StartRenderFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height,
                                      Ring());
    } catch (const glaro::SourceReadFailure& failure) {
        NoteFailure(frame, Stage::Picture, SourceFailureText(failure));
        throw;
    }
}

QString ExportEngines::FailureReason(int frame, Stage stage) const {
    const std::lock_guard lock(m_notes->mutex);
    const auto found = m_notes->reasons.find({frame, stage});
    return found != m_notes->reasons.end() ? found->second : QString();
}

void ExportEngines::NoteFailure(int frame, Stage stage, const QString& reason) {
    const std::lock_guard lock(m_notes->mutex);
    m_notes->reasons.emplace(std::pair{frame, stage}, reason);
}

void ExportEngines::ShareFailureNotesOf(const ExportEngines& job) {
    m_notes = job.m_notes;
}

bool ExportEngines::FinishFrame(std::uint32_t size, void* buffer) {
    return m_glaro->FinishRenderFrame(Ring(), size, buffer);
}

void ExportEngines::SetReadBackDepth(int depth) {
    m_readBackDepth = depth;
}

void ExportEngines::SetReadBackPlanes(const std::optional<glaro::YuvPlanes>& planes) {
    m_planes = planes;
}

std::shared_ptr<common::OxelRenderContext> ExportEngines::MakeLaneContext(int) {
    return std::make_shared<common::OxelRenderContext>();
}

std::shared_ptr<ExportEngines> ExportEngines::ForLane(std::shared_ptr<glaro::Glaro> glaro, int) {
    // A lane renders one frame at a time: its read-back waits at once.
    auto engines = std::make_shared<ExportEngines>(std::move(glaro));
    engines->SetReadBackDepth(1);
    return engines;
}

glaro::FrameReadBack& ExportEngines::Ring() {
    if (!m_ring)
        m_ring = std::make_unique<glaro::FrameReadBack>(m_readBackDepth);
    return *m_ring;
}

// The mixers mix at the rate given (not at the timeline's own) and, for an export, stop on a sound they
// cannot read instead of mixing silence.
unsigned ExportEngines::FrameAudioBufferSize(const project::EditorSequencePtr& timeline, int rate) {
    return vimra::SequenceAudioMixer::FrameAudioBufferSize(timeline, rate);
}
unsigned ExportEngines::FrameAudioBufferSize(const project::CompositionAssetPtr& timeline, int rate) {
    return vimra::CompositionAudioMixer::FrameAudioBufferSize(timeline, rate);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::EditorSequencePtr& timeline, int rate,
                                             int frame) {
    return vimra::SequenceAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
std::int64_t ExportEngines::FirstSampleFrame(const project::CompositionAssetPtr& timeline, int rate,
                                             int frame) {
    return vimra::CompositionAudioMixer::FirstSampleFrame(timeline, 1, rate, frame);
}
int ExportEngines::GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& timeline,
                              std::int64_t start, int count, unsigned char* buffer, int size, int rate) {
    return vimra::SequenceAudioMixer::GetSamples(project, timeline, start, count, buffer, size,
                                                 vimra::MixAtGivenRate | vimra::MixForExport, rate);
}
int ExportEngines::GetSamples(const project::ProjectPtr& project,
                              const project::CompositionAssetPtr& timeline, std::int64_t start, int count,
                              unsigned char* buffer, int size, int rate) {
    return vimra::CompositionAudioMixer::GetSamples(project, timeline, start, count, buffer, size,
                                                    vimra::MixAtGivenRate | vimra::MixForExport, rate);
}

ExportActiveObject::ExportActiveObject(
    const std::shared_ptr<common::OxelDocument>& document,
    const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
    const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder, Callback callback,
    std::shared_ptr<ExportEngines> engines, int depth, int lanes)
    : m_document(document), m_videoEncoder(videoEncoder), m_audioEncoder(audioEncoder),
      m_callback(std::move(callback)), m_engines(std::move(engines)), m_depth(depth) {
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

ExportActiveObject::~ExportActiveObject() {
    // The job has left its export scope once its thread is joined, so the context is free to take.
    m_worker.reset();
    m_lanes.clear();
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

int ExportActiveObject::LaneCount() const {
    return static_cast<int>(m_lanes.size());
}

namespace {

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
        job.source.snapshot = job.project->Snapshot();
        job.source.mediaFrames = common::CountMediaFrames(*job.project);
        job.source.sounds = common::TakeConformedSounds(*job.project);
        job.source.expressions = job.project->ExpressionEngine() != nullptr;
    }
    job.source.pluginManager = document.GetPluginManager();
    job.source.fontCache = document.GetFontCache();
    job.source.registryKey = common::GetGlobalOptionsRegistryKey().toStdWString();
    job.source.engineLog = common::GetGlaroLog();
    for (const auto& lane : lanes)
        job.lanes.push_back(lane.get());
    job.source.lanes = std::max(static_cast<int>(lanes.size()), 1);
    return job;
}

PipelineDepth DepthOf(int depth, const std::vector<std::unique_ptr<common::RenderLane>>& lanes) {
    return lanes.empty() ? PipelineDepth::Of(depth) : PipelineDepth::OfLanes(static_cast<int>(lanes.size()));
}

} // namespace

template <typename TimelinePtr>
void ExportActiveObject::PostVideo(const TimelinePtr& timeline, ExportArea area, const VideoFrameData& video,
                                   const AudioFrameData& audio) {
    JobContext job = MakeJob(*m_document, m_engines, m_callback, m_cancel, m_lanes);
    m_worker->Post([job, timeline, area, video, audio, videoEncoder = m_videoEncoder,
                    audioEncoder = m_audioEncoder, depth = DepthOf(m_depth, m_lanes)] {
        ExportVideoProcessor<TimelinePtr>(job, videoEncoder, audioEncoder, depth)
            .Process(timeline, area, video, audio);
    });
}

template <typename TimelinePtr>
void ExportActiveObject::PostImages(const TimelinePtr& timeline, const QString& folder, ExportArea area,
                                    const ImageSequenceData& images) {
    JobContext job = MakeJob(*m_document, m_engines, m_callback, m_cancel, m_lanes);
    m_worker->Post([job, timeline, folder, area, images, depth = DepthOf(m_depth, m_lanes)] {
        if (images.imageFormat == ImageFormatEXR)
            ExportImageProcessor<TimelinePtr, OpenEXR_ImagePolicy>(job, depth)
                .Process(timeline, folder, area, images);
        else
            ExportImageProcessor<TimelinePtr, QImage_ImagePolicy>(job, depth)
                .Process(timeline, folder, area, images);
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

void ExportActiveObject::Cancel() {
    m_cancel.store(true);
}

QString ExportActiveObject::FailureReason(int frame, ExportEngines::Stage stage) const {
    return m_engines ? m_engines->FailureReason(frame, stage) : QString();
}

} // namespace oxel::ui::exportscreen

// The export job's work on the worker thread: the pipeline whose stages render, read back, mix
// and write a job's frames, and the video and image-sequence jobs that shape its pictures and hand
// them to the encoders or the image files.
#include <exportscreen/ExportActiveObjectPrivate.h>

#include <exportscreen/ExportLanes.h>
#include <exportscreen/ExportScope.h>
#include <exportscreen/ImagePolicies.h>
#include <exportscreen/StageQueue.h>

#include <common/expressions/ExpressionSequence.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/ProjectCopies.h>
#include <model/AssetQueries.h>

#include <glaro/Glaro.h>
#include <glaro/gl/KtGLexception.h>
#include <project/ProjectSettings.h>
#include <vimra/SoundReadFailure.h>

#include <QDir>
#include <QRect>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// A job on the program's context renders a copy of its snapshot through an engine of its own, on
// that context (a job with no snapshot, or engines with no engine, renders as it is given).
void MakeOwnCopy(const JobContext& job) {
    OwnCopy& own = *job.own;
    if (!job.source.snapshot || !job.engines || !job.engines->HasEngine() || !job.renderContext)
        return;
    const std::lock_guard making(ExportSetUpMutex());
    own.project = common::LoadProjectCopy(*job.source.snapshot, job.source.pluginManager,
                                          job.source.mediaFrames, job.source.playheads);
    if (!job.source.expressions)
        own.project->SetExpressionEngine(nullptr);
    own.glaro = common::MakeEngine(job.renderContext, own.project, job.source.fontCache,
                                   job.source.registryKey, job.source.engineLog);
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

// The copy's exported shot stands at the frame it renders, as the viewer's shot stands at the frame
// it shows: its expressions read the time there. A sequence's playhead is read by none.
void StandAt(const project::CompositionAssetPtr& composition, int frame) {
    composition->SetCurrentTimeIndicator(frame);
}
void StandAt(const project::EditorSequencePtr&, int) {}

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
                            // Never the document's own shot: that playhead is the person's.
                            if (m_job.own->project)
                                StandAt(m_rendered, next);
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
                    StandAt(own, frame);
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

template <typename TimelinePtr>
void ProcessVideo(const JobContext& job,
                  const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& videoEncoder,
                  const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>& audioEncoder,
                  PipelineDepth depth, const TimelinePtr& timeline, ExportArea area,
                  const VideoFrameData& video, const AudioFrameData& audio) {
    ExportVideoProcessor<TimelinePtr>(job, videoEncoder, audioEncoder, depth)
        .Process(timeline, area, video, audio);
}

template <typename TimelinePtr>
void ProcessImages(const JobContext& job, PipelineDepth depth, const TimelinePtr& timeline,
                   const QString& folder, ExportArea area, const ImageSequenceData& images) {
    if (images.imageFormat == ImageFormatEXR)
        ExportImageProcessor<TimelinePtr, OpenEXR_ImagePolicy>(job, depth)
            .Process(timeline, folder, area, images);
    else
        ExportImageProcessor<TimelinePtr, QImage_ImagePolicy>(job, depth)
            .Process(timeline, folder, area, images);
}

template void ProcessVideo(const JobContext&, const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>&,
                           const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>&, PipelineDepth,
                           const project::EditorSequencePtr&, ExportArea, const VideoFrameData&,
                           const AudioFrameData&);
template void ProcessVideo(const JobContext&, const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>&,
                           const std::shared_ptr<kstw::media::KtAbstractAudioEncoder>&, PipelineDepth,
                           const project::CompositionAssetPtr&, ExportArea, const VideoFrameData&,
                           const AudioFrameData&);
template void ProcessImages(const JobContext&, PipelineDepth, const project::EditorSequencePtr&,
                            const QString&, ExportArea, const ImageSequenceData&);
template void ProcessImages(const JobContext&, PipelineDepth, const project::CompositionAssetPtr&,
                            const QString&, ExportArea, const ImageSequenceData&);

} // namespace oxel::ui::exportscreen

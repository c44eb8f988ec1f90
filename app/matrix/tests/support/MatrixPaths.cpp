/*
 * Renders a timeline through the program's export and viewer code and gathers the frames as
 * Pictures, so that different paths can be compared. Run picks the method by the path's kind. Both
 * exports hand their job to RunJob, which owns the worker, waits for its end and sorts the outcome
 * into a stop or a trouble; the MP4 path also puts KeepingEncoder between export and codec, then
 * decodes the finished file. The viewer paths move the playhead, have one frame rendered and read
 * it back through CanvasPicture before the next. Failures come back as text in Rendered, beside
 * whatever frames were gathered.
 */
#include "MatrixPaths.h"

#include "ExportTestSupport.h"
#include "MediaProbe.h"

#include <viewer/PaneRenderLane.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterMP4.h>

#include <QDir>
#include <QImage>
#include <QObject>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <exception>
#include <numeric>

namespace matrixtest {

using exporttest::Document;
using oxel::ui::exportscreen::ExportActiveObject;
using oxel::ui::exportscreen::ExportEngines;

namespace {

// An export that renders nothing wrong ends well within this.
constexpr int kExportTimeoutMs = 240000;
// Holds for a single frame asked of the viewer's lane, not for a whole run.
constexpr int kPictureTimeoutMs = 60000;

// Both callers make the program's render context current just before this, and read the canvas
// before the next frame is rendered.
Picture CanvasPicture(const oxel::glaro::GlaroView& view) {
    const oxel::glaro::GlaroCanvas& canvas = *view.Canvas();
    std::vector<std::uint8_t> bytes(canvas.GetBufferSize(kstw::media::BGRA));
    canvas.GetBuffer(1000, kstw::media::BGRA, std::uint32_t(bytes.size()), bytes.data());
    const int width = int(canvas.RenderedWidth());
    const int height = int(canvas.RenderedHeight());
    // The conversion reads width x height x 4 bytes, 8294400 for 1920 x 1080. A shorter buffer
    // gives an empty picture instead of a read past its end.
    if (bytes.size() < std::size_t(width) * height * 4)
        return {};
    return FromBgraBottomUp(bytes.data(), width, height);
}

// The message an export's stop gives, as the export screen words its first line, with the reason
// the job noted for the frame's picture.
std::string StopMessage(const exporttest::Report& last, const QString& reason) {
    std::string message = "stopped at frame " + std::to_string(last.frame) + " with frame status " +
                          std::to_string(last.detail);
    // A failed render replaces the general text with the export screen's wording; any other status
    // keeps its number in the message.
    if (last.detail == ExportActiveObject::RenderFailed)
        message = "\"Failed to render frame " + std::to_string(last.frame) + ".\"";
    message += reason.isEmpty() ? std::string(" and no reason naming a file")
                                : " and the reason \"" + reason.toStdString() + "\"";
    return message;
}

// Runs a job and waits for its end; the worker's reason for a failed frame is read before it goes.
template <typename Start>
void RunJob(const std::shared_ptr<kstw::media::KtAbstractVideoEncoder>& encoder, int lanes,
            Rendered& rendered, const Start& start) {
    // Declared outside the block below so that it outlives the worker, whose callback reports into
    // it.
    exporttest::Reports reports;
    QString reason;
    {
        ExportActiveObject worker(Document(), encoder, nullptr, reports.Callback(), nullptr,
                                  ExportActiveObject::kPipelineDepth, lanes);
        // A wrong lane count is noted but the job still runs; if it then times out, the timeout's
        // text replaces this one.
        if (lanes > 1 && worker.LaneCount() != lanes)
            rendered.trouble = "the export runs on " + std::to_string(worker.LaneCount()) + " lanes, not " +
                               std::to_string(lanes);
        start(worker);
        // On a timeout the job is cancelled and given the same time once more to wind down, so a
        // hanging export can hold the test for twice kExportTimeoutMs. The trouble is already
        // noted, so the second wait's result is not needed.
        if (!reports.WaitForEnd(kExportTimeoutMs)) {
            worker.Cancel();
            rendered.trouble =
                "the export did not end within " + std::to_string(kExportTimeoutMs / 1000) + " s";
            reports.WaitForEnd(kExportTimeoutMs);
        }
        const exporttest::Report last = reports.Last();
        if (last.status == ExportActiveObject::Error)
            reason = worker.FailureReason(last.frame, ExportEngines::Stage::Picture);
    }
    // Read afresh once the worker is destroyed, so that the outcome rests on the final report and
    // not on the copy taken inside the block.
    const exporttest::Report last = reports.Last();
    // An error status is a result of its own, with frame and message, and leaves trouble as it
    // was. A status that is neither Error nor Finished becomes trouble, unless an earlier text
    // already tells the cause.
    if (last.status == ExportActiveObject::Error) {
        rendered.stopped = true;
        rendered.stoppedAt = last.frame;
        rendered.message = StopMessage(last, reason);
    } else if (last.status != ExportActiveObject::Finished && rendered.trouble.empty()) {
        rendered.trouble = "the export ended with status " + std::to_string(last.status);
    }
}

// The program's H.264 encoder, with what the export hands it kept as pictures: packed frames as
// they come, plane frames turned back into colours, so that two runs compare pixel by pixel.
class KeepingEncoder final : public kstw::media::KtAbstractVideoEncoder {
public:
    // Takes an encoder that the caller sets up itself through its own pointer, since this wrapper
    // passes on only the calls of the abstract interface.
    explicit KeepingEncoder(std::shared_ptr<kstw::media::KtEncoderH264> encoder)
        : m_encoder(std::move(encoder)) {}

    kstw::media::MuxerType SupportedMuxer() const override { return m_encoder->SupportedMuxer(); }
    // Copies the frame into packed R, G, B before passing the caller's buffer on unchanged, and
    // returns the encoder's own result. The copy is kept whatever that result is.
    int PushFrame(unsigned char* pixels, int stride, int width, int height,
                  kstw::media::KtChannelOrder order) override {
        Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
        // Only BGRA has a fourth byte per pixel. Each order other than RGB is read as blue first,
        // so a new order in the enum would need its own case here.
        const int channels = order == kstw::media::BGRA ? 4 : 3;
        const bool bgr = order != kstw::media::RGB;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The row offset is computed as a signed, wide number, so a negative stride walks
                // upwards through a bottom-up buffer.
                const unsigned char* in = pixels + std::ptrdiff_t(y) * stride + x * channels;
                std::uint8_t* out = &picture.rgb[(std::size_t(y) * width + x) * 3];
                out[0] = bgr ? in[2] : in[0];
                out[1] = in[1];
                out[2] = bgr ? in[0] : in[2];
            }
        // One entry goes into luma and one into kept per frame, so an index means the same frame
        // in both. The luma is taken before the picture is moved away.
        luma.push_back(StreamLuma(picture, Bt709()));
        kept.push_back(std::move(picture));
        return m_encoder->PushFrame(pixels, stride, width, height, order);
    }
    // The encoder's own answer is passed on, so the export sees the same planar support as without
    // the wrapper.
    bool PlanarInput(kstw::media::KtPlanarInput& input) const override {
        return m_encoder->PlanarInput(input);
    }
    int PushPlanes(const unsigned char* const planes[3], const int strides[3], int width,
                   int height) override {
        // Rows are copied one at a time because a stride may be longer than the row. The chroma
        // sizes round up: a picture 5 pixels wide has 3 chroma samples in each row.
        Planes copy{width, height, {}, {}, {}};
        for (int row = 0; row < height; ++row)
            copy.y.insert(copy.y.end(), planes[0] + std::ptrdiff_t(row) * strides[0],
                          planes[0] + std::ptrdiff_t(row) * strides[0] + width);
        for (int row = 0; row < (height + 1) / 2; ++row) {
            copy.u.insert(copy.u.end(), planes[1] + std::ptrdiff_t(row) * strides[1],
                          planes[1] + std::ptrdiff_t(row) * strides[1] + (width + 1) / 2);
            copy.v.insert(copy.v.end(), planes[2] + std::ptrdiff_t(row) * strides[2],
                          planes[2] + std::ptrdiff_t(row) * strides[2] + (width + 1) / 2);
        }
        // The luma handed over is kept as it is. Deriving it again from the picture in kept would
        // add the rounding and clamping of the way to colours and back.
        luma.push_back(copy.y);
        kept.push_back(FromPlanes(copy, Bt709()));
        return m_encoder->PushPlanes(planes, strides, width, height);
    }
    int Abort() override { return m_encoder->Abort(); }
    int Stop() override { return m_encoder->Stop(); }
    void* Stream() override { return m_encoder->Stream(); }

    // False also when the encoder takes no planar input, in which case the BT.601 weights are
    // used. PushFrame, PushPlanes and the decoding in ExportMp4 all ask here, so their colours
    // rest on one choice.
    bool Bt709() const {
        kstw::media::KtPlanarInput colours;
        return m_encoder->PlanarInput(colours) && colours.bt709;
    }

    // Both vectors grow during the job and are moved out by ExportMp4 once it has ended.
    std::vector<Picture> kept;
    std::vector<std::vector<std::uint8_t>> luma;

private:
    std::shared_ptr<kstw::media::KtEncoderH264> m_encoder;
};

// The viewer shows the frame its timeline's playhead stands on: a scrub moves the playhead, which
// is no edit of the document, then asks for the picture.
void MovePlayhead(const Timeline& timeline, int frame) {
    // The sequence wins if both are set. With no sequence the composition is dereferenced, so a
    // Timeline needs at least one of the two.
    if (timeline.sequence)
        timeline.sequence->SetCurrentTimeIndicator(frame);
    else
        timeline.composition->SetCurrentTimeIndicator(frame);
}

} // namespace

std::string QualityName(int quality) {
    switch (quality) {
    case 0:
        return "quarter quality";
    case 1:
        return "half quality";
    case 2:
        return "full quality";
    default:
        return "anti-aliased";
    }
}

// Lanes and the repeat show only in export names, the quality only in viewer names. An MP4 path
// with 2 lanes and again set reads "MP4 export, 2 lanes, again, decoded".
std::string Path::Name() const {
    const std::string again_ = again ? ", again" : "";
    const std::string onLanes = lanes > 1 ? ", " + std::to_string(lanes) + " lanes" : ", 1 lane";
    switch (kind) {
    case PathKind::Png:
        return "PNG export" + onLanes + again_;
    case PathKind::Mp4:
        return "MP4 export" + onLanes + again_ + ", decoded";
    case PathKind::Lane:
        return "viewer lane, " + QualityName(quality);
    case PathKind::Inline:
        return "viewer inline, " + QualityName(quality);
    case PathKind::OutOfOrder:
        return "viewer lane out of order, " + QualityName(quality);
    }
    return "?";
}

PicturePaths::PicturePaths(QString scratch) : m_scratch(std::move(scratch)) {
    // As the program starts without its console: the encoders' reports of each movie would bury
    // the findings; errors still show.
    av_log_set_level(AV_LOG_ERROR);
}

// The number rises with every call, whatever the kind: a PNG run and then an MP4 run give png-1
// and mp4-2. ExportPng takes every file in its folder for a frame, so a repeated run must not land
// in the folder of an earlier one.
QString PicturePaths::NewFolder(const char* kind) {
    const QString folder =
        QDir(m_scratch).filePath(QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(++m_runs));
    QDir().mkpath(folder);
    return folder;
}

// The again flag is not read here: a repeated path takes the same steps as the first and differs
// only in its name. Exports ignore the quality, viewer paths the lanes.
Rendered PicturePaths::Run(const Timeline& timeline, const Path& path) {
    switch (path.kind) {
    case PathKind::Png:
        return ExportPng(timeline, path.lanes);
    case PathKind::Mp4:
        return ExportMp4(timeline, path.lanes);
    case PathKind::Lane: {
        std::vector<int> order(std::size_t(timeline.frames));
        std::iota(order.begin(), order.end(), 0);
        return Lane(timeline, path.quality, order);
    }
    case PathKind::Inline:
        return Inline(timeline, path.quality);
    case PathKind::OutOfOrder:
        return Lane(timeline, path.quality, Scrambled(timeline.frames));
    }
    return {};
}

Rendered PicturePaths::ExportPng(const Timeline& timeline, int lanes) {
    // The images get the timeline's own size, so that they compare pixel by pixel with the frames
    // of the other paths.
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = timeline.width;
    images.height = timeline.height;
    images.scaleMode = oxel::glaro::ScaleStretch;
    images.prefix = QStringLiteral("frame_");
    images.imageFormat = oxel::ui::exportscreen::ImageFormatPNG;
    images.colorDepth = oxel::ui::exportscreen::ColorDepthRGB24;
    const QString into = NewFolder("png");
    Rendered rendered;
    RunJob(nullptr, lanes, rendered, [&](ExportActiveObject& worker) {
        if (timeline.sequence)
            worker.ExportImageSequence(timeline.sequence, into, oxel::ui::exportscreen::EntireTimeline,
                                       images);
        else
            worker.ExportImageSequence(timeline.composition, into, oxel::ui::exportscreen::EntireTimeline,
                                       images);
    });
    // The files are read even after a stop, so frames then holds what had been written until then.
    // Their place follows the sorted file names, and a file that does not load as an image leaves
    // an empty picture in its place.
    for (const QString& file : QDir(into).entryList(QDir::Files, QDir::Name))
        rendered.frames.push_back(FromImage(QImage(QDir(into).filePath(file))));
    return rendered;
}

Rendered PicturePaths::ExportMp4(const Timeline& timeline, int lanes) {
    const QString path = QDir(NewFolder("mp4")).filePath(QStringLiteral("movie.mp4"));
    Rendered rendered;
    // The writer is handed the wrapper as a plain pointer, which keeps nothing alive by itself;
    // the shared pointers here hold both encoders until the method returns.
    auto writer = std::make_shared<kstw::media::KtMediaFileWriterMP4>();
    auto h264 = std::make_shared<kstw::media::KtEncoderH264>();
    auto encoder = std::make_shared<KeepingEncoder>(h264);
    // A rate that leaves the codec's loss well below any fault's.
    if (writer->Initialize(path.toStdWString(), kstw::media::KtMediaFileWriterMP4::CompatibilityDefault, 0) !=
            0 ||
        h264->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                         kstw::media::KtEncoderH264::VariableBitrate, 10000000, 12000000, timeline.width,
                         timeline.height, 25.0, kstw::media::FieldsProgressive,
                         kstw::media::PixelAspectSquare) != 0 ||
        writer->SetVideoEncoder(encoder.get()) != 0) {
        rendered.trouble = "the MP4 writer or its H.264 encoder could not be set up";
        return rendered;
    }
    oxel::ui::exportscreen::VideoFrameData video;
    video.width = timeline.width;
    video.height = timeline.height;
    video.scaleMode = oxel::glaro::ScaleStretch;
    RunJob(encoder, lanes, rendered, [&](ExportActiveObject& worker) {
        if (timeline.sequence)
            worker.ExportVideo(timeline.sequence, oxel::ui::exportscreen::EntireTimeline, video,
                               oxel::ui::exportscreen::AudioFrameData{48000});
        else
            worker.ExportVideo(timeline.composition, oxel::ui::exportscreen::EntireTimeline, video,
                               oxel::ui::exportscreen::AudioFrameData{48000});
    });
    // After a stop the movie is given up: encoder and writer are aborted, nothing is decoded, and
    // the pictures kept so far are not handed out.
    if (rendered.stopped) {
        encoder->Abort();
        writer->Abort();
        return rendered;
    }
    // The job has ended, so nothing is pushed any more and the vectors can be moved out. The
    // weights are stored too, because the decoded planes below must be turned into colours with
    // the same ones.
    rendered.encoded = std::move(encoder->kept);
    rendered.encodedLuma = std::move(encoder->luma);
    rendered.bt709 = encoder->Bt709();
    // The encoder is stopped before the writer, and the file is opened for decoding only after
    // both have reported success.
    if (encoder->Stop() != 0 || writer->Stop() != 0) {
        rendered.trouble = "the MP4 file could not be finished";
        return rendered;
    }
    try {
        mediatest::ForEachDecodedPicture(path.toStdString(), [&](const AVFrame& frame) {
            // The copying below assumes 8-bit planes with halved chroma and the timeline's size.
            // Another frame is skipped and noted; the return leaves only this call, so frames may
            // end up shorter than the timeline.
            if (frame.format != AV_PIX_FMT_YUV420P || frame.width != timeline.width ||
                frame.height != timeline.height) {
                rendered.trouble = "the MP4 file holds frames of another kind than the 4:2:0 pictures of the "
                                   "timeline's size";
                return;
            }
            Planes planes{frame.width, frame.height, {}, {}, {}};
            const int chromaWidth = (frame.width + 1) / 2, chromaHeight = (frame.height + 1) / 2;
            // FFmpeg may pad its rows, so linesize gives the step from row to row while only width
            // bytes of each are taken.
            for (int y = 0; y < frame.height; ++y)
                planes.y.insert(planes.y.end(), frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0],
                                frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0] + frame.width);
            for (int y = 0; y < chromaHeight; ++y) {
                planes.u.insert(planes.u.end(), frame.data[1] + std::ptrdiff_t(y) * frame.linesize[1],
                                frame.data[1] + std::ptrdiff_t(y) * frame.linesize[1] + chromaWidth);
                planes.v.insert(planes.v.end(), frame.data[2] + std::ptrdiff_t(y) * frame.linesize[2],
                                frame.data[2] + std::ptrdiff_t(y) * frame.linesize[2] + chromaWidth);
            }
            // The colours are made before the planes are moved into decoded. Both lists grow
            // together, so frame i and its planes share an index.
            rendered.frames.push_back(FromPlanes(planes, rendered.bt709));
            rendered.decoded.push_back(std::move(planes));
        });
    } catch (const std::exception& e) {
        // Pictures decoded before the exception stay in the result beside this text.
        rendered.trouble = std::string("the MP4 file does not decode: ") + e.what();
    }
    return rendered;
}

Rendered PicturePaths::Lane(const Timeline& timeline, int quality, const std::vector<int>& order) {
    Rendered rendered;
    // Sized up front because results are stored by frame number, not in the order asked. A frame
    // that never arrives stays an empty picture.
    rendered.frames.resize(std::size_t(timeline.frames));
    oxel::ui::viewer::PaneRenderLane lane(Document());
    if (!lane.IsAvailable()) {
        rendered.trouble = "the viewer's lane has no context";
        return rendered;
    }
    oxel::ui::viewer::PaneRenderLane::Target target;
    target.sequence = timeline.sequence != nullptr;
    if (timeline.composition)
        target.composition = timeline.composition->ID();
    target.width = std::uint32_t(timeline.width);
    target.height = std::uint32_t(timeline.height);
    target.downsample = quality;
    target.options.quality = quality;
    // The world axes the viewer draws over a 3D shot are no part of its picture.
    target.options.floorPlane = false;
    for (const int frame : order) {
        MovePlayhead(timeline, frame);
        // Fresh for each frame, since the handler below writes to these by reference. Holding the
        // view as a shared pointer keeps it alive until its canvas has been read.
        std::shared_ptr<oxel::glaro::GlaroView> shown;
        bool answered = false;
        std::uint64_t request = 0;
        // Connected before the request goes out, so no answer can slip by. The request number is
        // known only once Ask returns; the handler then matches answers that arrive while
        // ProcessUntil runs, and drops those with another number, such as a late answer to an
        // earlier frame.
        const auto connection =
            QObject::connect(&lane, &oxel::ui::viewer::PaneRenderLane::SignalStillReady,
                             [&](const oxel::ui::viewer::PaneRenderLane::Picture& picture) {
                                 if (picture.request != request)
                                     return;
                                 answered = true;
                                 shown = picture.view;
                             });
        request = lane.Ask(target, frame);
        const bool came = exporttest::ProcessUntil([&] { return answered; }, kPictureTimeoutMs);
        // Must come before this turn of the loop ends, on a timeout too: the handler refers to
        // variables that go out of scope with it.
        QObject::disconnect(connection);
        lane.PictureShown();
        Document()->GetRenderContext()->MakeCurrent();
        // No answer in time ends the run, leaving the remaining frames empty. An answer without a
        // view only notes the frame and goes on, so trouble names the latest such frame.
        if (!came) {
            rendered.trouble = "the lane gave no picture of frame " + std::to_string(frame);
            break;
        }
        if (shown)
            rendered.frames[std::size_t(frame)] = CanvasPicture(*shown);
        else
            rendered.trouble = "the lane rendered nothing at frame " + std::to_string(frame);
    }
    return rendered;
}

Rendered PicturePaths::Inline(const Timeline& timeline, int quality) {
    Rendered rendered;
    Document()->GetRenderContext()->MakeCurrent();
    const auto engine = Document()->GetGlaro();
    // One view serves all frames, so each canvas must be read before the next Render draws over
    // it.
    const auto view = oxel::glaro::GlaroView::Create(std::uint32_t(timeline.width),
                                                     std::uint32_t(timeline.height), quality, 1000);
    view->Options().quality = quality;
    view->Options().floorPlane = false;
    for (int frame = 0; frame < timeline.frames; ++frame) {
        MovePlayhead(timeline, frame);
        if (timeline.sequence)
            engine->SetSequence(timeline.sequence, frame, view);
        else
            engine->SetComposition(timeline.composition, frame, view);
        engine->Render(view);
        // Made current again after each Render, so that reading the canvas does not depend on
        // which context Render left behind.
        Document()->GetRenderContext()->MakeCurrent();
        rendered.frames.push_back(CanvasPicture(*view));
    }
    return rendered;
}

// Steps back from the last frame by the stride, wrapping around. For 10 frames the stride starts
// at 10 / 3 + 1 = 4 and rises to 7, the first value that shares no factor with 10, which gives 9,
// 2, 5, 8, 1, 4, 7, 0, 3, 6. No frames give an empty order.
std::vector<int> PicturePaths::Scrambled(int frames) {
    // A stride near a third of the frames that shares no factor with their count visits each once.
    int stride = std::max(1, frames / 3 + 1);
    // Ends at frames + 1 at the latest, which shares no factor with frames.
    while (std::gcd(stride, frames) != 1)
        ++stride;
    std::vector<int> order;
    for (int i = 0; i < frames; ++i)
        order.push_back(((frames - 1) - i * stride % frames + frames) % frames);
    return order;
}

} // namespace matrixtest

#include "MCImporterTracks.h"

namespace codecsdk {

namespace {

// Frames that the header counts past the last picture that decodes and that show that picture: the
// last frame or two of a stream whose length rounds up.
constexpr std::int64_t kTrailingRepeats = 2;

codec::PictureReaderOptions ReaderOptions(AVRational frameRate, AVRational timeBase, bool timestamps) {
    codec::PictureReaderOptions options;
    options.seekable = timestamps;
    options.frameDuration = av_rescale_q(1, av_inv_q(frameRate), timeBase);
    return options;
}

} // namespace

codec::FormatContextPtr OpenDemuxer(const std::string& path, const AVInputFormat* format) {
    codec::FormatContextPtr context = codec::OpenLocalInput(path, format);
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return nullptr;
    return context;
}

codec::FormatContextPtr OpenSource(const MCSource& source) {
    codec::FormatContextPtr opened = OpenDemuxer(source.path, source.format);
    // The file must still hold the stream the description was made of.
    if (!opened || source.streamIndex < 0 ||
        static_cast<unsigned>(source.streamIndex) >= opened->nb_streams ||
        opened->streams[source.streamIndex]->codecpar->codec_id != source.codec)
        return nullptr;
    return opened;
}

bool OpenTrack(const MCSource& source, codec::FormatContextPtr& context, AVStream*& stream,
               std::unique_ptr<codec::Decoder>& decoder) {
    codec::FormatContextPtr opened = OpenSource(source);
    if (!opened)
        return false;
    AVStream* chosen = opened->streams[source.streamIndex];
    for (unsigned i = 0; i < opened->nb_streams; ++i)
        if (static_cast<int>(i) != source.streamIndex)
            opened->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<codec::Decoder> made = codec::Decoder::Open(*chosen->codecpar, chosen->time_base);
    if (!made)
        return false;
    context = std::move(opened);
    stream = chosen;
    decoder = std::move(made);
    return true;
}

MCImporter::VideoTrack::VideoTrack(MCSource source, AVRational frameRate, AVRational timeBase,
                                   bool timestamps)
    : frameRate_(frameRate), timeBase_(timeBase),
      reader_([source] { return OpenSource(source); }, source.streamIndex,
              ReaderOptions(frameRate, timeBase, timestamps)) {}

MCImporter::VideoTrack::~VideoTrack() = default;

void MCImporter::VideoTrack::SetFirstPts(std::int64_t pts) {
    firstPts_ = pts;
    reader_.SetStartTime(pts);
}

bool MCImporter::VideoTrack::Release() {
    return reader_.Release();
}

std::int64_t MCImporter::VideoTrack::FrameIndexOf(std::int64_t pts) const {
    return av_rescale_q_rnd(pts - firstPts_, timeBase_, av_inv_q(frameRate_),
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t MCImporter::VideoTrack::TimeOfFrame(std::int64_t frame) const {
    return firstPts_ + av_rescale_q(frame, av_inv_q(frameRate_), timeBase_);
}

// The first time halfFrames half frames after the first picture (rounded up), so that the times
// that round to frame n are [WindowEdge(2n - 1), WindowEdge(2n + 1) - 1].
std::int64_t MCImporter::VideoTrack::WindowEdge(std::int64_t halfFrames) const {
    const std::int64_t numerator = std::int64_t{timeBase_.den} * frameRate_.den;
    const std::int64_t denominator = std::int64_t{2} * timeBase_.num * frameRate_.num;
    return firstPts_ + av_rescale_rnd(halfFrames, numerator, denominator, AV_ROUND_UP);
}

const AVFrame* MCImporter::VideoTrack::ShownFrame(int frame) {
    const std::int64_t n = frame;
    const codec::ShownPicture shown =
        reader_.At(TimeOfFrame(n), WindowEdge(2 * n - 1), WindowEdge(2 * n + 1) - 1);
    switch (shown.placement) {
    case codec::Placement::InWindow:
    case codec::Placement::After:
        // Frame numbers before the first picture that can be decoded show that picture.
        break;
    case codec::Placement::Before:
        // A gap in a variable-rate stream shows the picture before it. Past the end of the
        // stream, the last frame or two that the header counts beyond the last picture show that
        // picture; frames further on have no data in the file (a truncated file), nor has anything
        // past a read failure.
        if (shown.last && (shown.failed || n - FrameIndexOf(shown.time) > kTrailingRepeats))
            return nullptr;
        break;
    case codec::Placement::None:
        return nullptr;
    }
    return shown.frame;
}

int MCImporter::VideoTrack::DecodeFrame(int frame, const MCFrameRequest& request,
                                        MCDecodeStatistics& statistics) {
    const AVFrame* shown = ShownFrame(frame);
    if (shown == nullptr)
        return -1;
    const codec::PictureTarget target{request.destination, request.stride, request.width, request.height,
                                      request.format == MCPixelFormat::BGRA ? codec::PixelLayout::BGRA
                                                                            : codec::PixelLayout::BGR};
    if (!picture_.Convert(*shown, target))
        return -1;
    ++statistics.framesDelivered;
    return 0;
}

int MCImporter::VideoTrack::DecodePlanes(int frame, codec::PicturePlanes& planes,
                                         MCDecodeStatistics& statistics) {
    const AVFrame* shown = ShownFrame(frame);
    if (shown == nullptr)
        return -1;
    if (!codec::PlanesOf(*shown, planes))
        return 1;
    ++statistics.framesDelivered;
    return 0;
}

bool MCImporter::VideoTrack::ProbeFirstFrame(std::int64_t& pts, bool& interlaced, bool& topFieldFirst) {
    const codec::ShownPicture first = reader_.Next();
    if (first.frame == nullptr)
        return false;
    pts = first.frame->best_effort_timestamp;
    interlaced = first.frame->interlaced_frame != 0;
    topFieldFirst = first.frame->top_field_first != 0;
    return true;
}

} // namespace codecsdk

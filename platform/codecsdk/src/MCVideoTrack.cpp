#include "MCImporterTracks.h"

#include <climits>

namespace codecsdk {

namespace {

// A decoder that swallows this many packets without giving a picture is stuck on bad data.
constexpr int kMaxPacketsWithoutFrame = 1000;
// Frames that the header counts past the last picture that decodes and that show that picture: the
// last frame or two of a stream whose length rounds up.
constexpr std::int64_t kTrailingRepeats = 2;
// When the demultiplexer lands after the wanted picture (no key frame between the seek point and
// the picture), repositioning steps back 1 s, then 4 s, and at last decodes from the start.
constexpr int kRepositionAttempts = 4;

bool IsUsableStart(const AVFrame& frame) {
    return frame.key_frame != 0 || frame.pict_type == AV_PICTURE_TYPE_I;
}

} // namespace

codec::FormatContextPtr OpenDemuxer(const std::string& path, const AVInputFormat* format) {
    codec::FormatContextPtr context = codec::OpenLocalInput(path, format);
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return nullptr;
    return context;
}

bool OpenTrack(const MCSource& source, codec::FormatContextPtr& context, AVStream*& stream,
               std::unique_ptr<codec::Decoder>& decoder) {
    codec::FormatContextPtr opened = OpenDemuxer(source.path, source.format);
    if (!opened || source.streamIndex < 0 || static_cast<unsigned>(source.streamIndex) >= opened->nb_streams)
        return false;
    AVStream* chosen = opened->streams[source.streamIndex];
    if (chosen->codecpar->codec_id != source.codec)
        return false;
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

MCImporter::VideoTrack::VideoTrack(MCSource source, AVRational frameRate, bool timestamps)
    : source_(std::move(source)), frameRate_(frameRate), timestamps_(timestamps) {}

MCImporter::VideoTrack::~VideoTrack() = default;

bool MCImporter::VideoTrack::EnsureOpen() {
    if (decoder_)
        return true;
    if (!OpenTrack(source_, context_, stream_, decoder_))
        return false;
    packet_ = codec::MakePacket();
    current_ = -1;
    held_.reset();
    pending_.reset();
    keySeen_ = false;
    fileEnded_ = false;
    readFailed_ = false;
    lastPts_ = AV_NOPTS_VALUE;
    return packet_ != nullptr;
}

bool MCImporter::VideoTrack::Release() {
    const bool live = decoder_ != nullptr;
    held_.reset();
    pending_.reset();
    decoder_.reset();
    packet_.reset();
    context_.reset();
    stream_ = nullptr;
    current_ = -1;
    return live;
}

bool MCImporter::VideoTrack::RepositionToStart() {
    // Streams without time stamps cannot seek by time; reading them again from the start is the
    // one way back that gives the same pictures the same positions.
    if (timestamps_) {
        const std::int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : firstPts_;
        if (av_seek_frame(context_.get(), source_.streamIndex, start, AVSEEK_FLAG_BACKWARD) >= 0) {
            decoder_->Flush();
            return true;
        }
    }
    Release();
    return EnsureOpen();
}

bool MCImporter::VideoTrack::Reposition(std::int64_t pts, bool toStart) {
    held_.reset();
    heldIndex_ = -1;
    pending_.reset();
    keySeen_ = false;
    fileEnded_ = false;
    readFailed_ = false;
    lastPts_ = AV_NOPTS_VALUE;
    current_ = -1;
    if (toStart || !timestamps_)
        return RepositionToStart();
    if (av_seek_frame(context_.get(), source_.streamIndex, pts, AVSEEK_FLAG_BACKWARD) < 0)
        return RepositionToStart();
    decoder_->Flush();
    return true;
}

codec::FramePtr MCImporter::VideoTrack::NextFrame() {
    if (pending_)
        return std::move(pending_);
    int packetsWithoutFrame = 0;
    for (;;) {
        codec::FramePtr frame = codec::MakeFrame();
        if (!frame)
            return nullptr;
        const codec::Decoded received = decoder_->Receive(*frame);
        if (received == codec::Decoded::Frame)
            return frame;
        if (received == codec::Decoded::End)
            return nullptr;
        // A damaged picture is skipped, as players do; a stream of nothing but damage ends.
        if (++packetsWithoutFrame > kMaxPacketsWithoutFrame)
            return nullptr;
        if (received == codec::Decoded::Damaged)
            continue;
        const int read = av_read_frame(context_.get(), packet_.get());
        if (read < 0) {
            fileEnded_ = true;
            readFailed_ = read != AVERROR_EOF;
            decoder_->Drain();
            continue;
        }
        // A packet the decoder refuses is damaged data: it is skipped, as players do.
        if (packet_->stream_index == source_.streamIndex)
            decoder_->Send(*packet_);
        av_packet_unref(packet_.get());
    }
}

std::int64_t MCImporter::VideoTrack::FrameIndexOf(const AVFrame& frame) {
    std::int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        // A picture without any time stamp follows the one before it.
        pts = lastPts_ == AV_NOPTS_VALUE
                  ? firstPts_
                  : lastPts_ + av_rescale_q(1, av_inv_q(frameRate_), stream_->time_base);
    }
    lastPts_ = pts;
    return av_rescale_q_rnd(pts - firstPts_, stream_->time_base, av_inv_q(frameRate_),
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t MCImporter::VideoTrack::TargetPts(int frame) const {
    return firstPts_ + av_rescale_q(frame, av_inv_q(frameRate_), stream_->time_base);
}

MCImporter::VideoTrack::Advance MCImporter::VideoTrack::AdvanceTo(int frame, bool acceptBeyond) {
    for (;;) {
        codec::FramePtr picture = NextFrame();
        if (!picture) {
            // A file that cannot be read on has no pictures past the failure.
            if (readFailed_)
                return Advance::Failed;
            // The end of the stream: the last frame or two that the header counts beyond the last
            // picture show that picture; frames further on have no data in the file (a truncated
            // file). With no key frame after the seek point, decoding must start earlier.
            if (held_)
                return frame - heldIndex_ <= kTrailingRepeats ? Advance::Found : Advance::Failed;
            return keySeen_ ? Advance::Failed : Advance::Beyond;
        }
        if (!keySeen_) {
            if (!IsUsableStart(*picture))
                continue;
            keySeen_ = true;
        }
        const std::int64_t index = FrameIndexOf(*picture);
        if (index <= frame) {
            held_ = std::move(picture);
            heldIndex_ = index;
            if (index == frame)
                return Advance::Found;
            continue;
        }
        if (held_) {
            // A gap in a variable-rate stream: the picture before it is still the one shown.
            pending_ = std::move(picture);
            return Advance::Found;
        }
        if (acceptBeyond) {
            // Frame numbers before the first picture that can be decoded show that picture.
            held_ = std::move(picture);
            heldIndex_ = index;
            return Advance::Found;
        }
        return Advance::Beyond;
    }
}

int MCImporter::VideoTrack::DecodeFrame(int frame, const MCFrameRequest& request,
                                        MCDecodeStatistics& statistics) {
    if (!EnsureOpen())
        return -1;
    const std::int64_t target = TargetPts(frame);
    const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, stream_->time_base);
    Advance outcome = Advance::Failed;
    for (int attempt = 0; attempt < kRepositionAttempts; ++attempt) {
        const std::int64_t back = attempt == 0 ? 0 : second * (std::int64_t{1} << (2 * (attempt - 1)));
        const std::int64_t seekPts = target - back;
        const bool toStart = !timestamps_ || seekPts <= firstPts_ || attempt == kRepositionAttempts - 1;
        ++statistics.seeks;
        if (!Reposition(seekPts, toStart))
            return -1;
        outcome = AdvanceTo(frame, toStart);
        if (outcome != Advance::Beyond || toStart)
            break;
    }
    if (outcome != Advance::Found || !Deliver(*held_, request))
        return -1;
    current_ = frame;
    ++statistics.framesDelivered;
    return 0;
}

int MCImporter::VideoTrack::DecodeNext(const MCFrameRequest& request, MCDecodeStatistics& statistics) {
    if (!decoder_ || current_ < 0 || current_ == INT_MAX)
        return -1;
    const int frame = current_ + 1;
    if (AdvanceTo(frame, false) != Advance::Found || !Deliver(*held_, request)) {
        current_ = -1;
        return -1;
    }
    current_ = frame;
    ++statistics.framesDelivered;
    return 0;
}

int MCImporter::VideoTrack::Redeliver(const MCFrameRequest& request) {
    if (!decoder_ || current_ < 0 || !held_)
        return -1;
    return Deliver(*held_, request) ? 0 : -1;
}

bool MCImporter::VideoTrack::ProbeFirstFrame(std::int64_t& pts, bool& interlaced, bool& topFieldFirst) {
    if (!EnsureOpen() || !Reposition(0, true))
        return false;
    bool found = false;
    while (codec::FramePtr picture = NextFrame()) {
        if (!IsUsableStart(*picture))
            continue;
        pts = picture->best_effort_timestamp;
        interlaced = picture->interlaced_frame != 0;
        topFieldFirst = picture->top_field_first != 0;
        found = true;
        break;
    }
    // The decoder has moved on; the next request positions it again.
    current_ = -1;
    held_.reset();
    pending_.reset();
    return found;
}

bool MCImporter::VideoTrack::Deliver(const AVFrame& frame, const MCFrameRequest& request) {
    const codec::PictureTarget target{request.destination, request.stride, request.width, request.height,
                                      request.format == MCPixelFormat::BGRA ? codec::PixelLayout::BGRA
                                                                            : codec::PixelLayout::BGR};
    return picture_.Convert(frame, target);
}

} // namespace codecsdk

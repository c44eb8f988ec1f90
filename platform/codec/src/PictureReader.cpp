#include <codec/PictureReader.h>

extern "C" {
#include <libavutil/avstring.h>
}

#include <algorithm>
#include <atomic>

namespace codec {

namespace {

// A decoder that takes this many packets without giving a picture is stuck on bad data.
constexpr int kMaxPacketsWithoutPicture = 1000;
// When a seek lands after the picture asked for (no key frame between the seek point and it), the
// next tries start 1 s, 4 s, 16 s, ... earlier; after these, decoding starts from the beginning.
constexpr int kSeekAttempts = 6;
// Without an index, key frames past what has been read are unknown: a request up to this far past
// it is decoded to, anything further is sought.
constexpr std::int64_t kUnindexedForwardSeconds = 1;

std::atomic<int> totalSeeks{0};
std::atomic<int> totalDecoded{0};

bool IsUsableStart(const AVFrame& frame) {
    return frame.key_frame != 0 || frame.pict_type == AV_PICTURE_TYPE_I;
}

// Containers whose index lists every key frame of a stream (and only key frames as such).
bool IndexRecordsKeyFrames(const AVFormatContext& context) {
    if (context.iformat == nullptr)
        return false;
    for (const char* name : {"mov", "avi", "matroska"})
        if (av_match_name(name, context.iformat->name))
            return true;
    return false;
}

} // namespace

PictureReaderStatistics PictureReaderTotals() {
    return {totalSeeks.load(), totalDecoded.load()};
}

PictureReader::PictureReader(DemuxerOpener open, int streamIndex, PictureReaderOptions options)
    : open_(std::move(open)), streamIndex_(streamIndex), options_(std::move(options)) {}

PictureReader::~PictureReader() = default;

AVRational PictureReader::TimeBase() const {
    return stream_ != nullptr ? stream_->time_base : AVRational{0, 1};
}

bool PictureReader::EnsureOpen() {
    if (decoder_)
        return true;
    FormatContextPtr context = open_ ? open_() : nullptr;
    if (!context || streamIndex_ < 0 || static_cast<unsigned>(streamIndex_) >= context->nb_streams)
        return false;
    AVStream* stream = context->streams[streamIndex_];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard =
            static_cast<int>(i) == streamIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    std::unique_ptr<Decoder> decoder = Decoder::Open(*stream->codecpar, stream->time_base);
    packet_ = MakePacket();
    scratch_ = MakeFrame();
    held_ = MakeFrame();
    pending_ = MakeFrame();
    if (!decoder || !packet_ || !scratch_ || !held_ || !pending_)
        return false;
    context_ = std::move(context);
    stream_ = stream;
    decoder_ = std::move(decoder);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    intraOnly_ = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
    indexKeys_ = IndexRecordsKeyFrames(*context_) && avformat_index_get_entries_count(stream) > 0;
    placeStamps_ = av_match_name("avi", context_->iformat->name) != 0;
    // Until packets show it, the reorder delay is what the stream declares.
    if (reorderDelay_ == 0 && stream->codecpar->video_delay > 0) {
        const AVRational rate = stream->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            reorderDelay_ = av_rescale_q(stream->codecpar->video_delay, av_inv_q(rate), stream->time_base);
        keyDelay_ = reorderDelay_;
    }
    // A fresh demultiplexer stands at the start of the stream.
    ResetRun(true);
    return true;
}

bool PictureReader::Release() {
    const bool live = decoder_ != nullptr;
    decoder_.reset();
    context_.reset();
    stream_ = nullptr;
    packet_.reset();
    scratch_.reset();
    held_.reset();
    pending_.reset();
    haveHeld_ = false;
    havePending_ = false;
    positioned_ = false;
    resend_ = false;
    return live;
}

void PictureReader::ResetRun(bool fromStart) {
    if (held_)
        av_frame_unref(held_.get());
    if (pending_)
        av_frame_unref(pending_.get());
    haveHeld_ = false;
    havePending_ = false;
    floor_ = kLatest;
    positioned_ = true;
    fromStart_ = fromStart;
    awaitingKey_ = false;
    startSeen_ = false;
    fileEnded_ = false;
    readFailed_ = false;
    drained_ = false;
    lateLimit_ = kLatest;
    landedLate_ = false;
    resend_ = false;
    readDts_ = kEarliest;
    readPts_ = kEarliest;
    lastPictureTime_ = kEarliest;
    anchor_ = AV_NOPTS_VALUE;
    pendingStamps_ = {};
}

std::int64_t PictureReader::Seconds(std::int64_t seconds) const {
    return av_rescale_q(seconds, AVRational{1, 1}, stream_->time_base);
}

std::int64_t PictureReader::Slack() const {
    if (lastDuration_ > 0)
        return lastDuration_;
    return std::max<std::int64_t>(options_.frameDuration, 1);
}

// The latest presentation stamp the run has read; before the first packet of a run from the start,
// the start itself.
std::int64_t PictureReader::ReadPts() const {
    if (readPts_ != kEarliest || !fromStart_)
        return readPts_;
    return options_.startTime;
}

std::optional<std::int64_t> PictureReader::KeyAtOrBefore(std::int64_t time) const {
    if (!options_.keyFrames.empty()) {
        const auto after = std::upper_bound(options_.keyFrames.begin(), options_.keyFrames.end(), time);
        if (after == options_.keyFrames.begin())
            return std::nullopt;
        return *(after - 1);
    }
    if (!indexKeys_)
        return std::nullopt;
    if (!stampsTrusted_) {
        const AVIndexEntry* entry =
            avformat_index_get_entry_from_timestamp(stream_, time, AVSEEK_FLAG_BACKWARD);
        return entry != nullptr ? std::optional<std::int64_t>(entry->timestamp) : std::nullopt;
    }
    // The index is kept in decoding times; a key picture is shown its own delay later.
    const AVIndexEntry* entry =
        avformat_index_get_entry_from_timestamp(stream_, time - keyDelay_, AVSEEK_FLAG_BACKWARD);
    return entry != nullptr ? std::optional<std::int64_t>(entry->timestamp + keyDelay_) : std::nullopt;
}

bool PictureReader::ReachesForward(std::int64_t time) const {
    if (!positioned_)
        return false;
    // Nothing more to read: going on gives the rest of what the decoder holds, then the end.
    if (fileEnded_)
        return true;
    if (intraOnly_)
        return time <= ReadPts() + Slack();
    if (!options_.keyFrames.empty() || indexKeys_) {
        const std::optional<std::int64_t> key = KeyAtOrBefore(time);
        // Before the first key frame only a run from the start has the picture.
        if (!key)
            return fromStart_;
        // A key frame already read is on its way through the decoder; one right after what has
        // been read is where a seek would land anyway.
        const std::int64_t read = ReadPts();
        return read != kEarliest && *key <= read + Slack();
    }
    const std::int64_t read = ReadPts();
    return read != kEarliest && time <= read + Seconds(kUnindexedForwardSeconds);
}

bool PictureReader::ToStart() {
    if (options_.seekable) {
        // A time before the first packet: some demultiplexers land on a packet after a key frame
        // when asked for the stream's own start time, since they seek by decoding times.
        const std::int64_t start =
            stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : options_.startTime;
        if (av_seek_frame(context_.get(), streamIndex_, start - Seconds(1), AVSEEK_FLAG_BACKWARD) >= 0) {
            decoder_->Flush();
            return true;
        }
    }
    // Reading again from the start is the way back that works for every file.
    Release();
    if (!EnsureOpen())
        return false;
    return true;
}

bool PictureReader::Reposition(std::int64_t stamp, bool toStart) {
    const bool untouched = positioned_ && fromStart_ && readDts_ == kEarliest && readPts_ == kEarliest &&
                           !haveHeld_ && !drained_;
    toStart = toStart || !options_.seekable;
    if (toStart && untouched)
        return true;
    ++statistics_.seeks;
    ++totalSeeks;
    ResetRun(toStart);
    if (toStart)
        return ToStart();

    std::int64_t target = stamp;
    if (!stampsTrusted_ && indexKeys_) {
        // Frames are numbered from the key frame at or before the target: the pictures of the
        // packets from there on are shown at exactly those packets' stamps. Decoding starts one key
        // frame earlier, so that pictures shown before that key frame but stored after it (an open
        // group of pictures) have the pictures they refer to.
        const AVIndexEntry* key =
            avformat_index_get_entry_from_timestamp(stream_, stamp, AVSEEK_FLAG_BACKWARD);
        if (key != nullptr) {
            anchor_ = key->timestamp;
            const AVIndexEntry* earlier =
                avformat_index_get_entry_from_timestamp(stream_, key->timestamp - 1, AVSEEK_FLAG_BACKWARD);
            target = earlier != nullptr ? earlier->timestamp : key->timestamp;
        }
    }
    if (av_seek_frame(context_.get(), streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0) {
        ResetRun(true);
        return ToStart();
    }
    decoder_->Flush();
    awaitingKey_ = keyFlagsSeen_ && !intraOnly_ && stampsTrusted_;
    return true;
}

void PictureReader::TagPacket() {
    // A container that leaves presentation times out (AVI, whose packets carry only their place in
    // the file) is untrusted from its first such packet on. Its packets are tagged with that place,
    // which the decoder hands on with each packet's own picture.
    if (placeStamps_ && packet_->pts == AV_NOPTS_VALUE && packet_->dts != AV_NOPTS_VALUE)
        stampsTrusted_ = false;
    if (!stampsTrusted_ && packet_->dts != AV_NOPTS_VALUE)
        packet_->pts = packet_->dts;
}

bool PictureReader::ReadAndSend() {
    for (;;) {
        if (!resend_) {
            const int read = av_read_frame(context_.get(), packet_.get());
            if (read < 0) {
                fileEnded_ = true;
                readFailed_ = read != AVERROR_EOF;
                decoder_->Drain();
                return false;
            }
            if (packet_->stream_index != streamIndex_) {
                av_packet_unref(packet_.get());
                continue;
            }
            const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
            keyFlagsSeen_ = keyFlagsSeen_ || key;
            if (awaitingKey_) {
                if (!key) {
                    av_packet_unref(packet_.get());
                    continue;
                }
                awaitingKey_ = false;
                // The seek landed on a key frame after the picture asked for.
                if (packet_->pts != AV_NOPTS_VALUE && packet_->pts > lateLimit_) {
                    av_packet_unref(packet_.get());
                    landedLate_ = true;
                    return false;
                }
            }
            TagPacket();
            if (packet_->dts != AV_NOPTS_VALUE)
                readDts_ = std::max(readDts_, packet_->dts);
            if (packet_->pts != AV_NOPTS_VALUE)
                readPts_ = std::max(readPts_, packet_->pts);
            if (stampsTrusted_ && packet_->pts != AV_NOPTS_VALUE && packet_->dts != AV_NOPTS_VALUE) {
                reorderDelay_ = std::max(reorderDelay_, packet_->pts - packet_->dts);
                if (key)
                    keyDelay_ = packet_->pts - packet_->dts;
            }
            if (packet_->duration > 0)
                lastDuration_ = packet_->duration;
        }
        const Sent sent = decoder_->Send(*packet_);
        if (sent == Sent::Full) {
            resend_ = true;
            return true;
        }
        resend_ = false;
        if (sent == Sent::Accepted && !stampsTrusted_ && packet_->pts != AV_NOPTS_VALUE) {
            if (anchor_ == AV_NOPTS_VALUE)
                anchor_ = packet_->pts;
            if (packet_->pts >= anchor_)
                pendingStamps_.push(packet_->pts);
        }
        // A packet the decoder refuses is damaged data: it is skipped, as players do.
        av_packet_unref(packet_.get());
        return true;
    }
}

std::optional<std::int64_t> PictureReader::TimeOfPicture(const AVFrame& frame) {
    std::int64_t stamp =
        frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (!stampsTrusted_) {
        // Pictures leave the decoder in the order they are shown, one per packet, and the packets
        // from the anchor on are shown at exactly their stamps: each picture takes the smallest
        // stamp not yet taken. Pictures of packets before the anchor are shown before it.
        if (frame.pts != AV_NOPTS_VALUE && anchor_ != AV_NOPTS_VALUE && frame.pts < anchor_)
            return std::nullopt;
        if (!pendingStamps_.empty()) {
            stamp = pendingStamps_.top();
            pendingStamps_.pop();
        } else {
            stamp = frame.pts;
        }
    }
    // A picture without any time stamp follows the one before it.
    if (stamp == AV_NOPTS_VALUE)
        stamp = lastPictureTime_ != kEarliest
                    ? lastPictureTime_ + std::max<std::int64_t>(options_.frameDuration, 1)
                    : options_.startTime;
    return stamp;
}

bool PictureReader::NextPicture(std::int64_t& time) {
    if (havePending_) {
        std::swap(scratch_, pending_);
        havePending_ = false;
        time = pendingTime_;
        return true;
    }
    int packetsWithoutPicture = 0;
    for (;;) {
        av_frame_unref(scratch_.get());
        const Decoded received = decoder_->Receive(*scratch_);
        if (received == Decoded::Frame) {
            ++statistics_.decoded;
            ++totalDecoded;
            // Pictures before the first key frame of a run refer to pictures it does not have.
            if (!startSeen_) {
                if (!IsUsableStart(*scratch_))
                    continue;
                startSeen_ = true;
            }
            const std::optional<std::int64_t> shown = TimeOfPicture(*scratch_);
            if (!shown)
                continue;
            lastPictureTime_ = *shown;
            time = *shown;
            return true;
        }
        if (received == Decoded::End) {
            drained_ = true;
            return false;
        }
        // A damaged picture is skipped, as players do; a stream of nothing but damage ends.
        if (++packetsWithoutPicture > kMaxPacketsWithoutPicture)
            return false;
        if (received == Decoded::Damaged)
            continue;
        if (fileEnded_) {
            decoder_->Drain();
            continue;
        }
        if (!ReadAndSend() && landedLate_)
            return false;
    }
}

void PictureReader::Hold(std::int64_t time, std::int64_t floor) {
    std::swap(held_, scratch_);
    // The picture held before goes back to the decoder's pool now, not at the next decode.
    av_frame_unref(scratch_.get());
    haveHeld_ = true;
    heldTime_ = time;
    floor_ = floor;
}

void PictureReader::KeepPending(std::int64_t time) {
    std::swap(pending_, scratch_);
    havePending_ = true;
    pendingTime_ = time;
}

ShownPicture PictureReader::Shown(Placement placement) {
    ShownPicture shown;
    if (!haveHeld_ || placement == Placement::None) {
        shown.failed = readFailed_;
        return shown;
    }
    shown.frame = held_.get();
    shown.time = heldTime_;
    shown.placement = placement;
    shown.last = drained_ && !havePending_;
    shown.failed = shown.last && readFailed_;
    return shown;
}

PictureReader::Landing PictureReader::DecodeTo(std::int64_t time, std::int64_t from, std::int64_t until,
                                               ShownPicture& shown) {
    for (;;) {
        std::int64_t at = 0;
        if (!NextPicture(at)) {
            if (landedLate_)
                return Landing::Late;
            if (haveHeld_) {
                shown = Shown(Placement::Before);
                return Landing::Found;
            }
            // Nothing decodable after the seek point: decoding must start earlier.
            if (!fromStart_ && !startSeen_ && !readFailed_)
                return Landing::Late;
            shown = Shown(Placement::None);
            return Landing::Failed;
        }
        // A fresh run from a seek whose first picture lies past the time: it began too late.
        if (!haveHeld_ && !fromStart_ && at > time)
            return Landing::Late;
        const std::int64_t floor = haveHeld_ ? heldTime_ + 1 : (fromStart_ ? kEarliest : at);
        if (at < from) {
            Hold(at, floor);
            continue;
        }
        if (at <= until) {
            // After a seek, the landing lay at or before the time: nothing else came before the window.
            Hold(at, haveHeld_ || fromStart_ ? floor : from);
            shown = Shown(Placement::InWindow);
            return Landing::Found;
        }
        if (haveHeld_) {
            KeepPending(at);
            shown = Shown(Placement::Before);
            return Landing::Found;
        }
        Hold(at, kEarliest);
        shown = Shown(Placement::After);
        return Landing::Found;
    }
}

ShownPicture PictureReader::At(std::int64_t time, std::int64_t from, std::int64_t until) {
    if (!EnsureOpen()) {
        ShownPicture none;
        none.failed = true;
        return none;
    }
    if (positioned_ && haveHeld_ && from >= floor_) {
        // The picture asked for again.
        if (heldTime_ >= from && heldTime_ <= until)
            return Shown(Placement::InWindow);
        if (heldTime_ < from) {
            if (havePending_ && pendingTime_ >= from) {
                if (pendingTime_ > until)
                    return Shown(Placement::Before);
                const std::int64_t floor = heldTime_ + 1;
                std::int64_t at = 0;
                NextPicture(at);
                Hold(at, floor);
                return Shown(Placement::InWindow);
            }
            if (!havePending_ && drained_)
                return Shown(Placement::Before);
        }
    }

    const bool ahead = haveHeld_ ? heldTime_ < from : positioned_ && fromStart_ && !startSeen_;
    if (ahead && ReachesForward(time)) {
        ShownPicture shown;
        const Landing landing = DecodeTo(time, from, until, shown);
        if (landing == Landing::Found)
            return shown;
        if (landing == Landing::Failed) {
            positioned_ = false;
            return shown;
        }
    }

    // Seek to the key frame at or before the time where the reader knows it, else to the time
    // itself as a decoding time: demultiplexers without an index seek by decoding times.
    const std::optional<std::int64_t> key = intraOnly_ ? std::nullopt : KeyAtOrBefore(time);
    const bool keyKnown = key.has_value();
    const bool keysKnown = !options_.keyFrames.empty() || indexKeys_;
    std::int64_t aim = key.value_or(time);
    if (!keyKnown && stampsTrusted_)
        aim = time - reorderDelay_;
    const std::int64_t start =
        stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : options_.startTime;
    for (int attempt = 0; attempt <= kSeekAttempts; ++attempt) {
        const std::int64_t back = attempt == 0 ? 0 : Seconds(std::int64_t{1} << (2 * (attempt - 1)));
        const std::int64_t stamp = aim - back;
        // Before the first key frame the index knows of, only the start has the picture.
        const bool toStart =
            attempt == kSeekAttempts || stamp <= start || (keysKnown && !keyKnown && stampsTrusted_);
        if (!Reposition(stamp, toStart)) {
            positioned_ = false;
            ShownPicture none;
            none.failed = true;
            return none;
        }
        lateLimit_ = fromStart_ ? kLatest : time;
        ShownPicture shown;
        const Landing landing = DecodeTo(time, from, until, shown);
        if (landing == Landing::Found)
            return shown;
        if (landing == Landing::Failed || fromStart_) {
            positioned_ = false;
            return shown;
        }
    }
    positioned_ = false;
    return {};
}

ShownPicture PictureReader::Next() {
    if (!EnsureOpen()) {
        ShownPicture none;
        none.failed = true;
        return none;
    }
    if (!positioned_ && !Reposition(0, true))
        return {};
    std::int64_t at = 0;
    if (!NextPicture(at))
        return Shown(haveHeld_ ? Placement::Before : Placement::None);
    Hold(at, haveHeld_ ? heldTime_ + 1 : (fromStart_ ? kEarliest : at));
    return Shown(Placement::InWindow);
}

} // namespace codec

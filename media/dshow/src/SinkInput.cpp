#include "SinkInput.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace dshow {

namespace {

using wintypes::E_FAIL;
using wintypes::S_OK;

// Audio decoders need a few frames before the wanted one (MP3's bit reservoir, AAC's overlap).
constexpr std::int64_t kAudioDecoderPreroll = 2'000'000;
// How much earlier to seek again when a seek landed after the wanted position; the last try
// decodes from the start of the file.
constexpr std::int64_t kLandingPrerolls[] = {kUnitsPerSecond, 5 * kUnitsPerSecond, kEndOfTime};
constexpr int kLandingRetries = static_cast<int>(std::size(kLandingPrerolls));
// Without a key-frame index, video positions up to this far ahead are decoded to rather than sought.
constexpr std::int64_t kForwardDecodeWindow = kUnitsPerSecond;

void LogError(const char* what, int code) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    av_log(nullptr, AV_LOG_WARNING, "DShowReader: %s: %s\n", what, reason);
}

} // namespace

SinkInput::SinkInput(std::string path, StreamInfo info) : path_(std::move(path)), info_(std::move(info)) {
    // A stream that was never positioned plays from its start.
    seekPending_ = true;
}

SinkInput::~SinkInput() = default;

void SinkInput::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    queue_.clear();
    // A stream switched back on starts at the current segment, not where it stopped decoding.
    if (enabled)
        seekPending_ = true;
}

wintypes::HRESULT SinkInput::Position(const Segment& segment, bool seekNow) {
    if (CanContinue(segment) && Continue(segment))
        return S_OK;
    queue_.clear();
    held_.reset();
    ended_ = false;
    segment_ = segment;
    seekPending_ = true;
    landingRetries_ = 0;
    if (seekNow && enabled_ && !Seek(0))
        return E_FAIL;
    return S_OK;
}

void SinkInput::Flush() {
    queue_.clear();
    held_.reset();
    ended_ = false;
    // What was queued is gone: a later position must not count on it.
    consumedUpTo_ = lastFrameTime_;
}

bool SinkInput::CanContinue(const Segment& segment) const {
    if (!IsVideo() || !enabled_ || seekPending_ || !demuxer_ || !decoder_ || !haveFrameTime_)
        return false;
    const std::int64_t first = segment.start - info_.frameDuration / 2;
    // A frame at or before the new start has left already; only a seek brings it back.
    if (first <= consumedUpTo_)
        return false;
    // Everything after the last frame that left is still here (queued or held) or not decoded yet.
    if (first <= lastFrameTime_)
        return true;
    if (ended_ && decoderDrained_)
        return true; // past the end either way
    return !KeyFrameBetween(lastFrameTime_, first);
}

bool SinkInput::KeyFrameBetween(std::int64_t from, std::int64_t to) const {
    AVStream* stream = demuxer_->streams[info_.containerIndex];
    const std::int64_t stamp =
        info_.origin + av_rescale_q(to, AVRational{1, kUnitsPerSecond}, info_.timeBase);
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, stamp, AVSEEK_FLAG_BACKWARD);
    if (key != nullptr && haveLastPacket_)
        return key->timestamp > lastPacketStamp_;
    return to - from > kForwardDecodeWindow;
}

bool SinkInput::Continue(const Segment& segment) {
    const std::int64_t tolerance = info_.frameDuration / 2;
    const std::int64_t first = segment.start - tolerance;
    const std::int64_t last = segment.stop == kEndOfTime ? kEndOfTime : segment.stop - tolerance;
    if (held_)
        queue_.push_back(std::move(*held_));
    held_.reset();
    while (!queue_.empty() && queue_.front().time < first) {
        consumedUpTo_ = std::max(consumedUpTo_, queue_.front().time);
        queue_.pop_front();
    }
    // A retained frame past the new stop ends the segment there; frames after it would be lost,
    // so that case seeks instead.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        if (queue_[i].time < last)
            continue;
        if (i + 1 != queue_.size()) {
            queue_.clear();
            return false;
        }
        held_ = std::move(queue_.back());
        queue_.pop_back();
    }
    segment_ = segment;
    landingRetries_ = 0;
    ended_ = held_.has_value() || (decoderDrained_ && queue_.empty());
    return true;
}

wintypes::HRESULT SinkInput::Peek(const Sample** sample) {
    if (!enabled_)
        return E_FAIL;
    if (seekPending_ && !Seek(0))
        End();
    if (queue_.empty() && !ended_)
        DecodeMore();
    if (queue_.empty())
        return E_FAIL;
    *sample = &queue_.front();
    return S_OK;
}

void SinkInput::Pop() {
    if (queue_.empty())
        return;
    consumedUpTo_ = std::max(consumedUpTo_, queue_.front().time);
    queue_.pop_front();
}

void SinkInput::Consume(std::size_t bytes) {
    if (queue_.empty())
        return;
    Sample& front = queue_.front();
    bytes = std::min(bytes, front.Size());
    front.consumed += bytes;
    if (!IsVideo()) {
        const std::size_t blockAlign = info_.type.waveFormat.nBlockAlign;
        front.firstSample += static_cast<std::int64_t>(bytes / blockAlign);
        front.time = SampleTime(front.firstSample);
    }
    if (front.Size() == 0)
        queue_.pop_front();
}

bool SinkInput::OpenDemuxer() {
    demuxer_ = codec::OpenLocalInput(path_);
    if (!demuxer_)
        return false;
    const int index = info_.containerIndex;
    const AVCodecParameters* expected = info_.parameters.get();
    auto matches = [&] {
        if (index < 0 || static_cast<unsigned>(index) >= demuxer_->nb_streams)
            return false;
        const AVCodecParameters* found = demuxer_->streams[index]->codecpar;
        return found->codec_type == expected->codec_type && found->codec_id == expected->codec_id;
    };
    // Most containers describe their streams in the header; the others need the probing read
    // that opening the file made, and that read gives the same stream order.
    if (!matches() && (avformat_find_stream_info(demuxer_.get(), nullptr) < 0 || !matches())) {
        demuxer_.reset();
        return false;
    }
    for (unsigned i = 0; i < demuxer_->nb_streams; ++i)
        demuxer_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const AVStream* stream = demuxer_->streams[index];
    if (av_cmp_q(stream->time_base, info_.timeBase) != 0) {
        info_.origin = av_rescale_q(info_.origin, info_.timeBase, stream->time_base);
        info_.timeBase = stream->time_base;
    }
    demuxerMoved_ = false;
    fromStart_ = true;
    return true;
}

bool SinkInput::OpenDecoder() {
    decoder_ = codec::Decoder::Open(*info_.parameters, info_.timeBase);
    packet_ = codec::MakePacket();
    frame_ = codec::MakeFrame();
    if (!decoder_ || !packet_ || !frame_) {
        decoder_.reset();
        return false;
    }
    if (!IsVideo()) {
        const wintypes::WAVEFORMATEX& wave = info_.type.waveFormat;
        sound_ = std::make_unique<codec::SoundConverter>(
            codec::SoundTarget{wave.nChannels, static_cast<int>(wave.nSamplesPerSec), 16, 0});
    }
    return true;
}

bool SinkInput::Seek(std::int64_t preroll) {
    seekPending_ = false;
    queue_.clear();
    held_.reset();
    consumedUpTo_ = std::numeric_limits<std::int64_t>::min();
    haveLastPacket_ = false;
    ended_ = false;
    decoderDrained_ = false;
    checkLanding_ = false;
    haveFrameTime_ = false;
    haveNextSample_ = false;
    anchor_ = AV_NOPTS_VALUE;
    pendingStamps_ = {};

    if (!decoder_ && !OpenDecoder())
        return false;
    if (!demuxer_ && !OpenDemuxer())
        return false;

    std::int64_t lead = IsVideo() ? info_.frameDuration / 2 : kAudioDecoderPreroll;
    lead = preroll >= kEndOfTime - lead ? kEndOfTime : lead + preroll;
    const std::int64_t target = lead >= segment_.start ? 0 : segment_.start - lead;

    if (target <= 0 && !demuxerMoved_)
        return true; // already at the start, with nothing decoded yet

    ++seekCount_;
    ++seekGeneration_;
    std::int64_t timestamp = info_.origin + av_rescale_q(target, AVRational{1, kUnitsPerSecond}, info_.timeBase);
    if (IsVideo() && !stampsTrusted_) {
        // Frames are numbered from the key frame at or before the target: the frames of the
        // packets from there on are shown at exactly those packets' stamps. Decoding starts one key
        // frame earlier, so that pictures shown before that key frame but stored after it (an open
        // group of pictures) have the pictures they refer to.
        AVStream* stream = demuxer_->streams[info_.containerIndex];
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, timestamp, AVSEEK_FLAG_BACKWARD);
        if (key != nullptr) {
            anchor_ = key->timestamp;
            const AVIndexEntry* earlier =
                avformat_index_get_entry_from_timestamp(stream, key->timestamp - 1, AVSEEK_FLAG_BACKWARD);
            timestamp = earlier != nullptr ? earlier->timestamp : key->timestamp;
        }
    }
    const int result = av_seek_frame(demuxer_.get(), info_.containerIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        // A container that cannot seek is read again from its start, which is slow but exact.
        LogError("seek failed, decoding from the start", result);
        anchor_ = AV_NOPTS_VALUE;
        demuxer_.reset();
        if (!OpenDemuxer())
            return false;
    } else {
        demuxerMoved_ = target > 0;
        fromStart_ = target <= 0;
        checkLanding_ = target > 0;
    }
    decoder_->Flush();
    // Whatever the resampler still holds belongs to the old position.
    if (sound_)
        sound_->Reset();
    return true;
}

void SinkInput::DecodeMore() {
    if (!decoder_ || !demuxer_) {
        End();
        return;
    }
    while (queue_.empty() && !ended_) {
        if (decoderDrained_) {
            End();
            break;
        }
        // The input has ended: what the decoder still holds comes out.
        if (decoder_->Draining()) {
            Receive();
            continue;
        }
        const int read = av_read_frame(demuxer_.get(), packet_.get());
        if (read < 0) {
            if (read != AVERROR_EOF)
                LogError("reading stopped early", read);
            Drain();
            continue;
        }
        demuxerMoved_ = true;
        if (packet_->stream_index != info_.containerIndex) {
            av_packet_unref(packet_.get());
            continue;
        }
        const std::int64_t stamp = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
        if (stamp != AV_NOPTS_VALUE) {
            lastPacketStamp_ = stamp;
            haveLastPacket_ = true;
        }
        if (IsVideo())
            TagPacket();
        const int generation = seekGeneration_;
        codec::Sent sent = decoder_->Send(*packet_);
        if (sent == codec::Sent::Full) {
            Receive();
            // A seek made while receiving leaves this packet behind the new position.
            if (generation != seekGeneration_) {
                av_packet_unref(packet_.get());
                continue;
            }
            sent = decoder_->Send(*packet_);
        }
        if (sent == codec::Sent::Accepted && IsVideo() && !stampsTrusted_)
            PendStamp(packet_->pts);
        av_packet_unref(packet_.get());
        // A damaged packet costs its own frames only; decoding goes on with the next one.
        if (sent == codec::Sent::Refused)
            av_log(nullptr, AV_LOG_WARNING, "DShowReader: packet refused by the decoder\n");
        Receive();
    }
}

void SinkInput::Drain() {
    decoder_->Drain();
    Receive();
}

void SinkInput::Receive() {
    for (;;) {
        const codec::Decoded got = decoder_->Receive(*frame_);
        if (got == codec::Decoded::Again)
            return;
        if (got == codec::Decoded::End) {
            decoderDrained_ = true;
            if (sound_ && !ended_) {
                pcm_.clear();
                const int tail = sound_->Drain(pcm_);
                if (tail > 0)
                    QueueAudio(pcm_.data(), tail);
            }
            return;
        }
        if (got == codec::Decoded::Damaged) {
            av_log(nullptr, AV_LOG_WARNING, "DShowReader: frame could not be decoded\n");
            continue;
        }
        if (IsVideo())
            TakeVideo(frame_.get());
        else
            TakeAudio(frame_.get());
        av_frame_unref(frame_.get());
        if (ended_)
            return;
    }
}

std::int64_t SinkInput::MediaTime(std::int64_t timestamp) const {
    return av_rescale_q_rnd(timestamp - info_.origin, info_.timeBase, AVRational{1, kUnitsPerSecond},
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t SinkInput::SampleTime(std::int64_t sample) const {
    return av_rescale_rnd(sample, kUnitsPerSecond, info_.type.waveFormat.nSamplesPerSec, AV_ROUND_DOWN);
}

bool SinkInput::LandedLate(std::int64_t frameStart) {
    bool late;
    if (IsVideo()) {
        late = frameStart > segment_.start + info_.frameDuration / 2;
    } else {
        const std::int64_t wanted = av_rescale_rnd(segment_.start, info_.type.waveFormat.nSamplesPerSec,
                                                   kUnitsPerSecond, AV_ROUND_UP);
        late = frameStart > wanted;
    }
    if (!late || landingRetries_ >= kLandingRetries)
        return false;
    const std::int64_t preroll = kLandingPrerolls[landingRetries_++];
    if (!Seek(preroll))
        End();
    return true;
}

void SinkInput::TagPacket() {
    // A container that leaves presentation times out (AVI, whose packets carry only their place in
    // the file) is untrusted from its first such packet on. Its packets are tagged with that place,
    // which the decoder hands on with each packet's own picture.
    if (packet_->pts == AV_NOPTS_VALUE && packet_->dts != AV_NOPTS_VALUE)
        stampsTrusted_ = false;
    if (!stampsTrusted_ && packet_->dts != AV_NOPTS_VALUE)
        packet_->pts = packet_->dts;
}

void SinkInput::PendStamp(std::int64_t tag) {
    if (tag == AV_NOPTS_VALUE)
        return;
    if (anchor_ == AV_NOPTS_VALUE)
        anchor_ = tag;
    if (tag >= anchor_)
        pendingStamps_.push(tag);
}

std::optional<std::int64_t> SinkInput::UntrustedStamp(const AVFrame* frame) {
    // Pictures leave the decoder in the order they are shown, one per packet, and the packets from
    // the anchor on are shown at exactly their stamps: each picture takes the smallest stamp not yet
    // taken. Pictures of packets before the anchor are shown before it and are not wanted.
    if (frame->pts != AV_NOPTS_VALUE && anchor_ != AV_NOPTS_VALUE && frame->pts < anchor_)
        return std::nullopt;
    if (pendingStamps_.empty())
        return frame->pts;
    const std::int64_t stamp = pendingStamps_.top();
    pendingStamps_.pop();
    return stamp;
}

void SinkInput::TakeVideo(const AVFrame* frame) {
    std::int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (!stampsTrusted_) {
        const std::optional<std::int64_t> shown = UntrustedStamp(frame);
        if (!shown)
            return;
        stamp = *shown;
    }
    std::int64_t time;
    if (stamp != AV_NOPTS_VALUE)
        time = MediaTime(stamp);
    else if (haveFrameTime_)
        time = lastFrameTime_ + info_.frameDuration;
    else
        time = fromStart_ ? 0 : segment_.start;
    lastFrameTime_ = time;
    haveFrameTime_ = true;

    if (checkLanding_) {
        checkLanding_ = false;
        if (LandedLate(time))
            return;
    }
    // Frames are matched to the segment to the nearest frame, so rounding in a caller's frame
    // arithmetic never shifts it by one.
    const std::int64_t tolerance = info_.frameDuration / 2;
    if (time < segment_.start - tolerance) {
        consumedUpTo_ = std::max(consumedUpTo_, time);
        return;
    }

    const wintypes::BITMAPINFOHEADER& bitmap = info_.type.videoInfo.bmiHeader;
    const int width = bitmap.biWidth;
    const int height = bitmap.biHeight < 0 ? -bitmap.biHeight : bitmap.biHeight;
    const bool alpha = info_.type.subtype == DS_MEDIASUBTYPE_ARGB32;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
    Sample sample;
    sample.time = time;
    sample.data.resize(rowBytes * static_cast<std::size_t>(height));
    const codec::PictureTarget target{sample.data.data(), static_cast<int>(rowBytes), width, height,
                                      alpha ? codec::PixelLayout::BGRA : codec::PixelLayout::BGR};
    if (!picture_.Convert(*frame, target)) {
        av_log(nullptr, AV_LOG_WARNING, "DShowReader: no conversion from pixel format %d\n", frame->format);
        return;
    }
    if (segment_.stop != kEndOfTime && time >= segment_.stop - tolerance) {
        held_ = std::move(sample);
        End();
        return;
    }
    queue_.push_back(std::move(sample));
}

void SinkInput::TakeAudio(const AVFrame* frame) {
    const int rate = static_cast<int>(info_.type.waveFormat.nSamplesPerSec);
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return;

    pcm_.clear();
    const int converted = sound_->Convert(*frame, pcm_);
    if (converted < 0) {
        av_log(nullptr, AV_LOG_WARNING, "DShowReader: no conversion from sample format %d\n", frame->format);
        return;
    }

    if (!haveNextSample_) {
        const std::int64_t stamp =
            frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        std::int64_t first;
        if (stamp != AV_NOPTS_VALUE)
            first = av_rescale_q_rnd(stamp - info_.origin, info_.timeBase, AVRational{1, rate},
                                     static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        else
            first = fromStart_ ? 0 : av_rescale_rnd(segment_.start, rate, kUnitsPerSecond, AV_ROUND_UP);
        // From here on samples are counted, which keeps blocks gapless whatever their stamps say.
        nextSample_ = first;
        haveNextSample_ = true;
        if (checkLanding_) {
            checkLanding_ = false;
            if (LandedLate(first))
                return;
        }
    }
    if (converted > 0)
        QueueAudio(pcm_.data(), converted);
}

void SinkInput::QueueAudio(const std::uint8_t* pcm, int samples) {
    const wintypes::WAVEFORMATEX& wave = info_.type.waveFormat;
    const std::size_t blockAlign = wave.nBlockAlign;
    const std::int64_t wanted =
        av_rescale_rnd(segment_.start, wave.nSamplesPerSec, kUnitsPerSecond, AV_ROUND_UP);
    const std::int64_t stop = segment_.stop == kEndOfTime ? kEndOfTime
                                                          : av_rescale_rnd(segment_.stop, wave.nSamplesPerSec,
                                                                           kUnitsPerSecond, AV_ROUND_UP);
    const std::int64_t first = nextSample_;
    const std::int64_t last = first + samples;
    nextSample_ = last;

    const std::int64_t from = std::max(first, wanted);
    const std::int64_t to = std::min(last, stop);
    if (to > from) {
        Sample sample;
        sample.firstSample = from;
        sample.time = SampleTime(from);
        sample.data.assign(pcm + static_cast<std::size_t>(from - first) * blockAlign,
                           pcm + static_cast<std::size_t>(to - first) * blockAlign);
        queue_.push_back(std::move(sample));
    }
    if (stop != kEndOfTime && last >= stop)
        End();
}

void SinkInput::End() {
    ended_ = true;
}

} // namespace dshow

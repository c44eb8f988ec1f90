/*
 * Decodes one stream of a file into a queue of timed samples, limited to the segment last set by
 * Position. Peek fills the queue on demand, and Pop and Consume take from it. Video goes through a
 * picture reader that finds and converts one frame at a time. Audio runs its own loop of demuxer,
 * decoder and sound converter, where Seek prepares the state, DecodeMore feeds packets and
 * QueueAudio trims the result by sample count. Both paths share the queue and the ended flag,
 * which stops decoding but leaves queued samples to be fetched.
 */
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
// How much earlier to seek audio again when a seek landed after the wanted position; the last try
// decodes from the start of the file.
constexpr std::int64_t kLandingPrerolls[] = {kUnitsPerSecond, 5 * kUnitsPerSecond, kEndOfTime};
constexpr int kLandingRetries = static_cast<int>(std::size(kLandingPrerolls));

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

// Setting the current state again returns before the queue is cleared, so samples waiting there
// survive a redundant call.
void SinkInput::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    queue_.clear();
    // A stream switched back on starts at the current segment, not where it stopped decoding.
    if (enabled) {
        seekPending_ = true;
        videoFromSegment_ = true;
    }
}

wintypes::HRESULT SinkInput::Position(const Segment& segment, bool seekNow) {
    queue_.clear();
    ended_ = false;
    segment_ = segment;
    seekPending_ = true;
    // Every new position gets the full set of earlier seeks again.
    landingRetries_ = 0;
    if (IsVideo()) {
        // The picture reader decides whether to seek when the picture is asked for.
        videoFromSegment_ = true;
        seekPending_ = false;
        // An immediate seek decodes the first picture into the queue, where the next Peek finds
        // it. A segment that holds no picture is still a success here.
        return seekNow && enabled_ && !NextVideo() ? E_FAIL : S_OK;
    }
    if (seekNow && enabled_ && !Seek(0))
        return E_FAIL;
    return S_OK;
}

// Only queued samples are dropped. The segment and the read position stay, so decoding goes on
// after them instead of repeating them.
void SinkInput::Flush() {
    queue_.clear();
    ended_ = false;
}

int SinkInput::SeekCount() const {
    return IsVideo() ? (pictures_ ? pictures_->Statistics().seeks : 0) : seekCount_;
}

// The sample stays owned by the queue, so the pointer holds only until that sample is popped,
// fully consumed or cleared by Position, Flush, SetEnabled or a seek. Peeking again without taking
// it gives the same one. E_FAIL stands for a disabled stream, the end of the segment and a failure
// alike.
wintypes::HRESULT SinkInput::Peek(const Sample** sample) {
    if (!enabled_)
        return E_FAIL;
    if (IsVideo()) {
        if (queue_.empty() && !ended_)
            NextVideo();
    } else {
        // Seek clears the pending flag before it can fail, so a failed seek ends the stream and is
        // not tried again on every Peek.
        if (seekPending_ && !Seek(0))
            End();
        if (queue_.empty() && !ended_)
            DecodeMore();
    }
    if (queue_.empty())
        return E_FAIL;
    *sample = &queue_.front();
    return S_OK;
}

void SinkInput::Pop() {
    if (!queue_.empty())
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
        // The time is worked out afresh from the sample count, so truncation does not add up over
        // many small reads. At 44100 Hz with 4-byte blocks, taking 400 bytes moves the sample on
        // by 100.
        front.time = SampleTime(front.firstSample);
    }
    if (front.Size() == 0)
        queue_.pop_front();
}

codec::FormatContextPtr SinkInput::OpenStream() {
    codec::FormatContextPtr demuxer = codec::OpenLocalInput(path_);
    if (!demuxer)
        return nullptr;
    const int index = info_.containerIndex;
    const AVCodecParameters* expected = info_.parameters.get();
    // The index alone does not prove that this is the stream described when the file was first
    // examined, so media type and codec must agree too.
    auto matches = [&] {
        if (index < 0 || static_cast<unsigned>(index) >= demuxer->nb_streams)
            return false;
        const AVCodecParameters* found = demuxer->streams[index]->codecpar;
        return found->codec_type == expected->codec_type && found->codec_id == expected->codec_id;
    };
    // Most containers describe their streams in the header; the others need the probing read
    // that opening the file made, and that read gives the same stream order.
    if (!matches() && (avformat_find_stream_info(demuxer.get(), nullptr) < 0 || !matches()))
        return nullptr;
    for (unsigned i = 0; i < demuxer->nb_streams; ++i)
        demuxer->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const AVStream* stream = demuxer->streams[index];
    if (av_cmp_q(stream->time_base, info_.timeBase) != 0) {
        // The origin must be converted while the old time base is still stored. For example, 90000
        // in units of 1/90000 becomes 1000 in units of 1/1000.
        info_.origin = av_rescale_q(info_.origin, info_.timeBase, stream->time_base);
        info_.timeBase = stream->time_base;
    }
    return demuxer;
}

// Counterpart of MediaTime: with an origin of 1000 and a time base of 1/1000, media time 5,000,000
// (half a second) gives stamp 1500. The caller picks the rounding, because a lower bound must
// round up while a nearest match must not.
std::int64_t SinkInput::StampOf(std::int64_t mediaTime, AVRounding rounding) const {
    return info_.origin + av_rescale_q_rnd(mediaTime, AVRational{1, kUnitsPerSecond}, info_.timeBase,
                                           static_cast<AVRounding>(rounding | AV_ROUND_PASS_MINMAX));
}

// Queues at most one picture. False means that the file could not be opened or that reading failed
// without giving a frame; reaching the end of the segment returns true with the queue left empty.
bool SinkInput::NextVideo() {
    if (!pictures_)
        pictures_ = std::make_unique<codec::PictureReader>(
            [this] { return OpenStream(); }, info_.containerIndex, codec::PictureReaderOptions{});
    // Frames are matched to the segment to the nearest frame, so rounding in a caller's frame
    // arithmetic never shifts it by one: the first picture from half a frame before the start.
    const std::int64_t tolerance = info_.frameDuration / 2;
    codec::ShownPicture shown;
    if (videoFromSegment_) {
        videoFromSegment_ = false;
        // Opening comes before any use of the origin or time base below, since OpenStream may
        // replace both.
        if (!pictures_->OpenFile()) {
            End();
            return false;
        }
        // The time base is the stream's own from here on.
        pictures_->SetStartTime(info_.origin);
        // A duration that rounds to zero ticks, or is unknown, is raised to one tick.
        pictures_->SetFrameDuration(std::max<std::int64_t>(
            av_rescale_q(info_.frameDuration, AVRational{1, kUnitsPerSecond}, info_.timeBase), 1));
        // At 25 frames per second the tolerance is 200,000, so a start of 4,000,000 accepts a
        // picture stamped from 3,800,000 on.
        const std::int64_t from = segment_.start - tolerance;
        shown = pictures_->At(StampOf(segment_.start, AV_ROUND_NEAR_INF), StampOf(from, AV_ROUND_UP),
                              codec::PictureReader::kLatest);
    } else {
        shown = pictures_->Next();
    }
    // Nothing at or after the start: the stream has ended before it (or cannot be read on).
    if (shown.frame == nullptr || shown.placement == codec::Placement::Before) {
        if (shown.failed)
            av_log(nullptr, AV_LOG_WARNING, "DShowReader: reading stopped early\n");
        End();
        return shown.frame != nullptr || !shown.failed;
    }
    const std::int64_t time = MediaTime(shown.time);
    // The stop is exclusive and uses the same tolerance: with 25 frames per second and a stop of
    // 4,400,000, the picture at 4,000,000 is delivered and one at 4,399,999 is not. Adjoining
    // segments therefore do not both deliver the frame at their border.
    if (segment_.stop != kEndOfTime && time >= segment_.stop - tolerance) {
        End();
        return true;
    }

    const wintypes::BITMAPINFOHEADER& bitmap = info_.type.videoInfo.bmiHeader;
    const int width = bitmap.biWidth;
    // The sign of the height only gives the row order, so the buffer is sized by its magnitude.
    const int height = bitmap.biHeight < 0 ? -bitmap.biHeight : bitmap.biHeight;
    const bool alpha = info_.type.subtype == DS_MEDIASUBTYPE_ARGB32;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
    Sample sample;
    sample.time = time;
    sample.data.resize(rowBytes * static_cast<std::size_t>(height));
    const codec::PictureTarget target{sample.data.data(), static_cast<int>(rowBytes), width, height,
                                      alpha ? codec::PixelLayout::BGRA : codec::PixelLayout::BGR};
    if (!picture_.Convert(*shown.frame, target)) {
        av_log(nullptr, AV_LOG_WARNING, "DShowReader: no conversion from pixel format %d\n",
               shown.frame->format);
        End();
        return true;
    }
    queue_.push_back(std::move(sample));
    return true;
}

bool SinkInput::OpenDemuxer() {
    demuxer_ = OpenStream();
    demuxerMoved_ = false;
    fromStart_ = true;
    return demuxer_ != nullptr;
}

bool SinkInput::OpenDecoder() {
    decoder_ = codec::Decoder::Open(*info_.parameters, info_.timeBase);
    packet_ = codec::MakePacket();
    frame_ = codec::MakeFrame();
    if (!decoder_ || !packet_ || !frame_) {
        // Seek tests only the decoder, so dropping it here makes a later seek retry the whole
        // setup and not run on without a packet or frame.
        decoder_.reset();
        return false;
    }
    const wintypes::WAVEFORMATEX& wave = info_.type.waveFormat;
    sound_ = std::make_unique<codec::SoundConverter>(
        codec::SoundTarget{wave.nChannels, static_cast<int>(wave.nSamplesPerSec), 16, 0});
    return true;
}

// Prepares decoding from ahead of the segment start; preroll is added to the decoder's usual lead.
// State from the old position is reset first, so that even a failed seek leaves no stale samples
// or sample count behind.
bool SinkInput::Seek(std::int64_t preroll) {
    seekPending_ = false;
    queue_.clear();
    ended_ = false;
    decoderDrained_ = false;
    checkLanding_ = false;
    haveNextSample_ = false;

    if (!decoder_ && !OpenDecoder())
        return false;
    if (!demuxer_ && !OpenDemuxer())
        return false;

    std::int64_t lead = kAudioDecoderPreroll;
    // The sum is capped because adding to kEndOfTime would overflow. For a start of 30,000,000, no
    // preroll gives target 28,000,000, a one-second preroll gives 18,000,000, and kEndOfTime gives
    // 0.
    lead = preroll >= kEndOfTime - lead ? kEndOfTime : lead + preroll;
    const std::int64_t target = lead >= segment_.start ? 0 : segment_.start - lead;

    if (target <= 0 && !demuxerMoved_)
        return true; // already at the start, with nothing decoded yet

    ++seekCount_;
    // DecodeMore compares this number to notice a seek made while it was receiving frames.
    ++seekGeneration_;
    const std::int64_t timestamp =
        info_.origin + av_rescale_q(target, AVRational{1, kUnitsPerSecond}, info_.timeBase);
    const int result = av_seek_frame(demuxer_.get(), info_.containerIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        // A container that cannot seek is read again from its start, which is slow but exact.
        LogError("seek failed, decoding from the start", result);
        demuxer_.reset();
        // The reopened demuxer reads from the start, so the landing check stays off.
        if (!OpenDemuxer())
            return false;
    } else {
        demuxerMoved_ = target > 0;
        fromStart_ = target <= 0;
        checkLanding_ = target > 0;
    }
    // Without this, frames buffered before the seek would come out and be counted as the new
    // position's.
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
    // One packet may yield nothing to queue, as with preroll before the segment, so reading goes
    // on until a sample is queued or the stream ends.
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
            // A read error is handled like the end of the file, so audio already inside the
            // decoder is still delivered.
            Drain();
            continue;
        }
        // Packets of other streams count as well, since they too move the demuxer off its start
        // and make a later return there need a real seek.
        demuxerMoved_ = true;
        if (packet_->stream_index != info_.containerIndex) {
            av_packet_unref(packet_.get());
            continue;
        }
        const int generation = seekGeneration_;
        codec::Sent sent = decoder_->Send(*packet_);
        if (sent == codec::Sent::Full) {
            // A full decoder has not taken the packet, so its frames are fetched first and the
            // same packet is sent again.
            Receive();
            // A seek made while receiving leaves this packet behind the new position.
            if (generation != seekGeneration_) {
                av_packet_unref(packet_.get());
                continue;
            }
            sent = decoder_->Send(*packet_);
        }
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
            // The resampler may hold back a few last samples; they are fetched only if the segment
            // has not already reached its stop.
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

// Rounding down pairs with the rounding up used for segment bounds: at 44100 Hz sample 1 has time
// 226, and a segment starting at 226 maps back to sample 1.
std::int64_t SinkInput::SampleTime(std::int64_t sample) const {
    return av_rescale_rnd(sample, kUnitsPerSecond, info_.type.waveFormat.nSamplesPerSec, AV_ROUND_DOWN);
}

// True means that a new seek was started or the stream ended, so the caller must drop the block it
// holds. Each retry goes back further, and once they are used up the late position is accepted.
bool SinkInput::LandedLate(std::int64_t firstSample) {
    const std::int64_t wanted =
        av_rescale_rnd(segment_.start, info_.type.waveFormat.nSamplesPerSec, kUnitsPerSecond, AV_ROUND_UP);
    if (firstSample <= wanted || landingRetries_ >= kLandingRetries)
        return false;
    const std::int64_t preroll = kLandingPrerolls[landingRetries_++];
    if (!Seek(preroll))
        End();
    return true;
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

    // Only the first block after a seek is placed by its stamp. Without a stamp it is taken as
    // sample 0 when reading began at the start of the file, and otherwise as the first sample of
    // the segment.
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
            // Cleared before the call because the seek inside it may set the flag again for the
            // next landing.
            checkLanding_ = false;
            if (LandedLate(first))
                return;
        }
    }
    if (converted > 0)
        QueueAudio(pcm_.data(), converted);
}

// Cuts a block to the segment. At 48000 Hz with a start of one second, a block of 1024 samples
// from 47500 loses its first 500, and samples 48000 to 48523 are queued.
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
    // The count advances even when the whole block lies outside the segment, because preroll
    // samples also place the ones that follow.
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

#include "MCImporterTracks.h"

#include <algorithm>
#include <cstring>

namespace codecsdk {

namespace {

constexpr int kMaxPacketsWithoutFrame = 1000;
// Decoders of lapped and bit-reservoir codecs need some blocks before a repositioned start to give
// the same samples as a continuous decode; the first second is always decoded from the start.
constexpr int kRepositionAttempts = 4;

} // namespace

MCImporter::AudioTrack::AudioTrack(MCSource source, const MCAudioDescription& description,
                                   std::int64_t firstPts)
    : source_(std::move(source)), rate_(description.sampleRate),
      frameBytes_(description.bitsPerSample / 8 * description.channels), firstPts_(firstPts),
      described_(description.sampleCount),
      sound_(codec::SoundTarget{description.channels, static_cast<int>(description.sampleRate),
                                description.bitsPerSample == 24 ? 24 : 16, 0}) {}

MCImporter::AudioTrack::~AudioTrack() = default;

std::int64_t MCImporter::AudioTrack::BufferEnd() const {
    return bufferStart_ + static_cast<std::int64_t>(buffer_.size() / static_cast<std::size_t>(frameBytes_));
}

bool MCImporter::AudioTrack::EnsureOpen() {
    if (decoder_)
        return true;
    if (frameBytes_ <= 0 || rate_ == 0)
        return false;
    if (!OpenTrack(source_, context_, stream_, decoder_))
        return false;
    packet_ = codec::MakePacket();
    frame_ = codec::MakeFrame();
    positioned_ = false;
    return packet_ && frame_;
}

bool MCImporter::AudioTrack::Append(const AVFrame& frame) {
    if (frame.nb_samples <= 0 || frame.sample_rate <= 0)
        return true;
    // Only sample format and interleaving change here (and the rate, should a stream change it
    // part-way); the channel count stays the described one.
    converted_.clear();
    const int produced = sound_.Convert(frame, converted_);
    if (produced < 0)
        return false;

    std::int64_t skip = 0;
    if (!positioned_) {
        if (fromStart_) {
            // Whatever the time stamps say, the first sample decoded from the start is sample 0.
            bufferStart_ = 0;
        } else {
            const std::int64_t pts = frame.best_effort_timestamp;
            bufferStart_ = pts == AV_NOPTS_VALUE ? 0
                                                 : av_rescale_q(pts - firstPts_, stream_->time_base,
                                                                AVRational{1, static_cast<int>(rate_)});
            if (bufferStart_ < 0) {
                skip = -bufferStart_;
                bufferStart_ = 0;
            }
        }
        positioned_ = true;
    }
    if (skip >= produced)
        return true;
    buffer_.insert(buffer_.end(), converted_.begin() + static_cast<std::ptrdiff_t>(skip * frameBytes_),
                   converted_.end());
    return true;
}

bool MCImporter::AudioTrack::DecodeMore() {
    int packetsWithoutFrame = 0;
    int refused = 0;
    for (;;) {
        const codec::Decoded received = decoder_->Receive(*frame_);
        if (received == codec::Decoded::Frame) {
            const bool appended = Append(*frame_);
            av_frame_unref(frame_.get());
            if (!appended)
                failed_ = true;
            return appended;
        }
        if (received == codec::Decoded::End) {
            // A file that cannot be read on has no samples past the failure.
            ended_ = true;
            failed_ = failed_ || readFailed_;
            return false;
        }
        if (++packetsWithoutFrame > kMaxPacketsWithoutFrame) {
            failed_ = true;
            return false;
        }
        // A damaged block is skipped, as players do.
        if (received == codec::Decoded::Damaged)
            continue;
        const int read = av_read_frame(context_.get(), packet_.get());
        if (read < 0) {
            fileEnded_ = true;
            readFailed_ = read != AVERROR_EOF;
            decoder_->Drain();
            continue;
        }
        if (packet_->stream_index == source_.streamIndex) {
            // Damaged blocks are skipped; a run of nothing but damage ends the read.
            if (decoder_->Send(*packet_) == codec::Sent::Refused && ++refused > kMaxPacketsWithoutFrame) {
                av_packet_unref(packet_.get());
                failed_ = true;
                return false;
            }
        }
        av_packet_unref(packet_.get());
    }
}

void MCImporter::AudioTrack::Reposition(std::int64_t start) {
    const std::int64_t preroll = std::max<std::int64_t>(rate_ / 10, 4096);
    for (int attempt = 0; attempt < kRepositionAttempts; ++attempt) {
        const std::int64_t want = start - preroll * (std::int64_t{1} << (2 * attempt));
        fromStart_ = want <= static_cast<std::int64_t>(rate_) || attempt == kRepositionAttempts - 1;
        buffer_.clear();
        positioned_ = false;
        ended_ = false;
        failed_ = false;
        fileEnded_ = false;
        readFailed_ = false;
        sound_.Reset();

        if (!fromStart_) {
            const std::int64_t pts =
                firstPts_ + av_rescale_q(want, AVRational{1, static_cast<int>(rate_)}, stream_->time_base);
            if (av_seek_frame(context_.get(), source_.streamIndex, pts, AVSEEK_FLAG_BACKWARD) < 0)
                fromStart_ = true;
        }
        if (fromStart_) {
            // A fresh demultiplexer: seeking to the start time would skip the priming blocks some
            // containers place before it, and some elementary streams cannot seek at all.
            decoder_.reset();
            context_.reset();
            if (!EnsureOpen()) {
                failed_ = true;
                positioned_ = true;
                bufferStart_ = start;
                return;
            }
        }
        if (decoder_)
            decoder_->Flush();

        while (!positioned_ && DecodeMore()) {
        }
        if (!positioned_) {
            // Nothing decodes from here on: the rest of the stream reads as silence (or fails).
            positioned_ = true;
            bufferStart_ = start;
            return;
        }
        if (bufferStart_ <= start || fromStart_)
            break;
    }
    if (bufferStart_ > start) {
        // The decoder's first sample lies after the wanted one; the gap reads as silence when it is
        // short, and as a failure when the time stamps make no sense.
        const std::int64_t gap = bufferStart_ - start;
        if (gap > static_cast<std::int64_t>(rate_)) {
            failed_ = true;
            buffer_.clear();
            bufferStart_ = start;
            return;
        }
        buffer_.insert(buffer_.begin(), static_cast<std::size_t>(gap) * static_cast<std::size_t>(frameBytes_),
                       0);
        bufferStart_ = start;
    }
}

std::int64_t MCImporter::AudioTrack::Read(std::uint8_t* buffer, std::int64_t start, int count) {
    if (buffer == nullptr || count <= 0 || start < 0 || !EnsureOpen())
        return -1;
    const std::int64_t end = start + count;
    // A short step forwards is decoded through; anything else repositions.
    if (!positioned_ || failed_ || start < bufferStart_ ||
        start > BufferEnd() + static_cast<std::int64_t>(rate_))
        Reposition(start);
    while (BufferEnd() < end && !ended_ && !failed_)
        DecodeMore();

    std::int64_t delivered = 0;
    const std::int64_t available = std::clamp<std::int64_t>(BufferEnd() - start, 0, count);
    if (available > 0) {
        std::memcpy(buffer,
                    buffer_.data() + static_cast<std::size_t>(start - bufferStart_) *
                                         static_cast<std::size_t>(frameBytes_),
                    static_cast<std::size_t>(available) * static_cast<std::size_t>(frameBytes_));
        delivered = available;
    }
    if (delivered < count) {
        // The decoder has ended a little before the described length (codec padding that the
        // container trims): that tail reads as silence, so that the whole described length can be
        // read. Sound missing from further back (a truncated file) cannot be read.
        const std::int64_t tail = std::max<std::int64_t>(rate_ / 10, 1);
        if (!ended_ || failed_ || BufferEnd() + tail < static_cast<std::int64_t>(described_))
            return -1;
        std::memset(buffer + static_cast<std::size_t>(delivered) * static_cast<std::size_t>(frameBytes_), 0,
                    static_cast<std::size_t>(count - delivered) * static_cast<std::size_t>(frameBytes_));
        delivered = count;
    }
    // What has been handed out is not kept: reads go forwards.
    const std::int64_t drop =
        std::clamp<std::int64_t>(std::min(end, BufferEnd()) - bufferStart_, 0, BufferEnd() - bufferStart_);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop * frameBytes_));
    bufferStart_ += drop;
    return delivered;
}

} // namespace codecsdk

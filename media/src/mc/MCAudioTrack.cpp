#include "mc/MCImporterTracks.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstring>

namespace kstw::media {

namespace {

constexpr int kMaxPacketsWithoutFrame = 1000;
// Decoders of lapped and bit-reservoir codecs need some blocks before a repositioned start to give
// the same samples as a continuous decode; the first second is always decoded from the start.
constexpr int kRepositionAttempts = 4;

} // namespace

MCImporter::AudioTrack::AudioTrack(MCSource source, const MCAudioDescription& description,
                                   std::int64_t firstPts)
    : source_(std::move(source)), rate_(description.sampleRate), channels_(description.channels),
      bits_(description.bitsPerSample), frameBytes_(description.bitsPerSample / 8 * description.channels),
      firstPts_(firstPts) {}

MCImporter::AudioTrack::~AudioTrack() {
    av_channel_layout_uninit(&resamplerLayout_);
}

std::int64_t MCImporter::AudioTrack::BufferEnd() const {
    return bufferStart_ + static_cast<std::int64_t>(buffer_.size() / static_cast<std::size_t>(frameBytes_));
}

bool MCImporter::AudioTrack::EnsureOpen() {
    if (decoder_)
        return true;
    if (frameBytes_ <= 0 || rate_ == 0)
        return false;
    if (!OpenTrack(source_, 1, 0, context_, stream_, decoder_))
        return false;
    packet_ = codec::MakePacket();
    frame_ = codec::MakeFrame();
    positioned_ = false;
    return packet_ && frame_;
}

bool MCImporter::AudioTrack::ConfigureResampler(const AVFrame& frame) {
    // Only sample format and interleaving change here (and the rate, should a stream change it
    // part-way); the channel count stays the described one.
    if (resampler_ && frame.format == resamplerFormat_ && frame.sample_rate == resamplerRate_ &&
        av_channel_layout_compare(&frame.ch_layout, &resamplerLayout_) == 0)
        return true;
    resampler_.reset();
    av_channel_layout_uninit(&resamplerLayout_);

    AVChannelLayout input{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0)
        av_channel_layout_default(&input,
                                  frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : channels_);
    else if (av_channel_layout_copy(&input, &frame.ch_layout) < 0)
        return false;
    AVChannelLayout output{};
    if (input.nb_channels == channels_)
        av_channel_layout_copy(&output, &input);
    else
        av_channel_layout_default(&output, channels_);

    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(
        &resampler, &output, bits_ == 24 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16, static_cast<int>(rate_),
        &input, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&output);
    if (made < 0 || resampler == nullptr || swr_init(resampler) < 0) {
        swr_free(&resampler);
        av_channel_layout_uninit(&input);
        return false;
    }
    resampler_.reset(resampler);
    resamplerFormat_ = frame.format;
    resamplerRate_ = frame.sample_rate;
    av_channel_layout_copy(&resamplerLayout_, &frame.ch_layout);
    av_channel_layout_uninit(&input);
    return true;
}

bool MCImporter::AudioTrack::Append(const AVFrame& frame) {
    if (frame.nb_samples <= 0 || frame.sample_rate <= 0)
        return true;
    if (!ConfigureResampler(frame))
        return false;
    const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity < 0)
        return false;
    const int sampleBytes = bits_ == 24 ? 4 : 2;
    converted_.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels_ * sampleBytes));
    std::uint8_t* out = converted_.data();
    const int produced = swr_convert(resampler_.get(), &out, capacity,
                                     const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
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

    const std::size_t keep = static_cast<std::size_t>(produced - skip);
    const std::size_t offset = buffer_.size();
    buffer_.resize(offset + keep * static_cast<std::size_t>(frameBytes_));
    std::uint8_t* target = buffer_.data() + offset;
    if (bits_ == 24) {
        // Little-endian 24-bit: the top three bytes of each 32-bit sample.
        const auto* source = reinterpret_cast<const std::uint8_t*>(converted_.data()) +
                             static_cast<std::size_t>(skip) * static_cast<std::size_t>(channels_) * 4;
        const std::size_t samples = keep * static_cast<std::size_t>(channels_);
        for (std::size_t i = 0; i < samples; ++i) {
            target[3 * i] = source[4 * i + 1];
            target[3 * i + 1] = source[4 * i + 2];
            target[3 * i + 2] = source[4 * i + 3];
        }
    } else {
        std::memcpy(target,
                    converted_.data() +
                        static_cast<std::size_t>(skip) * static_cast<std::size_t>(frameBytes_),
                    keep * static_cast<std::size_t>(frameBytes_));
    }
    return true;
}

bool MCImporter::AudioTrack::DecodeMore() {
    int packetsWithoutFrame = 0;
    int refused = 0;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == 0) {
            const bool appended = Append(*frame_);
            av_frame_unref(frame_.get());
            if (!appended)
                failed_ = true;
            return appended;
        }
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && fileEnded_)) {
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN) || ++packetsWithoutFrame > kMaxPacketsWithoutFrame) {
            failed_ = true;
            return false;
        }
        const int read = av_read_frame(context_.get(), packet_.get());
        if (read < 0) {
            fileEnded_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == source_.streamIndex) {
            // Damaged blocks are skipped; a run of nothing but damage ends the read.
            if (avcodec_send_packet(decoder_.get(), packet_.get()) < 0 &&
                ++refused > kMaxPacketsWithoutFrame) {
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
        resampler_.reset();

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
            avcodec_flush_buffers(decoder_.get());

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
    if (delivered < count && ended_ && !failed_) {
        // The decoder has ended before the described length: codec padding that the container
        // trims, read as silence so that the whole described length can be read.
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

} // namespace kstw::media

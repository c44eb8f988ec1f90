/*
 * Decodes single DV frames held in memory, both picture and sound. ProfileOf checks the raw bytes
 * first and supplies the true frame size that the later steps rely on. Pictures go through
 * FFmpeg's DV decoder into a reused frame, which Describe inspects and Decode scales into the
 * caller's buffer. Sound takes another path: the frame is wrapped as an in-memory file and run
 * through FFmpeg's DV demultiplexer, afresh for each call.
 */
#include "mc/DVDecoder.h"

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kstw::media::sdk {

namespace {

// DIF frames shorter than one 525/60 DV25 frame are never whole.
constexpr std::size_t kSmallestFrame = 120000;

// Null means the bytes are no whole DV frame. Otherwise frame_size is at most size, so callers may
// read that many bytes; anything after them is ignored.
const AVDVProfile* ProfileOf(const std::uint8_t* frame, std::size_t size) {
    if (frame == nullptr || size < kSmallestFrame)
        return nullptr;
    // Every DIF frame opens with the ID of its header block (the top bit of the fourth byte names
    // the 625/50 system).
    if (frame[0] != 0x1F || frame[1] != 0x07 || frame[2] != 0x00 || (frame[3] & 0x7F) != 0x3F)
        return nullptr;
    const AVDVProfile* profile = av_dv_frame_profile(nullptr, frame, static_cast<unsigned>(size));
    if (profile == nullptr || static_cast<std::size_t>(profile->frame_size) > size)
        return nullptr;
    return profile;
}

KtDVMode ModeOf(const AVDVProfile& profile) {
    const bool pal = profile.dsf != 0;
    // Height is tested first because 720-line frames can have the same byte counts as DV50, 240000
    // or 288000. Below that, DV25 frames of 120000 or 144000 bytes fall under the size threshold.
    if (profile.height >= 720)
        return DVMode100;
    if (profile.frame_size >= 240000)
        return pal ? DVMode50_625_50 : DVMode50_525_60;
    return pal ? DVMode25_625_50 : DVMode25_525_60;
}

// One DIF frame as the input of FFmpeg's DV demultiplexer.
class MemoryInput {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The demultiplexer's audio packets of the frame (those of its first audio stream), or false.
    bool Read(int& sampleRate, int& channels, std::vector<std::uint8_t>& pcm) {
        constexpr int kBlock = 4096;
        // The buffer must come from av_malloc because the I/O context may free or replace it.
        auto* block = static_cast<unsigned char*>(av_malloc(kBlock));
        if (block == nullptr)
            return false;
        AVIOContext* io =
            avio_alloc_context(block, kBlock, 0, this, &MemoryInput::ReadPacket, nullptr, &MemoryInput::Seek);
        if (io == nullptr) {
            av_free(block);
            return false;
        }
        bool found = false;
        AVFormatContext* raw = avformat_alloc_context();
        if (raw != nullptr) {
            raw->pb = io;
            raw->flags |= AVFMT_FLAG_CUSTOM_IO;
            // On failure avformat_open_input frees the context itself, so raw needs no cleanup. On
            // success the smart pointer closes it at the end of this block, before the I/O context
            // it reads from is freed.
            if (avformat_open_input(&raw, nullptr, av_find_input_format("dv"), nullptr) >= 0) {
                ff::FormatContextPtr context(raw);
                found = Collect(*context, sampleRate, channels, pcm);
            }
        }
        // Frees the context's current buffer rather than block, which may no longer be the one in
        // use.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return found;
    }

private:
    // Locks on to the first 16-bit PCM stream and appends its packets to pcm; packets of other
    // streams are skipped. The limit of 255 channels lets DescribeAudio store the count in one
    // byte.
    static bool Collect(AVFormatContext& context, int& sampleRate, int& channels,
                        std::vector<std::uint8_t>& pcm) {
        ff::PacketPtr packet = ff::MakePacket();
        int audioIndex = -1;
        while (packet && av_read_frame(&context, packet.get()) >= 0) {
            const AVStream* stream = context.streams[packet->stream_index];
            if (audioIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                stream->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE)
                audioIndex = packet->stream_index;
            if (packet->stream_index == audioIndex) {
                sampleRate = stream->codecpar->sample_rate;
                channels = stream->codecpar->ch_layout.nb_channels;
                pcm.insert(pcm.end(), packet->data, packet->data + packet->size);
            }
            av_packet_unref(packet.get());
        }
        return audioIndex >= 0 && sampleRate > 0 && channels > 0 && channels <= 255 && !pcm.empty();
    }

    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryInput*>(opaque);
        // Cannot wrap around: reads and seeks both keep position_ at or below size_.
        const std::size_t left = self->size_ - self->position_;
        if (left == 0)
            return AVERROR_EOF;
        const std::size_t n = std::min(left, static_cast<std::size_t>(size));
        std::memcpy(buffer, self->data_ + self->position_, n);
        self->position_ += n;
        return static_cast<int>(n);
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryInput*>(opaque);
        // AVSEEK_FORCE is a flag added to whence and would defeat the comparisons below.
        // AVSEEK_SIZE asks for the length and must not move the position.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return static_cast<std::int64_t>(self->size_);
        std::int64_t target = offset;
        if (whence == SEEK_CUR)
            target += static_cast<std::int64_t>(self->position_);
        else if (whence == SEEK_END)
            target += static_cast<std::int64_t>(self->size_);
        else if (whence != SEEK_SET)
            return -1;
        // A seek to exactly the end is allowed; the next read then reports end of file.
        if (target < 0 || target > static_cast<std::int64_t>(self->size_))
            return -1;
        self->position_ = static_cast<std::size_t>(target);
        return target;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

bool ReadAudio(const std::uint8_t* frame, std::size_t size, int& rate, int& channels,
               std::vector<std::uint8_t>& pcm) {
    const AVDVProfile* profile = ProfileOf(frame, size);
    if (profile == nullptr)
        return false;
    // Exactly one frame goes in, so the demultiplexer cannot read into a neighbour.
    MemoryInput input(frame, static_cast<std::size_t>(profile->frame_size));
    return input.Read(rate, channels, pcm);
}

} // namespace

DVDecoder::DVDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    decoder_.reset(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder_)
        throw std::runtime_error("Cannot create DV decoder");
    decoder_->thread_count = MCImporter::DecoderThreads();
    // Slice threading adds no delay. Frame threading would hold pictures back, and DecodePicture
    // expects the picture of the packet it has just sent. Both thread settings must be made before
    // avcodec_open2.
    decoder_->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0)
        throw std::runtime_error("Cannot create DV decoder");
    frame_ = ff::MakeFrame();
    packet_ = ff::MakePacket();
    if (!frame_ || !packet_)
        throw std::runtime_error("Cannot create DV decoder");
}

DVDecoder::~DVDecoder() = default;

// Leaves the picture in frame_, where it stays valid until the next call; Describe and Decode read
// it from there.
bool DVDecoder::DecodePicture(const std::uint8_t* frame, std::size_t size) {
    const AVDVProfile* profile = ProfileOf(frame, size);
    if (profile == nullptr)
        return false;
    // The decoder reads a little past the end of its input: hand it a padded copy.
    const int bytes = profile->frame_size;
    // av_new_packet adds the padding the decoder needs beyond the requested size.
    if (av_new_packet(packet_.get(), bytes) < 0)
        return false;
    std::memcpy(packet_->data, frame, static_cast<std::size_t>(bytes));
    av_frame_unref(frame_.get());
    const bool sent = avcodec_send_packet(decoder_.get(), packet_.get()) >= 0;
    av_packet_unref(packet_.get());
    return sent && avcodec_receive_frame(decoder_.get(), frame_.get()) >= 0;
}

bool DVDecoder::Describe(const std::uint8_t* frame, std::size_t size, DVFrameDescription& description) {
    const AVDVProfile* profile = ProfileOf(frame, size);
    if (profile == nullptr || !DecodePicture(frame, size))
        return false;
    // Filled locally and copied out at the end, so a failed call leaves the caller's description
    // unchanged.
    DVFrameDescription d;
    d.width = profile->width;
    d.height = profile->height;
    d.frameSize = profile->frame_size;
    d.mode = ModeOf(*profile);
    const AVRational sar = frame_->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        // Picks the nearer of the two shapes: 720 x 480 with pixels of 32:27 gives 1.778, hence
        // 16:9, while 8:9 gives 1.333 and keeps the default.
        const double ratio = d.width * av_q2d(sar) / d.height;
        if (std::fabs(ratio - 16.0 / 9.0) < std::fabs(ratio - 4.0 / 3.0))
            d.displayAspect = {16, 9};
    }
    // 1 is progressive, 2 bottom field first, 3 top field first.
    d.fields = frame_->interlaced_frame == 0 ? 1 : (frame_->top_field_first != 0 ? 3 : 2);
    DVAudioDescription audio;
    // A frame without usable sound is still described; only hasAudio tells the difference.
    d.hasAudio = DVDemultiplexer::DescribeAudio(frame, size, audio);
    description = d;
    return true;
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t size, std::uint8_t* output, int stride,
                       int width, int height, MCPixelFormat format) {
    const bool four = format == MCPixelFormat::BGRA;
    // Compared in 64 bits, since width times 4 can overflow an int. A negative stride fails this
    // test too.
    if (output == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * (four ? 4 : 3))
        return false;
    if (!DecodePicture(frame, size))
        return false;
    // sws_getCachedContext either returns the context it is given or frees it and makes another,
    // so ownership is released first to avoid a double free.
    scaler_.reset(sws_getCachedContext(
        scaler_.release(), frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), width,
        height, four ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    std::uint8_t* planes[4] = {output, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides) ==
           height;
}

bool DVDemultiplexer::DescribeAudio(const std::uint8_t* frame, std::size_t size,
                                    DVAudioDescription& description) {
    int rate = 0;
    int channels = 0;
    std::vector<std::uint8_t> pcm;
    if (!ReadAudio(frame, size, rate, channels, pcm))
        return false;
    description.sampleRate = static_cast<std::uint32_t>(rate);
    description.channels = static_cast<std::uint8_t>(channels);
    description.bitsPerSample = 16;
    // Counts samples per channel, at two bytes each: 6400 bytes of stereo are 1600 samples.
    description.samples = static_cast<int>(pcm.size() / (2 * static_cast<std::size_t>(channels)));
    return true;
}

// Both capacity and samples count per channel, so 1600 stereo samples need room for 3200 values in
// output. If the sound does not fit, nothing is written.
bool DVDemultiplexer::ExtractAudio(const std::uint8_t* frame, std::size_t size, std::int16_t* output,
                                   int capacity, int& samples) {
    int rate = 0;
    int channels = 0;
    std::vector<std::uint8_t> pcm;
    if (output == nullptr || capacity < 0 || !ReadAudio(frame, size, rate, channels, pcm))
        return false;
    const std::size_t frames = pcm.size() / (2 * static_cast<std::size_t>(channels));
    if (frames > static_cast<std::size_t>(capacity))
        return false;
    std::memcpy(output, pcm.data(), frames * 2 * static_cast<std::size_t>(channels));
    samples = static_cast<int>(frames);
    return true;
}

} // namespace kstw::media::sdk

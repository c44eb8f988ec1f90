/*
 * Encodes single pictures to DV frames in the caller's buffer, through FFmpeg's encoder or one
 * supplied by a replaceable factory. The FFmpeg encoder is opened by the first Encode and opened
 * again whenever the height or the wide flag changes. Each call converts the picture into a reused
 * frame, sends it and fetches its packet at once.
 */
#include "encode/DvEncoder.h"

#include "encode/InputPicture.h"

#include <codec/FFmpegHandles.h>

#include <cstring>

namespace encode {

namespace {

class FFmpegDvEncoder final : public DvEncoder {
public:
    int Encode(const std::uint8_t* pixels, int stride, std::uint8_t* output, int outputSize, int width,
               int height, int wide, codec::PixelLayout layout) override {
        if (output == nullptr || width != 720 || (height != 576 && height != 480))
            return AVERROR(EINVAL);
        // Both values are fixed when the codec is opened, so a change needs a new context. A run
        // of equal pictures keeps the one it has.
        if (!context_ || context_->height != height || wide_ != wide) {
            const int opened = Open(height, wide);
            if (opened < 0)
                return opened;
        }
        // The codec may still refer to the frame's buffers from the previous call.
        int result = av_frame_make_writable(picture_.get());
        if (result < 0)
            return result;
        if (!converter_.Convert(pixels, stride, width, height, layout, *picture_))
            return AVERROR(EINVAL);
        picture_->pts = nextPts_++;
        if ((result = avcodec_send_frame(context_.get(), picture_.get())) < 0 ||
            (result = avcodec_receive_packet(context_.get(), packet_.get())) < 0)
            return result;
        const int size = packet_->size;
        // A frame too large for the caller's buffer is not copied at all: 144000 bytes for a
        // buffer of 120000 gives ENOSPC and leaves output untouched.
        if (size <= outputSize)
            std::memcpy(output, packet_->data, static_cast<std::size_t>(size));
        av_packet_unref(packet_.get());
        return size <= outputSize ? size : AVERROR(ENOSPC);
    }

private:
    int Open(int height, int wide) {
        context_.reset();
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
        if (codec == nullptr)
            return AVERROR_ENCODER_NOT_FOUND;
        context_.reset(avcodec_alloc_context3(codec));
        picture_ = codec::MakeFrame();
        packet_ = codec::MakePacket();
        if (!context_ || !picture_ || !packet_)
            return AVERROR(ENOMEM);
        const bool pal = height == 576;
        AVCodecContext& c = *context_;
        c.width = 720;
        c.height = height;
        c.pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        c.time_base = pal ? AVRational{1, 25} : AVRational{1001, 30000};
        // The encoder marks a frame 16:9 from its picture shape.
        if (wide == kDvWideScreen)
            c.sample_aspect_ratio = pal ? AVRational{16, 11} : AVRational{40, 33};
        else
            c.sample_aspect_ratio = pal ? AVRational{12, 11} : AVRational{10, 11};
        // Encode expects a packet straight after each picture; frame threads would hold packets
        // back for later pictures.
        c.thread_count = 1;
        int result = avcodec_open2(&c, codec, nullptr);
        if (result < 0) {
            // Without a context the next Encode tries to open again instead of using an encoder
            // that never opened.
            context_.reset();
            return result;
        }
        picture_->format = c.pix_fmt;
        picture_->width = c.width;
        picture_->height = c.height;
        if ((result = av_frame_get_buffer(picture_.get(), 0)) < 0) {
            context_.reset();
            return result;
        }
        wide_ = wide;
        return 0;
    }

    codec::CodecContextPtr context_;
    codec::FramePtr picture_;
    codec::PacketPtr packet_;
    InputPicture converter_;
    int wide_ = 0;
    std::int64_t nextPts_ = 0;
};

// A function-local static is built on first use, so the factory can be set or read even while
// other statics are being initialised.
DvEncoderFactory& Factory() {
    static DvEncoderFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<DvEncoder> DvEncoder::Create() {
    if (Factory())
        return Factory()();
    return std::make_unique<FFmpegDvEncoder>();
}

DvEncoderFactory SetDvEncoderFactory(DvEncoderFactory factory) {
    // Moving out may leave the stored function in an unspecified state, so it is assigned anew
    // right after.
    DvEncoderFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

} // namespace encode

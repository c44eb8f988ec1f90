/*
 * Each public call decodes one DV frame through DecodePicture, which leaves its picture in
 * picture_; Describe then reads size, shape, field order and mode from it, while Decode converts
 * it to packed B,G,R or B,G,R,A rows. The codec context, picture, packet and scaler are members
 * reused from call to call, so a picture lasts only until the next call. A failed send or receive
 * flushes the codec, so that one bad frame leaves nothing behind for the next.
 */
#include "avi/DVDecoder.h"

#include "core/MediaExceptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/dv_profile.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

namespace kstw::media {

void DVDecoder::CodecContextFree::operator()(AVCodecContext* context) const {
    // FFmpeg's free functions take the address of the pointer and null it; here that is only the
    // by-value parameter, as unique_ptr has already let go of its own.
    avcodec_free_context(&context);
}
void DVDecoder::FrameFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}
void DVDecoder::PacketFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

DVDecoder::DVDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    if (codec == nullptr)
        throw DecodeFrameException();
    // The unique_ptr members release whatever was allocated if a later step throws, since the
    // destructor does not run for a half-built object.
    context_.reset(avcodec_alloc_context3(codec));
    picture_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!context_ || !picture_ || !packet_)
        throw DecodeFrameException();
    // A frame is decoded within the call, its slices spread over a few threads: a project may hold
    // many DV clips open, and standard-definition frames gain little from more.
    context_->thread_type = FF_THREAD_SLICE;
    // hardware_concurrency may answer 0 when the count is unknown; the clamp turns that into 1,
    // and 12 cores into 4.
    context_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (avcodec_open2(context_.get(), codec, nullptr) < 0)
        throw DecodeFrameException();
}

DVDecoder::~DVDecoder() {
    sws_freeContext(scaler_);
}

bool DVDecoder::DecodePicture(const std::uint8_t* frame, std::size_t bytes) {
    // The upper bound also keeps the length within the int that av_new_packet takes.
    if (frame == nullptr || bytes < kMinFrameBytes || bytes > kMaxFrameBytes)
        return false;
    // The decoder reads a little past the end of its input: give it a padded copy.
    av_packet_unref(packet_.get());
    if (av_new_packet(packet_.get(), static_cast<int>(bytes)) < 0)
        return false;
    std::memcpy(packet_->data, frame, bytes);
    packet_->flags |= AV_PKT_FLAG_KEY;

    av_frame_unref(picture_.get());
    if (avcodec_send_packet(context_.get(), packet_.get()) < 0) {
        avcodec_flush_buffers(context_.get());
        return false;
    }
    // One packet is expected to give its picture at once; slice threading adds no frame delay, so
    // "try again" counts as a failure too.
    const int got = avcodec_receive_frame(context_.get(), picture_.get());
    if (got < 0) {
        avcodec_flush_buffers(context_.get());
        return false;
    }
    return picture_->width > 0 && picture_->height > 0;
}

bool DVDecoder::Describe(const std::uint8_t* frame, std::size_t bytes, DVFrameDescription& description) {
    if (!DecodePicture(frame, bytes))
        return false;
    // The profile comes from the frame's own header bytes and points to FFmpeg's static tables, so
    // it is not freed.
    const AVDVProfile* profile = av_dv_frame_profile(nullptr, frame, static_cast<unsigned>(bytes));
    if (profile == nullptr)
        return false;

    description.width = picture_->width;
    description.height = picture_->height;
    // The picture's pixel shape wins and the context's is the fallback. In a profile, sar[0] is
    // the 4:3 shape and sar[1] the 16:9 one; a shape equal to both counts as 4:3.
    const AVRational sar =
        picture_->sample_aspect_ratio.num > 0 ? picture_->sample_aspect_ratio : context_->sample_aspect_ratio;
    // High-definition DV is always wide; the others say so through their pixel shape.
    const bool wide = profile->height >= 720 || (sar.num > 0 && av_cmp_q(sar, profile->sar[1]) == 0 &&
                                                 av_cmp_q(sar, profile->sar[0]) != 0);
    description.aspect = wide ? KtDisplayAspectRatio{16, 9} : KtDisplayAspectRatio{4, 3};
    if (!picture_->interlaced_frame)
        description.fields = FieldsProgressive;
    else
        description.fields = picture_->top_field_first ? FieldsUpperFirst : FieldsLowerFirst;

    // Our DV modes from FFmpeg's profiles: 100 Mbit/s by picture size, the others by frame size.
    description.difFrameSize = profile->frame_size;
    // Height has to be tested before frame size: 720-line frames also come in 240000 and 288000
    // bytes and would otherwise pass for 50 Mbit/s modes.
    if (profile->height >= 720) {
        description.mode = DVMode100;
    } else {
        switch (profile->frame_size) {
        case 144000:
            description.mode = DVMode25_625_50;
            break;
        case 120000:
            description.mode = DVMode25_525_60;
            break;
        case 288000:
            description.mode = DVMode50_625_50;
            break;
        case 240000:
            description.mode = DVMode50_525_60;
            break;
        default:
            description.mode = DVModeUnknown;
            break;
        }
    }
    return true;
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t bytes, bool fourChannels, std::uint8_t* out,
                       int width, int height) {
    if (out == nullptr || !DecodePicture(frame, bytes))
        return false;
    // The caller's buffer is laid out for width x height, so a picture of another size is refused
    // before anything is written to out.
    if (picture_->width != width || picture_->height != height)
        return false;
    const AVPixelFormat target = fourChannels ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    // Returns the same context while size and formats stay the same, otherwise frees it and makes
    // a new one, so the result must replace scaler_.
    scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(picture_->format),
                                   width, height, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr)
        return false;
    std::uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    // Rows have no padding: 720 pixels take 2880 bytes with four channels and 2160 with three.
    const int strides[4] = {width * (fourChannels ? 4 : 3), 0, 0, 0};
    return sws_scale(scaler_, picture_->data, picture_->linesize, 0, height, planes, strides) == height;
}

} // namespace kstw::media

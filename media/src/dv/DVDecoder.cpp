#include "dv/DVDecoder.h"

#include "core/MediaExceptions.h"
#include "dv/DVDemultiplexer.h"
#include "dv/DVProfile.h"

#include <codec/FFmpegHandles.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace kstw::media {

struct DVDecoder::State {
    codec::CodecContextPtr decoder;
    codec::FramePtr picture;
    codec::PacketPtr packet;
    codec::SwsPtr scaler;
    // What the scaler was made for: width, height, source and target pixel formats.
    int scalerFor[4] = {0, 0, -1, -1};
    // The profile of the frame whose picture is held.
    const AVDVProfile* profile = nullptr;
};

DVDecoder::DVDecoder(int threads) : state_(std::make_unique<State>()) {
    const AVCodec* dvvideo = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    if (dvvideo == nullptr)
        throw DecodeFrameException();
    state_->decoder.reset(avcodec_alloc_context3(dvvideo));
    state_->picture = codec::MakeFrame();
    state_->packet = codec::MakePacket();
    if (!state_->decoder || !state_->picture || !state_->packet)
        throw DecodeFrameException();
    // A frame is decoded within the call, so only its slices can be spread over threads.
    state_->decoder->thread_type = FF_THREAD_SLICE;
    state_->decoder->thread_count =
        threads > 0 ? threads : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (avcodec_open2(state_->decoder.get(), dvvideo, nullptr) < 0)
        throw DecodeFrameException();
}

DVDecoder::~DVDecoder() = default;

bool DVDecoder::DecodePicture(const std::uint8_t* frame, std::size_t bytes) {
    State& s = *state_;
    s.profile = nullptr;
    const AVDVProfile* profile = dv::WholeFrameProfile(frame, bytes);
    if (profile == nullptr)
        return false;
    // Exactly the frame goes in, as a padded copy: the decoder reads a little past the end of its
    // input.
    if (av_new_packet(s.packet.get(), profile->frame_size) < 0)
        return false;
    std::memcpy(s.packet->data, frame, static_cast<std::size_t>(profile->frame_size));
    s.packet->flags |= AV_PKT_FLAG_KEY;
    av_frame_unref(s.picture.get());
    const bool sent = avcodec_send_packet(s.decoder.get(), s.packet.get()) >= 0;
    av_packet_unref(s.packet.get());
    if (!sent || avcodec_receive_frame(s.decoder.get(), s.picture.get()) < 0) {
        avcodec_flush_buffers(s.decoder.get());
        return false;
    }
    if (s.picture->width <= 0 || s.picture->height <= 0)
        return false;
    s.profile = profile;
    return true;
}

bool DVDecoder::Describe(const std::uint8_t* frame, std::size_t bytes, DVFrameDescription& description) {
    if (!DecodePicture(frame, bytes))
        return false;
    const State& s = *state_;
    const AVDVProfile& profile = *s.profile;

    DVFrameDescription d;
    d.width = s.picture->width;
    d.height = s.picture->height;
    // High-definition DV is always wide; the others say so through their pixel shape.
    const AVRational sar = s.picture->sample_aspect_ratio.num > 0 ? s.picture->sample_aspect_ratio
                                                                  : s.decoder->sample_aspect_ratio;
    const bool wide = profile.height >= 720 || (sar.num > 0 && av_cmp_q(sar, profile.sar[1]) == 0 &&
                                                av_cmp_q(sar, profile.sar[0]) != 0);
    d.aspect = wide ? KtDisplayAspectRatio{16, 9} : KtDisplayAspectRatio{4, 3};
    if (!s.picture->interlaced_frame)
        d.fields = FieldsProgressive;
    else
        d.fields = s.picture->top_field_first ? FieldsUpperFirst : FieldsLowerFirst;
    d.mode = dv::ModeOf(profile);
    d.difFrameSize = profile.frame_size;
    DVAudioDescription audio;
    d.hasAudio = DVDemultiplexer::DescribeAudio(frame, bytes, audio);
    description = d;
    return true;
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int stride,
                       int width, int height, KtImageChannels channels) {
    if (channels != ThreeChannels && channels != FourChannels)
        return false;
    const int pixelBytes = channels == FourChannels ? 4 : 3;
    if (output == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * pixelBytes)
        return false;
    if (!DecodePicture(frame, bytes))
        return false;
    State& s = *state_;
    // A frame of another raster than the stream's is refused rather than scaled.
    if (s.picture->width != width || s.picture->height != height)
        return false;
    const int target = channels == FourChannels ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    const int scalerFor[4] = {width, height, s.picture->format, target};
    if (!s.scaler || !std::equal(scalerFor, scalerFor + 4, s.scalerFor)) {
        s.scaler.reset(sws_getContext(width, height, static_cast<AVPixelFormat>(s.picture->format), width,
                                      height, static_cast<AVPixelFormat>(target), SWS_BILINEAR, nullptr,
                                      nullptr, nullptr));
        if (!s.scaler)
            return false;
        // 100 Mbit/s DV is high-definition video, with its own colour matrix.
        const int matrix = height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        sws_setColorspaceDetails(s.scaler.get(), sws_getCoefficients(matrix), 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        std::copy(scalerFor, scalerFor + 4, s.scalerFor);
    }
    std::uint8_t* planes[4] = {output, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return sws_scale(s.scaler.get(), s.picture->data, s.picture->linesize, 0, height, planes, strides) ==
           height;
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int width,
                       int height, KtImageChannels channels) {
    const std::int64_t stride = static_cast<std::int64_t>(width) * (channels == FourChannels ? 4 : 3);
    if (stride <= 0 || stride > INT_MAX)
        return false;
    return Decode(frame, bytes, output, static_cast<int>(stride), width, height, channels);
}

} // namespace kstw::media

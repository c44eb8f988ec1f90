#include "dv/DVDecoder.h"

#include "core/MediaExceptions.h"
#include "dv/DVDemultiplexer.h"
#include "dv/DVProfile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace kstw::media {

struct DVDecoder::State {
    std::unique_ptr<codec::Decoder> decoder;
    codec::FramePtr picture;
    codec::PacketPtr packet;
    codec::PictureConverter converter;
    // The profile of the frame whose picture is held (Describe and Decode).
    const AVDVProfile* profile = nullptr;

    // Decoding ahead: the next frame number to read and send, and the frame the caller is expected
    // to ask for next (the first one not yet handed out); -1 when nothing is under way.
    int nextSend = -1;
    int nextOut = -1;
    // A frame that came out of the decoder before it was asked for (its predecessor did not
    // decode), and its number.
    codec::FramePtr early;
    int earlyNumber = -1;
    // The frame whose bytes could not be read, where reading ahead stopped; -1 none.
    int unreadable = -1;
    // Buffers of one frame each, read straight into and handed to the decoder without a copy; a
    // frame-threaded decoder holds a few of them at once.
    std::unique_ptr<AVBufferPool, void (*)(AVBufferPool*)> frames{
        av_buffer_pool_init(kMaxFrameBytes + AV_INPUT_BUFFER_PADDING_SIZE, nullptr),
        [](AVBufferPool* pool) { av_buffer_pool_uninit(&pool); }};
};

namespace {

// Packs the whole frame, exactly: the decoder reads a little past the end of its input, which the
// packet's padding covers.
bool FillPacket(AVPacket& packet, const std::uint8_t* frame, std::size_t bytes, int number) {
    const AVDVProfile* profile = dv::WholeFrameProfile(frame, bytes);
    if (profile == nullptr || av_new_packet(&packet, profile->frame_size) < 0)
        return false;
    std::memcpy(packet.data, frame, static_cast<std::size_t>(profile->frame_size));
    packet.flags |= AV_PKT_FLAG_KEY;
    packet.pts = number;
    packet.dts = number;
    return true;
}

// Reads frame number into a pooled buffer and makes it the packet of the frame's whole DV data.
// False when the frame cannot be read (unreadable set) or is not whole DV.
bool ReadPacket(AVBufferPool& pool, AVPacket& packet, const DVFrameReader& read, int number,
                bool& unreadable) {
    unreadable = false;
    AVBufferRef* buffer = av_buffer_pool_get(&pool);
    if (buffer == nullptr)
        return false;
    std::size_t bytes = 0;
    if (!read(number, buffer->data, DVDecoder::kMaxFrameBytes, bytes) || bytes > DVDecoder::kMaxFrameBytes) {
        av_buffer_unref(&buffer);
        unreadable = true;
        return false;
    }
    const AVDVProfile* profile = dv::WholeFrameProfile(buffer->data, bytes);
    if (profile == nullptr) {
        av_buffer_unref(&buffer);
        return false;
    }
    std::memset(buffer->data + profile->frame_size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    packet.buf = buffer;
    packet.data = buffer->data;
    packet.size = profile->frame_size;
    packet.flags |= AV_PKT_FLAG_KEY;
    packet.pts = number;
    packet.dts = number;
    return true;
}

} // namespace

DVDecoder::DVDecoder() : state_(std::make_unique<State>()) {
    const codec::CodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters)
        throw DecodeFrameException();
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_DVVIDEO;
    state_->decoder = codec::Decoder::Open(*parameters, AVRational{1, 1});
    state_->picture = codec::MakeFrame();
    state_->packet = codec::MakePacket();
    if (!state_->decoder || !state_->picture || !state_->packet || !state_->frames)
        throw DecodeFrameException();
}

DVDecoder::~DVDecoder() = default;

void DVDecoder::Restart() {
    State& s = *state_;
    s.decoder->Flush();
    s.nextSend = -1;
    s.nextOut = -1;
    s.early.reset();
    s.earlyNumber = -1;
    s.unreadable = -1;
}

bool DVDecoder::DecodePicture(const std::uint8_t* frame, std::size_t bytes) {
    State& s = *state_;
    Restart();
    s.profile = nullptr;
    if (frame == nullptr || !FillPacket(*s.packet, frame, bytes, 0))
        return false;
    const bool sent = s.decoder->Send(*s.packet) == codec::Sent::Accepted;
    av_packet_unref(s.packet.get());
    s.decoder->Drain();
    const bool decoded = sent && s.decoder->Receive(*s.picture) == codec::Decoded::Frame;
    s.decoder->Flush();
    if (!decoded || s.picture->width <= 0 || s.picture->height <= 0)
        return false;
    s.profile = dv::WholeFrameProfile(frame, bytes);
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
                                                                  : s.decoder->Context().sample_aspect_ratio;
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

bool DVDecoder::Convert(std::uint8_t* output, int stride, int width, int height, KtImageChannels channels) {
    State& s = *state_;
    if (channels != ThreeChannels && channels != FourChannels)
        return false;
    // A frame of another raster than the stream's is refused rather than scaled.
    if (s.picture->width != width || s.picture->height != height)
        return false;
    const codec::PictureTarget target{output, stride, width, height,
                                      channels == FourChannels ? codec::PixelLayout::BGRA
                                                               : codec::PixelLayout::BGR};
    return s.converter.Convert(*s.picture, target);
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int stride,
                       int width, int height, KtImageChannels channels) {
    if (channels != ThreeChannels && channels != FourChannels)
        return false;
    const int pixelBytes = channels == FourChannels ? 4 : 3;
    if (output == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * pixelBytes)
        return false;
    return DecodePicture(frame, bytes) && Convert(output, stride, width, height, channels);
}

bool DVDecoder::Decode(const std::uint8_t* frame, std::size_t bytes, std::uint8_t* output, int width,
                       int height, KtImageChannels channels) {
    const std::int64_t stride = static_cast<std::int64_t>(width) * (channels == FourChannels ? 4 : 3);
    if (stride <= 0 || stride > INT_MAX)
        return false;
    return Decode(frame, bytes, output, static_cast<int>(stride), width, height, channels);
}

DVDecodeResult DVDecoder::DecodeFrame(int frame, int frameCount, const DVFrameReader& read,
                                      std::uint8_t* output, int width, int height, KtImageChannels channels) {
    State& s = *state_;
    const std::int64_t stride = static_cast<std::int64_t>(width) * (channels == FourChannels ? 4 : 3);
    if (output == nullptr || frame < 0 || frame >= frameCount || width <= 0 || height <= 0 ||
        stride > INT_MAX)
        return DVDecodeResult::Undecodable;
    auto deliver = [&] {
        s.nextOut = frame + 1;
        return Convert(output, static_cast<int>(stride), width, height, channels)
                   ? DVDecodeResult::Decoded
                   : DVDecodeResult::Undecodable;
    };

    if (s.early && s.earlyNumber == frame) {
        std::swap(s.picture, s.early);
        s.early.reset();
        s.earlyNumber = -1;
        return deliver();
    }
    // Anything but the next frame starts afresh: DV frames decode on their own, so nothing is lost.
    if (frame != s.nextOut || s.early) {
        Restart();
        s.nextSend = frame;
        s.nextOut = frame;
    }
    for (;;) {
        const codec::Decoded received = s.decoder->Receive(*s.picture);
        if (received == codec::Decoded::Frame) {
            const auto number = static_cast<int>(s.picture->pts);
            if (number == frame)
                return deliver();
            if (number > frame) {
                // The frame asked for never came out: it did not decode.
                s.early = std::move(s.picture);
                s.picture = codec::MakeFrame();
                s.earlyNumber = number;
                s.nextOut = frame + 1;
                return DVDecodeResult::Undecodable;
            }
            continue;
        }
        if (received == codec::Decoded::Damaged)
            continue;
        if (received == codec::Decoded::End) {
            const bool unreadable = s.unreadable == frame;
            Restart();
            return unreadable ? DVDecodeResult::Unreadable : DVDecodeResult::Undecodable;
        }
        // The decoder wants another frame: the next one of the stream, or the end of the input.
        if (s.nextSend >= frameCount || s.unreadable >= 0 || s.decoder->Draining()) {
            s.decoder->Drain();
            continue;
        }
        const int number = s.nextSend++;
        bool unreadable = false;
        if (!ReadPacket(*s.frames, *s.packet, read, number, unreadable)) {
            // A frame that is not whole DV is not decoded; its number never comes out.
            if (unreadable) {
                s.unreadable = number;
                s.decoder->Drain();
            }
            continue;
        }
        s.decoder->Send(*s.packet);
        av_packet_unref(s.packet.get());
    }
}

} // namespace kstw::media

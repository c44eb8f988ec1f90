/*
 * Turns interleaved 16-bit little-endian PCM into AAC units written to a byte sink. Create
 * configures FFmpeg's encoder, and Init opens it through EncoderOutput and allocates the one input
 * frame that is reused from then on, so Push is refused before Init. Push cuts the bytes into
 * sample frames wherever the calls happen to split them and stores them as planar floats. A full
 * frame goes through EncodeHeld to the codec, and the packets then ready go to the sink. Done,
 * unless aborting, sends the remaining samples and flushes.
 */
#include "encode/AacEncoder.h"

#include "EncodedUnits.h"

#include <codec/FFmpegHandles.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <vector>

namespace encode {

namespace {
// The sample rates of AAC's sampling-frequency table.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
} // namespace

void AacDefaults(AacSettings& settings, int profileCode) {
    settings = AacSettings{};
    settings.profileCode = profileCode;
}

int AacCheck(const AacSettings& s, int sampleRate) {
    bool rateKnown = false;
    for (int rate : kRates)
        rateKnown = rateKnown || rate == sampleRate;
    // Push joins a split sample frame in a four-byte buffer, enough for two channels of two bytes,
    // so a higher channel count must not pass here.
    const bool channels = s.channelMode == 1 || s.channelMode == 2;
    return rateKnown && channels && s.bitRate > 0 ? 0 : -1;
}

// Between calls held stays below frameSize and partial stays shorter than one sample frame; Push
// relies on both.
struct AacEncoder::State : EncoderOutput {
    AacSettings settings;
    codec::FramePtr frame;
    int channels = 0;
    int frameSize = 0;
    // Samples of the frame being filled, per channel, and the bytes of a sample frame cut short.
    int held = 0;
    std::vector<std::uint8_t> partial;
    // Counted in samples, because the context's time base is one sample period.
    std::int64_t nextPts = 0;
};

AacEncoder::AacEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
AacEncoder::~AacEncoder() = default;

std::unique_ptr<AacEncoder> AacEncoder::Create(const AacSettings& settings, int sampleRate) {
    if (AacCheck(settings, sampleRate) != 0)
        return nullptr;
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->channels = settings.channelMode;
    state->codec = avcodec_find_encoder_by_name("aac");
    if (state->codec == nullptr)
        return nullptr;
    state->context.reset(avcodec_alloc_context3(state->codec));
    state->frame = codec::MakeFrame();
    state->packet = codec::MakePacket();
    state->parameters.reset(avcodec_parameters_alloc());
    if (!state->context || !state->frame || !state->packet || !state->parameters)
        return nullptr;
    AVCodecContext& c = *state->context;
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.sample_rate = sampleRate;
    av_channel_layout_default(&c.ch_layout, state->channels);
    c.bit_rate = settings.bitRate;
    c.profile = FF_PROFILE_AAC_LOW;
    c.time_base = AVRational{1, sampleRate};
    // Puts the stream's configuration in the context's extradata, from where DescribeStream hands
    // it to the sink with the other parameters.
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return std::unique_ptr<AacEncoder>(new AacEncoder(std::move(state)));
}

int AacEncoder::Init(ByteSink& output) {
    State& s = *state_;
    // The frame is sized inside this callback because the codec sets frame_size only when it is
    // opened.
    return s.Open(output, [&s] {
        s.frameSize = s.context->frame_size > 0 ? s.context->frame_size : 1024;
        AVFrame& frame = *s.frame;
        frame.format = AV_SAMPLE_FMT_FLTP;
        frame.nb_samples = s.frameSize;
        frame.sample_rate = s.context->sample_rate;
        const int result = av_channel_layout_copy(&frame.ch_layout, &s.context->ch_layout);
        return result < 0 ? result : av_frame_get_buffer(&frame, 0);
    });
}

int AacEncoder::Push(const std::uint8_t* bytes, std::size_t count) {
    State& s = *state_;
    if (!s.Accepting())
        return AVERROR(EINVAL);
    if (count == 0)
        return 0;
    if (bytes == nullptr)
        return AVERROR(EINVAL);
    const std::size_t frameBytes = static_cast<std::size_t>(s.channels) * 2;
    // A sample frame split across calls is completed from the front of this call.
    std::uint8_t joined[4];
    std::size_t used = 0;
    // Appends one sample frame to the held ones and encodes once the frame is full.
    const auto take = [&](const std::uint8_t* sampleFrame) -> int {
        if (s.held == 0) {
            // The codec may still hold a reference to the buffers sent last; writing into them
            // would change samples it has yet to encode.
            const int writable = av_frame_make_writable(s.frame.get());
            if (writable < 0)
                return writable;
        }
        for (int c = 0; c < s.channels; ++c) {
            const auto value = static_cast<std::int16_t>(sampleFrame[2 * c] |
                                                         static_cast<unsigned>(sampleFrame[2 * c + 1]) << 8);
            // Scales to -1.0 up to just under 1.0: bytes 00 80 give -32768 and so -1.0, bytes 00
            // 40 give 16384 and so 0.5.
            reinterpret_cast<float*>(s.frame->data[c])[s.held] = static_cast<float>(value) / 32768.0f;
        }
        if (++s.held == s.frameSize)
            return EncodeHeld(false);
        return 0;
    };
    if (!s.partial.empty()) {
        const std::size_t need = frameBytes - s.partial.size();
        // Still not a whole sample frame: the bytes join the earlier ones and wait for the next
        // call.
        if (count < need) {
            s.partial.insert(s.partial.end(), bytes, bytes + count);
            return 0;
        }
        std::copy(s.partial.begin(), s.partial.end(), joined);
        std::copy(bytes, bytes + need, joined + s.partial.size());
        s.partial.clear();
        used = need;
        if (const int result = take(joined); result < 0)
            return result;
    }
    for (; count - used >= frameBytes; used += frameBytes)
        if (const int result = take(bytes + used); result < 0)
            return result;
    // Keeps the tail for the next call. In stereo, a first call of 6 bytes takes one sample frame
    // and keeps 2; a next call of 5 completes that one with 2 and keeps 3.
    s.partial.assign(bytes + used, bytes + count);
    return 0;
}

int AacEncoder::EncodeHeld(bool last) {
    State& s = *state_;
    AVFrame& frame = *s.frame;
    // The encoder takes a shorter frame only as the last one.
    frame.nb_samples = last ? s.held : s.frameSize;
    frame.pts = s.nextPts;
    // Advances by the samples really sent: with 1024 to a frame the stamps run 0, 1024, 2048.
    s.nextPts += frame.nb_samples;
    s.held = 0;
    const int sent = avcodec_send_frame(s.context.get(), &frame);
    // Back to full size after a short frame too, since av_frame_make_writable allocates a
    // replacement buffer from this count.
    frame.nb_samples = s.frameSize;
    if (sent < 0)
        return sent;
    return s.WriteReady();
}

int AacEncoder::Done(bool abort) {
    // The samples of a frame not yet full go to the codec as a shorter last frame.
    return state_->Finish(abort, [this] { return state_->held > 0 ? EncodeHeld(true) : 0; });
}

} // namespace encode

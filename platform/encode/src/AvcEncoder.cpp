#include "encode/AvcEncoder.h"

#include "EncodedUnits.h"
#include "encode/InputPicture.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <cmath>

namespace encode {

namespace {

constexpr int kDefaultBitRate = 6000000;
constexpr int kDefaultMaxBitRate = 9000000;
// The level codes of the H.264 levels from 1 to 5.1.
constexpr int kLevelCodes[] = {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51};

bool KnownLevel(int code) {
    for (int known : kLevelCodes)
        if (known == code)
            return true;
    return false;
}

const char* ProfileName(AvcProfile profile) {
    switch (profile) {
    case AvcProfile::Baseline:
        return "baseline";
    case AvcProfile::Main:
        return "main";
    case AvcProfile::High:
        return "high";
    }
    return "main";
}

// libx264's AVX-512 routines read bytes of its buffers that nothing wrote, so that at some picture
// widths its pictures then depend on what the process's heap held before: the same job exported
// twice gives two different files. The bytes are libx264's own, not those of the pictures we hand
// it: with our pictures written to the last byte of their buffers the stream still follows the
// heap. Each frame of its lookahead holds a propagated cost a macroblock, cleared only one row deep
// in a frame that nothing refers to (every row of such a frame is given that one row), and its
// AVX-512 macroblock-tree routine spreads a row's costs onto the pictures it refers to eight
// macroblocks at a time, with no mask for the blocks past the row's end: in a row not a whole
// number of eights long those blocks, in no picture, carry costs made of whatever lies past the row
// (in a frame nothing refers to, past what was cleared), and where their motion points back into
// the picture, those costs land on it. A row of a multiple of eight macroblocks (a width that
// rounds up to a multiple of 128 pixels: 640, 1280, 1920, 2048, 2560, 3840, 4096) has no such
// blocks.
// Measured with libx264 164 on one thread, 20 frames, the heap filled three ways before each run,
// AVX-512 against AVX2, on a moving pattern (widths of 1 to 130 macroblocks at 1 to 5 and 68 rows;
// the Baseline, Main and High profiles, the constant and the variable rate, interlaced; the common
// sizes at their heights) and on two of ffmpeg's test sources: each of the 546 cases a multiple of
// eight wide gave one stream whatever the heap, the AVX2 routines' own but for three 1080-line ones
// of a zooming picture (the AVX-512 routine divides where the AVX2 one takes a reciprocal: another
// stream, not one that moves). Every other width followed the heap in some case, 1,315 of their
// 1,534 cases did (426, 720, 854 and 1440 wide among the common sizes). So those others are given,
// by name, everything libx264 itself finds on such a processor (every one of them has AVX2, FMA3,
// BMI2 and LZCNT, and fast SSE2) short of AVX-512, and its AVX2 routines, which give the result of
// its plain C code; at the multiples of eight, and on a processor without AVX-512, its own
// detection stands. This keeps the pictures independent of the heap, not the stream independent of
// the threads' timing: with several threads under a bit-rate ceiling, libx264's rate control gives
// another stream on every run whatever its routines.
const char* EncoderParameters(int width) {
    return HoldsToAvx2(width) ? "log=0:asm=AVX2,SSE2Fast" : "log=0";
}

} // namespace

bool HoldsToAvx2(int width) {
    constexpr int kAvx2Family = AV_CPU_FLAG_AVX2 | AV_CPU_FLAG_FMA3 | AV_CPU_FLAG_BMI2;
    constexpr int kBlockSize = 16;
    constexpr int kBlocksAtOnce = 8;
    const bool wholeEights = (width + kBlockSize - 1) / kBlockSize % kBlocksAtOnce == 0;
    const int cpu = av_get_cpu_flags();
    return !wholeEights && (cpu & AV_CPU_FLAG_AVX512) != 0 && (cpu & kAvx2Family) == kAvx2Family;
}

AvcProfile ProfileOfPreset(int preset) {
    // The presets of the High family, then those that only code progressive pictures, which
    // libx264 offers as Baseline; the rest are Main.
    switch (preset) {
    case 5:
    case 6:
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    case 22:
    case 26:
        return AvcProfile::High;
    case 0:
    case 1:
    case 13:
    case 15:
    case 23:
        return AvcProfile::Baseline;
    default:
        return AvcProfile::Main;
    }
}

void AvcDefaults(AvcSettings& settings, int preset, int pal) {
    settings = AvcSettings{};
    settings.preset = preset;
    settings.pal = pal;
    settings.levelCode = 30;
    settings.width = 720;
    settings.height = pal != 0 ? 576 : 480;
    settings.frameRate = pal != 0 ? 25.0 : 30000.0 / 1001.0;
    settings.rateControl = AvcVariableRate;
    settings.bitRate = kDefaultBitRate;
    settings.maxBitRate = kDefaultMaxBitRate;
}

int AvcCheck(const AvcSettings& s) {
    const bool size = s.width > 0 && s.height > 0 && s.width % 2 == 0 && s.height % 2 == 0;
    const bool rate = std::isfinite(s.frameRate) && s.frameRate > 0.0 && s.frameRate <= 1000.0;
    const bool control =
        (s.rateControl == AvcConstantRate || s.rateControl == AvcVariableRate) && s.bitRate > 0;
    const bool interlace =
        s.interlaceMode == 0 || (s.interlaceMode == 1 && ProfileOfPreset(s.preset) != AvcProfile::Baseline);
    const bool aspect = s.sarWidth > 0 && s.sarHeight > 0;
    return size && rate && control && interlace && aspect && KnownLevel(s.levelCode) ? 0 : -1;
}

struct AvcEncoder::State : EncoderOutput {
    AvcSettings settings;
    codec::FramePtr picture;
    InputPicture converter;
    std::int64_t nextPts = 0;

    // Stamps the picture filled for the next frame and sends it to the encoder.
    int Send();
};

AvcEncoder::AvcEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
AvcEncoder::~AvcEncoder() = default;

std::unique_ptr<AvcEncoder> AvcEncoder::Create(const AvcSettings& settings) {
    if (AvcCheck(settings) != 0)
        return nullptr;
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->codec = avcodec_find_encoder_by_name("libx264");
    if (state->codec == nullptr)
        return nullptr;
    state->context.reset(avcodec_alloc_context3(state->codec));
    state->picture = codec::MakeFrame();
    state->packet = codec::MakePacket();
    state->parameters.reset(avcodec_parameters_alloc());
    if (!state->context || !state->picture || !state->packet || !state->parameters)
        return nullptr;

    AVCodecContext& c = *state->context;
    c.width = settings.width;
    c.height = settings.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    const AVRational rate = av_d2q(settings.frameRate, 100000);
    c.framerate = rate;
    c.time_base = av_inv_q(rate);
    c.sample_aspect_ratio = AVRational{settings.sarWidth, settings.sarHeight};
    c.level = settings.levelCode;
    c.thread_count = 0; // as many as libx264 finds useful
    // The multiplexer stores the parameter sets once, in the track's description.
    c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    InputPicture::DescribeColours(c);
    if (settings.interlaceMode == 1) {
        c.flags |= AV_CODEC_FLAG_INTERLACED_DCT;
        c.field_order = settings.fieldOrder == 0 ? AV_FIELD_TT : AV_FIELD_BB;
    } else {
        c.field_order = AV_FIELD_PROGRESSIVE;
    }

    c.bit_rate = settings.bitRate;
    if (settings.rateControl == AvcConstantRate) {
        c.rc_max_rate = settings.bitRate;
        c.rc_min_rate = settings.bitRate;
        c.rc_buffer_size = settings.bufferSize;
        c.rc_initial_buffer_occupancy = settings.initialFill;
    } else if (settings.maxBitRate > 0) {
        // A one-second decoder buffer at the ceiling rate.
        c.rc_max_rate = settings.maxBitRate;
        c.rc_buffer_size = settings.maxBitRate;
    }

    // libx264 reports its statistics of every run; only its errors are worth the log.
    if (av_opt_set(c.priv_data, "preset", "medium", 0) < 0 ||
        av_opt_set(c.priv_data, "profile", ProfileName(ProfileOfPreset(settings.preset)), 0) < 0 ||
        av_opt_set(c.priv_data, "x264-params", EncoderParameters(settings.width), 0) < 0)
        return nullptr;
    if (settings.rateControl == AvcConstantRate && settings.constantRate != 0 &&
        av_opt_set(c.priv_data, "nal-hrd", "cbr", 0) < 0)
        return nullptr;
    return std::unique_ptr<AvcEncoder>(new AvcEncoder(std::move(state)));
}

int AvcEncoder::Init(ByteSink& output) {
    State& s = *state_;
    return s.Open(output, [&s] {
        AVFrame& picture = *s.picture;
        picture.format = s.context->pix_fmt;
        picture.width = s.context->width;
        picture.height = s.context->height;
        return av_frame_get_buffer(&picture, 0);
    });
}

int AvcEncoder::PutFrame(const std::uint8_t* pixels, int stride, int width, int height,
                         codec::PixelLayout layout) {
    State& s = *state_;
    if (!s.Accepting() || width != s.context->width || height != s.context->height)
        return AVERROR(EINVAL);
    AVFrame& picture = *s.picture;
    int result = av_frame_make_writable(&picture);
    if (result < 0)
        return result;
    if (!s.converter.Convert(pixels, stride, width, height, layout, picture))
        return AVERROR(EINVAL);
    return s.Send();
}

int AvcEncoder::PutPlanes(const std::uint8_t* const planes[3], const int strides[3], int width, int height) {
    State& s = *state_;
    if (!s.Accepting() || width != s.context->width || height != s.context->height || planes == nullptr ||
        strides == nullptr)
        return AVERROR(EINVAL);
    const int widths[3] = {width, (width + 1) / 2, (width + 1) / 2};
    const int heights[3] = {height, (height + 1) / 2, (height + 1) / 2};
    for (int i = 0; i < 3; ++i)
        if (planes[i] == nullptr || strides[i] < widths[i])
            return AVERROR(EINVAL);
    AVFrame& picture = *s.picture;
    const int result = av_frame_make_writable(&picture);
    if (result < 0)
        return result;
    for (int i = 0; i < 3; ++i)
        av_image_copy_plane(picture.data[i], picture.linesize[i], planes[i], strides[i], widths[i],
                            heights[i]);
    return s.Send();
}

int AvcEncoder::State::Send() {
    AVFrame& picture = *this->picture;
    int result = 0;
    picture.pts = nextPts++;
    if (settings.interlaceMode == 1) {
        picture.interlaced_frame = 1;
        picture.top_field_first = settings.fieldOrder == 0 ? 1 : 0;
    }
    if ((result = avcodec_send_frame(context.get(), &picture)) < 0)
        return result;
    return WriteReady();
}

int AvcEncoder::Done(bool abort) {
    return state_->Finish(abort);
}

} // namespace encode

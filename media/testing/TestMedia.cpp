/*
 * Writes small movies, sound files and picture sequences whose pixels and samples are computed
 * from position, frame and channel, so that a test can work out again what a reader should
 * deliver. WriteMovie does the main work: it builds a video track and audio tracks on one output,
 * writes the header, lets the tracks encode in time order, flushes them and writes the trailer.
 * The shorter movie writers fill in a MovieFixture and call it, while image sequences go straight
 * from encoder to file. FFmpeg error codes pass through Check, which throws std::runtime_error by
 * way of Fail.
 */
#include "TestMedia.h"

#include "MediaProbe.h"

#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace mediatest {

namespace {

// With the default code of 0 the message holds the step alone; a negative code adds FFmpeg's own
// reason. Being noreturn, it may end a function that has to return a value, as in FieldOrderOf.
[[noreturn]] void Fail(const std::string& step, int code = 0) {
    std::string text = "test media: " + step;
    if (code < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, reason, sizeof reason);
        text += std::string(": ") + reason;
    }
    throw std::runtime_error(text);
}

// Only negative values are errors in FFmpeg's convention. Zero and positive results pass, which
// matters for calls such as swr_convert that return a count.
void Check(int code, const std::string& step) {
    if (code < 0)
        Fail(step, code);
}

using codec::CodecContextPtr;
using codec::FramePtr;
using codec::PacketPtr;
using codec::SwrPtr;
using codec::SwsPtr;

// Looks up by encoder name, not codec name: H.264 is asked for as libx264. The result is never
// null.
const AVCodec* FindEncoder(const std::string& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (codec == nullptr)
        Fail("no encoder " + name);
    return codec;
}

// A format named by the fixture wins and is not compared with the encoder's list here. Without
// one, the first format the encoder lists is taken, or BGR24 when it lists none.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, const VideoFixture& spec) {
    if (!spec.pixelFormat.empty()) {
        const AVPixelFormat format = av_get_pix_fmt(spec.pixelFormat.c_str());
        if (format == AV_PIX_FMT_NONE)
            Fail("unknown pixel format " + spec.pixelFormat);
        return format;
    }
    if (codec->pix_fmts != nullptr)
        return codec->pix_fmts[0];
    return AV_PIX_FMT_BGR24;
}

AVSampleFormat ChooseSampleFormat(const AVCodec* codec) {
    return codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

std::uint32_t FourCCOf(const std::string& text) {
    if (text.size() != 4)
        Fail("a codec tag has four characters: " + text);
    // The first character lands in the lowest byte, so "avc1" becomes 0x31637661. The casts
    // through unsigned char keep a character above 127 from spreading its sign bit over the other
    // bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

AVFieldOrder FieldOrderOf(const std::string& name) {
    static const std::pair<const char*, AVFieldOrder> kOrders[] = {
        {"progressive", AV_FIELD_PROGRESSIVE},
        {"tt", AV_FIELD_TT},
        {"bb", AV_FIELD_BB},
        {"tb", AV_FIELD_TB},
        {"bt", AV_FIELD_BT},
    };
    for (const auto& [text, order] : kOrders)
        if (name == text)
            return order;
    // A misspelt name throws instead of falling back to progressive, so a fixture cannot quietly
    // lose its field order.
    Fail("unknown field order " + name);
}

// Fills an RGB24 or RGBA picture with the frame pattern (or the bars).
void FillPattern(AVFrame* rgb, int frame, bool alpha, bool bars = false) {
    for (int y = 0; y < rgb->height; ++y) {
        // Rows are linesize bytes apart, which can be more than width times the pixel size because
        // FFmpeg pads rows for alignment.
        std::uint8_t* row = rgb->data[0] + static_cast<std::ptrdiff_t>(y) * rgb->linesize[0];
        for (int x = 0; x < rgb->width; ++x) {
            const Rgb c = bars ? BarPixel(x, y, frame, rgb->width, rgb->height) : PatternPixel(x, y, frame);
            std::uint8_t* p = row + x * (alpha ? 4 : 3);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // The caller's alpha flag must match the frame's format: it sets the step of 3 or 4
            // bytes as well as this write. The bars get the same alpha as the pattern.
            if (alpha)
                p[3] = PatternAlpha(x, y);
        }
    }
}

// Format and size must be set before av_frame_get_buffer, which works out the planes from them.
// The pixels start undefined, so callers fill the whole picture.
FramePtr MakeVideoFrame(AVPixelFormat format, int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    Check(av_frame_get_buffer(frame.get(), 0), "allocate picture");
    return frame;
}

// One encoder feeding one stream of the output file.
class Track {
public:
    // Only allocates. The owner sets the encoder's fields through Context() and then calls Open.
    // The stream belongs to the output, so the output must outlive the track.
    Track(AVFormatContext* output, const AVCodec* codec) : output_(output), codec_(codec) {
        context_.reset(avcodec_alloc_context3(codec));
        stream_ = avformat_new_stream(output, nullptr);
        if (!context_ || stream_ == nullptr)
            Fail("allocate stream");
        // Such containers keep the codec's setup data in their header rather than in the packets.
        // The encoder has to know this before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Same bytes on every run, with no encoder names written into the file.
        context_->flags |= AV_CODEC_FLAG_BITEXACT;
    }

    // Must run before the container's header is written, since the header is made from the stream
    // parameters copied here. Options the encoder does not take stay in the dictionary, which the
    // caller frees.
    void Open(AVDictionary** options, const std::string& codecTag) {
        Check(avcodec_open2(context_.get(), codec_, options), std::string("open encoder ") + codec_->name);
        Check(avcodec_parameters_from_context(stream_->codecpar, context_.get()), "stream parameters");
        // Only a wish: the muxer may choose another time base while writing the header, which is
        // why Encode rescales every packet.
        stream_->time_base = context_->time_base;
        stream_->sample_aspect_ratio = context_->sample_aspect_ratio;
        // Set after the parameters are copied, because the copy would overwrite it.
        if (!codecTag.empty())
            stream_->codecpar->codec_tag = FourCCOf(codecTag);
    }

    // Sends a frame (null flushes) and writes every packet the encoder returns.
    void Encode(const AVFrame* frame) {
        // One frame may yield no packet, one or several. Reading until the encoder wants more
        // input leaves it ready to accept the next frame.
        Check(avcodec_send_frame(context_.get(), frame), std::string("encode ") + codec_->name);
        PacketPtr packet(av_packet_alloc());
        for (;;) {
            const int got = avcodec_receive_packet(context_.get(), packet.get());
            // EAGAIN means that the encoder needs another frame, EOF that a flush is complete.
            // Other negative codes are real failures and reach the Check below.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            Check(got, std::string("encode ") + codec_->name);
            // Some encoders leave the duration at 0; MP4 then drops the last frame.
            if (packet->duration == 0 && context_->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // Timestamps and duration change units together: with a stream time base of 1/12800,
            // one tick of 1/25 s becomes 512. The duration of 1 set above counts encoder ticks, so
            // it has to come first.
            av_packet_rescale_ts(packet.get(), context_->time_base, stream_->time_base);
            packet->stream_index = stream_->index;
            // Takes over the packet's data and leaves the packet blank, so the loop can use it
            // again.
            Check(av_interleaved_write_frame(output_, packet.get()), "write packet");
        }
    }

    AVCodecContext* Context() const { return context_.get(); }

private:
    AVFormatContext* output_;
    const AVCodec* codec_;
    CodecContextPtr context_;
    // Owned and freed by output_, as is usual for streams.
    AVStream* stream_ = nullptr;
};

class VideoTrack {
public:
    VideoTrack(AVFormatContext* output, const VideoFixture& spec)
        : spec_(spec), track_(output, FindEncoder(spec.codec)) {
        const AVCodec* codec = FindEncoder(spec.codec);
        AVCodecContext* c = track_.Context();
        c->width = spec.width;
        c->height = spec.height;
        c->pix_fmt = ChoosePixelFormat(codec, spec);
        // One tick lasts one frame, 1001/30000 s at 30000/1001 fps, so a frame's number serves
        // directly as its timestamp.
        c->time_base = AVRational{spec.rateDen, spec.rateNum};
        c->framerate = AVRational{spec.rateNum, spec.rateDen};
        c->gop_size = 12;
        // One thread keeps the encoder's output from depending on how work is divided.
        c->thread_count = 1;
        if (spec.aspectNum > 0 && spec.aspectDen > 0)
            c->sample_aspect_ratio = AVRational{spec.aspectNum, spec.aspectDen};
        AVDictionary* options = nullptr;
        // Set before the fixture's options are parsed into the same dictionary, so those win:
        // "preset=slow:g=25" replaces ultrafast and also sets the key frame distance to 25.
        if (spec.codec == "libx264")
            av_dict_set(&options, "preset", "ultrafast", 0);
        if (!spec.options.empty())
            Check(av_dict_parse_string(&options, spec.options.c_str(), "=", ":", 0), "encoder options");
        if (spec.codec == "mjpeg")
            c->color_range = AVCOL_RANGE_JPEG;
        if (spec.fullRange)
            c->color_range = AVCOL_RANGE_JPEG;
        // The default follows the picture height and only steers the conversion below. The encoder
        // is told a matrix only when the fixture names one, so a file can also be made that leaves
        // its matrix unsaid.
        AVColorSpace matrix = spec.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
        if (!spec.colourMatrix.empty()) {
            const int tagged = av_color_space_from_name(spec.colourMatrix.c_str());
            if (tagged < 0)
                Fail("unknown colour matrix " + spec.colourMatrix);
            matrix = static_cast<AVColorSpace>(tagged);
            c->colorspace = matrix;
        }
        if (!spec.fieldOrder.empty())
            c->field_order = FieldOrderOf(spec.fieldOrder);
        // The encoder reads its settings while opening, so the fields above have to be set by now.
        track_.Open(&options, spec.codecTag);
        av_dict_free(&options);

        const bool alpha = c->pix_fmt == AV_PIX_FMT_RGBA || c->pix_fmt == AV_PIX_FMT_BGRA ||
                           c->pix_fmt == AV_PIX_FMT_ARGB || c->pix_fmt == AV_PIX_FMT_YUVA420P;
        sourceAlpha_ = alpha;
        // The pattern is drawn in RGB and then converted to the encoder's format. Both pictures
        // are allocated once and used again for each frame.
        source_ = MakeVideoFrame(alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24, spec.width, spec.height);
        picture_ = MakeVideoFrame(c->pix_fmt, spec.width, spec.height);
        scaler_.reset(sws_getContext(spec.width, spec.height, static_cast<AVPixelFormat>(source_->format),
                                     spec.width, spec.height, c->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND,
                                     nullptr, nullptr, nullptr));
        if (!scaler_)
            Fail("picture converter");
        // The samples are written with the matrix and range that the file says (or implies).
        const int coefficients = matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
        // The RGB side is full range, the encoder's side full or limited as tagged. The last three
        // arguments are neutral: brightness 0, and contrast and saturation of 1.0 in 16.16 fixed
        // point.
        sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(coefficients),
                                 c->color_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
    }

    bool Done() const { return next_ >= spec_.frames; }
    // Presentation time of the next frame, for interleaving with the audio.
    std::int64_t NextTime() const { return next_; }
    AVRational TimeBase() const { return track_.Context()->time_base; }

    void EncodeNext() {
        // The encoder may still hold a reference to the previous picture. This gives picture_ a
        // buffer of its own in that case; without it, drawing the next frame would change one
        // still waiting to be encoded.
        Check(av_frame_make_writable(picture_.get()), "picture writable");
        FillPattern(source_.get(), next_, sourceAlpha_, spec_.bars);
        sws_scale(scaler_.get(), source_->data, source_->linesize, 0, spec_.height, picture_->data,
                  picture_->linesize);
        // The counter moves on only after FillPattern has used it, so picture n carries pattern n
        // and timestamp n.
        picture_->pts = next_++;
        track_.Encode(picture_.get());
    }

    // Brings out the pictures an encoder holds back for reordering or lookahead. Call it once,
    // after the last frame, as the encoder takes no frames afterwards.
    void Flush() { track_.Encode(nullptr); }

private:
    VideoFixture spec_;
    Track track_;
    FramePtr source_;
    FramePtr picture_;
    SwsPtr scaler_;
    // Whether source_ is RGBA; it must agree with the format source_ was allocated in.
    bool sourceAlpha_ = false;
    int next_ = 0;
};

class AudioTrack {
public:
    AudioTrack(AVFormatContext* output, const AudioFixture& spec)
        : spec_(spec), track_(output, FindEncoder(spec.codec)) {
        const AVCodec* codec = FindEncoder(spec.codec);
        AVCodecContext* c = track_.Context();
        c->sample_fmt = ChooseSampleFormat(codec);
        c->sample_rate = spec.sampleRate;
        av_channel_layout_default(&c->ch_layout, spec.channels);
        // One tick is one sample per channel, so next_ is both a sample position and a timestamp.
        c->time_base = AVRational{1, spec.sampleRate};
        // The search at position 0 tests for the prefix "pcm_". PCM's rate follows from its
        // format; other codecs get 64 kbit/s per channel, so 128000 for stereo.
        c->bit_rate = spec.codec.rfind("pcm_", 0) == 0 ? 0 : 64000 * spec.channels;
        c->thread_count = 1;
        track_.Open(nullptr, "");

        // Known only after Open, as the encoder sets it there. Zero means that frames of any
        // length are accepted, and 1024 is used.
        frameSize_ = c->frame_size > 0 ? c->frame_size : 1024;
        const bool variable =
            (codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) != 0;
        // An encoder with a fixed frame size that takes no short last frame gets it filled up with
        // silence. With 5760 samples in frames of 1024, the sixth frame holds 640, and 384 zeros
        // are added.
        padLastFrame_ = c->frame_size > 0 && !variable;

        AVChannelLayout layout{};
        av_channel_layout_default(&layout, spec.channels);
        SwrContext* resampler = nullptr;
        // Rate and channels are equal on both sides, so only the sample format and its layout in
        // memory change. Each call therefore gives back as many samples as it is handed.
        Check(swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, spec.sampleRate, &layout,
                                  AV_SAMPLE_FMT_S16, spec.sampleRate, 0, nullptr),
              "sample converter");
        // Handed over before swr_init, so the converter is freed even if that call fails.
        resampler_.reset(resampler);
        Check(swr_init(resampler), "sample converter");
        av_channel_layout_uninit(&layout);
    }

    bool Done() const { return next_ >= spec_.samples; }
    std::int64_t NextTime() const { return next_; }
    AVRational TimeBase() const { return AVRational{1, spec_.sampleRate}; }

    void EncodeNext() {
        AVCodecContext* c = track_.Context();
        const std::int64_t left = spec_.samples - next_;
        const int count = static_cast<int>(left < frameSize_ ? left : frameSize_);
        const int frameSamples = padLastFrame_ ? frameSize_ : count;

        // Starts as zeros; whatever lies beyond count stays silent and forms the padding.
        std::vector<std::int16_t> pcm(
            static_cast<std::size_t>(frameSamples) * static_cast<std::size_t>(spec_.channels), 0);
        // Counting from next_ keeps the tones continuous across frames. firstChannel shifts the
        // tones, so tracks can be told apart: with 2, a stereo track carries 1320 and 1760 Hz.
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < spec_.channels; ++ch)
                pcm[static_cast<std::size_t>(i * spec_.channels + ch)] =
                    PatternSample(next_ + i, spec_.firstChannel + ch);

        FramePtr frame(av_frame_alloc());
        frame->format = c->sample_fmt;
        frame->sample_rate = spec_.sampleRate;
        frame->nb_samples = frameSamples;
        Check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "channel layout");
        Check(av_frame_get_buffer(frame.get(), 0), "allocate samples");
        const auto* input = reinterpret_cast<const std::uint8_t*>(pcm.data());
        Check(swr_convert(resampler_.get(), frame->data, frameSamples, &input, frameSamples),
              "convert samples");
        frame->pts = next_;
        // Advances by the real samples, not the padding, so Done is reached exactly at
        // spec_.samples.
        next_ += count;
        track_.Encode(frame.get());
    }

    void Flush() { track_.Encode(nullptr); }

private:
    AudioFixture spec_;
    Track track_;
    SwrPtr resampler_;
    int frameSize_ = 1024;
    bool padLastFrame_ = false;
    std::int64_t next_ = 0;
};

} // namespace

// Sums wrap at 256: x 2, y 1, frame 3 gives 146, 86, 120, while x 20 in frame 0 gives a red of 260
// - 256 = 4. Green moves by 25 a frame, so a pixel's colour repeats only after 256 frames.
Rgb PatternPixel(int x, int y, int frame) {
    return Rgb{static_cast<std::uint8_t>(x * 13 + frame * 40), static_cast<std::uint8_t>(y * 11 + frame * 25),
               static_cast<std::uint8_t>((x + y) * 5 + 60 + frame * 15)};
}

Rgb BarPixel(int x, int y, int frame, int width, int height) {
    static const Rgb kBars[2][8] = {
        {{191, 191, 191},
         {191, 191, 0},
         {0, 191, 191},
         {0, 191, 0},
         {191, 0, 191},
         {191, 0, 0},
         {0, 0, 191},
         {16, 16, 16}},
        {{230, 140, 90},
         {60, 90, 200},
         {200, 60, 120},
         {90, 200, 160},
         {128, 128, 128},
         {40, 40, 80},
         {220, 220, 60},
         {100, 30, 30}},
    };
    // Multiplying before dividing spreads the eight bars over widths that are no multiple of 8. At
    // width 64, x 20 falls in bar 2, and frame 7 turns that into (2 + 7) % 8 = 1. Frame 8 looks
    // like frame 0. x and y must lie inside the picture to stay within the table.
    const int column = (x * 8 / width + frame) % 8;
    const int row = y * 2 / height;
    return kBars[row][column];
}

// Stays between 128 and 255 and is the same in every frame: x 10, y 20 gives 255 - 130 % 128 =
// 253.
std::uint8_t PatternAlpha(int x, int y) {
    return static_cast<std::uint8_t>(255 - (x * 7 + y * 3) % 128);
}

// Mean absolute difference per colour channel, for lossy codecs where exact comparison is no use.
// A fourth byte is skipped, not compared. A buffer of the wrong size gives 1e9, beyond any
// sensible limit.
double PatternError(const std::vector<std::uint8_t>& pixels, int width, int height, int frame,
                    int bytesPerPixel, bool rgb) {
    if (pixels.size() != static_cast<std::size_t>(width) * height * bytesPerPixel)
        return 1e9;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = PatternPixel(x, y, frame);
            const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            sum += std::abs(p[0] - (rgb ? c.r : c.b)) + std::abs(p[1] - c.g) +
                   std::abs(p[2] - (rgb ? c.b : c.r));
        }
    return sum / (3.0 * width * height);
}

std::int16_t PatternSample(std::int64_t n, int channel) {
    const double hz = 440.0 * (channel + 1);
    return static_cast<std::int16_t>(
        std::lround(8000.0 * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / 48000.0)));
}

void WriteMovie(const std::filesystem::path& path, const MovieFixture& spec) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, nullptr, spec.container.c_str(), path.c_str()),
          "output format " + spec.container);
    // The file handle is closed before the context that points to it is freed. It is still null
    // when a track fails to build, hence the test.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> output(raw, [](AVFormatContext* f) {
        if (f->pb != nullptr)
            avio_closep(&f->pb);
        avformat_free_context(f);
    });

    output->flags |= AVFMT_FLAG_BITEXACT;

    // Declared after output so that the tracks are destroyed first. The order of creation is the
    // order of streams in the file: video, audio, then moreAudio.
    std::unique_ptr<VideoTrack> video;
    std::vector<std::unique_ptr<AudioTrack>> audio;
    if (spec.video)
        video = std::make_unique<VideoTrack>(output.get(), *spec.video);
    if (spec.audio)
        audio.push_back(std::make_unique<AudioTrack>(output.get(), *spec.audio));
    for (const AudioFixture& more : spec.moreAudio)
        audio.push_back(std::make_unique<AudioTrack>(output.get(), more));

    // Opened only once the encoders are, so a fixture that no encoder accepts leaves no file
    // behind.
    Check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "create " + path.string());
    AVDictionary* options = nullptr;
    if (!spec.options.empty())
        Check(av_dict_parse_string(&options, spec.options.c_str(), "=", ":", 0), "muxer options");
    const int written = avformat_write_header(output.get(), &options);
    // Freed before the result is checked, so that a throw does not lose it.
    av_dict_free(&options);
    Check(written, "write header");

    // Interleave by time so that every muxer sees its packets in order: the audio track that is
    // furthest behind, unless the video is no later.
    for (;;) {
        // av_compare_ts compares times in different units. On a tie the earlier track stays
        // chosen.
        AudioTrack* nextAudio = nullptr;
        for (const auto& track : audio)
            if (!track->Done() &&
                (nextAudio == nullptr || av_compare_ts(track->NextTime(), track->TimeBase(),
                                                       nextAudio->NextTime(), nextAudio->TimeBase()) < 0))
                nextAudio = track.get();
        const bool videoLeft = video && !video->Done();
        if (!videoLeft && nextAudio == nullptr)
            break;
        // At 25 fps with 48 kHz audio in frames of 1024: picture 0, then audio at 0 and 1024, then
        // picture 1, because 0.04 s comes before sample 2048 at 0.0427 s.
        if (videoLeft &&
            (nextAudio == nullptr || av_compare_ts(video->NextTime(), video->TimeBase(),
                                                   nextAudio->NextTime(), nextAudio->TimeBase()) <= 0))
            video->EncodeNext();
        else
            nextAudio->EncodeNext();
    }
    if (video)
        video->Flush();
    for (const auto& track : audio)
        track->Flush();
    // Comes after the flushes, since it writes out packets still queued for interleaving and
    // completes the container.
    Check(av_write_trailer(output.get()), "write trailer");
}

void WriteWav(const std::filesystem::path& path, int sampleRate, int channels, std::int64_t samples) {
    WriteMovie(path,
               MovieFixture{"wav", std::nullopt, AudioFixture{"pcm_s16le", sampleRate, channels, samples}});
}

void WriteImageSequence(const std::filesystem::path& folder, int count, int width, int height, bool alpha,
                        const std::string& suffix) {
    av_log_set_level(AV_LOG_ERROR);
    std::filesystem::create_directories(folder);
    const std::string encoderName = suffix == "jpg" ? "mjpeg" : suffix;
    const AVCodec* codec = FindEncoder(encoderName);
    // Each picture gets its own encoder, because the flush below ends an encoder's use.
    for (int i = 0; i < count; ++i) {
        CodecContextPtr context(avcodec_alloc_context3(codec));
        context->width = width;
        context->height = height;
        context->time_base = AVRational{1, 25};
        // JPEG gets full-range colour without chroma subsampling. It has no alpha, so with alpha
        // set the conversion drops it.
        context->pix_fmt =
            encoderName == "mjpeg" ? AV_PIX_FMT_YUVJ444P : (alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24);
        Check(avcodec_open2(context.get(), codec, nullptr), "open image encoder");

        FramePtr rgb = MakeVideoFrame(alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24, width, height);
        FillPattern(rgb.get(), i, alpha);
        FramePtr picture;
        // When the formats agree, the drawn picture is encoded as it is, with no conversion to
        // alter its values.
        if (rgb->format == context->pix_fmt) {
            picture = std::move(rgb);
        } else {
            picture = MakeVideoFrame(context->pix_fmt, width, height);
            SwsPtr scaler(sws_getContext(width, height, static_cast<AVPixelFormat>(rgb->format), width,
                                         height, context->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!scaler)
                Fail("picture converter");
            sws_scale(scaler.get(), rgb->data, rgb->linesize, 0, height, picture->data, picture->linesize);
        }
        picture->pts = 0;
        Check(avcodec_send_frame(context.get(), picture.get()), "encode image");
        // Flushing straight away makes the single receive below enough, even for an encoder that
        // would hold its picture back.
        Check(avcodec_send_frame(context.get(), nullptr), "encode image");
        PacketPtr packet(av_packet_alloc());
        Check(avcodec_receive_packet(context.get(), packet.get()), "encode image");

        char name[64];
        std::snprintf(name, sizeof name, "img%03d.%s", i, suffix.c_str());
        // An image encoder's packet is a complete image file, so it is written without a muxer.
        // Numbering starts at img000.
        WriteBytes(folder / name, std::vector<std::uint8_t>(packet->data, packet->data + packet->size));
    }
}

void WriteSmallAvi(const std::filesystem::path& path, const std::string& videoCodec, bool withAudio) {
    MovieFixture spec{"avi", VideoFixture{videoCodec, 16, 16, 3, 25, 1, "", ""}, std::nullopt};
    // 1920 is 48000 / 25, the samples that go with one picture, so sound and picture end together.
    if (withAudio)
        spec.audio = AudioFixture{"pcm_s16le", 48000, 2, 3 * 1920};
    WriteMovie(path, spec);
}

void WriteDvAvi(const std::filesystem::path& path, int frames, bool pal, bool withAudio) {
    VideoFixture video{"dvvideo",
                       720,
                       pal ? 576 : 480,
                       frames,
                       pal ? 25 : 30000,
                       pal ? 1 : 1001,
                       pal ? "yuv420p" : "yuv411p",
                       ""};
    MovieFixture spec{"avi", video, std::nullopt};
    // At 30000/1001 fps a picture lasts 1601.6 samples, rounded up to 1602. Ten pictures get 16020
    // samples for 16016 of picture time, so the sound never ends early.
    if (withAudio)
        spec.audio = AudioFixture{"pcm_s16le", 48000, 2, pal ? frames * 1920 : frames * 1602};
    WriteMovie(path, spec);
}

void WriteRawDv(const std::filesystem::path& path, int frames, bool pal) {
    VideoFixture video{"dvvideo",
                       720,
                       pal ? 576 : 480,
                       frames,
                       pal ? 25 : 30000,
                       pal ? 1 : 1001,
                       pal ? "yuv420p" : "yuv411p",
                       ""};
    WriteMovie(path, MovieFixture{"dv", video,
                                  AudioFixture{"pcm_s16le", 48000, 2, pal ? frames * 1920 : frames * 1602}});
}

void WriteH264AacMp4(const std::filesystem::path& path, int frames) {
    // The pixel format is left empty, so the encoder's first choice is used. Widening frames
    // before multiplying keeps the sample count from overflowing int.
    WriteMovie(path, MovieFixture{"mp4", VideoFixture{"libx264", 64, 48, frames, 25, 1, "", ""},
                                  AudioFixture{"aac", 48000, 2, static_cast<std::int64_t>(frames) * 1920}});
}

std::vector<std::vector<std::uint8_t>> DecodeFramesDirectly(const std::filesystem::path& path) {
    std::vector<std::vector<std::uint8_t>> frames;
    codec::PictureConverter converter;
    ForEachDecodedPicture(path, [&](const AVFrame& frame) {
        // Sized for each picture and packed without row padding, so buffers of equal pictures
        // compare equal byte for byte. The whole clip stays in memory: at 64 x 48, each frame
        // takes 12288 bytes.
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(frame.width) * frame.height * 4);
        if (!converter.Convert(
                frame, {bgra.data(), frame.width * 4, frame.width, frame.height, codec::PixelLayout::BGRA}))
            Fail("convert a picture");
        frames.push_back(std::move(bgra));
    });
    return frames;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("read " + path.string());
    // These iterators read raw bytes and skip no whitespace. An empty file gives an empty vector;
    // one that cannot be opened throws.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file but creates no folders, which is why WriteImageSequence makes its
// folder first.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("write " + path.string());
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "media-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string must be writable and afterwards holds
    // the real name. Each object gets a new folder, so tests running side by side do not meet.
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("create scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, as a throw from a
    // destructor would end the program. A folder that cannot be removed is left behind.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace mediatest

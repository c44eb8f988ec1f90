/*
 * Lays clips of one file on a timeline, decodes and uploads their pictures, and has each frame
 * copied, mixed or coloured on the GPU before it goes to the encoders with its share of the sound.
 * The constructor works out where each clip starts, Prepare checks the picture size and decodes
 * the sound once, and Export runs the frame loop. Clip k uses decoder and texture k % 2, so the
 * two clips of a dissolve have one each. Finished frames reach the encoders through a FramePipe's
 * callback. Prepare must succeed before Export, which does not repeat its checks.
 */
#include "BareSequence.h"

#include "BareColourPass.h"
#include "BareMix.h"
#include "DirectDecode.h"
#include "FramePipe.h"

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtAbstractVideoEncoder.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace benchapp {

namespace {

// Decodes the file's best sound stream to 16-bit stereo at `rate`, interleaved.
bool DecodeSound(const std::string& path, int rate, std::vector<std::int16_t>& out) {
    codec::FormatContextPtr format = codec::OpenLocalInput(path);
    if (!format || avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const AVCodec* found = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &found, 0);
    // A negative result covers both a file without sound and one whose sound has no decoder.
    if (stream < 0)
        return false;
    codec::CodecContextPtr decoder(avcodec_alloc_context3(found));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), found, nullptr) < 0)
        return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* made = nullptr;
    if (swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, rate, &decoder->ch_layout, decoder->sample_fmt,
                            decoder->sample_rate, 0, nullptr) < 0)
        return false;
    // From here the context is freed with `resampler`; when the allocation above fails, the
    // library has already freed it.
    codec::SwrPtr resampler(made);
    if (swr_init(resampler.get()) < 0)
        return false;
    codec::PacketPtr packet = codec::MakePacket();
    codec::FramePtr frame = codec::MakeFrame();
    // Takes every frame the decoder has ready. The output grows by the resampler's upper bound for
    // the frame and is then cut to what was really converted; a failed conversion counts as 0 and
    // leaves the output as it was. Counts are per channel, hence the factor 2.
    const auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
            const std::size_t at = out.size();
            out.resize(at + std::size_t(room) * 2);
            auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
            const int made =
                swr_convert(resampler.get(), &target, room,
                            const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            out.resize(at + std::size_t(std::max(made, 0)) * 2);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Draining after each accepted packet empties the decoder, so that it can take the next
        // one.
        if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) == 0)
            drain();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, so that it gives out the frames it
    // still holds.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return !out.empty();
}

} // namespace

// `starts` holds each clip's first frame on the timeline and `frames` the end of the last clip.
// One `sound` serves all clips, since they play the same file.
struct BareSequence::Impl {
    BareSequenceJob job;
    std::vector<std::int16_t> sound;
    std::vector<int> starts;
    int frames = 0;
    int decoded = 0;

    // The planes of a frame: Y, then U, then V, each row tight, packed four bytes to a texel in
    // rows as wide as the picture's bytes.
    std::size_t LumaBytes() const { return std::size_t(job.width) * std::size_t(job.height); }
    std::size_t ChromaBytes() const { return std::size_t(job.width / 2) * std::size_t(job.height / 2); }
    int Rows() const { return benchsupport::BareMix::PlaneRows(LumaBytes() + 2 * ChromaBytes(), job.width); }

    // Uploads the decoder's picture into `texture`; false for a picture that is not 8-bit 4:2:0 of the
    // job's size.
    bool Upload(const AVFrame& picture, const kcore::gl::KtTexture& texture,
                std::vector<std::uint8_t>& staging) {
        // The row length below is given in texels of four bytes, so the decoder's stride must be a
        // whole number of them.
        if (picture.format != AV_PIX_FMT_YUV420P || picture.width != job.width ||
            picture.height != job.height || picture.linesize[0] % 4 != 0)
            return false;
        const int texels = job.width / 4;
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Lets GL step over the padding at the end of the decoder's rows, so the luma needs no
        // copy of its own.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, picture.linesize[0] / 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texels, job.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture.data[0]);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // The chroma planes go tight one after the other below the luma rows.
        const int chromaWidth = job.width / 2, chromaHeight = job.height / 2;
        const int chromaRows = Rows() - job.height;
        staging.resize(std::size_t(chromaRows) * std::size_t(job.width));
        std::uint8_t* to = staging.data();
        // Two chroma rows fill one texture row. At 1920 x 1080, U takes texture rows 1080 to 1349
        // and V rows 1350 to 1619. The loop writes width * height / 2 bytes, so Rows() must leave
        // at least that much below the luma.
        for (int plane = 1; plane <= 2; ++plane)
            for (int y = 0; y < chromaHeight; ++y, to += chromaWidth)
                std::memcpy(to, picture.data[plane] + std::ptrdiff_t(y) * picture.linesize[plane],
                            std::size_t(chromaWidth));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, job.height, texels, chromaRows, GL_RGBA, GL_UNSIGNED_BYTE,
                        staging.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }

    // The clip whose picture frame n begins with: the last that has started by then.
    int ClipAt(int n) const {
        // With starts 0, 75 and 150, frame 74 gives clip 0 and frame 75 clip 1, so inside a
        // dissolve the answer is the incoming clip. The first start is 0, so no frame from 0 on
        // gives -1.
        return int(std::upper_bound(starts.begin(), starts.end(), n) - starts.begin()) - 1;
    }

    // Ours holds each clip's sound from the end of the dissolve into it to the end of the one out of
    // it, with no mix of sounds: frame n's samples are those of that clip at n's place in the file.
    void SoundOf(int n, std::vector<std::int16_t>& out) const {
        // Both ends are rounded down from the timeline's start, so rounding never adds up: 44,100
        // Hz at 24 frames a second gives 1837 samples, then 1838. The 64-bit product matters in
        // long sequences, as 48,000 times the frame number passes 32 bits after frame 44,739.
        const std::int64_t first = std::int64_t(n) * job.sampleRate / job.rate;
        const std::int64_t count = std::int64_t(n + 1) * job.sampleRate / job.rate - first;
        int clip = ClipAt(n);
        // With starts 0 and 75 and a dissolve of 25, frames 75 to 99 still play clip 0, and frame
        // 100 plays clip 1 from its own frame 25.
        if (clip > 0 && n < starts[std::size_t(clip)] + job.dissolve)
            --clip;
        const std::int64_t from = first - std::int64_t(starts[std::size_t(clip)]) * job.sampleRate / job.rate;
        // Starts as silence, so a file that ends early leaves the rest of the frame quiet: with
        // 48,000 samples in the file, a frame of 1920 from 47,000 copies 1000 and keeps 920 zeros.
        out.assign(std::size_t(count) * 2, 0);
        const std::int64_t have = std::int64_t(sound.size() / 2);
        const std::int64_t copied = std::clamp<std::int64_t>(have - from, 0, count);
        if (from >= 0 && copied > 0)
            std::memcpy(out.data(), sound.data() + from * 2, std::size_t(copied) * 4);
    }
};

// Each clip starts `dissolve` frames before the one ahead of it ends: three lengths of 100 with a
// dissolve of 25 give starts 0, 75 and 150 and 250 frames in all.
BareSequence::BareSequence(BareSequenceJob job) : impl_(std::make_unique<Impl>()) {
    impl_->job = std::move(job);
    int start = 0;
    for (std::size_t i = 0; i < impl_->job.lengths.size(); ++i) {
        impl_->starts.push_back(start);
        impl_->frames = start + impl_->job.lengths[i];
        start += impl_->job.lengths[i] - impl_->job.dissolve;
    }
}

// Defined here because the unique_ptr can only delete Impl where its definition is known.
BareSequence::~BareSequence() = default;

bool BareSequence::Prepare() {
    // A chroma row is width / 2 bytes and has to fill whole four-byte texels for the colour shader
    // to find its samples; 1284 would give 642 bytes, which does not divide.
    if (impl_->job.width % 8 != 0 || impl_->job.height % 2 != 0) {
        std::fprintf(stderr, "bare sequence: the planes' rows need a width of eights and an even height\n");
        return false;
    }
    // Sound from an earlier call is kept, so calling Prepare again does not decode it twice.
    if (impl_->sound.empty() && !DecodeSound(impl_->job.clip, impl_->job.sampleRate, impl_->sound)) {
        std::fprintf(stderr, "bare sequence: the clip's sound cannot be decoded\n");
        return false;
    }
    return true;
}

bool BareSequence::Export(kstw::media::KtAbstractVideoEncoder& video,
                          kstw::media::KtAbstractAudioEncoder& audio, const BareColour& colour) {
    Impl& d = *impl_;
    const BareSequenceJob& job = d.job;
    const int texels = job.width / 4, rows = d.Rows();
    // A dissolve reads the file at two places at once, hence two decoders. Clip k + 1 takes over
    // the one clip k - 1 used, so a clip needs at least twice the dissolve's length for its
    // neighbours not to overlap.
    std::array<benchsupport::DirectDecoder, 2> decoders;
    for (auto& decoder : decoders)
        if (!decoder.Open(job.clip, 0)) {
            std::fprintf(stderr, "bare sequence: the clip cannot be decoded\n");
            return false;
        }
    const std::array<kcore::gl::KtTexturePtr, 2> pictures = {benchsupport::BareMix::Texture(texels, rows),
                                                             benchsupport::BareMix::Texture(texels, rows)};
    const kcore::gl::KtTexturePtr target = benchsupport::BareMix::Texture(texels, rows);
    const benchsupport::BareMix pass;
    std::unique_ptr<BareColourPass> colourPass;
    if (colour.on)
        colourPass = std::make_unique<BareColourPass>(job.width, job.height);
    std::vector<std::uint8_t> staging;

    // Counts frames as the callback gets them, and so picks their sound; this relies on the pipe
    // handing over buffers in the order they were pushed. The callback's variables are declared
    // before the pipe so that they outlive it.
    int pushed = 0;
    std::vector<std::int16_t> samples;
    const std::size_t luma = d.LumaBytes(), chroma = d.ChromaBytes();
    benchsupport::FramePipe pipe(
        [&](std::uint8_t* planes) {
            const unsigned char* const plane[3] = {planes, planes + luma, planes + luma + chroma};
            const int strides[3] = {job.width, job.width / 2, job.width / 2};
            d.SoundOf(pushed++, samples);
            return video.PushPlanes(plane, strides, job.width, job.height) == 0 &&
                   audio.PushSamples(reinterpret_cast<unsigned char*>(samples.data()),
                                     int(samples.size() * 2)) == 0;
        },
        std::size_t(texels) * 4 * std::size_t(rows));

    // Moves a clip on by one picture and overwrites its texture, so it is called exactly once for
    // each frame in which the clip shows.
    const auto next = [&](int clip) {
        benchsupport::DirectDecoder& decoder = decoders[std::size_t(clip % 2)];
        return decoder.NextPicture() && d.Upload(*decoder.frame, *pictures[std::size_t(clip % 2)], staging);
    };
    bool ok = true;
    for (int n = 0; n < d.frames && ok; ++n) {
        const int clip = d.ClipAt(n);
        const int into = n - d.starts[std::size_t(clip)];
        // The decoder still stands where the clip two before left it, so each clip begins by going
        // back to the file's first picture.
        if (into == 0)
            decoders[std::size_t(clip % 2)].Rewind(decoders[std::size_t(clip % 2)].PtsOf(0));
        const bool mixing = clip > 0 && into < job.dissolve;
        // In a dissolve the outgoing clip moves on too, so both pictures keep playing while they
        // mix.
        ok = next(clip) && (!mixing || next(clip - 1));
        if (!ok) {
            std::fprintf(stderr, "bare sequence: frame %d of clip %d cannot be decoded\n", into, clip);
            break;
        }
        const std::size_t i = pipe.Free();
        // The outgoing clip lies below and the incoming one above, weighted by into / dissolve:
        // with 25 frames the weight runs from 0 to 0.96, and the next frame shows the incoming
        // clip alone. Outside a dissolve the null upper picture selects the program without
        // mixing.
        if (colourPass)
            colourPass->DrawAndRead(*pictures[std::size_t((mixing ? clip - 1 : clip) % 2)],
                                    mixing ? pictures[std::size_t(clip % 2)].get() : nullptr,
                                    float(into) / float(job.dissolve), colour, pipe.Pixels(i));
        else if (mixing)
            pass.MixAndRead(*pictures[std::size_t((clip - 1) % 2)], *pictures[std::size_t(clip % 2)], *target,
                            float(into) / float(job.dissolve), GL_RGBA, pipe.Pixels(i));
        else
            pass.CopyAndRead(*pictures[std::size_t(clip % 2)], *target, GL_RGBA, pipe.Pixels(i));
        pipe.Push(i);
    }
    // The pipe is closed after a decoding failure too, and only then are both results combined.
    const bool written = pipe.Close();
    if (!written)
        std::fprintf(stderr, "bare sequence: an encoder refused a frame\n");
    d.decoded = decoders[0].decoded + decoders[1].decoded;
    return ok && written;
}

int BareSequence::Decoded() const {
    return impl_->decoded;
}

} // namespace benchapp

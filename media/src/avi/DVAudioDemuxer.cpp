/*
 * Extracts the PCM sound of one DV frame in memory by running FFmpeg's DV demuxer over a custom
 * input. Extract passes a FrameInput as the opaque pointer that ReadFrameInput reads from,
 * collects the 16-bit packets of each audio stream, then interleaves them and appends the result
 * to samples. The deleters release the library objects on every return path. format and samples
 * are changed only when the call succeeds, so a caller can gather several frames in one vector.
 */
#include "avi/DVAudioDemuxer.h"

extern "C" {
#include <libavcodec/dv_profile.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace kstw::media {

namespace {

constexpr int kIOBufferBytes = 4096;

// One DIF frame in memory, read front to back by the demultiplexer.
struct FrameInput {
    // Borrowed from the caller of Extract, which keeps the frame alive for the whole call.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

int ReadFrameInput(void* opaque, std::uint8_t* buffer, int bytes) {
    auto* input = static_cast<FrameInput*>(opaque);
    // FFmpeg expects an error code at the end of the data, not a count of 0.
    if (input->position >= input->size)
        return AVERROR_EOF;
    // The last read may be short: with 120000 bytes and position 118784, a request for 4096
    // returns 1216, and the next call reports the end.
    const std::size_t n = std::min(static_cast<std::size_t>(bytes), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

struct IOContextFree {
    void operator()(AVIOContext* io) const {
        // The buffer is freed through the context, because the library may have replaced the one
        // it was given, and avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

struct FormatContextClose {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

} // namespace

bool DVAudioDemuxer::Extract(const std::uint8_t* frame, std::size_t bytes, DVAudioFormat& format,
                             std::vector<std::int16_t>& samples) {
    if (frame == nullptr || bytes == 0)
        return false;
    // Exactly one frame goes in, so the demultiplexer never starts a second one from what follows.
    const AVDVProfile* profile = av_dv_frame_profile(nullptr, frame, static_cast<unsigned>(bytes));
    // The input may be longer than the frame but not shorter; the surplus is cut off below.
    if (profile == nullptr || bytes < static_cast<std::size_t>(profile->frame_size))
        return false;
    FrameInput input{frame, static_cast<std::size_t>(profile->frame_size)};

    const AVInputFormat* dv = av_find_input_format("dv");
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIOBufferBytes));
    // Either one can be missing alone; av_free accepts null, so one branch serves both.
    if (dv == nullptr || ioBuffer == nullptr) {
        av_free(ioBuffer);
        return false;
    }
    // Not seekable: the demultiplexer then reads the frame once, front to back.
    std::unique_ptr<AVIOContext, IOContextFree> io(
        avio_alloc_context(ioBuffer, kIOBufferBytes, 0, &input, ReadFrameInput, nullptr, nullptr));
    // The buffer belongs to this function until the context exists; from then on IOContextFree
    // releases it.
    if (!io) {
        av_free(ioBuffer);
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr)
        return false;
    raw->pb = io.get();
    // Keeps closing the demuxer from closing pb, which io owns.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&raw, nullptr, dv, nullptr) < 0)
        return false; // the context is freed by the failed open
    // Declared after io and therefore destroyed first, while its input still exists.
    std::unique_ptr<AVFormatContext, FormatContextClose> demuxer(raw);

    // Each stereo pair of the frame arrives as a stream of its own.
    std::vector<std::vector<std::int16_t>> pairs;
    // Maps a stream index to its place in pairs, -1 for none. With video as stream 0 and sound as
    // streams 1 and 2 it becomes -1, 0, 1.
    std::vector<int> pairOfStream;
    int sampleRate = 0;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return false;
    while (av_read_frame(demuxer.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        if (index >= 0 && static_cast<unsigned>(index) < demuxer->nb_streams &&
            demuxer->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            demuxer->streams[index]->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE) {
            if (pairOfStream.size() <= static_cast<std::size_t>(index))
                pairOfStream.resize(static_cast<std::size_t>(index) + 1, -1);
            int& pair = pairOfStream[static_cast<std::size_t>(index)];
            if (pair < 0) {
                pair = static_cast<int>(pairs.size());
                pairs.emplace_back();
            }
            sampleRate = demuxer->streams[index]->codecpar->sample_rate;
            auto& pcm = pairs[static_cast<std::size_t>(pair)];
            // The packet size is in bytes; an odd last byte is dropped.
            const std::size_t count = static_cast<std::size_t>(packet->size) / 2;
            const std::size_t first = pcm.size();
            pcm.resize(first + count);
            std::memcpy(pcm.data() + first, packet->data, count * 2);
        }
        // Skipped packets hold a reference too, so this runs for each packet read.
        av_packet_unref(packet.get());
    }
    if (pairs.empty() || sampleRate <= 0)
        return false;

    // Pairs may differ in length, and the shortest decides: 1602 and 1600 sample frames give 1600,
    // so no channel is read past its end.
    std::size_t frames = pairs[0].size() / 2;
    for (const auto& pcm : pairs)
        frames = std::min(frames, pcm.size() / 2);
    const std::size_t channels = pairs.size() * 2;
    const std::size_t first = samples.size();
    samples.resize(first + frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            // With two pairs there are 4 channels, so frame 1 of pair 1 goes to first + 6 and
            // first + 7.
            samples[first + i * channels + p * 2] = pairs[p][i * 2];
            samples[first + i * channels + p * 2 + 1] = pairs[p][i * 2 + 1];
        }
    format.channels = static_cast<int>(channels);
    format.sampleRate = sampleRate;
    format.bitsPerSample = 16;
    return true;
}

} // namespace kstw::media

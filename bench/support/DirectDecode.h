#pragma once
// FFmpeg's libraries used directly, the bare way of decoding that the benchmarks set our readers
// and our playback beside: one file's best video stream, the other streams discarded, each picture
// converted to packed B,G,R rows by the readers' own converter, so that the work compared is the
// same work. libswscale writes whole blocks of pixels past the end of rows whose width is not a
// multiple of its vector size; the converter keeps those writes inside memory it owns.

#include <codec/FFmpegHandles.h>
#include <codec/PictureConverter.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace benchsupport {

struct DirectDecoder {
    codec::FormatContextPtr format;
    codec::CodecContextPtr decoder;
    codec::PictureConverter converter;
    codec::PacketPtr packet = codec::MakePacket();
    codec::FramePtr frame = codec::MakeFrame();
    int stream = -1;
    bool ended = false;
    std::vector<std::uint8_t> buffer;
    // Pictures that came out of the decoder, for comparing the work with the reader's.
    int decoded = 0;

    // threads 0: as many as the decoder finds useful.
    bool Open(const std::filesystem::path& path, int threads) {
        format = codec::OpenLocalInput(path.string());
        if (!format || !packet || !frame || avformat_find_stream_info(format.get(), nullptr) < 0)
            return false;
        const AVCodec* found = nullptr;
        stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &found, 0);
        if (stream < 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (static_cast<int>(i) != stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        decoder.reset(avcodec_alloc_context3(found));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0)
            return false;
        decoder->pkt_timebase = format->streams[stream]->time_base;
        decoder->thread_count = threads;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(decoder.get(), found, nullptr) < 0)
            return false;
        buffer.resize(static_cast<std::size_t>(decoder->width) * decoder->height * 3);
        return true;
    }

    // Converts as the reader does: packed B,G,R rows, top row first, with the picture's matrix.
    bool Convert() {
        return converter.Convert(*frame, {buffer.data(), 3 * decoder->width, decoder->width, decoder->height,
                                          codec::PixelLayout::BGR});
    }

    // The next picture of the decoder into frame; false at the end.
    bool NextPicture() {
        av_frame_unref(frame.get());
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0) {
                ++decoded;
                return true;
            }
            if (received != AVERROR(EAGAIN) || ended)
                return false;
            if (av_read_frame(format.get(), packet.get()) < 0) {
                ended = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }

    void Rewind(std::int64_t pts) {
        av_seek_frame(format.get(), stream, pts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.get());
        ended = false;
    }

    std::int64_t PtsOf(int n) const {
        const AVStream* s = format->streams[stream];
        const std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        return start + av_rescale_q(n, av_inv_q(s->avg_frame_rate), s->time_base);
    }

    // Decodes the first frames of the clip from its start, converting each; returns the frames.
    int DecodeFirst(int frames) {
        Rewind(PtsOf(0));
        int decoded = 0;
        while (decoded < frames && NextPicture() && Convert())
            ++decoded;
        return decoded;
    }

    // Seeks to the key frame at or before frame n and decodes to it; converts that one picture.
    bool SeekAndDecodeTo(int n) {
        const std::int64_t pts = PtsOf(n);
        Rewind(pts);
        while (NextPicture()) {
            if (frame->best_effort_timestamp >= pts)
                return Convert();
        }
        return false;
    }
};

} // namespace benchsupport

#pragma once
// FFmpeg's libraries used directly, the bare way of decoding that the benchmarks set our readers
// and our playback beside: one file's best video stream, the other streams discarded, each picture
// converted to packed B,G,R rows with the matrix the readers use (BT.709 from 720 lines, else
// BT.601), so that the work compared is the same work.

#include <codec/FFmpegHandles.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace benchsupport {

struct DirectDecoder {
    codec::FormatContextPtr format;
    codec::CodecContextPtr decoder;
    codec::SwsPtr scaler;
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

    // Converts as the reader does: packed B,G,R with the picture's matrix.
    void Convert() {
        SwsContext* previous = scaler.get();
        scaler.reset(sws_getCachedContext(
            scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            decoder->width, decoder->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (scaler.get() != previous) {
            const int colorspace = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(colorspace),
                                     frame->color_range == AVCOL_RANGE_JPEG,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        std::uint8_t* planes[4] = {buffer.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {3 * decoder->width, 0, 0, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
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
        while (decoded < frames && NextPicture()) {
            Convert();
            ++decoded;
        }
        return decoded;
    }

    // Seeks to the key frame at or before frame n and decodes to it; converts that one picture.
    bool SeekAndDecodeTo(int n) {
        const std::int64_t pts = PtsOf(n);
        Rewind(pts);
        while (NextPicture()) {
            if (frame->best_effort_timestamp >= pts) {
                Convert();
                return true;
            }
        }
        return false;
    }
};

} // namespace benchsupport

#pragma once
// Owning handles for the FFmpeg objects that our decoding layers keep, so that every early return
// frees what was made, and the one way our readers open a file through libavformat.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace codec {

struct FormatContextClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct CodecParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct SwrFree {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
// A custom-I/O context made with avio_alloc_context: its buffer is ours to free too (libavformat
// may have replaced the one we gave it, so it is freed through the context).
struct IOContextFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// A demultiplexer opened by avformat_open_input. With custom I/O, declare its IOContextPtr before
// it, so that the demultiplexer is closed first.
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextClose>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using IOContextPtr = std::unique_ptr<AVIOContext, IOContextFree>;

inline FramePtr MakeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr MakePacket() {
    return PacketPtr(av_packet_alloc());
}

// Opens the local file path (UTF-8, never read as a URL) for demultiplexing, with forcedFormat or,
// when that is null, the format libavformat recognises. Only the file protocol is allowed, for the
// file and for whatever it refers to, so that a playlist or reference inside a crafted file cannot
// make a reader fetch anything but local files. Null when the file cannot be opened or is not a
// regular file (a FIFO with a media file's name would block the open and every read).
inline FormatContextPtr OpenLocalInput(const std::string& path, const AVInputFormat* forcedFormat = nullptr) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return nullptr;
    AVDictionary* options = nullptr;
    if (av_dict_set(&options, "protocol_whitelist", "file", 0) < 0)
        return nullptr;
    // The prefix keeps a name with a colon ("take:2.mov") from being read as a protocol.
    const std::string url = "file:" + path;
    AVFormatContext* context = nullptr;
    const int opened = avformat_open_input(&context, url.c_str(), forcedFormat, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    return FormatContextPtr(context);
}

} // namespace codec

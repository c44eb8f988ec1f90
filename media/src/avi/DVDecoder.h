#pragma once
// Decodes DV frames (DIF frames as stored in AVI chunks) to packed B,G,R or B,G,R,A rows, and
// describes a frame the way the AVI reader needs it: size, picture shape, field order and DV
// flavour. Built on FFmpeg's dvvideo decoder and swscale. One decoder per video stream; not
// thread-safe.

#include <media/KtMediaTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace kstw::media {

struct DVFrameDescription {
    int width = 0;
    int height = 0;
    KtDisplayAspectRatio aspect{4, 3}; // {16, 9} for wide frames
    KtVideoFields fields = FieldsUnknown;
    KtDVMode mode = DVModeUnknown;
    int difFrameSize = 0; // bytes of one DIF frame of this flavour
};

class DVDecoder {
public:
    // The smallest DV frame (25 Mbit/s, 525 lines).
    static constexpr std::size_t kMinFrameBytes = 120000;
    // The largest DV frame (100 Mbit/s, 1080 lines at 50 Hz).
    static constexpr std::size_t kMaxFrameBytes = 576000;

    // Throws DecodeFrameException when the decoder cannot be made.
    DVDecoder();
    ~DVDecoder();
    DVDecoder(const DVDecoder&) = delete;
    DVDecoder& operator=(const DVDecoder&) = delete;

    // Decodes the frame and describes it; false when it cannot be decoded. bytes is the length of
    // the data actually held at frame: the decoder never reads past it.
    bool Describe(const std::uint8_t* frame, std::size_t bytes, DVFrameDescription& description);

    // Decodes the frame into width x height pixels of 3 (B,G,R) or 4 (B,G,R,A with A 255) bytes,
    // rows packed, top row first. False when the frame cannot be decoded or its picture is not
    // width x height.
    bool Decode(const std::uint8_t* frame, std::size_t bytes, bool fourChannels, std::uint8_t* out, int width,
                int height);

private:
    // Sends one frame to the decoder and takes the picture; false on any failure.
    bool DecodePicture(const std::uint8_t* frame, std::size_t bytes);

    struct CodecContextFree {
        void operator()(AVCodecContext* context) const;
    };
    struct FrameFree {
        void operator()(AVFrame* frame) const;
    };
    struct PacketFree {
        void operator()(AVPacket* packet) const;
    };
    std::unique_ptr<AVCodecContext, CodecContextFree> context_;
    std::unique_ptr<AVFrame, FrameFree> picture_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    SwsContext* scaler_ = nullptr;
};

} // namespace kstw::media

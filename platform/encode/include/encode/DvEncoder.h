#pragma once
// DV (25 Mbit/s) encoding on FFmpeg's DV encoder: 720 x 576 pictures become 144000-byte PAL frames
// (4:2:0), 720 x 480 pictures 120000-byte NTSC frames (4:1:1). The wide-screen flag marks a frame
// 16:9.

#include <codec/PictureConverter.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace encode {

inline constexpr int kDvWideScreen = 4;

class DvEncoder {
public:
    virtual ~DvEncoder() = default;
    // Encodes one picture (top row first, stride bytes per row) of width x height into output,
    // which holds outputSize bytes. wide is kDvWideScreen or 0. Returns the bytes of the DV frame
    // written to output, or a negative code.
    virtual int Encode(const std::uint8_t* pixels, int stride, std::uint8_t* output, int outputSize,
                       int width, int height, int wide, codec::PixelLayout layout) = 0;

    // A new encoder from the current factory (FFmpeg's DV encoder unless replaced).
    static std::unique_ptr<DvEncoder> Create();
};

// Replaces the maker of DV encoders (an empty one restores FFmpeg's) and returns the previous one,
// so that a test can stand in an encoder that misbehaves. Not for use while encoders are made.
using DvEncoderFactory = std::function<std::unique_ptr<DvEncoder>()>;
DvEncoderFactory SetDvEncoderFactory(DvEncoderFactory factory);

} // namespace encode

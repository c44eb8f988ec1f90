#pragma once
// Turns a caller's packed RGB picture (any row stride) into the planar YUV picture an encoder takes,
// with the colour matrix that decoders assume for pictures of that size when nothing says
// otherwise: BT.709 from 720 lines up, BT.601 below; limited range.

#include "encode/PixelLayout.h"

#include <codec/FFmpegHandles.h>

#include <cstdint>

namespace encode {

class PictureConverter {
public:
    // The colour description to store with pictures of this height.
    static AVColorSpace MatrixFor(int height);
    static void DescribeColours(AVCodecContext& context);

    // Converts width x height pixels from source (stride bytes per row) into target, which must
    // already hold a writable picture of that size and format. False on a bad stride or failure.
    bool Convert(const std::uint8_t* source, int stride, int width, int height, PixelLayout layout,
                 AVFrame& target);

private:
    codec::SwsPtr scaler_;
    int scalerFor_[4] = {0, 0, -1, -1}; // width, height, source format, target format
};

} // namespace encode

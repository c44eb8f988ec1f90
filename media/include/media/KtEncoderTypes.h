#pragma once
// The small types shared by the encoders and writers: which writer an encoder feeds, and the pixel
// aspect ratio codes of the H.264 encoder.

#include <cstdint>

namespace kstw::media {

// The writer an encoder's output is made for.
enum MuxerType : std::int32_t {
    MuxerAVI = 0,
    MuxerMP4 = 1,
};

// Pixel shapes, stored as sample aspect ratios: 1 10:11, 2 40:33, 3 12:11, 4 16:11; any other
// value square.
enum KtPixelAspectRatio : std::int32_t {
    PixelAspectSquare = 0,
    PixelAspectNTSC = 1,
    PixelAspectNTSCWide = 2,
    PixelAspectPAL = 3,
    PixelAspectPALWide = 4,
};

} // namespace kstw::media

#pragma once
// Decoding a frame into its own 8-bit Y, Cb, Cr planes, unconverted, for a renderer that turns them
// into colours in its first draw. Where a stream's reader cannot hand the picture so (a reader
// without this path, alpha, more than 8 bits, another pixel format), the caller reads the frame
// through GetFrame instead; the colours of both ways are the same picture's.

#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaApi.h>

#include <array>
#include <cstdint>
#include <memory>

namespace kstw::media {

struct KtFramePlanes {
    int width = 0;
    int height = 0;
    // The Cb and Cr planes have (width + (1 << chromaShiftX) - 1) >> chromaShiftX samples a row and
    // likewise for rows; a chroma sample serves the luma samples whose coordinates shift to it.
    int chromaShiftX = 0;
    int chromaShiftY = 0;
    // Y, Cb, Cr, top row first, rows stride bytes apart.
    std::array<const std::uint8_t*, 3> data{};
    std::array<int, 3> stride{};
    // The stream's matrix and range as GetFrame applies them, in the fixed point it computes with:
    // with y = ((Y << 3) - weights[1]) * weights[0] >> 16, u = (Cb << 3) - 1024 and
    // v = (Cr << 3) - 1024, the code values are R = y + (v * weights[2] >> 16),
    // G = y + (u * weights[4] >> 16) + (v * weights[5] >> 16), B = y + (u * weights[3] >> 16), each
    // clamped to 0..255 (shifts round towards minus infinity).
    std::array<int, 6> weights{};
    // Holds the planes' bytes; they stay valid, unchanged, while any copy of it lives.
    std::shared_ptr<const void> owner;
};

// Frame number frame (from 0) of stream as its planes. kMediaOk; kMediaUnsupported where this
// stream or this picture has no plane form (GetFrame then gives it, from the picture decoded here
// where the reader keeps it); otherwise GetFrame's results. Calls on one stream come from one
// thread at a time, as for GetFrame; alpha is passed on as GetFrame's.
KTMEDIA_API int KtMediaGetFramePlanes(KtAbstractVideoStream& stream, int frame, KtFramePlanes& planes,
                                      int alpha);

} // namespace kstw::media

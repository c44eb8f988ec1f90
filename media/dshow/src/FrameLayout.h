#pragma once
// Where the rows of a video sample lie, worked out from its media type the way DIB consumers do:
// bottom-up RGB bitmaps are addressed from their last stored row with a negative stride, so that
// walking the rows yields the picture top row first.

#include <dshow/DShowReader.h>

#include <cstddef>
#include <cstdint>

namespace dshow {

struct FrameLayout {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    // Bytes from one row to the next in picture order; negative for a bottom-up bitmap.
    std::int64_t stride = 0;
    // Byte offset of the picture's top row.
    std::int64_t startOffset = 0;
    bool topDown = true;
};

// All fields 0 (and top-down) unless the type carries a video-info format.
FrameLayout LayoutOf(const DSMediaType& type);

// Copies a frame of bytes into dest as packed rows, top row first, never writing more than destSize
// bytes nor reading outside [source, source + sourceSize). Returns the bytes written.
std::size_t CopyTopDown(const FrameLayout& layout, const std::uint8_t* source, std::size_t sourceSize,
                        std::uint8_t* dest, std::size_t destSize);

} // namespace dshow

/*
 * Turns a video media type into row offsets and a stride, then uses them to copy pictures out row
 * by row. LayoutOf does the arithmetic without touching sample bytes, and CopyTopDown follows its
 * start offset and signed stride, so one loop serves both row orders.
 */
#include "FrameLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dshow {

FrameLayout LayoutOf(const DSMediaType& type) {
    FrameLayout layout;
    if (type.formattype != DS_FORMAT_VideoInfo)
        return layout;
    const wintypes::VIDEOINFOHEADER& info = type.videoInfo;
    const wintypes::BITMAPINFOHEADER& bitmap = info.bmiHeader;
    layout.bitsPerPixel = bitmap.biBitCount;
    layout.width = bitmap.biWidth;
    // DIB rows are padded to whole 32-bit words.
    layout.stride =
        ((static_cast<std::int64_t>(layout.bitsPerPixel) * layout.width + 31) / 8) & ~std::int64_t{3};
    layout.height = static_cast<int>(std::llabs(static_cast<long long>(bitmap.biHeight)));

    const wintypes::RECT& source = info.rcSource;
    if (source.right > source.left && source.bottom > source.top) {
        layout.startOffset =
            layout.stride * source.top + static_cast<std::int64_t>(layout.bitsPerPixel) * source.left / 8;
        layout.height = source.bottom - source.top;
        layout.width = source.right - source.left;
    }
    if (bitmap.biCompression == wintypes::BI_RGB && bitmap.biHeight > 0) {
        layout.topDown = false;
        // With an empty source rectangle, a 24-bit bitmap of 5 by 4 has a stride of 16, so its
        // rows are visited at offsets 48, 32, 16 and 0.
        layout.startOffset = layout.stride * (layout.height - 1);
        layout.stride = -layout.stride;
    }
    return layout;
}

std::size_t CopyTopDown(const FrameLayout& layout, const std::uint8_t* source, std::size_t sourceSize,
                        std::uint8_t* dest, std::size_t destSize) {
    const std::int64_t rowBytes = static_cast<std::int64_t>(layout.width) * layout.bitsPerPixel / 8;
    if (rowBytes <= 0)
        return 0;
    const auto available = static_cast<std::int64_t>(sourceSize);
    std::size_t written = 0;
    std::int64_t offset = layout.startOffset;
    for (int row = 0; row < layout.height && written < destSize; ++row, offset += layout.stride) {
        // The first row not wholly inside the source ends the copy; rows already copied still
        // count in the result.
        if (offset < 0 || offset + rowBytes > available)
            break;
        // A destination that runs out mid-row takes the part that fits.
        const std::size_t count = std::min(static_cast<std::size_t>(rowBytes), destSize - written);
        std::memcpy(dest + written, source + offset, count);
        written += count;
    }
    return written;
}

} // namespace dshow

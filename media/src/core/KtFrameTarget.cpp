/*
 * Writes one video frame into a caller's buffer of another size, stride or channel count if need
 * be. KtMediaGetFrameInto checks the target, then prefers the stream's own FrameTargetReader
 * conversion. Other streams go through ThroughPackedFrame, which decodes straight into the target,
 * copies row by row or converts, depending on how far the target differs from the packed
 * four-channel frame.
 */
#include <media/KtFrameTarget.h>

#include "core/FrameTargetReader.h"

#include <media/KtMediaResult.h>

#include <codec/PictureConverter.h>

#include <cstring>
#include <vector>

namespace kstw::media {

namespace {

int BytesPerPixel(KtImageChannels channels) {
    return channels == FourChannels ? 4 : 3;
}

// Streams that only write packed frames: the frame in four channels, then one conversion into the
// target (or none when the target is that frame's own layout).
int ThroughPackedFrame(KtAbstractVideoStream& stream, int frame, const KtFrameTarget& target, int alpha) {
    const int width = stream.Width();
    const int height = stream.Height();
    const bool sameShape =
        target.width == width && target.height == height && target.channels == FourChannels;
    // Without row padding (stride 2560 for 640 pixels) the target has the packed layout, so no
    // intermediate buffer is needed.
    if (sameShape && target.stride == width * 4)
        return stream.GetFrame(frame, FourChannels, target.data, target.stride * height, nullptr, alpha);
    const int bytes = stream.FrameBufferSize(FourChannels);
    if (bytes <= 0)
        return kMediaUnexpected;
    // Kept per thread, so frames reuse the allocation and concurrent calls do not share pixels.
    thread_local std::vector<std::uint8_t> packed;
    packed.resize(static_cast<std::size_t>(bytes));
    if (const int read = stream.GetFrame(frame, FourChannels, packed.data(), bytes, nullptr, alpha);
        read != kMediaOk)
        return read;
    // Only the stride differs here. With width 640 and stride 2624, each row receives 2560 bytes
    // and its last 64 stay as they were.
    if (sameShape) {
        for (int y = 0; y < height; ++y)
            std::memcpy(target.data + static_cast<std::ptrdiff_t>(y) * target.stride,
                        packed.data() + static_cast<std::size_t>(y) * width * 4,
                        static_cast<std::size_t>(width) * 4);
        return kMediaOk;
    }
    const codec::FramePtr picture = codec::MakeFrame();
    if (!picture)
        return kMediaUnexpected;
    picture->format = AV_PIX_FMT_BGRA;
    picture->width = width;
    picture->height = height;
    // The picture borrows this memory without a buffer reference; packed still owns it and must
    // stay unchanged until Convert returns.
    picture->data[0] = packed.data();
    picture->linesize[0] = width * 4;
    thread_local codec::PictureConverter converter;
    const codec::PictureTarget into{target.data, target.stride, target.width, target.height,
                                    target.channels == FourChannels ? codec::PixelLayout::BGRA
                                                                    : codec::PixelLayout::BGR};
    return converter.Convert(*picture, into) ? kMediaOk : kMediaUnexpected;
}

} // namespace

int KtMediaGetFrameInto(KtAbstractVideoStream& stream, int frame, const KtFrameTarget& target, int alpha) {
    // The order matters: the channel test precedes BytesPerPixel, which counts anything but
    // FourChannels as 3. The total size is computed in 64 bits and held to INT32_MAX because
    // ThroughPackedFrame passes stride * height on as an int. Negative strides fail the row-width
    // test.
    if (target.data == nullptr || target.width <= 0 || target.height <= 0 ||
        (target.channels != ThreeChannels && target.channels != FourChannels) ||
        !codec::PictureFitsInt(target.width, target.height, BytesPerPixel(target.channels)) ||
        target.stride < target.width * BytesPerPixel(target.channels) ||
        static_cast<std::int64_t>(target.stride) * target.height > INT32_MAX)
        return kMediaInvalidArgument;
    if (auto* direct = dynamic_cast<FrameTargetReader*>(&stream))
        return direct->GetFrameInto(frame, target, alpha);
    return ThroughPackedFrame(stream, frame, target, alpha);
}

} // namespace kstw::media

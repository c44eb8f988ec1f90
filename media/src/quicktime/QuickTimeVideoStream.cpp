/*
 * Turns the movie server's description of a video track into stream properties and delivers its
 * frames by number. The constructor fills the base class's fields from the reply without checking
 * them; the range checks are in Usable. GetFrame refuses a closed stream or bad arguments first,
 * then tries the one-frame cache, and only then asks the server.
 */
#include "quicktime/QuickTimeVideoStream.h"

#include "core/CodecInfo.h"
#include "quicktime/QuickTimeServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kstw::media {

using namespace qtprotocol;

namespace {

// The tolerance grows with the larger operand: for values near 1.09 it is about 2.1e-12, enough to
// absorb the rounding of a division.
bool NearlyEqual(double a, double b) {
    return std::fabs(a - b) <= std::max(1.0 + std::fabs(a), 1.0 + std::fabs(b)) * 1e-12;
}

KtVideoFields FieldsOf(std::int32_t fieldCode) {
    switch (fieldCode) {
    case 1:
        return FieldsLowerFirst;
    case 2:
        return FieldsUpperFirst;
    default:
        return FieldsProgressive;
    }
}

} // namespace

QuickTimeVideoStream::QuickTimeVideoStream(std::u16string path, const QuickTimeVideoInfo& info,
                                           std::shared_ptr<const std::atomic<bool>> open)
    : path_(std::move(path)), open_(std::move(open)) {
    width_ = info.width;
    height_ = info.height;
    displayAspect_ = DisplayAspectFor(info.horizontalSpacing, info.verticalSpacing);
    pixelAspect_ = PixelAspectFor(info.horizontalSpacing, info.verticalSpacing);
    frameCount_ = info.frameCount;
    // Only the low 8 bits of the depth count: 32 gives BGRA, and any other value, such as 24,
    // gives BGR.
    pixelBitCount_ = info.depth & 0xFF;
    channelOrder_ = pixelBitCount_ == 32 ? BGRA : BGR;
    frameRate_ = info.frameRate;
    fields_ = FieldsOf(info.fieldCode);
    codec_ = VideoQuickTime;
    const std::string name = TextOfReply(info.codecName);
    codecInfo_ = std::make_shared<GenericCodecInfo>(name == "H.264" ? "AVC / H.264" : name, 0.0);
}

// A movie with no frames passes, but a width of 65536 does not, since its low 16 bits are 0.
bool QuickTimeVideoStream::Usable(const QuickTimeVideoInfo& info) {
    // The server renders sizes by their low 16 bits.
    return info.width > 0 && info.width <= 0xFFFF && info.height > 0 && info.height <= 0xFFFF &&
           info.frameCount >= 0 && std::isfinite(info.frameRate) && info.frameRate > 0.0;
}

KtDisplayAspectRatio QuickTimeVideoStream::DisplayAspectFor(std::int32_t horizontal, std::int32_t vertical) {
    if (horizontal == 0 || vertical == 0 || (horizontal == 1 && vertical == 1))
        return {1, 1};
    const double aspect = PixelAspectFor(horizontal, vertical);
    struct Shape {
        double aspect;
        KtDisplayAspectRatio display;
    };
    static const Shape kShapes[] = {
        {12.0 / 11.0, {4, 3}},  {16.0 / 11.0, {16, 9}}, {10.0 / 11.0, {4, 3}},
        {40.0 / 33.0, {16, 9}}, {4.0 / 3.0, {16, 9}},
    };
    // The quotients are compared, not the pairs, so a spacing of 24:22 matches 12:11 and gives
    // 4:3. A ratio outside the table falls through to 1:1.
    for (const Shape& shape : kShapes)
        if (NearlyEqual(aspect, shape.aspect))
            return shape.display;
    return {1, 1};
}

double QuickTimeVideoStream::PixelAspectFor(std::int32_t horizontal, std::int32_t vertical) {
    if (horizontal == 0 || vertical == 0)
        return 1.0;
    return static_cast<double>(horizontal) / static_cast<double>(vertical);
}

int QuickTimeVideoStream::GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                                   int* bytesWritten, int) {
    // The flag is read on every call, so even a cached frame is refused once it turns false.
    if (!open_ || !open_->load())
        return kMediaNotOpen;
    if (const int refused = CheckFrameRequest(frame, channels, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    const int needed = FrameBufferSize(channels);
    // The same frame with other channels has another size and layout, so both must match. The
    // initial -1 and the empty cache keep the first call from hitting.
    if (frame == cachedFrame_ && channels == cachedChannels_ &&
        cache_.size() == static_cast<std::size_t>(needed)) {
        std::memcpy(buffer, cache_.data(), cache_.size());
        if (bytesWritten != nullptr)
            *bytesWritten = needed;
        return kMediaOk;
    }
    // The frame arrives in the caller's buffer; the cache changes only once it has arrived whole.
    if (!QuickTimeServerExtractFrame(bytesWritten, path_, frame, width_, height_, channels == FourChannels,
                                     buffer, bufferBytes, needed))
        return kMediaFrameUnreadable;
    cache_.assign(buffer, buffer + needed);
    cachedFrame_ = frame;
    cachedChannels_ = channels;
    return kMediaOk;
}

} // namespace kstw::media

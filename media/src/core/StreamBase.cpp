/*
 * Vets sample and frame requests against the stream's descriptive fields, which set-up must fill
 * first. The first failing check decides the result code. A stream whose counts are still 0
 * refuses every request.
 */
#include "core/StreamBase.h"

#include "core/DurationTimeCode.h"

#include <codec/PictureConverter.h>

#include <climits>

namespace kstw::media {

std::string AudioStreamBase::DurationTimeCode() const {
    return kstw::media::DurationTimeCode(sampleCount_, sampleRate_);
}

int AudioStreamBase::CheckSampleRequest(std::int64_t start, int count, const std::uint8_t* buffer,
                                        int bufferBytes) const {
    if (buffer == nullptr || start < 0 || count < 1)
        return kMediaInvalidArgument;
    // Both values are known to be non-negative here, so the unsigned 64-bit sum cannot wrap. With
    // 100 samples, start 90 and count 10 pass; count 11 does not.
    if (static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(count) > sampleCount_)
        return kMediaOutOfRange;
    // Needs 64 bits: 600,000,000 frames of 4 bytes make 2,400,000,000, beyond int.
    const std::int64_t needed = static_cast<std::int64_t>(count) * SampleFrameBytes();
    if (bufferBytes < needed)
        return kMediaBufferTooSmall;
    return kMediaOk;
}

int VideoStreamBase::FrameBufferSize(KtImageChannels channels) const {
    const int bytesPerPixel = channels == ThreeChannels ? 3 : 4;
    if (!codec::PictureFitsInt(width_, height_, bytesPerPixel))
        return INT_MAX;
    return bytesPerPixel * width_ * height_;
}

int VideoStreamBase::CheckFrameRequest(int frame, KtImageChannels channels, const std::uint8_t* buffer,
                                       int bufferBytes) const {
    if (frame < 0 || frame >= frameCount_)
        return kMediaOutOfRange;
    if (buffer == nullptr)
        return kMediaInvalidArgument;
    // Must precede the size check, since FrameBufferSize counts 4 bytes per pixel for anything but
    // ThreeChannels.
    if (channels != ThreeChannels && channels != FourChannels)
        return kMediaUnexpected;
    if (bufferBytes < FrameBufferSize(channels))
        return kMediaBufferTooSmall;
    return kMediaOk;
}

} // namespace kstw::media

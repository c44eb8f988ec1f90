#pragma once
// A video stream. GetFrame writes Height rows of Width pixels, top row first, 3 or 4 bytes per
// pixel as the channels argument asks, rows packed without padding.

#include <media/KtAbstractCodecInfo.h>
#include <media/KtAbstractMediaStream.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

#include <cstdint>
#include <memory>

namespace kstw::media {

class KTMEDIA_API KtAbstractVideoStream : public KtAbstractMediaStream {
public:
    KtAbstractVideoStream() = default;
    KtAbstractVideoStream(const KtAbstractVideoStream&) = default;
    KtAbstractVideoStream& operator=(const KtAbstractVideoStream&) { return *this; }

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual KtDisplayAspectRatio DisplayAspectRatio() const = 0;
    // Width of a pixel relative to its height (1.0 is square).
    virtual double PixelAspectRatio() const = 0;
    virtual int FrameCount() const = 0;
    virtual double FrameRate() const = 0;
    virtual KtVideoFields Fields() const = 0;
    virtual KtVideoCodec Codec() const = 0;
    virtual KtCodecInfoPtr CodecInfo() const = 0;
    // Bits per pixel of the source.
    virtual int PixelBitCount() const = 0;
    // Byte order of the source's pixels as the reader decodes them.
    virtual KtChannelOrder PixelChannelOrder() const = 0;
    // Bytes of one frame as GetFrame writes it: 3 or 4 x Width x Height.
    virtual int FrameBufferSize(KtImageChannels channels) const = 0;
    // Decodes frame number frame (from 0) into buffer; bytesWritten may be null. alpha is a flag
    // (0 or 1) that some readers pass on or use as a hint; the others ignore it.
    virtual int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                         int* bytesWritten, int alpha) = 0;
};

using KtVideoStreamPtr = std::shared_ptr<KtAbstractVideoStream>;

} // namespace kstw::media

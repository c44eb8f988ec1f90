#pragma once
// A video encoder of the export: frames are pushed one by one and end up in the file of the writer
// the encoder is made for (SupportedMuxer). Every operation answers a media result code.

#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

namespace kstw::media {

class KTMEDIA_API KtAbstractVideoEncoder {
public:
    KtAbstractVideoEncoder() = default;
    KtAbstractVideoEncoder(const KtAbstractVideoEncoder&) {}
    KtAbstractVideoEncoder& operator=(const KtAbstractVideoEncoder&) { return *this; }
    virtual ~KtAbstractVideoEncoder() = default;

    virtual MuxerType SupportedMuxer() const = 0;
    // One frame of width x height pixels, top row first, stride bytes per row, in the byte order
    // given.
    virtual int PushFrame(unsigned char* pixels, int stride, int width, int height, KtChannelOrder order) = 0;
    // Ends the encoder without finishing its output.
    virtual int Abort() = 0;
    // Finishes the encoder: whatever it still holds goes to its writer.
    virtual int Stop() = 0;
    // The byte stream its writer reads, for encoders that have one (the MP4 writer's); else null.
    virtual void* Stream() = 0;
};

} // namespace kstw::media

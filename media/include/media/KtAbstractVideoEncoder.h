#pragma once
// A video encoder of the export: frames are pushed one by one and end up in the file of the writer
// the encoder is made for (SupportedMuxer). Every operation answers a media result code.

#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaResult.h>
#include <media/KtMediaTypes.h>

namespace kstw::media {

// The colours of the 8-bit Y, U and V planes (4:2:0) an encoder takes beside packed pixels: its
// stream's matrix (BT.709, else BT.601) and range.
struct KtPlanarInput {
    bool bt709 = false;
    bool fullRange = false;
};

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
    // Whether PushPlanes takes this encoder's frames, and in which colours: true once an encoder whose
    // stream is 8-bit YUV 4:2:0 is initialised. The others take packed pixels alone.
    virtual bool PlanarInput(KtPlanarInput& input) const {
        (void)input;
        return false;
    }
    // One frame already in the stream's planes and colours: Y of width x height, U and V of
    // (width + 1) / 2 x (height + 1) / 2, each row strides[i] bytes after the one above it, top
    // row first. Answers as PushFrame does; kMediaUnexpected from an encoder without PlanarInput.
    virtual int PushPlanes(const unsigned char* const planes[3], const int strides[3], int width,
                           int height) {
        (void)planes;
        (void)strides;
        (void)width;
        (void)height;
        return kMediaUnexpected;
    }
    // How many of the `cpus` the process may run on its frames keep busy, on threads of its own or on
    // the caller's: one, unless the encoder spreads its work over threads of its own.
    virtual int BusyCpus(int cpus) const {
        (void)cpus;
        return 1;
    }
    // Ends the encoder without finishing its output.
    virtual int Abort() = 0;
    // Finishes the encoder: whatever it still holds goes to its writer.
    virtual int Stop() = 0;
    // The byte stream its writer reads, for encoders that have one (the MP4 writer's); else null.
    virtual void* Stream() = 0;
};

} // namespace kstw::media

#pragma once
// Uncompressed video for the AVI writer: each pushed frame is stored as a bottom-up bitmap.

#include <media/KtAbstractVideoEncoder.h>
#include <media/KtMediaApi.h>

#include <memory>

namespace kstw::media {

class KtMediaFileWriterAVI;

class KTMEDIA_API KtEncoderAVI_Uncompressed : public KtAbstractVideoEncoder {
public:
    // Bits per pixel: "24-bit (RGB)" and "32-bit (RGBA)" on the export screen.
    enum BitDepth : std::int32_t {
        Depth24 = 24,
        Depth32 = 32,
    };

    KtEncoderAVI_Uncompressed();
    ~KtEncoderAVI_Uncompressed() override;
    KtEncoderAVI_Uncompressed(const KtEncoderAVI_Uncompressed&) = delete;
    KtEncoderAVI_Uncompressed& operator=(const KtEncoderAVI_Uncompressed&) = delete;

    // Adds the video stream to writer's file; the writer must be initialised. Results: 0; 24
    // already initialised; 32 the stream cannot be added (or the size, rate or depth is unusable).
    int Initialize(KtMediaFileWriterAVI* writer, int width, int height, double frameRate, BitDepth depth);

    MuxerType SupportedMuxer() const override { return MuxerAVI; }
    // Takes B,G,R frames for 24 bits and B,G,R,A frames for 32, of the size given to Initialize; the
    // caller's buffer is left as it was. Results: 0; 23 not initialised; 7 a frame of another layout
    // or size; 36 the frame cannot be written.
    int PushFrame(unsigned char* pixels, int stride, int width, int height, KtChannelOrder order) override;
    int Abort() override;
    int Stop() override;
    void* Stream() override { return nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media

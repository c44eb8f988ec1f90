#pragma once
// DV video for the AVI writer: each pushed 720-pixel-wide B,G,R frame becomes one DV frame chunk.

#include <media/KtAbstractVideoEncoder.h>
#include <media/KtMediaApi.h>

#include <memory>

namespace kstw::media {

class KtMediaFileWriterAVI;

class KTMEDIA_API KtEncoderAVI_DV : public KtAbstractVideoEncoder {
public:
    enum Type : std::int32_t {
        PAL = 0,  // 720 x 576, 25 frames per second, 144000-byte frames
        NTSC = 1, // 720 x 480, 30000/1001 frames per second, 120000-byte frames
    };
    enum FrameAspectRatio : std::int32_t {
        Normal = 0, // 4:3
        Wide = 1,   // 16:9
    };

    KtEncoderAVI_DV();
    ~KtEncoderAVI_DV() override;
    KtEncoderAVI_DV(const KtEncoderAVI_DV&) = delete;
    KtEncoderAVI_DV& operator=(const KtEncoderAVI_DV&) = delete;

    // Adds the DV stream to writer's file; the writer must be initialised. Results: 0; 24 already
    // initialised; 32 the stream cannot be added (or the type is unknown).
    int Initialize(KtMediaFileWriterAVI* writer, Type type, FrameAspectRatio aspect);

    MuxerType SupportedMuxer() const override { return MuxerAVI; }
    // Results: 0; 23 not initialised; 7 not a B,G,R frame of 720 pixels by the type's rows; 35 the
    // DV frame came out at the wrong size; 36 it cannot be encoded or written.
    int PushFrame(unsigned char* pixels, int stride, int width, int height, KtChannelOrder order) override;
    int Abort() override;
    int Stop() override;
    void* Stream() override { return nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media

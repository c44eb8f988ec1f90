#pragma once
// Bases for the readers' streams: the descriptive fields every stream reports, their getters, the
// shared duration text and the argument checks that every GetSamples and every GetFrame applies in
// the same order.

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaResult.h>

#include <cstdint>
#include <string>

namespace kstw::media {

class AudioStreamBase : public KtAbstractAudioStream {
public:
    int Type() const override { return StreamAudio; }
    std::uint32_t SampleRate() const override { return sampleRate_; }
    std::uint8_t BitsPerSample() const override { return bitsPerSample_; }
    std::uint8_t ChannelCount() const override { return channelCount_; }
    std::uint64_t SampleCount() const override { return sampleCount_; }
    std::string DurationTimeCode() const override;
    KtAudioCodec Codec() const override { return codec_; }
    KtCodecInfoPtr CodecInfo() const override { return codecInfo_; }

    // Bytes of one sample frame: (BitsPerSample / 8) x ChannelCount.
    int SampleFrameBytes() const { return bitsPerSample_ / 8 * channelCount_; }

protected:
    // The argument checks after the reader's own "not open" test, in the order every reader keeps:
    // null buffer, start < 0 or count < 1 kMediaInvalidArgument; start + count > SampleCount
    // kMediaOutOfRange; buffer smaller than count sample frames kMediaBufferTooSmall. Returns
    // kMediaOk when the request may be served.
    int CheckSampleRequest(std::int64_t start, int count, const std::uint8_t* buffer, int bufferBytes) const;

    std::uint32_t sampleRate_ = 0;
    std::uint8_t bitsPerSample_ = 0;
    std::uint8_t channelCount_ = 0;
    std::uint64_t sampleCount_ = 0;
    KtAudioCodec codec_ = AudioCodecNone;
    KtCodecInfoPtr codecInfo_;
};

class VideoStreamBase : public KtAbstractVideoStream {
public:
    int Type() const override { return StreamVideo; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    KtDisplayAspectRatio DisplayAspectRatio() const override { return displayAspect_; }
    double PixelAspectRatio() const override { return pixelAspect_; }
    int FrameCount() const override { return frameCount_; }
    double FrameRate() const override { return frameRate_; }
    KtVideoFields Fields() const override { return fields_; }
    KtVideoCodec Codec() const override { return codec_; }
    KtCodecInfoPtr CodecInfo() const override { return codecInfo_; }
    int PixelBitCount() const override { return pixelBitCount_; }
    KtChannelOrder PixelChannelOrder() const override { return channelOrder_; }
    // 3 x Width x Height for three channels, 4 x Width x Height otherwise. A size beyond int (which
    // set-up should have refused) reads as INT_MAX, so that no buffer passes the size check.
    int FrameBufferSize(KtImageChannels channels) const override;

protected:
    // The argument checks after the reader's own "not open" test, in the order every reader keeps:
    // frame outside 0 .. FrameCount - 1 kMediaOutOfRange; null buffer kMediaInvalidArgument;
    // channels neither 3 nor 4 kMediaUnexpected; buffer smaller than FrameBufferSize
    // kMediaBufferTooSmall. Returns kMediaOk when the request may be served.
    int CheckFrameRequest(int frame, KtImageChannels channels, const std::uint8_t* buffer,
                          int bufferBytes) const;

    int width_ = 0;
    int height_ = 0;
    KtDisplayAspectRatio displayAspect_{1, 1};
    double pixelAspect_ = 1.0;
    int frameCount_ = 0;
    double frameRate_ = 0.0;
    KtVideoFields fields_ = FieldsProgressive;
    KtVideoCodec codec_ = VideoUnknown;
    KtCodecInfoPtr codecInfo_;
    int pixelBitCount_ = 24;
    KtChannelOrder channelOrder_ = BGR;
};

} // namespace kstw::media

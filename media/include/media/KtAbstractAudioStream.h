#pragma once
// An audio stream. GetSamples always delivers interleaved PCM of BitsPerSample bits and
// ChannelCount channels, whatever the stored codec; one sample frame is
// (BitsPerSample / 8) x ChannelCount bytes.

#include <media/KtAbstractCodecInfo.h>
#include <media/KtAbstractMediaStream.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kstw::media {

class KTMEDIA_API KtAbstractAudioStream : public KtAbstractMediaStream {
public:
    KtAbstractAudioStream() = default;
    KtAbstractAudioStream(const KtAbstractAudioStream&) = default;
    KtAbstractAudioStream& operator=(const KtAbstractAudioStream&) { return *this; }

    // Sample frames per second.
    virtual std::uint32_t SampleRate() const = 0;
    // Bits of one sample of one channel.
    virtual std::uint8_t BitsPerSample() const = 0;
    virtual std::uint8_t ChannelCount() const = 0;
    // Sample frames in the stream.
    virtual std::uint64_t SampleCount() const = 0;
    // "HH:MM:SS.mmm" of SampleCount / SampleRate.
    virtual std::string DurationTimeCode() const = 0;
    virtual KtAudioCodec Codec() const = 0;
    virtual KtCodecInfoPtr CodecInfo() const = 0;
    // Reads count sample frames from sample frame start into buffer; samplesRead may be null.
    // Checks, in order: reader not open kMediaNotOpen; null buffer, start < 0 or count < 1
    // kMediaInvalidArgument; start + count > SampleCount kMediaOutOfRange; bufferBytes too small
    // kMediaBufferTooSmall; a read failure kMediaAudioUnreadable.
    virtual int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                           int* samplesRead) = 0;
};

using KtAudioStreamPtr = std::shared_ptr<KtAbstractAudioStream>;

} // namespace kstw::media

#pragma once
// AAC audio for the MP4 writer: pushed 16-bit samples are compressed and handed to the writer
// through the encoder's Stream.

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>

#include <memory>

namespace kstw::media {

class KTMEDIA_API KtEncoderAAC : public KtAbstractAudioEncoder {
public:
    // The export screen uses 0. All three are coded as AAC-LC here.
    enum Profile : std::int32_t {
        ProfileLC = 0,
        ProfileHE = 1,
        ProfileHEv2 = 2,
    };
    // One or two channels; the sample rates of AAC's table from 8 to 96 kHz.
    using Channels = KtAudioChannels;
    using enum KtAudioChannels;
    using SampleRate = KtAudioSampleRate;
    using enum KtAudioSampleRate;
    enum Bitrate : std::int32_t {
        Bitrate32k = 0,
        Bitrate64k,
        Bitrate96k,
        Bitrate112k,
        Bitrate128k,
        Bitrate160k,
        Bitrate192k,
        Bitrate224k,
        Bitrate256k,
        Bitrate320k,
        Bitrate384k,
        Bitrate448k,
        Bitrate512k,
        Bitrate640k,
        Bitrate768k,
        Bitrate896k,
        Bitrate1024k,
    };

    KtEncoderAAC();
    ~KtEncoderAAC() override;
    KtEncoderAAC(const KtEncoderAAC&) = delete;
    KtEncoderAAC& operator=(const KtEncoderAAC&) = delete;

    // Results: 0; 24 already initialised; 32 settings refused (also values outside the tables);
    // 33 a rate above MaxBitrate; 29 the encoder or its stream cannot be made.
    int Initialize(Profile profile, Channels channels, SampleRate rate, Bitrate bitrate);

    MuxerType SupportedMuxer() const override { return MuxerMP4; }
    // Results: 0; 23 not initialised; 7 no samples or a negative count; 37 the samples cannot be
    // encoded or written.
    int PushSamples(unsigned char* samples, int bytes) override;
    int Abort() override;
    // 0; 23; 25; 37 when the last samples could not be written.
    int Stop() override;
    void* Stream() override;

    // Bits per second: channels x 6 x the sample rate; 0 for values outside the tables.
    static int MaxBitrate(Channels channels, SampleRate rate);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media

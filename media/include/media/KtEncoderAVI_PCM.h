#pragma once
// 16-bit PCM audio for the AVI writer: each pushed run of samples becomes one audio chunk.

#include <media/KtAbstractAudioEncoder.h>
#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>

#include <memory>

namespace kstw::media {

class KtMediaFileWriterAVI;

class KTMEDIA_API KtEncoderAVI_PCM : public KtAbstractAudioEncoder {
public:
    // One or two channels; the sample rates of the AAC encoder's table.
    using Channels = KtAudioChannels;
    using enum KtAudioChannels;
    using SampleRate = KtAudioSampleRate;
    using enum KtAudioSampleRate;

    KtEncoderAVI_PCM();
    ~KtEncoderAVI_PCM() override;
    KtEncoderAVI_PCM(const KtEncoderAVI_PCM&) = delete;
    KtEncoderAVI_PCM& operator=(const KtEncoderAVI_PCM&) = delete;

    // Adds the audio stream to writer's file; the writer must be initialised. Results: 0; 24
    // already initialised; 32 the stream cannot be added (or a value is outside the tables).
    int Initialize(KtMediaFileWriterAVI* writer, Channels channels, SampleRate rate);

    MuxerType SupportedMuxer() const override { return MuxerAVI; }
    // Results: 0; 23 not initialised; 7 no samples or a negative count; 37 the chunk cannot be
    // written, or the audio runs more than 3 s ahead of the video.
    int PushSamples(unsigned char* samples, int bytes) override;
    int Abort() override;
    int Stop() override;
    void* Stream() override { return nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media

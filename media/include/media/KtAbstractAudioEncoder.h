#pragma once
// An audio encoder of the export: interleaved signed 16-bit samples are pushed in runs and end up in
// the file of the writer the encoder is made for (SupportedMuxer). Every operation answers a media
// result code.

#include <media/KtEncoderTypes.h>
#include <media/KtMediaApi.h>

namespace kstw::media {

class KTMEDIA_API KtAbstractAudioEncoder {
public:
    KtAbstractAudioEncoder() = default;
    KtAbstractAudioEncoder(const KtAbstractAudioEncoder&) {}
    KtAbstractAudioEncoder& operator=(const KtAbstractAudioEncoder&) { return *this; }
    virtual ~KtAbstractAudioEncoder() = default;

    virtual MuxerType SupportedMuxer() const = 0;
    // bytes bytes of interleaved little-endian 16-bit samples.
    virtual int PushSamples(unsigned char* samples, int bytes) = 0;
    virtual int Abort() = 0;
    virtual int Stop() = 0;
    virtual void* Stream() = 0;
};

} // namespace kstw::media

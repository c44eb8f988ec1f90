/*
 * Presents the importer's sound as a stream: the constructor copies the audio description into the
 * base class's fields once, and GetSamples then reads through the importer on demand. Importer and
 * lock are shared with the owner, so the stream may outlive an open file; its reads then report
 * that the media is not open.
 */
#include "mc/MCAudioStream.h"

#include "core/CodecInfo.h"
#include "core/LibrarySettings.h"

namespace kstw::media {

using namespace codecsdk;

using kcore::thread::KtScopedLock;

MCAudioStream::MCAudioStream(std::shared_ptr<MCImporter> importer,
                             std::shared_ptr<kcore::thread::KtCriticalSection> lock)
    : importer_(std::move(importer)), lock_(std::move(lock)) {
    const MCAudioDescription& audio = importer_->Audio();
    sampleRate_ = audio.sampleRate;
    bitsPerSample_ = audio.bitsPerSample;
    channelCount_ = audio.channels;
    sampleCount_ = audio.sampleCount;
    decodedFrameLength_ = audio.decodedFrameLength;
    const double bitRate = audio.bitRate;
    // Sets codec and codec information together, so that a case cannot set one without the other;
    // bitRate is captured from the description above.
    auto named = [&](KtAudioCodec codec, const char* name) {
        codec_ = codec;
        codecInfo_ = std::make_shared<GenericCodecInfo>(name, bitRate);
    };
    switch (audio.type) {
    case MCAudioMPEGLayer1:
        named(AudioMPEGLayer1, "MPEG Layer 1");
        break;
    case MCAudioMPEGLayer2:
        named(AudioMPEGLayer2, "MPEG Layer 2");
        break;
    case MCAudioMPEGLayer3:
        named(AudioMPEGLayer3, "MPEG Layer 3");
        break;
    case MCAudioPCM:
        // Every stream carries codec information: whoever shows the name must find one.
        codec_ = AudioPCM;
        codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed PCM");
        break;
    case MCAudioDolby:
        named(AudioAC3, "Dolby");
        break;
    case MCAudioAACStream:
        named(AudioAACStream, "AAC");
        break;
    case MCAudioAACContainer:
        named(AudioAACContainer, "AAC");
        break;
    case MCAudioAES3:
        named(AudioAES3, "AES3");
        break;
    case MCAudioLinearPCM:
        named(AudioLPCM, "Linear PCM");
        break;
    case MCAudioAMR:
        named(AudioAMR, "Adaptive Multi-Rate (AMR)");
        break;
    case MCAudioNone:
        codec_ = AudioCodecNone;
        codecInfo_ = std::make_shared<UnknownCodecInfo>("Unknown");
        break;
    }
}

int MCAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                              int* samplesRead) {
    // Taken before IsOpen, so that a close under the same lock cannot come between the check and
    // the read.
    KtScopedLock hold(*lock_);
    if (!importer_->IsOpen())
        return kMediaNotOpen;
    if (const int refused = CheckSampleRequest(start, count, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    // Asked at each read, so switching the setting affects streams that already exist.
    if (codec_ == AudioAC3 && !settings::AC3Enabled())
        return kMediaUnsupportedSampleLayout;
    const std::int64_t read = importer_->ReadSamples(buffer, start, count);
    // Zero counts as failure too. A short positive read succeeds: 600 of 1000 requested gives
    // kMediaOk with 600 in samplesRead, so callers must look at that count.
    if (read <= 0)
        return kMediaAudioUnreadable;
    if (samplesRead != nullptr)
        *samplesRead = static_cast<int>(read);
    return kMediaOk;
}

} // namespace kstw::media

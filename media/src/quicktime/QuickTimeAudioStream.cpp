#include "quicktime/QuickTimeAudioStream.h"

#include "core/CodecInfo.h"
#include "dsaudio/DSAudioStream.h"
#include "quicktime/QuickTimeServer.h"

namespace kstw::media {

QuickTimeAudioStream::QuickTimeAudioStream(const qtprotocol::QuickTimeAudioInfo& info,
                                           std::unique_ptr<shim::TempFile> file)
    : file_(std::move(file)) {
    sampleRate_ = info.sampleRate;
    bitsPerSample_ = 16;
    channelCount_ = static_cast<std::uint8_t>(info.channelCount);
    sampleCount_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(info.frameCount));
    codec_ = AudioQuickTime;
    codecInfo_ = std::make_shared<GenericCodecInfo>(TextOfReply(info.codecName), 0.0);
}

bool QuickTimeAudioStream::Usable(const qtprotocol::QuickTimeAudioInfo& info) {
    // A count read as negative (beyond 2^31 frames) or a rate of 0 would divide or address wrongly.
    return info.sampleRate > 0 && info.channelCount > 0 && info.channelCount <= 0xFF &&
           info.bitsPerSample == 16 && info.frameCount >= 0;
}

int QuickTimeAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                                     int* samplesRead) {
    if (const int refused = CheckSampleRequest(start, count, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    if (const int failed = ReadDecodedSamples(*file_, start, count, SampleFrameBytes(), buffer);
        failed != kMediaOk)
        return failed;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

} // namespace kstw::media

#include "avi/AVIAudioStream.h"

#include "avi/AVIRiffReader.h"
#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"

#include <media/KtMediaResult.h>

#include <wintypes/MediaRecords.h>

namespace kstw::media {

using namespace wintypes;

AVIAudioStream::AVIAudioStream(std::shared_ptr<AVIRiffReader> riff) : riff_(std::move(riff)) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t suggestedBufferSize = 0;
    if (!riff_ || Failed(riff_->AudioFormat(bytes, suggestedBufferSize)))
        throw ReadAudioHeaderException();
    const auto format = LoadRecord<WAVEFORMATEX>(bytes.data(), bytes.size());
    if (format.wFormatTag != WAVE_FORMAT_PCM)
        throw InvalidFileFormatException();
    // Every sample computation divides by the sample frame; a format whose block is not exactly one
    // sample of every channel would be read at the wrong positions.
    if (format.nChannels == 0 || format.nChannels > 255 || format.nSamplesPerSec == 0 ||
        format.wBitsPerSample < 8 || format.wBitsPerSample > 255 || format.wBitsPerSample % 8 != 0 ||
        format.nBlockAlign != format.nChannels * (format.wBitsPerSample / 8))
        throw InvalidFileFormatException();

    sampleRate_ = format.nSamplesPerSec;
    channelCount_ = static_cast<std::uint8_t>(format.nChannels);
    bitsPerSample_ = static_cast<std::uint8_t>(format.wBitsPerSample);
    sampleCount_ = riff_->AudioPositionCount();
    codec_ = AudioPCM;
    codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed PCM");
}

int AVIAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                               int* samplesRead) {
    if (!riff_->IsOpen())
        return kMediaNotOpen;
    if (const int check = CheckSampleRequest(start, count, buffer, bufferBytes); check != kMediaOk)
        return check;
    const std::uint64_t wanted =
        static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(SampleFrameBytes());
    std::uint64_t bytesRead = 0;
    // A chunk that ends before the blocks its index promises is a read failure, not a short read.
    if (Failed(riff_->ReadAudio(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(count), buffer,
                                static_cast<std::uint64_t>(bufferBytes), bytesRead)) ||
        bytesRead != wanted)
        return kMediaAudioUnreadable;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

} // namespace kstw::media

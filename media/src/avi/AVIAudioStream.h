#pragma once
// The PCM audio stream of an AVI file, read block by block through the stream's chunk index.

#include "core/StreamBase.h"

#include <memory>

namespace kstw::media {

class AVIRiffReader;

class AVIAudioStream final : public AudioStreamBase {
public:
    // Reads the stream's wave format. Throws ReadAudioHeaderException when it cannot be read and
    // InvalidFileFormatException when it is not PCM this reader can serve: a format tag other than
    // 1, no channels, a rate of 0, a sample size that is not a whole number of bytes, or a block
    // size other than one sample of every channel.
    explicit AVIAudioStream(std::shared_ptr<AVIRiffReader> riff);

    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

private:
    std::shared_ptr<AVIRiffReader> riff_;
};

} // namespace kstw::media

#pragma once
// The one stream of a WAV file: interleaved integer PCM read straight from the 'data' chunk.

#include "core/StreamBase.h"

#include <cstdint>
#include <memory>

namespace kstw::media {

class RiffChunkReader;

class WAVAudioStream final : public AudioStreamBase {
public:
    // Parses the header of the open file. Throws ReadAudioHeaderException for anything but a
    // 'RIFF' 'WAVE' file inside the file's size with a sound-describing 'fmt ' chunk and a 'data'
    // chunk, and InvalidFileFormatException for a well-formed one that is not whole-byte PCM.
    explicit WAVAudioStream(std::shared_ptr<RiffChunkReader> file);

    // 11 once the file is closed, whether or not the caller still holds this stream.
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

private:
    std::shared_ptr<RiffChunkReader> file_;
    // File offset of the first sample frame.
    std::uint64_t dataOffset_ = 0;
    // Samples lie before this offset: the end of the 'data' chunk, cut to the end of the 'RIFF'
    // chunk. A truncated file ends sooner, which reads find out.
    std::uint64_t dataEnd_ = 0;
};

} // namespace kstw::media

#pragma once
// An audio stream of a movie read through the movie server (Codec 12): the server extracted the
// sound whole into a temporary file of 16-bit PCM, which serves every sample request and is
// deleted with the stream. Reads go on working after the reader has closed.

#include "core/StreamBase.h"
#include "shim/TempFile.h"

#include <qtprotocol/QuickTimeServerProtocol.h>

#include <memory>

namespace kstw::media {

class QuickTimeAudioStream final : public AudioStreamBase {
public:
    // From a successful ExtractAudio reply and the file the server wrote.
    QuickTimeAudioStream(const qtprotocol::QuickTimeAudioInfo& info, std::unique_ptr<shim::TempFile> file);

    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

    // True when the reply describes sound that samples can be read of.
    static bool Usable(const qtprotocol::QuickTimeAudioInfo& info);

    const std::filesystem::path& FilePath() const { return file_->Path(); }

private:
    std::unique_ptr<shim::TempFile> file_;
};

} // namespace kstw::media

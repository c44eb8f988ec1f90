#pragma once
// The sound carried inside the frames of a type-1 DV AVI file. It is taken out of every frame once,
// when the stream is made, into a headerless PCM temporary file ("KtM...") that serves every sample
// request. The file lives exactly as long as this object, so a caller that keeps the stream after
// its reader has closed can still read it.

#include "core/StreamBase.h"
#include "shim/TempFile.h"

#include <memory>
#include <string>

namespace kstw::media {

class AVIRiffReader;
struct DVAudioDescription;

class AVIMuxedAudioStream final : public AudioStreamBase {
public:
    // Takes the audio out of frames 0 to frameCount - 1 of the file's video stream, described by
    // format (from frame 0). An empty tempFolder means the system's temporary folder. Throws
    // ExtractFrameException when a frame cannot be read or carries no readable audio, and
    // std::runtime_error when the temporary file cannot be made or written.
    AVIMuxedAudioStream(AVIRiffReader& riff, int frameCount, const DVAudioDescription& format,
                        const std::wstring& tempFolder);
    ~AVIMuxedAudioStream() override;

    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

    // The temporary file that holds the samples.
    const std::filesystem::path& TempFilePath() const { return file_->Path(); }

private:
    std::unique_ptr<shim::TempFile> file_;
};

} // namespace kstw::media

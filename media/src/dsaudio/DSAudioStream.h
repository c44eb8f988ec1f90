#pragma once
// An audio stream decoded whole through DShowReader into a headerless PCM temporary file ("KtM"),
// from which every sample request is served. Used by the MP3 reader and by the AVI reader for AVI
// audio that is not PCM. The temporary file lives exactly as long as the stream object, so reads
// keep working after the reader that made the stream has closed.

#include "core/StreamBase.h"
#include "shim/TempFile.h"

#include <dshow/DShowReader.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kstw::media {

class DSAudioStream final : public AudioStreamBase {
public:
    // Picks the first audio stream of the handle (the handle stays the caller's, and is not used
    // after construction), decodes it into the temporary file and reads its format. mp3 chooses the
    // codec: 4 and "MPEG Audio Layer-3 (MP3)" when set, else 11 and "DirectShow Audio Decoder". An
    // empty tempFolder means the system's temporary folder. Throws ReadAudioHeaderException or
    // InvalidFileFormatException (std::runtime_error when no temporary file can be made).
    DSAudioStream(DSHandle handle, const std::wstring& tempFolder, bool mp3);
    ~DSAudioStream() override;

    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

    // The DShowReader stream that was decoded.
    int StreamIndex() const { return streamIndex_; }
    const std::wstring& TempFolder() const { return tempFolder_; }

private:
    void ChooseStream(DSHandle handle);
    // kMediaOk, or kMediaAudioUnreadable when the stream cannot be positioned for the decode.
    int Decode(DSHandle handle);

    int streamIndex_ = -1;
    std::wstring tempFolder_;
    bool mp3_;
    std::unique_ptr<shim::TempFile> decoded_;
};

// Reads count sample frames of frameBytes bytes each from sample frame start of a decoded PCM
// file: kMediaOk, or kMediaAudioUnreadable when the file does not hold them all. Offsets are 64-bit.
int ReadDecodedSamples(const shim::TempFile& file, std::int64_t start, int count, int frameBytes,
                       std::uint8_t* buffer);

} // namespace kstw::media

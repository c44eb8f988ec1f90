#pragma once
// The reader of AVI files (Type 2). It walks the RIFF structure and the chunk indexes itself
// through an AVIRiffReader and offers up to three streams, in this order: the video stream, the
// audio carried inside type-1 DV frames, and the file's audio stream. Uncompressed video and PCM
// audio are read directly, DV through the DV decoder, anything else through DShowReader.

#include "core/MediaFileBase.h"

#include <memory>
#include <string>

namespace kstw::media {

class AVIRiffReader;
class AVIDirectShow;

class AVIFile final : public MediaFileBase {
public:
    // Records the path and the temporary folder (for the audio of type-1 DV files and audio
    // decoded through DShowReader); opens nothing.
    AVIFile(const std::wstring& path, const std::wstring& tempFolder);
    ~AVIFile() override;

    int Type() const override { return FileTypeAVI; }
    // Status: kMediaOk with at least one stream; kMediaCannotOpen when the file is not a readable
    // AVI file or a stream it announces cannot be set up; kMediaUnsupported when neither the video
    // nor the audio has a chunk of data.
    void Open() override;
    void Close() override;

    const std::wstring& TempFolder() const { return tempFolder_; }

private:
    std::wstring tempFolder_;
    // Shared with the streams, which must see when the file has been closed under them.
    std::shared_ptr<AVIRiffReader> riff_;
    // Open only while a stream is decoded through DShowReader; shared with that stream.
    std::shared_ptr<AVIDirectShow> directShow_;
};

} // namespace kstw::media

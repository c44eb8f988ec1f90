#pragma once
// The reader of MP3 files (Type 12): the file's first audio stream is decoded once, when the
// reader opens, through DShowReader into a temporary PCM file that serves every sample request.

#include "core/MediaFileBase.h"

#include <dshow/DShowReader.h>

#include <string>

namespace kstw::media {

class DSAudioFile final : public MediaFileBase {
public:
    // Records the path and the temporary folder; opens nothing.
    DSAudioFile(const std::wstring& path, const std::wstring& tempFolder);
    ~DSAudioFile() override;

    // By the text after the last "." of the path: "MP3" 12, "WAV" 11 (without regard to case),
    // anything else 0.
    int Type() const override;
    void Open() override;
    void Close() override;

    const std::wstring& TempFolder() const { return tempFolder_; }

private:
    std::wstring tempFolder_;
    // The open reading handle (owned), null while closed.
    DSHandle handle_ = nullptr;
};

} // namespace kstw::media

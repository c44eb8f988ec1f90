#pragma once
// The reader of movies that go through the movie server (Type 3). Open has the server open the
// movie, describe its video and extract its sound whole into a temporary PCM file; frames are then
// fetched from the server one at a time and samples read from the file.

#include "core/MediaFileBase.h"

#include <atomic>
#include <memory>
#include <string>

namespace kstw::media {

class QuickTimeFile final : public MediaFileBase {
public:
    // Records the path and the temporary folder (empty: the system's); opens nothing.
    QuickTimeFile(const std::wstring& path, const std::wstring& tempFolder);
    ~QuickTimeFile() override;

    int Type() const override { return FileTypeQuickTime; }
    // Status 0 with a video stream, an audio stream or both; 14 when the server cannot open the
    // movie (or the path cannot be sent whole); 10 when it has neither picture nor sound.
    void Open() override;
    void Close() override;

    const std::wstring& TempFolder() const { return tempFolder_; }
    // True while the server holds a use of the movie for this reader.
    bool IsOpen() const { return open_; }

private:
    std::wstring tempFolder_;
    std::u16string serverPath_;
    bool open_ = false;
    // Shared with the video stream, which answers 11 once this reader has closed.
    std::shared_ptr<std::atomic<bool>> session_;
};

} // namespace kstw::media

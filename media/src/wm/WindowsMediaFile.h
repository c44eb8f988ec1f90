#pragma once
// The reader of Windows Media files (.wmv, .wma, .asf; Type 10). The file is indexed by frame
// numbers once per reader object; video frames are fetched by number, and each audio stream is
// decoded once, when the reader opens, into a temporary 16-bit PCM file.

#include "core/MediaFileBase.h"

#include <memory>
#include <string>

namespace windowsmedia {
class WMSyncReader;
struct WMFrameIndex;
} // namespace windowsmedia

namespace kstw::media {

using windowsmedia::WMFrameIndex;
using windowsmedia::WMSyncReader;

class WindowsMediaFile final : public MediaFileBase {
public:
    // Records the path and the temporary folder and makes the (unopened) synchronous reader.
    WindowsMediaFile(const std::wstring& path, const std::wstring& tempFolder);
    ~WindowsMediaFile() override;

    int Type() const override { return FileTypeWindowsMedia; }
    void Open() override;
    void Close() override;

    const std::wstring& TempFolder() const { return tempFolder_; }
    // Set once indexing has finished on this reader object; it survives Close, Sleep and Wake.
    bool Indexed() const { return indexed_; }

private:
    // Walks the profile and makes a stream for every selected audio and video stream.
    void MakeStreams();

    std::wstring tempFolder_;
    // Shared with the video streams, which read frames through it and answer kMediaNotOpen once it is closed.
    std::shared_ptr<WMSyncReader> reader_;
    bool indexed_ = false;
    // What indexing found; the reader numbers frames by it at every opening.
    std::shared_ptr<const WMFrameIndex> index_;
};

} // namespace kstw::media

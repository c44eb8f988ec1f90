#include "wm/WindowsMediaFile.h"

namespace kstw::media {

WindowsMediaFile::WindowsMediaFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

WindowsMediaFile::~WindowsMediaFile() {
    Close();
}

void WindowsMediaFile::Open() {
    Close();
    // Reading Windows Media files is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void WindowsMediaFile::Close() {
    ResetState();
}

} // namespace kstw::media

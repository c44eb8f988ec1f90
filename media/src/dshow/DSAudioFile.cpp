#include "dshow/DSAudioFile.h"

#include "shim/MediaPaths.h"

namespace kstw::media {

DSAudioFile::DSAudioFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

DSAudioFile::~DSAudioFile() {
    Close();
}

int DSAudioFile::Type() const {
    const std::wstring& path = FileName();
    if (path.find(L'.') == std::wstring::npos)
        return FileTypeNone;
    const std::wstring_view extension = shim::PathExtension(path);
    if (shim::EqualsIgnoreCase(extension, "MP3"))
        return FileTypeMP3;
    if (shim::EqualsIgnoreCase(extension, "WAV"))
        return FileTypeWAV;
    return FileTypeNone;
}

void DSAudioFile::Open() {
    Close();
    // Decoding through the reading library is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void DSAudioFile::Close() {
    handle_ = nullptr;
    ResetState();
}

} // namespace kstw::media

#include "avi/AVIFile.h"

namespace kstw::media {

AVIFile::AVIFile(const std::wstring& path, const std::wstring& tempFolder)
    : MediaFileBase(path), tempFolder_(tempFolder) {}

AVIFile::~AVIFile() {
    Close();
}

void AVIFile::Open() {
    Close();
    // Reading AVI files is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void AVIFile::Close() {
    riff_.reset();
    dsHandle_ = nullptr;
    ResetState();
}

} // namespace kstw::media

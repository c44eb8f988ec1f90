#include "wav/WAVFile.h"

namespace kstw::media {

WAVFile::WAVFile(const std::wstring& path) : MediaFileBase(path) {}

WAVFile::~WAVFile() {
    Close();
}

void WAVFile::Open() {
    Close();
    // Reading WAV files is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void WAVFile::Close() {
    file_.reset();
    ResetState();
}

} // namespace kstw::media

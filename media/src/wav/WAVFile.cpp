#include "wav/WAVFile.h"

#include "core/MediaExceptions.h"
#include "shim/MediaPaths.h"
#include "wav/RiffChunkReader.h"
#include "wav/WAVAudioStream.h"

namespace kstw::media {

WAVFile::WAVFile(const std::wstring& path) : MediaFileBase(path) {}

WAVFile::~WAVFile() {
    Close();
}

void WAVFile::Open() {
    Close();
    try {
        const auto path = shim::FsPath(FileName());
        if (!path)
            throw FileOpenException();
        file_ = std::make_shared<RiffChunkReader>(*path);
        AddStream(std::make_shared<WAVAudioStream>(file_));
        SetStatus(kMediaOk);
    } catch (const InvalidFileFormatException&) {
        // A sound file of a kind this reader does not read, as opposed to one it cannot open.
        Close();
        SetStatus(kMediaUnsupported);
    } catch (...) {
        Close();
        SetStatus(kMediaCannotOpen);
    }
}

void WAVFile::Close() {
    if (file_)
        file_->Close();
    file_.reset();
    ResetState();
}

} // namespace kstw::media

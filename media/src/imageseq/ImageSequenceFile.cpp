#include "imageseq/ImageSequenceFile.h"

namespace kstw::media {

ImageSequenceFile::ImageSequenceFile(const std::wstring& folder, double frameRate)
    : MediaFileBase(folder), frameRate_(frameRate) {}

ImageSequenceFile::~ImageSequenceFile() = default;

void ImageSequenceFile::Open() {
    Close();
    // Reading image sequences is not part of this build yet: no stream can be made.
    SetStatus(kMediaUnsupported);
}

void ImageSequenceFile::Close() {
    ResetState();
}

void ImageSequenceFile::Sleep() {
    // Only a stream can sleep; this build makes none.
}

int ImageSequenceFile::Wake() {
    return Streams().empty() ? kMediaOk : kMediaNotSleeping;
}

} // namespace kstw::media

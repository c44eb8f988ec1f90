/*
 * Presents a folder of images as a media file with one video stream. Open builds the stream, whose
 * constructor scans the folder, while Sleep and Wake act on that same stream and keep the file's
 * sleeping flag in step. Scan exceptions become result codes in one place.
 */
#include "imageseq/ImageSequenceFile.h"

#include "core/MediaExceptions.h"
#include "imageseq/ImageSequenceStream.h"

namespace kstw::media {

namespace {

// The result codes of a failed scan, for Open and Wake alike.
template <typename Scan> int RunScan(Scan scan) {
    try {
        scan();
        return kMediaOk;
    } catch (const ReadVideoHeaderException&) {
        return kMediaCannotOpen;
    } catch (const InvalidFileFormatException&) {
        return kMediaUnsupported;
    } catch (...) {
        // Whatever else is thrown, such as a failed allocation, also ends here, so no exception
        // leaves Open or Wake from a scan.
        return kMediaCannotOpen;
    }
}

} // namespace

ImageSequenceFile::ImageSequenceFile(const std::wstring& folder, double frameRate)
    : MediaFileBase(folder), frameRate_(frameRate) {}

ImageSequenceFile::~ImageSequenceFile() = default;

void ImageSequenceFile::Open() {
    // Reopening starts from an empty list, so an open reader never holds two equal streams.
    Close();
    // The constructor throws before AddStream runs, so a failed scan leaves the list empty.
    SetStatus(RunScan([this] { AddStream(std::make_shared<ImageSequenceStream>(FileName(), frameRate_)); }));
}

void ImageSequenceFile::Close() {
    ResetState();
}

std::shared_ptr<ImageSequenceStream> ImageSequenceFile::FirstStream() const {
    return Streams().empty() ? nullptr : std::dynamic_pointer_cast<ImageSequenceStream>(Streams().front());
}

void ImageSequenceFile::Sleep() {
    const auto stream = FirstStream();
    if (!stream || stream->IsSleeping())
        return;
    stream->Sleep();
    SetSleeping(true);
}

int ImageSequenceFile::Wake() {
    const auto stream = FirstStream();
    if (!stream)
        return kMediaOk;
    if (!stream->IsSleeping())
        return kMediaNotSleeping;
    const int result = RunScan([&] { stream->Wake(); });
    if (result == kMediaOk)
        SetSleeping(false);
    return result;
}

} // namespace kstw::media

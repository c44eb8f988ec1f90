#pragma once
// A folder of still images read as one video clip (Type 1): the files that share the suffix of the
// folder's first file (by name, without regard to case), in name order, are the frames of one video
// stream played at the frame rate the caller chose. There is no audio.

#include "core/MediaFileBase.h"

#include <memory>
#include <string>

namespace kstw::media {

class ImageSequenceStream;

class ImageSequenceFile final : public MediaFileBase {
public:
    // Records the folder and the frame rate; opens nothing.
    ImageSequenceFile(const std::wstring& folder, double frameRate);
    ~ImageSequenceFile() override;

    int Type() const override { return FileTypeImageSequence; }
    // Scans the folder into a fresh stream list: Status kMediaOk; kMediaCannotOpen when the folder
    // is missing or empty or its first file is unreadable; kMediaUnsupported for an unsupported
    // pixel format or a sequence file that is unreadable or of another size.
    void Open() override;
    void Close() override;
    // Sleep releases only the stream's hold on the folder: the status and the stream stay, and
    // frames read kMediaFrameUnreadable until Wake scans the folder again.
    void Sleep() override;
    // With no stream: kMediaOk. Otherwise kMediaNotSleeping unless the stream sleeps; else a fresh
    // scan of the folder, answered kMediaOk, kMediaCannotOpen or kMediaUnsupported as Open would be
    // (a failed scan leaves the stream asleep).
    int Wake() override;

    double FrameRate() const { return frameRate_; }

private:
    std::shared_ptr<ImageSequenceStream> FirstStream() const;

    double frameRate_;
};

} // namespace kstw::media

#pragma once
// A folder of still images read as one video clip (Type 1): the files that share the suffix of the
// folder's first file (by name, without regard to case), in name order, are the frames of one video
// stream played at the frame rate the caller chose. There is no audio.

#include "core/MediaFileBase.h"

#include <string>

namespace kstw::media {

class ImageSequenceFile final : public MediaFileBase {
public:
    // Records the folder and the frame rate; opens nothing.
    ImageSequenceFile(const std::wstring& folder, double frameRate);
    ~ImageSequenceFile() override;

    int Type() const override { return FileTypeImageSequence; }
    void Open() override;
    void Close() override;
    // Sleep releases only the stream's hold on the folder: the status and the stream stay, and
    // frames read 15 until Wake scans the folder again.
    void Sleep() override;
    // With no stream: 0. Otherwise 18 unless the stream sleeps; else a fresh scan of the folder.
    int Wake() override;

    double FrameRate() const { return frameRate_; }

private:
    double frameRate_;
};

} // namespace kstw::media

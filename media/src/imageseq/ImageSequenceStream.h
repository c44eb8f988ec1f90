#pragma once
// The video stream of an image sequence: frame i is the i-th file, by name without regard to case,
// of the folder's files that share the suffix of its first file. Frames are decoded on request.

#include "core/StreamBase.h"

#include <QDir>
#include <QStringList>

#include <optional>
#include <string>

namespace kstw::media {

class ImageSequenceStream final : public VideoStreamBase {
public:
    // Scans the folder. Throws ReadVideoHeaderException when the folder is missing or empty or its
    // first file is no readable image, InvalidFileFormatException when the first image's pixel
    // format is not 24-bit or 32-bit RGB or a file of the sequence is unreadable or of another size.
    ImageSequenceStream(const std::wstring& folder, double frameRate);

    // Lets go of the folder: frames read 15 until Wake.
    void Sleep();
    // Scans the folder again and takes what it finds (files, size, format, codec information).
    // Throws as the constructor does, and then stays asleep with its old description.
    void Wake();
    bool IsSleeping() const { return !folder_.has_value(); }

    // Checks, in order: asleep or folder gone kMediaFrameUnreadable; frame outside the stream
    // kMediaOutOfRange; null buffer kMediaInvalidArgument; channels other than 0 and 1
    // kMediaUnexpected; buffer smaller than FrameBufferSize kMediaBufferTooSmall; a frame file
    // that cannot be decoded, or whose size differs from the stream's, kMediaFrameUnreadable. Rows
    // are written packed.
    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override;

private:
    void Scan();

    std::wstring folderPath_;
    // Present while the stream is awake.
    std::optional<QDir> folder_;
    QStringList files_;
};

} // namespace kstw::media

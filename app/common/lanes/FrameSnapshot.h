#pragma once
// The viewer's Export Frame: the frame under the playhead of the editor sequence or of a composite
// shot, rendered at the object's own size in 8 bits per channel whatever the project's depth, and
// written as a PNG file. The viewer asks for the file name and reports a failure.

#include <settings/LorvexAppApi.h>

#include <QString>

#include <cstdint>
#include <memory>

namespace oxel::project {
class CompositionAsset;
class EditorSequence;
} // namespace oxel::project

namespace oxel::glaro {
class Glaro;
}

namespace oxel::ui::common {

// True when the file was written. A render the engine refuses is reported on standard output and
// gives false; the engine's export bracket is closed in every case.
LORVEX_APP_API bool SnapshotSequenceFrame(const QString& fileName,
                                          const std::shared_ptr<project::EditorSequence>& sequence,
                                          glaro::Glaro& glaro);
LORVEX_APP_API bool SnapshotCompositionFrame(const QString& fileName,
                                             const std::shared_ptr<project::CompositionAsset>& composition,
                                             glaro::Glaro& glaro);

// Writes width x height pixels of 4 bytes, B, G, R, A with straight alpha and the top row first,
// as a PNG file; true when it was written.
LORVEX_APP_API bool SaveFrameImage(const QString& fileName, const std::uint8_t* pixels, int width,
                                   int height);

} // namespace oxel::ui::common

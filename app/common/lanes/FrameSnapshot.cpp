/*
 * Renders the current frame of a sequence or composition into a memory buffer and saves it as an
 * image. Both snapshot calls run the same template, which itself reads only Settings and
 * CurrentTimeIndicator of its timeline. Rendering happens inside an export bracket, and a standard
 * exception from the engine becomes a printed line and false.
 */
#include <common/lanes/FrameSnapshot.h>

#include <glaro/Glaro.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ProjectSettings.h>

#include <QImage>

#include <exception>
#include <iostream>
#include <vector>

namespace oxel::ui::common {
namespace {

const char* const kSnapshotFormat = "png";

// Closes the engine's export bracket however the snapshot ends.
class ExportBracket {
public:
    explicit ExportBracket(glaro::Glaro& glaro) : m_glaro(glaro) { m_glaro.BeginExport(); }
    ~ExportBracket() {
        // An exception leaving a destructor would end the program, so it is printed and dropped.
        try {
            m_glaro.EndExport();
        } catch (const std::exception& e) {
            std::cout << "Snapshot: ending the export failed: " << e.what() << std::endl;
        }
    }
    ExportBracket(const ExportBracket&) = delete;
    ExportBracket& operator=(const ExportBracket&) = delete;

private:
    glaro::Glaro& m_glaro;
};

template <typename Timeline>
bool Snapshot(const QString& fileName, const std::shared_ptr<Timeline>& timeline, glaro::Glaro& glaro) {
    const int width = timeline->Settings().Width();
    const int height = timeline->Settings().Height();
    try {
        // Inside the try, so that the bracket closes before the catch below runs; on the normal
        // path it closes after the file is written. If BeginExport throws, no EndExport follows.
        ExportBracket bracket(glaro);
        const std::uint32_t size = glaro::Glaro::FrameBufferSize(width, height, kstw::media::BGRA);
        std::vector<std::uint8_t> pixels(size);
        glaro.RenderFrame(timeline, timeline->CurrentTimeIndicator(), project::BPC_8BitInteger,
                          kstw::media::BGRA, glaro::ScaleFit, glaro::AspectSquare, width, height, size,
                          pixels.data());
        return SaveFrameImage(fileName, pixels.data(), width, height);
    } catch (const std::exception& e) {
        std::cout << "Snapshot: the frame could not be rendered: " << e.what() << std::endl;
        return false;
    }
}

} // namespace

bool SnapshotSequenceFrame(const QString& fileName, const std::shared_ptr<project::EditorSequence>& sequence,
                           glaro::Glaro& glaro) {
    return Snapshot(fileName, sequence, glaro);
}

bool SnapshotCompositionFrame(const QString& fileName,
                              const std::shared_ptr<project::CompositionAsset>& composition,
                              glaro::Glaro& glaro) {
    return Snapshot(fileName, composition, glaro);
}

bool SaveFrameImage(const QString& fileName, const std::uint8_t* pixels, int width, int height) {
    // Four bytes B, G, R, A in memory are Format_ARGB32 on this little-endian machine: no swap.
    const QImage image(pixels, width, height, qsizetype(width) * 4, QImage::Format_ARGB32);
    return !image.isNull() && image.save(fileName, kSnapshotFormat);
}

} // namespace oxel::ui::common

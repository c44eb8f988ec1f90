#pragma once
// The import of a tracked camera from a Maya ASCII scene ("//Maya" on its first line): the record
// that carries one scene from the first reading pass through the import dialog to the import, the
// two passes, and the error box of a failed import. Functions without state of their own; GUI
// thread only (the import makes project objects, the error box is a prompt).
//
// For now the first pass checks the file and names the record after it, and the import makes the
// composite shot the record describes without the scene's camera and points; reading those (and
// the scene's rate, locators and footage) comes later behind the same functions.

#include <project/CompositionAsset.h>

#include <QMetaType>
#include <QString>

#include <cstdint>

class QWidget;

namespace oxel::ui::common::CameraTrackingFactory {

enum Result : std::int32_t {
    NoError = 1000,
    FileNotOpened = 1001,
    ParseError = 1002,
    NotMayaAscii = 1003,
};

// 6000 Y-Up, 6001 Z-Up.
enum CoordinateSystem : std::int32_t { YUp = 6000, ZUp = 6001 };

struct FileInfo {
    FileInfo() = default;
    FileInfo(const QString& name, double frameRate, std::int32_t numberOfPoints,
             std::int32_t coordinateSystem, const QString& videoPath)
        : name(name), frameRate(frameRate), numberOfPoints(numberOfPoints),
          coordinateSystem(coordinateSystem), videoPath(videoPath) {}

    QString name;           // of the composite shot to make
    double frameRate = 0.0; // of the composite shot
    std::int32_t numberOfPoints = 0;
    std::int32_t coordinateSystem = YUp;
    QString videoPath; // the footage behind the track, or empty
    QString filePath;  // the scene file, absolute
};

// The first pass over the scene at path: the record's name becomes the file's base name.
Result ReadFileInfo(const QString& path, FileInfo& info);
// Makes the composite shot of the record's scene (filePath), named after the record; composition
// stays empty unless the result is NoError.
Result ImportComposition(const FileInfo& info, project::CompositionAssetPtr& composition);
// Nothing for NoError; otherwise a warning with the result's text.
void ShowImportError(QWidget* parent, std::int32_t result);

} // namespace oxel::ui::common::CameraTrackingFactory

Q_DECLARE_METATYPE(oxel::ui::common::CameraTrackingFactory::FileInfo)

/*
 * Checks a scene file's first line, makes a composite shot from its record and words the errors.
 * ReadFileInfo sets only the name, so the caller must fill in filePath before ImportComposition,
 * which opens the scene by it. Both run the same check, so a file that vanishes between the two
 * passes is still reported.
 */
#include <common/CameraTrackingFactory.h>

#include <common/UserPrompts.h>

#include <project/AudioVideoSettings.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace oxel::ui::common::CameraTrackingFactory {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("oxel::ui::common::CameraTrackingFactory", text);
}

// The file must open as text and begin with the scene format's mark.
Result CheckScene(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return FileNotOpened;
    // An empty file yields an empty line and thus NotMayaAscii.
    return file.readLine().startsWith("//Maya") ? NoError : NotMayaAscii;
}

} // namespace

Result ReadFileInfo(const QString& path, FileInfo& info) {
    const Result checked = CheckScene(path);
    // A readable file without the mark still gets its name, alongside the NotMayaAscii result.
    if (checked == FileNotOpened)
        return checked;
    // baseName() ends at the first dot: "shot.v2.ma" gives "shot".
    info.name = QFileInfo(path).baseName();
    return checked;
}

Result ImportComposition(const FileInfo& info, project::CompositionAssetPtr& composition) {
    composition.reset();
    const Result checked = CheckScene(info.filePath);
    if (checked != NoError)
        return checked;
    project::CompositionAssetPtr made = project::CompositionAsset::Create(
        info.name.toStdWString(), project::AudioVideoSettings::Preset_HD720_25, 250);
    // A rate of zero (the record's default), a negative one, infinity or NaN leaves the preset's
    // rate in place.
    if (info.frameRate > 0.0 && std::isfinite(info.frameRate))
        made->Settings().SetFrameRate(info.frameRate);
    composition = made;
    return NoError;
}

void ShowImportError(QWidget* parent, std::int32_t result) {
    switch (result) {
    case NoError:
        return;
    case FileNotOpened:
        ShowWarning(parent, Tr("Unable to open file."));
        return;
    case ParseError:
        ShowWarning(parent, Tr("Error during parsing file."));
        return;
    case NotMayaAscii:
        ShowWarning(parent, Tr("The file is not a Maya ASCII file."));
        return;
    default:
        ShowWarning(parent, Tr("Error during camera tracking import."));
        return;
    }
}

} // namespace oxel::ui::common::CameraTrackingFactory

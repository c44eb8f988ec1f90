#pragma once
// What the application's fuzz targets share: one application object for the whole run on the
// offscreen platform (no display and no GL: the targets drive readers, never the render engine),
// settings and data folders of the process's own, Qt's messages dropped (the readers log every
// refusal, and a run would spend its time writing them), prompts that answer without a screen, and a
// scratch folder for the readers that take a path. The two screens' readers that the project file
// hands its texts to are in EffectsScreenReading.h and ExportScreenReading.h.

#include <model/UserPrompts.h>

#include <QApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace appfuzz {

// The application object, made on the first call.
QApplication& Application();

// Ends the run with the text when the condition does not hold (an abort keeps the input).
void Require(bool condition, const char* what);

// A folder of the process's own for the inputs that readers take by path.
QString ScratchFolder();
// Writes the bytes to that name in the scratch folder, replacing what was there; its path.
QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size);

// A three-frame movie "media/clip.avi" and a still "media/still.png" in the scratch folder, which
// the seeds' assets name relative to the scratch folder's files.
void WriteScratchMedia();

// An empty project file at a fixed place in the temporary folder (made when missing): the one
// recent project of the web channel's target, which its seeds can name.
QString RecentProjectFile();

// The input as text, as the readers that take text are given it.
QString Text(const std::uint8_t* data, std::size_t size);

// Answers every question with Yes and every other box with OK; chooses nothing.
class AgreeingPrompts : public oxel::ui::common::UserPrompts {
public:
    QMessageBox::StandardButton MessageBox(QWidget*,
                                           const oxel::ui::common::MessageBoxRequest& request) override {
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    QString ChooseFile(QWidget*, const oxel::ui::common::FileChooserRequest&) override { return {}; }
    QColor ChooseColor(QWidget*, const QColor&, const QString&, QColorDialog::ColorDialogOptions) override {
        return {};
    }
};

} // namespace appfuzz

#define APPFUZZ_REQUIRE(condition) ::appfuzz::Require((condition), #condition)

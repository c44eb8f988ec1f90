#pragma once
// What the crash dialogs ask of the world outside them: the save-file dialog, message boxes and
// the dump writer. The program uses the real ones; tests put their own in place.

#include <guardipc/GuardSharedBlock.h>

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace oxel::ui::crash {

struct DialogServices {
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter)>
        getSaveFileName;
    // A box with the given icon, caption and text, and a single OK button.
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)>
        showMessage;
    std::function<bool(const guardipc::GuardSharedBlock* block, const std::wstring& path, int mode)>
        writeDump;
};

// The services in use; starts with the real ones.
DialogServices& CrashDialogServices();

// Title, window hints and size of both crash dialogs.
void SetUpCrashDialogFrame(QWidget* dialog, const QString& title);
// Centres the dialog on the primary screen.
void CenterOnScreen(QWidget* dialog);

} // namespace oxel::ui::crash

/*
 * Gives the crash dialogs their common parts: replaceable functions for the file dialog, the
 * message box and dump writing, and the frame and placing of their windows.
 */
#include <guard/CrashDump.h>
#include <guard/DialogServices.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace oxel::ui::crash {

// One table for the whole process, built at the first call. It is returned by reference, so a
// function put in place of a member serves all later callers.
DialogServices& CrashDialogServices() {
    static DialogServices services{
        [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
            return QFileDialog::getSaveFileName(parent, caption, folder, filter);
        },
        [](QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
            QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
            box.exec();
        },
        [](const guardipc::GuardSharedBlock* block, const std::wstring& path, int mode) {
            return WriteCrashDump(block, path, mode);
        },
    };
    return services;
}

void SetUpCrashDialogFrame(QWidget* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    Qt::WindowFlags flags = dialog->windowFlags();
    flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowMaximizeButtonHint;
    flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowMinimizeButtonHint;
    flags = (flags | Qt::CustomizeWindowHint) & ~Qt::WindowContextHelpButtonHint;
    flags |= Qt::MSWindowsFixedSizeDialogHint;
    // setWindowFlags hides a window that is already shown, so this belongs before show().
    dialog->setWindowFlags(flags);
}

void CenterOnScreen(QWidget* dialog) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // On a screen 1920 wide that starts at 0, a dialog 400 wide goes to x = 960 - 200 = 760.
    dialog->move(area.x() + area.width() / 2 - dialog->width() / 2,
                 area.y() + area.height() / 2 - dialog->height() / 2);
}

} // namespace oxel::ui::crash

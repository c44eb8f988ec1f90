#pragma once
// The one way the user interface asks the user something: message boxes (question, information,
// warning, critical), the open, save and folder choosers, and the colour chooser. The program's
// prompts are Qt's static dialogs, titled with the application's name; a test installs its own
// prompts, which answer from a script and record what was asked, so that nothing modal opens.
// GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace oxel::ui::common {

// What a message box shows: its icon, title, text, informative text, buttons and default button.
struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

struct FileChooserRequest {
    enum Kind { OpenFile, SaveFile, ExistingFolder, OpenFiles };
    Kind kind = OpenFile;
    QString caption;
    QString folder;         // the starting folder or file
    QString filter;         // empty for folders
    QString selectedFilter; // the filter chosen at first; empty for the first of filter
    QFileDialog::Options options;
    // Added to a chosen file name that has no suffix (Qt's chooser takes none from the filter).
    QString defaultSuffix;
};

class LORVEX_APP_API UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // The button the user pressed (NoButton when the box was closed otherwise).
    virtual QMessageBox::StandardButton MessageBox(QWidget* parent, const MessageBoxRequest& request) = 0;
    // The chosen path; empty when the user cancelled.
    virtual QString ChooseFile(QWidget* parent, const FileChooserRequest& request) = 0;
    // The chosen files of an OpenFiles request in the order the chooser gives them; empty when the
    // user cancelled. Unless overridden, the one path that ChooseFile answers.
    virtual QStringList ChooseFiles(QWidget* parent, const FileChooserRequest& request);
    // The chosen colour; invalid when the user cancelled.
    virtual QColor ChooseColor(QWidget* parent, const QColor& initial, const QString& title,
                               QColorDialog::ColorDialogOptions options) = 0;

    // The prompts in use: the program's own unless replaced. Replace(nullptr) restores them; the
    // replacement is not owned.
    static UserPrompts& Current();
    static void Replace(UserPrompts* prompts);
    // The replacement in use; null while the program's own prompts answer.
    static UserPrompts* Replacement();
};

// The application's name, the title of every message box.
LORVEX_APP_API QString PromptTitle();

// Shorthands over UserPrompts::Current(), with the application's name as title.
LORVEX_APP_API QMessageBox::StandardButton
AskQuestion(QWidget* parent, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
LORVEX_APP_API QMessageBox::StandardButton
ShowInformation(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
LORVEX_APP_API QMessageBox::StandardButton
ShowWarning(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
LORVEX_APP_API QMessageBox::StandardButton
ShowCritical(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
LORVEX_APP_API QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                          const QString& filter, QFileDialog::Options options = {});
LORVEX_APP_API QStringList ChooseOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                               const QString& filter, const QString& selectedFilter,
                                               QFileDialog::Options options = {});
LORVEX_APP_API QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                          const QString& filter, QFileDialog::Options options = {},
                                          const QString& defaultSuffix = QString());
LORVEX_APP_API QString ChooseExistingFolder(QWidget* parent, const QString& caption, const QString& folder,
                                            QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// Where a chooser starts when the folder it would start in is gone: the desktop, or the home
// folder when there is no desktop folder.
LORVEX_APP_API QString DesktopOrHomeFolder();

} // namespace oxel::ui::common

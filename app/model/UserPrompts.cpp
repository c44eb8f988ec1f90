/*
 * Puts questions to the user through one exchangeable object. The free functions fill a request
 * and pass it to UserPrompts::Current(), which is the installed replacement or else the built-in
 * Qt prompts. Message boxes go through Box and single paths through File, while a choice of
 * several files builds its own request. The built-in prompts are modal: a call returns only after
 * the user has answered, and other events are handled meanwhile, so callers should expect the
 * program's state to have moved on.
 */
#include <model/UserPrompts.h>

#include <identity/ProgramIdentity.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace oxel::ui::common {
namespace {

// Holds no data of its own, so one shared instance serves every caller.
class ProgramPrompts final : public UserPrompts {
public:
    // Builds the box by hand because Qt's static message box functions have no parameter for the
    // informative text.
    QMessageBox::StandardButton MessageBox(QWidget* parent, const MessageBoxRequest& request) override {
        QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
        if (!request.informativeText.isEmpty())
            box.setInformativeText(request.informativeText);
        // Without an explicit default, Qt picks the default button itself.
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
    // Works in two ways: a default suffix needs a dialog object, since the static functions cannot
    // take one; without a suffix the static functions are enough. A folder has no suffix, so
    // folder requests use the static way in either case.
    QString ChooseFile(QWidget* parent, const FileChooserRequest& request) override {
        if (!request.defaultSuffix.isEmpty() && request.kind != FileChooserRequest::ExistingFolder) {
            QFileDialog dialog(parent, request.caption, request.folder, request.filter);
            // Options go first, because Qt wants them set before other properties of the dialog
            // are changed.
            dialog.setOptions(request.options);
            const bool save = request.kind == FileChooserRequest::SaveFile;
            dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // AnyFile accepts a name that does not exist yet, which saving needs; ExistingFile
            // limits opening to a single file that is there.
            dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            // With the suffix "txt", a typed "notes" comes back as "notes.txt", while "notes.md"
            // stays as it is.
            dialog.setDefaultSuffix(request.defaultSuffix);
            if (dialog.exec() != QDialog::Accepted)
                return QString();
            // value(0) gives an empty string for an empty list, where indexing would be invalid.
            return dialog.selectedFiles().value(0);
        }
        switch (request.kind) {
        case FileChooserRequest::OpenFile:
        // An OpenFiles request that arrives here is answered with one path; ChooseFiles is the way
        // to several.
        case FileChooserRequest::OpenFiles: {
            // Qt reads the first filter from this string and writes the user's final choice back
            // into it. The request is const, so a local copy takes that write and is then dropped;
            // a null pointer leaves the first filter to Qt.
            QString selected = request.selectedFilter;
            return QFileDialog::getOpenFileName(parent, request.caption, request.folder, request.filter,
                                                selected.isEmpty() ? nullptr : &selected, request.options);
        }
        case FileChooserRequest::SaveFile:
            return QFileDialog::getSaveFileName(parent, request.caption, request.folder, request.filter,
                                                nullptr, request.options);
        case FileChooserRequest::ExistingFolder:
            return QFileDialog::getExistingDirectory(parent, request.caption, request.folder,
                                                     request.options);
        }
        // Reached only when kind holds a value outside the enumeration; the answer then looks like
        // a cancelled chooser.
        return QString();
    }
    // Opens Qt's chooser for several files whatever the request's kind, and does not read the
    // default suffix.
    QStringList ChooseFiles(QWidget* parent, const FileChooserRequest& request) override {
        QString selected = request.selectedFilter;
        return QFileDialog::getOpenFileNames(parent, request.caption, request.folder, request.filter,
                                             selected.isEmpty() ? nullptr : &selected, request.options);
    }
    QColor ChooseColor(QWidget* parent, const QColor& initial, const QString& title,
                       QColorDialog::ColorDialogOptions options) override {
        return QColorDialog::getColor(initial, parent, title, options);
    }
};

// Not owned: whoever installs a replacement keeps it alive until another one or null takes its
// place.
UserPrompts* g_replacement = nullptr;

QMessageBox::StandardButton Box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    MessageBoxRequest request;
    request.icon = icon;
    request.title = PromptTitle();
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return UserPrompts::Current().MessageBox(parent, request);
}

// A non-empty defaultSuffix is what sends the built-in ChooseFile down its dialog object path.
QString File(QWidget* parent, FileChooserRequest::Kind kind, const QString& caption, const QString& folder,
             const QString& filter, QFileDialog::Options options, const QString& defaultSuffix = QString()) {
    FileChooserRequest request;
    request.defaultSuffix = defaultSuffix;
    request.kind = kind;
    request.caption = caption;
    request.folder = folder;
    request.filter = filter;
    request.options = options;
    return UserPrompts::Current().ChooseFile(parent, request);
}

} // namespace

// Lets an implementation that overrides only ChooseFile answer requests for several files too. An
// empty path becomes an empty list, not a list with one empty string, so callers can test
// isEmpty() for a cancelled choice.
QStringList UserPrompts::ChooseFiles(QWidget* parent, const FileChooserRequest& request) {
    const QString path = ChooseFile(parent, request);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

// The replacement is looked up on each call, so Replace() takes effect with the next prompt.
// Callers should ask again each time and not keep the reference.
UserPrompts& UserPrompts::Current() {
    static ProgramPrompts program;
    return g_replacement != nullptr ? *g_replacement : program;
}

void UserPrompts::Replace(UserPrompts* prompts) {
    g_replacement = prompts;
}

// Lets a caller remember the current replacement before installing another and put it back
// afterwards.
UserPrompts* UserPrompts::Replacement() {
    return g_replacement;
}

QString PromptTitle() {
    // Each byte becomes one character, so the name has to be plain ASCII or Latin-1; UTF-8 beyond
    // ASCII would be garbled.
    return QString::fromLatin1(identity::kDisplayName);
}

// The only shorthand for message boxes that lets the caller choose the default button; the others
// pass NoButton.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    return Box(parent, QMessageBox::Question, text, buttons, defaultButton);
}

QMessageBox::StandardButton ShowInformation(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    return Box(parent, QMessageBox::Information, text, buttons, QMessageBox::NoButton);
}

QMessageBox::StandardButton ShowWarning(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    return Box(parent, QMessageBox::Warning, text, buttons, QMessageBox::NoButton);
}

QMessageBox::StandardButton ShowCritical(QWidget* parent, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
    return Box(parent, QMessageBox::Critical, text, buttons, QMessageBox::NoButton);
}

QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter, QFileDialog::Options options) {
    return File(parent, FileChooserRequest::OpenFile, caption, folder, filter, options);
}

// Does not use File, which has no place for a selected filter and returns a single path.
QStringList ChooseOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter, const QString& selectedFilter,
                                QFileDialog::Options options) {
    FileChooserRequest request;
    request.kind = FileChooserRequest::OpenFiles;
    request.caption = caption;
    request.folder = folder;
    request.filter = filter;
    request.selectedFilter = selectedFilter;
    request.options = options;
    return UserPrompts::Current().ChooseFiles(parent, request);
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter, QFileDialog::Options options,
                           const QString& defaultSuffix) {
    return File(parent, FileChooserRequest::SaveFile, caption, folder, filter, options, defaultSuffix);
}

QString ChooseExistingFolder(QWidget* parent, const QString& caption, const QString& folder,
                             QFileDialog::Options options) {
    return File(parent, FileChooserRequest::ExistingFolder, caption, folder, QString(), options);
}

QString DesktopOrHomeFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt may name a desktop folder that does not exist, so the path is checked on disk as well. A
    // plain file of that name also leads to the home folder.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

} // namespace oxel::ui::common

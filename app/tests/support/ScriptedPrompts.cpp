/*
 * Takes over the program's prompts and plays the user from lists filled beforehand. Each prompt
 * call first appends an Asked entry to asked, then takes the front of its own answer queue, or
 * gives the answer of a cancelled prompt if that queue is empty. Lines() turns the entries into
 * text in the order the prompts came, so a test can compare a whole dialogue at once.
 */
#include "ScriptedPrompts.h"

#include <QFileInfo>

namespace apptest {

using oxel::ui::common::FileChooserRequest;
using oxel::ui::common::MessageBoxRequest;
using oxel::ui::common::UserPrompts;

// Only one object should live at a time: the destructor hands over null, not whatever was
// installed before.
ScriptedPrompts::ScriptedPrompts() {
    UserPrompts::Replace(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    UserPrompts::Replace(nullptr);
}

QMessageBox::StandardButton ScriptedPrompts::MessageBox(QWidget* parent, const MessageBoxRequest& request) {
    Asked entry;
    entry.kind = Asked::Box;
    entry.box = request;
    entry.parent = parent;
    asked.push_back(entry);
    // A scripted button is returned as it is, without a check that the box offers it.
    if (!buttons.isEmpty())
        return buttons.takeFirst();
    // Closed with the window's close control: the escape button, which a box with one button has.
    if (request.buttons.testFlag(QMessageBox::Cancel))
        return QMessageBox::Cancel;
    // The order matters: Yes, No and Cancel together give Cancel, while Yes and No alone give No.
    if (request.buttons.testFlag(QMessageBox::No))
        return QMessageBox::No;
    if (request.buttons.testFlag(QMessageBox::Ok))
        return QMessageBox::Ok;
    return QMessageBox::NoButton;
}

// With the default suffix "avi", the answer "clip" becomes "clip.avi" and "clip.mov" stays; a
// cancelled choice stays empty.
QString ScriptedPrompts::ChooseFile(QWidget* parent, const FileChooserRequest& request) {
    Asked entry;
    entry.kind = Asked::File;
    entry.file = request;
    entry.parent = parent;
    asked.push_back(entry);
    QString answer = files.isEmpty() ? QString() : files.takeFirst();
    // As the program's chooser does.
    if (!answer.isEmpty() && !request.defaultSuffix.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += QLatin1Char('.') + request.defaultSuffix;
    return answer;
}

// One call uses up one whole list, and its names get no default suffix.
QStringList ScriptedPrompts::ChooseFiles(QWidget* parent, const FileChooserRequest& request) {
    Asked entry;
    entry.kind = Asked::File;
    entry.file = request;
    entry.parent = parent;
    asked.push_back(entry);
    return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
}

// An invalid QColor stands for a cancelled dialog, as in QColorDialog. The options are not
// recorded.
QColor ScriptedPrompts::ChooseColor(QWidget* parent, const QColor& initial, const QString& title,
                                    QColorDialog::ColorDialogOptions) {
    Asked entry;
    entry.kind = Asked::Color;
    entry.initialColor = initial;
    entry.colorTitle = title;
    entry.parent = parent;
    asked.push_back(entry);
    return colors.isEmpty() ? QColor() : colors.takeFirst();
}

std::vector<std::string> ScriptedPrompts::Lines() const {
    std::vector<std::string> lines;
    for (const Asked& entry : asked) {
        switch (entry.kind) {
        case Asked::Box: {
            const char* kind = "message";
            switch (entry.box.icon) {
            case QMessageBox::Question:
                kind = "question";
                break;
            case QMessageBox::Information:
                kind = "information";
                break;
            case QMessageBox::Warning:
                kind = "warning";
                break;
            case QMessageBox::Critical:
                kind = "critical";
                break;
            default:
                break;
            }
            lines.push_back(std::string(kind) + "|" + entry.box.title.toStdString() + "|" +
                            entry.box.text.toStdString());
            break;
        }
        case Asked::File: {
            const char* kind = entry.file.kind == FileChooserRequest::OpenFile    ? "open"
                               : entry.file.kind == FileChooserRequest::SaveFile  ? "save"
                               : entry.file.kind == FileChooserRequest::OpenFiles ? "files"
                                                                                  : "folder";
            std::string line = std::string(kind) + "|" + entry.file.caption.toStdString() + "|" +
                               entry.file.folder.toStdString();
            // A folder chooser has no filter, so its line ends after the folder.
            if (entry.file.kind != FileChooserRequest::ExistingFolder)
                line += "|" + entry.file.filter.toStdString();
            lines.push_back(line);
            break;
        }
        case Asked::Color:
            lines.push_back("color|" + entry.colorTitle.toStdString());
            break;
        }
    }
    return lines;
}

// Forgets the record only; answers not yet taken stay queued for later prompts.
void ScriptedPrompts::Clear() {
    asked.clear();
}

} // namespace apptest

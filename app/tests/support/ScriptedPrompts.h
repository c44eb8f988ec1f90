#pragma once
// The user's answers to the program's prompts, given by a test beforehand: while the object
// lives, every message box and chooser of the program goes to it instead of the screen. Each
// prompt is recorded (kind, title or caption, text, informative text, buttons, default button,
// starting folder, filter, options) and answered from the queue of its kind; an empty queue
// answers as a user who closes the box or cancels the chooser would. A chosen file name without a
// suffix gets the request's default suffix, as the program's chooser gives it.

#include <model/UserPrompts.h>

#include <QColor>
#include <QList>
#include <QStringList>

#include <string>
#include <vector>

namespace apptest {

class ScriptedPrompts : public oxel::ui::common::UserPrompts {
public:
    struct Asked {
        enum Kind { Box, File, Color };
        Kind kind = Box;
        oxel::ui::common::MessageBoxRequest box;
        oxel::ui::common::FileChooserRequest file;
        QColor initialColor;
        QString colorTitle;
        QWidget* parent = nullptr;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    QMessageBox::StandardButton MessageBox(QWidget* parent,
                                           const oxel::ui::common::MessageBoxRequest& request) override;
    QString ChooseFile(QWidget* parent, const oxel::ui::common::FileChooserRequest& request) override;
    QStringList ChooseFiles(QWidget* parent, const oxel::ui::common::FileChooserRequest& request) override;
    QColor ChooseColor(QWidget* parent, const QColor& initial, const QString& title,
                       QColorDialog::ColorDialogOptions options) override;

    // The answers, taken first to last.
    QList<QMessageBox::StandardButton> buttons;
    QStringList files;
    QList<QStringList> fileLists; // the answers of the choosers of several files
    QList<QColor> colors;

    std::vector<Asked> asked;

    // One line per prompt: "question|<title>|<text>", "information|...", "warning|...",
    // "critical|...", "message|..." for boxes without icon; "open|<caption>|<folder>|<filter>",
    // "save|...", "files|...", "folder|<caption>|<folder>"; "color|<title>".
    std::vector<std::string> Lines() const;
    void Clear();
};

} // namespace apptest

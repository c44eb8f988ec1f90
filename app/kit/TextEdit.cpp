/*
 * Sets up a frameless QTextEdit entirely in its constructor, with its colours fixed by a style
 * sheet.
 */
#include <kit/TextEdit.h>

#include <kit/UiTheme.h>

namespace oxel::ui::common {

TextEdit::TextEdit(const QString& text, QWidget* parent) : QTextEdit(text, parent) {
    setAcceptRichText(false);
    setFont(HeadingFont(12));
    setViewportMargins(4, 4, 4, 4);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    // Without focus the selection has the text's own colour on a transparent background, so it
    // still exists but cannot be seen.
    setStyleSheet(QStringLiteral(
        "QTextEdit { border: 0px; background-color: transparent; padding: 0px; margin: 0px; "
        "color: rgb(191, 191, 191); selection-color: rgb(191, 191, 191); "
        "selection-background-color: transparent; }"
        "QTextEdit:focus { selection-color: white; selection-background-color: rgb(64, 128, 255); }"
        "QTextEdit:disabled { color: rgb(122, 122, 122); }"));
}

} // namespace oxel::ui::common

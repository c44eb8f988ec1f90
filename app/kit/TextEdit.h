#pragma once
// A plain-text editor without frame or background in the program's greys: pasted and dropped
// content arrives as plain text, and a selection shows only while the editor has the editing
// focus.

#include <settings/LorvexAppApi.h>

#include <QTextEdit>

namespace oxel::ui::common {

class TextEdit : public QTextEdit {
public:
    LORVEX_APP_API explicit TextEdit(const QString& text, QWidget* parent = nullptr);
};

} // namespace oxel::ui::common

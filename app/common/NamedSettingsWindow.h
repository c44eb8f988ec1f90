#pragma once
// The frame of the settings windows that for now offer a name only: a floating window with the
// name field, Cancel and a confirming button, which accepts the window. Derived windows hand the
// result back when they are accepted.

#include <common/FloatingWindow.h>

#include <QPixmap>
#include <QString>

#include <memory>
#include <string>

namespace oxel::ui::common {

class Button;
class LineEdit;

class NamedSettingsWindow : public FloatingWindow {
    Q_OBJECT

public:
    ~NamedSettingsWindow() override;
    LineEdit* NameField() const;
    Button* OkButton() const;
    Button* CancelButton() const;

protected:
    // confirmFlags: the Button option flags of both buttons.
    NamedSettingsWindow(const QString& title, const QString& name, const QString& confirmText,
                        const QPixmap& confirmPicture, int confirmFlags, QWidget* parent);
    // The field's text without leading and trailing blanks.
    QString Name() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

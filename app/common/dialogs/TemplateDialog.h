#pragma once
// The small dialog in which the user names a new composition template. It emits the name when the
// user saves; the settings dialog that opened it writes the template.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

class Button;
class LineEdit;

class LORVEX_APP_API TemplateDialog : public FloatingWindow {
    Q_OBJECT

public:
    explicit TemplateDialog(QWidget* parent);
    ~TemplateDialog() override;

    LineEdit* NameField() const;
    Button* SaveButton() const;
    Button* CancelButton() const;

    void done(int result) override;

signals:
    void SignalFinished(QString name);

public slots:
    // An empty name marks the field and disables Save.
    void SlotNameTextChanged(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common

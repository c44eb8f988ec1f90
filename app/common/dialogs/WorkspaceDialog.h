#pragma once
// The small dialog behind the workspace menu's Create and Delete: it asks for the name of a new
// workspace (refusing the names of built-in ones, asking before it replaces a user's) or for the
// user workspace to delete.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

class Button;
class ComboBox;
class Label;
class LineEdit;

class LORVEX_APP_API WorkspaceDialog : public FloatingWindow {
    Q_OBJECT

public:
    enum Mode : int { NewWorkspaceMode = 0, DeleteWorkspaceMode = 1 };

    WorkspaceDialog(int mode, QWidget* parent);
    ~WorkspaceDialog() override;

    LineEdit* NameField() const;
    ComboBox* Chooser() const;
    Button* CancelButton() const;
    Button* ActionButton() const;

    void done(int result) override;

signals:
    // Accepted: the name field's text.
    void SignalFinished(QString name);

public slots:
    void SlotAccept();

private:
    int m_mode;
    LineEdit* m_name = nullptr;
    ComboBox* m_chooser = nullptr;
    Button* m_cancel = nullptr;
    Button* m_action = nullptr;
    Label* m_label = nullptr;
};

} // namespace oxel::ui::common

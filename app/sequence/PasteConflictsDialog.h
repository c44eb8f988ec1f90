#pragma once
// Asks how to paste clips that would overlap clips already on the tracks: slice the clips in the
// way (Overlay, the default), push them later (Insert), or put the pasted clips on new tracks. It
// reports the choice by a signal, emitted before it closes, and pastes nothing itself; closing it
// by its title bar chooses nothing. It deletes itself when closed.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

class CommandLinkButton;

class LORVEX_APP_API PasteConflictsDialog : public FloatingWindow {
    Q_OBJECT

public:
    explicit PasteConflictsDialog(QWidget* parent = nullptr);
    ~PasteConflictsDialog() override;

    CommandLinkButton* OverlayButton() const;
    CommandLinkButton* InsertButton() const;
    CommandLinkButton* CreateButton() const;

signals:
    void SignalOverlay();
    void SignalInsert();
    void SignalCreate();

private:
    CommandLinkButton* m_overlay;
    CommandLinkButton* m_insert;
    CommandLinkButton* m_create;
};

} // namespace oxel::ui::common

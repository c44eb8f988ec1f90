#pragma once
// What the docking asks of the layer that makes and keeps the panels, which it does not know: the
// panel of an identifier, and the closing of a panel (the directory then deletes it).

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

namespace oxel::ui {

class AbstractPanel;

class LORVEX_APP_API PanelDirectory {
public:
    virtual ~PanelDirectory() = default;

    // The panel with the identifier, or null.
    virtual AbstractPanel* FindPanel(const kcore::KtID& panelId) const = 0;
    // Takes the panel out of the directory, which deletes it.
    virtual void ClosePanel(AbstractPanel& panel) = 0;

protected:
    PanelDirectory() = default;
    PanelDirectory(const PanelDirectory&) = default;
    PanelDirectory& operator=(const PanelDirectory&) = default;
};

} // namespace oxel::ui

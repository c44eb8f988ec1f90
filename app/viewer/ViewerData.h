#pragma once
// What a viewer panel hands to the view models of its panes: its shortcut actions, its own KtID,
// the panel widget and the KtID of the sequence or composite shot it shows.

#include <kcore/KtID.h>

#include <QList>

class QAction;
class QWidget;

namespace oxel::ui::viewer {

struct ViewerData {
    QList<QAction*> shortcutActions;
    kcore::KtID panelId;
    QWidget* panel = nullptr;
    kcore::KtID shownId;
};

} // namespace oxel::ui::viewer

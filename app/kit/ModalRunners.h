#pragma once
// The two blocking loops of the user interface that a test cannot sit through: a context menu's
// exec and a drag's exec. The program runs them as Qt does; a test installs its own runner, which
// looks at a menu as it would open (which entries are visible and enabled) and picks an entry, or
// answers a drag with an outcome, without a nested event loop. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <Qt>

class QAction;
class QDrag;
class QMenu;
class QPoint;

namespace oxel::ui::common {

class ModalRunner {
public:
    virtual ~ModalRunner() = default;

    // The chosen action; null when the menu closed without a choice.
    virtual QAction* RunMenu(QMenu& menu, const QPoint& globalPos) = 0;
    // The action the drop target took; Qt::IgnoreAction when nobody accepted the drop.
    virtual Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) = 0;

    // The runner in use: the program's own unless replaced. Replace(nullptr) restores it; the
    // replacement is not owned.
    static ModalRunner& Current();
    LORVEX_APP_API static void Replace(ModalRunner* runner);
};

// Shorthands over ModalRunner::Current().
LORVEX_APP_API QAction* ExecMenu(QMenu& menu, const QPoint& globalPos);
LORVEX_APP_API Qt::DropAction ExecDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction);

} // namespace oxel::ui::common

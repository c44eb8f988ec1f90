#pragma once
// The program's one store of keyboard shortcuts. The document makes it before any window exists
// and keeps it for the whole run; the ribbon, the file menu and the panels register their actions
// with it.

#include <QObject>

namespace oxel::ui::common {

class ShortcutsController : public QObject {
    Q_OBJECT

public:
    ShortcutsController();
    ~ShortcutsController() override;
    ShortcutsController(const ShortcutsController&) = delete;
    ShortcutsController& operator=(const ShortcutsController&) = delete;
};

} // namespace oxel::ui::common

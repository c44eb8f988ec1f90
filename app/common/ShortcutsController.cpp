#include <common/ShortcutsController.h>

namespace oxel::ui::common {

ShortcutsController::ShortcutsController() : QObject(nullptr) {}

ShortcutsController::~ShortcutsController() = default;

} // namespace oxel::ui::common

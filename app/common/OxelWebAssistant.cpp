/*
 * Keeps no state; the web control emits some of its signals.
 */
#include <common/OxelWebAssistant.h>

namespace oxel::ui::common {

OxelWebAssistant::OxelWebAssistant(QObject* parent) : QObject(parent) {}

OxelWebAssistant::~OxelWebAssistant() = default;

} // namespace oxel::ui::common

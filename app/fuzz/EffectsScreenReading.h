#pragma once
// The effects screen's layout readers, which the project file and the workspace hand their texts
// to; a target of its own, so that only the targets that read layouts link the screens.

#include <QString>

namespace appfuzz {

// Reads a layout of the effects screen as the screen does before it builds it (the layout, the
// record of open composite shots applied to it, the repair and the validation) and makes its
// storage form; true when it loaded. Refusals must be the readers' own exceptions.
bool ReadEffectsScreen(const QString& layout, const QString& openCompositeShots);

} // namespace appfuzz

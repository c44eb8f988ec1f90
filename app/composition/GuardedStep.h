#pragma once
// How a composition action runs where Qt calls it (a slot, an event handler): as one undo step,
// and never letting an exception unwind into Qt. An action that fails takes back what it pushed,
// leaves no undo entry, logs the reason and shows one warning.

#include <QString>

#include <functional>

namespace oxel::ui::composition {

// Runs action inside one transaction named text; false when it failed (and was taken back).
bool RunGuardedStep(const QString& text, const std::function<void()>& action);
// For an operation that names its own undo steps (one per kind it touches): it runs as it is,
// and a failure is logged and shown as above under the name what; false when it failed.
bool RunGuarded(const QString& what, const std::function<void()>& action);

} // namespace oxel::ui::composition

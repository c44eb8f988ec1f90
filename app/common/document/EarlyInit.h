#pragma once
// What the program sets up before its application object exists, in this order: the memory
// allocator's thresholds (fixed, so that what a finished thread freed goes back to the system), the
// program's own resource bundle, the command processor (so that it exists before any model or
// command), then the general, sequence-panel and composition-panel bundles (pictures, cursors and
// the three style sheets). Each bundle is released at exit, in the reverse order. Static
// initialisers would do it in no fixed order, and a static library may drop them.

#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

// Idempotent; the first line of every main of the program and its test programs.
LORVEX_APP_API void EarlyInit();

} // namespace oxel::ui::common

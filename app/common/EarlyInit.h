#pragma once
// What the program sets up before its application object exists: the compiled-in resources
// (pictures, style sheets) are registered here, once, and released at exit. Static initialisers
// would do it in no fixed order, and a static library may drop them.

namespace oxel::ui::common {

// Idempotent; the first line of every main of the program and its test programs.
void EarlyInit();

} // namespace oxel::ui::common

#pragma once
// The crash guard's program name: the main program starts it by this name from its own folder.
// The names of the settings store both programs share live in the generated identity header.

namespace guardipc {

inline constexpr char kGuardProgramName[] = "Halden_Guard";

} // namespace guardipc

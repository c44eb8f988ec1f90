#pragma once
// Fixed texts of the main program that its crash guard must use as well: the settings of both
// programs live under the organisation and the display name, and the guard is started by name.

namespace guardipc {

inline constexpr char kOrganizationName[] = "Oxel";
inline constexpr char kDisplayName[] = "Lorvex";
inline constexpr char kProductId[] = "lorvex";
inline constexpr char kGuardProgramName[] = "Halden_Guard";

} // namespace guardipc

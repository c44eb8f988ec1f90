#pragma once
// How a timeline panel shows time and whether it snaps: kept by the editor sequence and by every
// composition, saved with them as plain numbers.

#include <cstdint>

namespace oxel::project {

// A frame position on a timeline, counted from its start.
using FrameNumber = std::int32_t;

// Any other stored value is kept as it is; the timelines treat it as frame numbers.
enum TimeFormat : std::int32_t {
    TimeFormat_TimeCode = 1000,
    TimeFormat_Frames = 1001,
};

enum SnapMode : std::int32_t {
    SnapMode_On = 1000,
    SnapMode_Off = 1001,
};

} // namespace oxel::project

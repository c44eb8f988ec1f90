#pragma once
// Number rules shared by the timeline format and the time codes.

#include <cmath>
#include <limits>

namespace oxel::project::frame_math {

// Tolerant enough for a rate that went through a text round trip or a division, strict enough
// that 29.97 and 29.98 stay apart.
inline bool NearlyEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

// Truncates toward zero into the int range; anything that is not a finite number gives 0.
inline int TruncateToInt(double value) {
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace oxel::project::frame_math

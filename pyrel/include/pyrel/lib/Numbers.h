#pragma once
// Number conversions of the particle model that must be defined for every input, including the
// NaN and out-of-range values a damaged file or a zero frame rate can produce.

#include <cstdint>
#include <limits>

namespace oxel::pyrel::lib {

// Truncates toward zero to a 32-bit integer (12.9 gives 12, -0.5 gives 0). NaN and values outside
// the 32-bit range give INT32_MIN, which is what the x86 conversion instruction answers, so stored
// files keep their behaviour while the C++ conversion would be undefined.
inline std::int32_t TruncToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace oxel::pyrel::lib

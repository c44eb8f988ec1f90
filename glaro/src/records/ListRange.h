#pragma once
// A run of triangle lists, by index, as the draws and the scene building hand it around.

#include <cstdint>

namespace oxel::glaro::lib {

// An inclusive range of indices into a vector of triangle lists.
struct ListRange {
    std::int32_t first = 0;
    std::int32_t last = -1;
};

} // namespace oxel::glaro::lib

#pragma once
// The move step of the ordered object lists (masks, effects, particle objects, layers): the value
// leaves its list at one position and enters another list, or the same one, at a position counted
// once it has left.

#include <cstddef>

namespace oxel::ui::common {

// Removes the element at fromIndex of from, then appends value to to when toIndex equals its size,
// else inserts it before toIndex. The callers check both indexes.
template <typename List, typename Value>
void MoveBetweenLists(List& from, std::size_t fromIndex, List& to, std::size_t toIndex, const Value& value) {
    from.RemoveAt(fromIndex);
    if (toIndex == to.Count())
        to.Append(value);
    else
        to.Insert(toIndex, value);
}

} // namespace oxel::ui::common

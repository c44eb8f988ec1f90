#pragma once
// Whether the clears that may stop at a picture's used area (PingPong::ClearTargetUsed and its
// callers) do so. On unless a test switches it off to draw the same frame with whole-texture clears.

namespace oxel::glaro::lib {

bool& BoundedClears();

} // namespace oxel::glaro::lib

#pragma once
// The shared handle on a frame's camera. The camera itself is made by the geometry above; the
// handle is all that most passes and materials pass along.

#include <memory>

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

using GlaroCameraPtr = std::shared_ptr<oxel::glaro::GlaroCamera>;

} // namespace oxel::glaro::lib

#pragma once
// How far the softening of the alpha shadow maps spreads: per channel of a shared RGBA map texture,
// the distance between the receiving plane and the light along the plane's normal, and the number
// of propagate passes and the blur reach that distance asks for.
#include <passes/shadows/AlphaShadowMap.h>

#include <array>
#include <cstdint>

namespace oxel::glaro::lib {

// For every map sharing texture A with maps[index]: distances[channel] = 0.2 x |n . (view point -
// plane point)|, n the plane normal (normalised unless tiny). Other channels stay 0. An index
// outside the maps throws std::out_of_range.
void ComputeSofteningDistances(const AlphaShadowMapList& maps, unsigned index, float distances[4]);

struct SofteningPasses {
    std::int32_t passes = 1;              // the largest of the channels, at least 1
    std::array<float, 4> maxBlurAmount{}; // per channel
};
// Per channel: ceil(softening x distance / 50) passes within 1 to 10; the blur reach is the
// distance, or 500 for a channel at the 10-pass cap.
SofteningPasses SofteningPassCounts(const float distances[4], float softening);

} // namespace oxel::glaro::lib

#pragma once
// The engine's own count of what its effect loops drew, printed a frame. Free of GL and Qt headers, so
// that a benchmark of either kind includes it.

#include <glaro/Glaro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace benchsupport {

// What the engine's effect loops drew a frame between two readings of the process's counts
// (Glaro::ProcessEffectCounts), beside the GL census: the modules' own passes, the engine's fused
// passes (and the stages they ran), the clears of the effects' targets, the runs and transition
// mixes the planes pass made instead of a draw (and the video frames whose draw from their decoded planes
// it made so), and the runs the layers' composites drew from their
// input.
inline void PrintEngineCensus(std::FILE* out, const char* title, const oxel::glaro::EffectCounts& before,
                              const oxel::glaro::EffectCounts& after, int frames) {
    const double n = std::max(1, frames);
    const auto a = [&](std::uint64_t oxel::glaro::EffectCounts::*field) {
        return double(after.*field - before.*field) / n;
    };
    using C = oxel::glaro::EffectCounts;
    std::fprintf(
        out,
        "engine census a frame: %s: %.2f module passes, %.2f fused passes (%.2f stages), %.2f "
        "target clears; left for the planes pass: %.2f runs, %.2f mixes, %.2f frames' draws from their "
        "planes; drawn by the composite: %.2f runs\n",
        title, a(&C::modulePasses), a(&C::fusedPasses), a(&C::fusedStages), a(&C::targetClears),
        a(&C::runsLeftForPlanes), a(&C::mixesLeftForPlanes), a(&C::picturesLeftForPlanes),
        a(&C::runsInBlend));
}

} // namespace benchsupport

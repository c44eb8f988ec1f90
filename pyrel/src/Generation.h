#pragma once
// What generation keeps over one evaluation: the property snapshots, the limits on births, and the
// texture paths shared by the particles that show the same texture.

#include "PropertySnapshot.h"

#include <pyrel/Particle.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace oxel::pyrel {
class PyrelTexture;
}

namespace oxel::pyrel::detail {

// Births one factory may build in one step; a rate beyond it is cut, not postponed.
inline constexpr std::int64_t kBirthBudgetPerStep = 1'000'000;
// Particles and free emitters one effect may hold; births beyond it are not built.
inline constexpr std::size_t kLiveParticleBudget = 10'000'000;

struct GenerationContext {
    const SnapshotSet* snapshots = nullptr;
    // Births that may still be built before the effect holds kLiveParticleBudget particles.
    std::size_t liveRoom = kLiveParticleBudget;
    bool birthsCut = false; // a step had more births than kBirthBudgetPerStep
    bool liveCut = false;   // a birth found no room
    std::unordered_map<const PyrelTexture*, SharedText> paths;

    const SystemSnapshot* Snapshot(const ParticleSystem* system) const {
        return snapshots ? snapshots->Find(system) : nullptr;
    }
};

// A share of owner whose copies count on a block of their own: the birth tasks of a step run on
// every thread, and a count that all their particles took and dropped passed its line from thread to
// thread for each one. The block holds owner for as long as any copy lives.
template <typename T> std::shared_ptr<T> LocalShare(const std::shared_ptr<T>& owner) {
    if (!owner)
        return owner;
    // A line of its own, so that two tasks' counts never share one.
    struct alignas(64) Hold {
        std::shared_ptr<T> owner;
    };
    const auto hold = std::make_shared<Hold>(Hold{owner});
    return std::shared_ptr<T>(hold, hold->owner.get());
}

// What the particles of one birth task share: their system and the step's texture paths, each
// through a share of the task's own.
class TaskShares {
public:
    explicit TaskShares(const std::shared_ptr<ParticleSystem>& system) : system_(LocalShare(system)) {}

    const std::shared_ptr<ParticleSystem>& System() const { return system_; }
    // The task's copy of one of the step's shared paths.
    const SharedText& Path(const SharedText& shared) {
        for (const auto& [from, copy] : paths_)
            if (from == &shared)
                return copy;
        return paths_.emplace_back(&shared, SharedText(LocalShare(shared.Shared()))).second;
    }

private:
    std::shared_ptr<ParticleSystem> system_;
    std::vector<std::pair<const SharedText*, SharedText>> paths_;
};

// The first K outputs of MT19937 for each of count seeds, as lib::FirstOutputs<K> gives them. The
// seeding recurrence is one long chain of dependent multiplications per seed; four seeds advance
// side by side here, so that the processor works on four chains at once.
template <std::size_t K>
void FirstOutputsOfEach(const std::uint32_t* seeds, std::size_t count, std::array<std::uint32_t, K>* out) {
    constexpr std::size_t kLanes = 4;
    constexpr std::size_t kWords = K + 397;
    std::uint32_t mt[kWords][kLanes];
    for (std::size_t base = 0; base < count; base += kLanes) {
        const std::size_t lanes = std::min(kLanes, count - base);
        for (std::size_t l = 0; l < kLanes; ++l)
            mt[0][l] = seeds[base + std::min(l, lanes - 1)];
        for (std::uint32_t i = 1; i < kWords; ++i)
            for (std::size_t l = 0; l < kLanes; ++l)
                mt[i][l] = 1812433253u * (mt[i - 1][l] ^ (mt[i - 1][l] >> 30)) + i;
        for (std::size_t l = 0; l < lanes; ++l)
            for (std::size_t j = 0; j < K; ++j) {
                const std::uint32_t y = (mt[j][l] & 0x80000000u) | (mt[j + 1][l] & 0x7fffffffu);
                std::uint32_t v = mt[j + 397][l] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
                v ^= v >> 11;
                v ^= (v << 7) & 0x9d2c5680u;
                v ^= (v << 15) & 0xefc60000u;
                v ^= v >> 18;
                out[base + l][j] = v;
            }
    }
}

} // namespace oxel::pyrel::detail

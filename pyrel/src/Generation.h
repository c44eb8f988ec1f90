#pragma once
// What generation keeps over one evaluation: the property snapshots, the limits on births, and the
// texture paths shared by the particles that show the same texture.

#include "PropertySnapshot.h"

#include <pyrel/Particle.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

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

} // namespace oxel::pyrel::detail

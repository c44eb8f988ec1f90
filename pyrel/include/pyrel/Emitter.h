#pragma once
// The emitting state that rides on a fixed emitter particle (one per emitter system of an effect)
// or on a free-emitter particle: one particle factory per particle system of the emitter system,
// the drawn particle systems in the first list and the free-emitter carriers in the second.

#include <kcore/KtList.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::pyrel {

class EmitterSystem;
class ParticleFactory;
struct Particle;

class PYREL_API Emitter {
public:
    enum EmitterType : std::int32_t {
        Fixed = 0, // the emitter of a root emitter system
        Free = 1,  // an emitter carried by a particle
    };

    // Stores the kind and the emitter system, then makes one factory per particle system of its
    // ParticleSystems list and then of its FreeEmitters list, in list order, each for the carrier
    // particle at the creation time (ms).
    Emitter(const std::shared_ptr<EmitterSystem>& system, const std::weak_ptr<Particle>& carrier, double time,
            EmitterType type);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    EmitterType Type;
    std::shared_ptr<EmitterSystem> System;
    kcore::KtList<std::shared_ptr<ParticleFactory>> Factories;            // for ParticleSystems
    kcore::KtList<std::shared_ptr<ParticleFactory>> FreeEmitterFactories; // for FreeEmitters
};

using EmitterPtr = std::shared_ptr<Emitter>;

} // namespace oxel::pyrel

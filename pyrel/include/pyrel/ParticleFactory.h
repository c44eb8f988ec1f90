#pragma once
// The generator of one particle system's particles on one emitter. A new factory reads the
// system's emission rate at the emitter's start time and starts the factory stream, the MT19937
// sequence of seed 1, that gives every birth its seed.

#include <pyrel/PyrelApi.h>
#include <pyrel/lib/PyrelRandom.h>

#include <cstdint>
#include <memory>

namespace oxel::pyrel {

class ParticleSystem;
struct Particle;

class PYREL_API ParticleFactory {
public:
    // startTime in ms; "particlesPerSecond" is read at it truncated to whole ms. A rate that is not
    // a float throws boost::bad_get.
    ParticleFactory(const std::weak_ptr<Particle>& parent, const std::shared_ptr<ParticleSystem>& system,
                    double startTime);

    std::uint64_t serial = 0;               // births so far in culled generation
    std::weak_ptr<Particle> parent;         // the particle that carries the emitter
    std::shared_ptr<ParticleSystem> system; // whose properties drive the births
    std::int32_t emittedCount = 0;          // births so far
    double accumulatedCount = 0.0;          // running integral of the emission rate
    float previousRate = 0.0f;              // particles per second at the end of the last step
    std::int32_t carriesEmitters = 0;       // 1 when the system carries a free emitter system
    lib::PyrelRandom random;                // the factory stream
};

using ParticleFactoryPtr = std::shared_ptr<ParticleFactory>;

} // namespace oxel::pyrel

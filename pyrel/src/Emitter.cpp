/*
 * Creates one particle factory for each particle system and each free emitter of the given system,
 * in list order and in two separate lists, all with the same carrier and time.
 */
#include <pyrel/Emitter.h>

#include <pyrel/EmitterSystem.h>
#include <pyrel/ParticleFactory.h>

namespace oxel::pyrel {

Emitter::Emitter(const std::shared_ptr<EmitterSystem>& system, const std::weak_ptr<Particle>& carrier,
                 double time, EmitterType type)
    : Type(type), System(system) {
    for (const ParticleSystemPtr& particles : system->ParticleSystems())
        Factories.Append(std::make_shared<ParticleFactory>(carrier, particles, time));
    for (const ParticleSystemPtr& particles : system->FreeEmitters())
        FreeEmitterFactories.Append(std::make_shared<ParticleFactory>(carrier, particles, time));
}

Emitter::~Emitter() = default;

} // namespace oxel::pyrel

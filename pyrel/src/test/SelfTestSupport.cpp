/*
 * Builds small emitter systems for the self-tests and counts what one generation step makes from
 * them. A caller starts with PointEmitterSystem, fills it through AppendSystem and then passes it
 * to CheckGeneratedCount, which reads the factories as soon as its emitter is built.
 */
#include "SelfTestSupport.h"

#include <pyrel/Emitter.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleFactory.h>
#include <pyrel/lib/SimulationTimes.h>

#include <vector>

namespace oxel::pyrel::test {

EmitterSystemPtr PointEmitterSystem() {
    EmitterSystemPtr emitter = EmitterSystem::Create(EmitterShape::Point);
    emitter->SetParticleSystems({});
    emitter->SetFreeEmitters({});
    return emitter;
}

bool AppendSystem(const EmitterSystemPtr& emitter, bool free, const ParticleSystemPtr& system,
                  bool withParent) {
    if (!system)
        return false;
    // The parent is set before the system joins a list.
    if (withParent)
        system->SetParentID(emitter->ID());
    if (free)
        emitter->AddFreeEmitter(system);
    else
        emitter->AddParticleSystem(system);
    return true;
}

bool CheckGeneratedCount(const EmitterSystemPtr& emitterSystem, double t0, double t1, std::int32_t expected) {
    const auto particle = std::make_shared<Particle>();
    particle->Details().Emitter = std::make_shared<Emitter>(emitterSystem, particle, t0, Emitter::Fixed);
    if (!particle->Details().Emitter)
        return false;
    const Emitter& emitter = *particle->Details().Emitter;
    // Free emitters take precedence: with both kinds present, only the first free factory is run.
    const ParticleFactoryPtr factory = emitter.FreeEmitterFactories.Count() > 0
                                           ? emitter.FreeEmitterFactories[0]
                                       : emitter.Factories.Count() > 0 ? emitter.Factories[0]
                                                                       : nullptr;
    if (!factory)
        return false;
    const double dt = t1 - t0;
    particle->Time = t1;
    particle->PreviousTime = t0;
    particle->TimeStep = dt;
    // From t0 = 0 to t1 = 40 this gives 40, 40, 0, 40, 80, 40, 0, 40, 80.
    const lib::SimulationTimes times{t1, dt, t1 - dt, t1, t1 + dt, dt, t1 - dt, t1, t1 + dt};
    std::vector<ParticlePtr> out;
    factory->Generate(times, nullptr, nullptr, out);
    // The sign test comes first, as a negative count would turn into a huge size_t.
    return expected >= 0 && out.size() == static_cast<std::size_t>(expected);
}

} // namespace oxel::pyrel::test

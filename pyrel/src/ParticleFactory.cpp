#include <pyrel/ParticleFactory.h>

#include "ElementSupport.h"

#include <pyrel/ParticleSystem.h>
#include <pyrel/lib/Numbers.h>

namespace oxel::pyrel {

ParticleFactory::ParticleFactory(const std::weak_ptr<Particle>& parentParticle,
                                 const std::shared_ptr<ParticleSystem>& particleSystem, double startTime)
    : parent(parentParticle), system(particleSystem) {
    previousRate = detail::ValueAt<float>(system->Animation(),
                                          system->GetPropertyID(ParticleSystemProperty::ParticlesPerSecond),
                                          lib::TruncToInt32(startTime));
    carriesEmitters = system->FreeEmitterSystem() ? 1 : 0;
    // The engine starts from the standard default seed and is then seeded again with 1: every
    // factory draws the sequence of seed 1.
    random.Seed(1);
}

} // namespace oxel::pyrel

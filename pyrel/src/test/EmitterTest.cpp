/*
 * Builds an emitter of either type on a particle and checks that its factories match the systems
 * in the emitter system's two lists.
 */
#include <pyrel/test/EmitterTest.h>

#include "SelfTestSupport.h"

#include <pyrel/Emitter.h>
#include <pyrel/Particle.h>

namespace oxel::pyrel::test {

bool EmitterTest::CreateFree() {
    const EmitterSystemPtr emitter = PointEmitterSystem();
    // The two systems differ in whether their holder is set; both must still yield a factory.
    if (!emitter || !AppendSystem(emitter, false, ParticleSystem::Create(), true) ||
        !AppendSystem(emitter, false, ParticleSystem::Create(), false))
        return false;
    const auto particle = std::make_shared<Particle>();
    particle->Details().Emitter = std::make_shared<Emitter>(emitter, particle, 0.0, Emitter::Free);
    return particle->Details().Emitter && particle->Details().Emitter->Type == Emitter::Free &&
           particle->Details().Emitter->Factories.Count() == 2;
}

bool EmitterTest::CreateFixed() {
    // One particle system is appended below, yet two factories are expected, so this test also
    // relies on one that the code here does not append. The two free emitter systems are counted
    // in a list of their own.
    const EmitterSystemPtr emitter = EmitterSystem::Create(EmitterShape::Point);
    if (!emitter || !AppendSystem(emitter, false, ParticleSystem::Create(), false) ||
        !AppendSystem(emitter, true, ParticleSystem::CreateFreeEmitters(), false) ||
        !AppendSystem(emitter, true, ParticleSystem::CreateFreeEmitters(), false))
        return false;
    const auto particle = std::make_shared<Particle>();
    particle->Details().Emitter = std::make_shared<Emitter>(emitter, particle, 0.0, Emitter::Fixed);
    return particle->Details().Emitter && particle->Details().Emitter->Type == Emitter::Fixed &&
           particle->Details().Emitter->Factories.Count() == 2 &&
           particle->Details().Emitter->FreeEmitterFactories.Count() == 2;
}

} // namespace oxel::pyrel::test

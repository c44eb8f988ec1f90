#pragma once
// Self-tests of particle generation: counts of single steps, birth times at constant rates,
// culling up to the end time and the "active" gates of the particle system, its emitter system and
// a free-emitter carrier.

#include <pyrel/PyrelApi.h>

namespace oxel::pyrel::test {

class PYREL_API ParticleFactoryTest {
public:
    static bool Create();
    static bool GenerateWithoutCulling();
    static bool GenerateWithCulling();
    static bool ParticleSystemActive();
    static bool EmitterSystemActive();
    static bool FreeEmitterActive();
};

} // namespace oxel::pyrel::test

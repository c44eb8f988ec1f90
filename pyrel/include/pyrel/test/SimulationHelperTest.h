#pragma once
// Self-tests of the per-particle update: motion, times, ageing, over-life curves, forces and
// deflector contacts, each against the reference numbers of single-precision integration.

#include <pyrel/PyrelApi.h>

namespace oxel::pyrel::test {

class PYREL_API SimulationHelperTest {
public:
    static bool UpdateParticle_Velocity();
    static bool UpdateParticle_Acceleration();
    static bool UpdateParticle_NoMovement();
    static bool UpdateParticle_Times();
    static bool UpdateParticleAge();
    static bool UpdateParticle_Angle();
    static bool UpdateParticle_Orientation();
    static bool UpdateParticle_AccelerationOverlife();
    static bool UpdateParticle_SpeedOverlife();
    static bool UpdateParticle_OrientationSpeedOverlife();
    static bool UpdateParticle_SpinOverlife();
    static bool UpdateParticle_Force();
    static bool UpdateParticle_MultipleForces();
    static bool UpdateParticle_ForceAndDeflector();
    static bool UpdateParticle_DeflectorMaximumBounce();
    static bool UpdateParticle_DeflectorBounceAndFriction();
    static bool UpdateParticle_DeflectorMaximumFriction();
};

} // namespace oxel::pyrel::test

#pragma once
// Self-tests of the particle record: its defaults, its simulation-state copy and its motion-blur
// snapshot and history. Each case returns true when every expectation holds, false at the first
// that fails; exceptions of the operations pass through.

#include <pyrel/PyrelApi.h>

namespace oxel::pyrel::test {

class PYREL_API ParticleTest {
public:
    static bool Create();
    static bool SimulationState();
    static bool MotionBlur();
};

} // namespace oxel::pyrel::test

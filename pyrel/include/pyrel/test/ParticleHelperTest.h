#pragma once
// Self-tests of the per-particle helpers: angle, centre of mass, scale and orientation under their
// over-life curves in their current, previous and motion-blur forms, and the particle matrices.
// Each case computes its expectations from the curves looked up by name and returns true when
// every one holds, false at the first that fails.

#include <pyrel/PyrelApi.h>

namespace oxel::pyrel::test {

class PYREL_API ParticleHelperTest {
public:
    static bool CalculateAngle();
    static bool CalculateMotionBlurAngle();
    static bool CalculateCenterOfMass();
    static bool CalculatePreviousCenterOfMass();
    static bool CalculateMotionBlurCenterOfMass();
    static bool CalculateScale();
    static bool CalculateMotionBlurScale();
    static bool CalculateOrientation();
    static bool CalculatePreviousOrientation();
    static bool CalculateMotionBlurOrientation();
    static bool CurrentMatrix();
    static bool PreviousMatrix();
};

} // namespace oxel::pyrel::test

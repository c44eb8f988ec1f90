#pragma once
// How a particle is drawn and placed: its angle, centre of mass, scale and orientation scaled by
// its particle system's over-life curves at the particle's life fraction (current, previous or
// motion-blur snapshot), and the matrix T(position) . Rx . Ry . Rz . T(centre of mass) of its own
// frame. The curves are sampled at trunc(life fraction x 1000) ms, never clamped. The particle
// must have a System.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>

#include <memory>

namespace oxel::pyrel {

struct Particle;

class PYREL_API ParticleHelper {
public:
    static float CalculateAngle(const std::shared_ptr<Particle>& particle);
    static float CalculateMotionBlurAngle(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f CalculateCenterOfMass(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f
    CalculatePreviousCenterOfMass(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f
    CalculateMotionBlurCenterOfMass(const std::shared_ptr<Particle>& particle);
    static float CalculateScale(const std::shared_ptr<Particle>& particle);
    static float CalculateMotionBlurScale(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f CalculateOrientation(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f CalculatePreviousOrientation(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtVector3_32f
    CalculateMotionBlurOrientation(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtMatrix44_32f CurrentMatrix(const std::shared_ptr<Particle>& particle);
    static kcore::matl::KtMatrix44_32f PreviousMatrix(const std::shared_ptr<Particle>& particle);
};

} // namespace oxel::pyrel

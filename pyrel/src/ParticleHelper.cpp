#include <pyrel/ParticleHelper.h>

#include "ParticleMath.h"

namespace oxel::pyrel {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtVector3_32f;

namespace detail {

KtMatrix44_32f FrameMatrix(const KtPoint3_32f& position, const KtVector3_32f& orientation,
                           const KtVector3_32f& centerOfMass) {
    KtMatrix44_32f m;
    m *= KtMatrix44_32f::Translation(position.x, position.y, position.z);
    m.Rotate(1.0f, 0.0f, 0.0f, orientation.x);
    m.Rotate(0.0f, 1.0f, 0.0f, orientation.y);
    m.Rotate(0.0f, 0.0f, 1.0f, orientation.z);
    m *= KtMatrix44_32f::Translation(centerOfMass.x, centerOfMass.y, centerOfMass.z);
    return m;
}

} // namespace detail

namespace {
detail::SystemReader Reader(const Particle& particle) {
    return detail::SystemReader(*particle.System, nullptr);
}
} // namespace

float ParticleHelper::CalculateAngle(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledAngle(Reader(*particle), particle->Angle, particle->Life);
}
float ParticleHelper::CalculateMotionBlurAngle(const std::shared_ptr<Particle>& particle) {
    const ParticleMotionBlurState& s = particle->MotionBlurState;
    return detail::ScaledAngle(Reader(*particle), s.Angle, s.Life);
}
KtVector3_32f ParticleHelper::CalculateCenterOfMass(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledCenterOfMass(Reader(*particle), particle->CenterOfMass, particle->Life);
}
KtVector3_32f ParticleHelper::CalculatePreviousCenterOfMass(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledCenterOfMass(Reader(*particle), particle->PreviousCenterOfMass,
                                      particle->PreviousLife);
}
KtVector3_32f ParticleHelper::CalculateMotionBlurCenterOfMass(const std::shared_ptr<Particle>& particle) {
    const ParticleMotionBlurState& s = particle->MotionBlurState;
    return detail::ScaledCenterOfMass(Reader(*particle), s.CenterOfMass, s.Life);
}
float ParticleHelper::CalculateScale(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledScale(Reader(*particle), particle->Scale, particle->Life);
}
float ParticleHelper::CalculateMotionBlurScale(const std::shared_ptr<Particle>& particle) {
    const ParticleMotionBlurState& s = particle->MotionBlurState;
    return detail::ScaledScale(Reader(*particle), s.Scale, s.Life);
}
KtVector3_32f ParticleHelper::CalculateOrientation(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledOrientation(Reader(*particle), particle->Orientation, particle->Life);
}
KtVector3_32f ParticleHelper::CalculatePreviousOrientation(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledOrientation(Reader(*particle), particle->PreviousOrientation,
                                     particle->PreviousLife);
}
KtVector3_32f ParticleHelper::CalculateMotionBlurOrientation(const std::shared_ptr<Particle>& particle) {
    const ParticleMotionBlurState& s = particle->MotionBlurState;
    return detail::ScaledOrientation(Reader(*particle), s.Orientation, s.Life);
}
KtMatrix44_32f ParticleHelper::CurrentMatrix(const std::shared_ptr<Particle>& particle) {
    return detail::CurrentMatrix(Reader(*particle), *particle);
}
KtMatrix44_32f ParticleHelper::PreviousMatrix(const std::shared_ptr<Particle>& particle) {
    return detail::PreviousMatrix(Reader(*particle), *particle);
}

} // namespace oxel::pyrel

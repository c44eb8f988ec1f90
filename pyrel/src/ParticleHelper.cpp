#include <pyrel/ParticleHelper.h>

#include "ParticleMath.h"

#include <cmath>
#include <cstring>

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

namespace {

template <typename Tuple> bool IsFinite(const Tuple& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Three rows of a matrix as four-float vectors: the same single-precision operation on every lane
// gives the same bits as the scalar code, and the rows stay in registers.
using Lanes = float __attribute__((vector_size(16)));

struct Rows {
    Lanes r[3];
};

// rows = rows . b, each element summed as operator*= sums it: ((a0 b0c + a1 b1c) + a2 b2c) + a3 b3c.
[[gnu::always_inline]] inline void Multiply(Rows& rows, const KtMatrix44_32f& b) {
    const Lanes b0 = {b[0], b[1], b[2], b[3]}, b1 = {b[4], b[5], b[6], b[7]}, b2 = {b[8], b[9], b[10], b[11]},
                b3 = {b[12], b[13], b[14], b[15]};
    for (Lanes& row : rows.r)
        row = row[0] * b0 + row[1] * b1 + row[2] * b2 + row[3] * b3;
}

// The rotation that KtMatrix::Rotate applies for that axis and angle.
[[gnu::always_inline]] inline KtMatrix44_32f AxisTurn(float x, float y, float z, float angle) {
    KtVector3_32f n(x, y, z);
    n.Normalise();
    // sin(+-0) is +-0 and cos(+-0) is 1 exactly: the common unturned axis needs no library call.
    const bool zero = angle == 0.0f;
    const float s = zero ? angle : float(std::sin(double(angle)));
    const float c = zero ? 1.0f : float(std::cos(double(angle)));
    return KtMatrix44_32f::AxisRotation(n, s, c);
}

} // namespace

KtPoint3_32f FrameTranslation(const KtPoint3_32f& position, const KtVector3_32f& orientation,
                              const KtVector3_32f& centerOfMass) {
    // With finite values the last row of every factor and product is exactly (0, 0, 0, 1), so the
    // upper rows are all the translation needs; anything else takes the long way.
    if (!IsFinite(position) || !IsFinite(orientation) || !IsFinite(centerOfMass))
        return Translation(FrameMatrix(position, orientation, centerOfMass));
    // Most particles have no centre of mass or no turn. A rotation's fourth column is exactly
    // (0, 0, 0, 1), so a zero centre of mass adds only zeros to the position's column, whatever the
    // turn; an unturned axis gives the identity up to the signs of its zeros. Adding +0 turns a -0
    // into +0 as the sums of the products do.
    if (centerOfMass.x == 0.0f && centerOfMass.y == 0.0f && centerOfMass.z == 0.0f)
        return PositionAsFrameOrigin(position);
    if (orientation.x == 0.0f && orientation.y == 0.0f && orientation.z == 0.0f)
        return KtPoint3_32f((centerOfMass.x + 0.0f) + (position.x + 0.0f),
                            (centerOfMass.y + 0.0f) + (position.y + 0.0f),
                            (centerOfMass.z + 0.0f) + (position.z + 0.0f));
    Rows m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    Multiply(m, KtMatrix44_32f::Translation(position.x, position.y, position.z));
    Multiply(m, AxisTurn(1.0f, 0.0f, 0.0f, orientation.x));
    Multiply(m, AxisTurn(0.0f, 1.0f, 0.0f, orientation.y));
    Multiply(m, AxisTurn(0.0f, 0.0f, 1.0f, orientation.z));
    Multiply(m, KtMatrix44_32f::Translation(centerOfMass.x, centerOfMass.y, centerOfMass.z));
    // The origin through the matrix as TransformPoint3 takes it; its w is exactly 1.
    float out[3];
    for (int r = 0; r < 3; ++r) {
        const Lanes& row = m.r[r];
        out[r] = (row[0] * 0.0f + row[1] * 0.0f + row[2] * 0.0f + row[3]) / 1.0f;
    }
    return KtPoint3_32f(out[0], out[1], out[2]);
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
    const ParticleMotionBlurState& s = particle->Details().MotionBlurState;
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
    const ParticleMotionBlurState& s = particle->Details().MotionBlurState;
    return detail::ScaledCenterOfMass(Reader(*particle), s.CenterOfMass, s.Life);
}
float ParticleHelper::CalculateScale(const std::shared_ptr<Particle>& particle) {
    return detail::ScaledScale(Reader(*particle), particle->Details().Scale, particle->Life);
}
float ParticleHelper::CalculateMotionBlurScale(const std::shared_ptr<Particle>& particle) {
    const ParticleMotionBlurState& s = particle->Details().MotionBlurState;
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
    const ParticleMotionBlurState& s = particle->Details().MotionBlurState;
    return detail::ScaledOrientation(Reader(*particle), s.Orientation, s.Life);
}
KtMatrix44_32f ParticleHelper::CurrentMatrix(const std::shared_ptr<Particle>& particle) {
    return detail::CurrentMatrix(Reader(*particle), *particle);
}
KtMatrix44_32f ParticleHelper::PreviousMatrix(const std::shared_ptr<Particle>& particle) {
    return detail::PreviousMatrix(Reader(*particle), *particle);
}

} // namespace oxel::pyrel

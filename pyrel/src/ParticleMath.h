#pragma once
// The formulas behind ParticleHelper, on a particle's fields and a reader of its particle system's
// properties, so that the simulation and layer building run them on their snapshots.

#include "PropertySnapshot.h"

#include <pyrel/Particle.h>
#include <pyrel/lib/Numbers.h>

#include <kcore/matl/KtMatrix.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace oxel::pyrel::detail {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// The over-life curve time of a life fraction: trunc(life x 1000) ms.
inline int CurveTime(double life) {
    return lib::TruncToInt32(life * 1000.0);
}

[[gnu::always_inline]] inline float OverlifeScalar(const SystemReader& reader, ParticleSystemProperty curve,
                                                   float value, double life) {
    return value * reader.Float(curve, CurveTime(life));
}

// value scaled axis by axis by the over-life vector whose x property is x (y and z follow it).
[[gnu::always_inline]] inline KtVector3_32f
OverlifeVectorAt(const SystemReader& reader, ParticleSystemProperty x, const KtVector3_32f& value, int t) {
    const KtVector3_32f f = reader.Floats3(x, t);
    return KtVector3_32f(value.x * f.x, value.y * f.y, value.z * f.z);
}
[[gnu::always_inline]] inline KtVector3_32f OverlifeVector(const SystemReader& reader,
                                                           ParticleSystemProperty x,
                                                           const KtVector3_32f& value, double life) {
    return OverlifeVectorAt(reader, x, value, CurveTime(life));
}

[[gnu::always_inline]] inline float ScaledAngle(const SystemReader& reader, float angle, double life) {
    return OverlifeScalar(reader, ParticleSystemProperty::AngleOverlife, angle, life);
}
[[gnu::always_inline]] inline float ScaledScale(const SystemReader& reader, float scale, double life) {
    return OverlifeScalar(reader, ParticleSystemProperty::ScaleOverlife, scale, life);
}
[[gnu::always_inline]] inline KtVector3_32f
ScaledCenterOfMass(const SystemReader& reader, const KtVector3_32f& centerOfMass, double life) {
    return OverlifeVector(reader, ParticleSystemProperty::CenterOfMassOverlifeX, centerOfMass, life);
}
[[gnu::always_inline]] inline KtVector3_32f ScaledOrientation(const SystemReader& reader,
                                                              const KtVector3_32f& orientation, double life) {
    return OverlifeVector(reader, ParticleSystemProperty::OrientationOverlifeX, orientation, life);
}

// The orientation and the centre of mass of one frame, scaled at one life: its curve time once.
struct ScaledFrame {
    KtVector3_32f orientation, centerOfMass;
};
[[gnu::always_inline]] inline ScaledFrame ScaledFrameAt(const SystemReader& reader,
                                                        const KtVector3_32f& orientation,
                                                        const KtVector3_32f& centerOfMass, double life) {
    using Q = ParticleSystemProperty;
    const int t = CurveTime(life);
    return {OverlifeVectorAt(reader, Q::OrientationOverlifeX, orientation, t),
            OverlifeVectorAt(reader, Q::CenterOfMassOverlifeX, centerOfMass, t)};
}

// T(p) . Rx(o.x) . Ry(o.y) . Rz(o.z) . T(q), each factor applied with operator*= and Rotate.
KtMatrix44_32f FrameMatrix(const KtPoint3_32f& position, const KtVector3_32f& orientation,
                           const KtVector3_32f& centerOfMass);

inline KtMatrix44_32f CurrentMatrix(const SystemReader& reader, const Particle& particle) {
    const KtVector3_32f o = ScaledOrientation(reader, particle.Orientation, particle.Life);
    const KtVector3_32f q = ScaledCenterOfMass(reader, particle.CenterOfMass, particle.Life);
    return FrameMatrix(particle.Position, o, q);
}
inline KtMatrix44_32f PreviousMatrix(const SystemReader& reader, const Particle& particle) {
    const KtVector3_32f o = ScaledOrientation(reader, particle.PreviousOrientation, particle.PreviousLife);
    const KtVector3_32f q = ScaledCenterOfMass(reader, particle.PreviousCenterOfMass, particle.PreviousLife);
    return FrameMatrix(particle.PreviousPosition, o, q);
}

// The image of the origin: the matrix's translation (divided by w unless w is zero).
inline KtPoint3_32f Translation(const KtMatrix44_32f& matrix) {
    return kcore::matl::TransformPoint3(matrix, KtPoint3_32f(0.0f, 0.0f, 0.0f));
}

// Translation(FrameMatrix(position, orientation, centerOfMass)), bit for bit, working out only the
// elements that the translation depends on.
KtPoint3_32f FrameTranslation(const KtPoint3_32f& position, const KtVector3_32f& orientation,
                              const KtVector3_32f& centerOfMass);

// Whether FrameTranslation is the position itself (with +0 for -0): finite values and no centre of
// mass, so that the turn moves nothing.
[[gnu::always_inline]] inline bool FrameOriginIsPosition(const KtPoint3_32f& position,
                                                         const KtVector3_32f& orientation,
                                                         const KtVector3_32f& centerOfMass) {
    // Read off the bits without a branch for each value: every step asks this twice a particle.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // An exponent of all ones (an infinity or not a number) carries into the top bit when one is
    // added to it: one test covers all six values.
    constexpr std::uint32_t kExponent = 0x7f800000u, kOne = 0x00800000u;
    const auto carry = [&](float v) { return (bits(v) & kExponent) + kOne; };
    const std::uint32_t carries = carry(position.x) | carry(position.y) | carry(position.z) |
                                  carry(orientation.x) | carry(orientation.y) | carry(orientation.z);
    const bool zero =
        ((bits(centerOfMass.x) | bits(centerOfMass.y) | bits(centerOfMass.z)) & 0x7fffffffu) == 0;
    return zero & ((carries & 0x80000000u) == 0);
}
[[gnu::always_inline]] inline KtPoint3_32f PositionAsFrameOrigin(const KtPoint3_32f& position) {
    return KtPoint3_32f(position.x + 0.0f, position.y + 0.0f, position.z + 0.0f);
}

} // namespace oxel::pyrel::detail

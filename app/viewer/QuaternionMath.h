#pragma once
// The rotation and vector arithmetic of the viewer's manipulators, in single precision on kcore's
// (w, x, y, z) quaternions: the arrow heads' fans and the rotation rings are built by turning one
// vector about an axis, and a ring drag turns an orientation by the swept angle and reads Euler
// angles back.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <kcore/matl/KtQuaternion.h>

#include <cmath>

namespace oxel::ui::viewer {

constexpr float kPi = 3.14159265358979f;
// The stored degree factor the rotation drags multiply by; single precision on purpose.
constexpr float kRadiansToDegrees = 57.295776f;

inline float DegreesToRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

inline float RadiansToDegrees(float radians) {
    return radians * 180.0f / kPi;
}

// Into [0, 360): the truncated multiple of 360 goes, a negative rest gets 360 added.
inline float WrapDegrees(float degrees) {
    float wrapped = degrees - std::trunc(degrees / 360.0f) * 360.0f;
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped;
}

// Into (-pi, pi]: one mouse step never adds a whole turn.
inline float WrapHalfTurn(float radians) {
    const float turn = 2.0f * kPi;
    while (radians > kPi)
        radians -= turn;
    while (radians <= -kPi)
        radians += turn;
    return radians;
}

inline kcore::matl::Quaternion AxisAngle(const kcore::matl::KtVector3_32f& axis, float radians) {
    return kcore::matl::Quaternion::FromAxisAngle(axis, radians);
}

inline kcore::matl::Quaternion Conjugate(const kcore::matl::Quaternion& q) {
    return kcore::matl::Quaternion{q[0], -q[1], -q[2], -q[3]};
}

// The vector part of q (0, v) q*.
inline kcore::matl::KtVector3_32f Rotate(const kcore::matl::Quaternion& q,
                                         const kcore::matl::KtVector3_32f& v) {
    const kcore::matl::Quaternion r = q * kcore::matl::Quaternion{0.0f, v.x, v.y, v.z} * Conjugate(q);
    return kcore::matl::KtVector3_32f(r[1], r[2], r[3]);
}

inline kcore::matl::KtMatrix44_32f RotationMatrix(const kcore::matl::Quaternion& q) {
    return kcore::matl::KtMatrix44_32f().RotateByQuaternion(q);
}

// Every component within 1e-5 of zero.
inline bool IsZeroVector(const kcore::matl::KtVector3_32f& v) {
    return std::fabs(v.x) <= 0.00001f && std::fabs(v.y) <= 0.00001f && std::fabs(v.z) <= 0.00001f;
}

inline kcore::matl::KtVector3_32f Between(const kcore::matl::KtPoint3_32f& from,
                                          const kcore::matl::KtPoint3_32f& to) {
    return kcore::matl::KtVector3_32f(to.x - from.x, to.y - from.y, to.z - from.z);
}

inline kcore::matl::KtPoint3_32f Moved(const kcore::matl::KtPoint3_32f& p,
                                       const kcore::matl::KtVector3_32f& v) {
    return kcore::matl::KtPoint3_32f(p.x + v.x, p.y + v.y, p.z + v.z);
}

inline kcore::matl::KtVector3_32f NormalisedUnlessZero(kcore::matl::KtVector3_32f v) {
    if (!IsZeroVector(v))
        v = v * (1.0f / v.Length());
    return v;
}

} // namespace oxel::ui::viewer

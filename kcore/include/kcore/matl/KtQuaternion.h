#pragma once
// Rotation quaternions in single precision, stored as (w, x, y, z). Orientation blending and the
// layer rotations turn Euler angles into quaternions, combine them and turn the result back into
// angles or a matrix (KtMatrix.h); these are the steps.

#include <kcore/matl/KtPoint.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kcore::matl {

// Components in the order w, x, y, z; w is the scalar part. An aggregate, so that the four
// components can be written in braces: Quaternion{w, x, y, z}.
struct Quaternion : std::array<float, 4> {
    // The unit quaternion of the right-handed turn by angle (radians) about axis. The axis is
    // normalised first (a zero axis stays zero); the half angle's sine and cosine are taken in
    // double precision and rounded to float; the result is divided by its norm.
    static Quaternion FromAxisAngle(KtVector3_32f axis, float angle) {
        axis.Normalise();
        const double half = double(angle * 0.5f);
        const float s = float(std::sin(half));
        const float c = float(std::cos(half));
        Quaternion q{c, s * axis.x, s * axis.y, s * axis.z};
        const float n = q.Norm();
        if (n > 0.0f)
            for (float& component : q)
                component /= n;
        return q;
    }

    // Euclidean length of the four components.
    float Norm() const {
        const Quaternion& q = *this;
        return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    }

    // this = this (x) r, the Hamilton product with r on the right: with (a, A) and (b, B) the
    // scalar and vector parts, (a*b - A.B, a*B + b*A + A x B). The rotation of the product is
    // that of this followed, in matrix terms, by r: R(this) . R(r).
    Quaternion& operator*=(const Quaternion& r) {
        const float a = (*this)[0], b = r[0];
        const KtVector3_32f A((*this)[1], (*this)[2], (*this)[3]);
        const KtVector3_32f B(r[1], r[2], r[3]);
        const KtVector3_32f v = B * a + A * b + A.Cross(B);
        *this = Quaternion{a * b - A.Dot(B), v.x, v.y, v.z};
        return *this;
    }
    friend Quaternion operator*(Quaternion q, const Quaternion& r) { return q *= r; }
};

// The turn of an orientation given as angles in degrees about x, then y, then z, each negated
// (positive values turn against the right-hand rule): qx(-x) (x) qy(-y) (x) qz(-z).
inline Quaternion QuaternionFromOrientation(float xDegrees, float yDegrees, float zDegrees) {
    constexpr float kDegreesToRadians = 0.017453292f;
    Quaternion q = Quaternion::FromAxisAngle(KtVector3_32f(1, 0, 0), 0.0f - xDegrees * kDegreesToRadians);
    q *= Quaternion::FromAxisAngle(KtVector3_32f(0, 1, 0), 0.0f - yDegrees * kDegreesToRadians);
    q *= Quaternion::FromAxisAngle(KtVector3_32f(0, 0, 1), 0.0f - zDegrees * kDegreesToRadians);
    return q;
}

// The name the property code knows the type by.
using KtQuaternion_32f = Quaternion;

// q = q * r (Hamilton product, r on the right).
inline void QuaternionMultiply(KtQuaternion_32f& q, const KtQuaternion_32f& r) {
    q *= r;
}

inline float QuaternionLength(const KtQuaternion_32f& q) {
    return q.Norm();
}

// Euler angles (x, y, z) in radians such that the rotation is Rx(x) . Ry(y) . Rz(z) for column
// vectors. Near the poles (|s| close to n/2) the x and z rotations are indistinguishable, so the
// whole turn goes into x. The pole test scales with the norm n; 2s is not divided by n, as
// every caller hands in a unit quaternion.
inline KtVector3_32f QuaternionToEuler(const KtQuaternion_32f& q) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    const float n = ww + xx + yy + zz;
    const float s = x * z + y * w;
    constexpr float kHalfPi = 1.57079632679489661923f;
    if (s > 0.49999f * n)
        return KtVector3_32f(-2.0f * std::atan2(x, w), kHalfPi, 0.0f);
    if (s < -0.49999f * n)
        return KtVector3_32f(2.0f * std::atan2(x, w), -kHalfPi, 0.0f);
    const float ex = std::atan2(-2.0f * (y * z - x * w), ww - xx - yy + zz);
    const float ey = std::asin(std::clamp(2.0f * s, -1.0f, 1.0f));
    const float ez = std::atan2(-2.0f * (x * y - z * w), ww + xx - yy - zz);
    return KtVector3_32f(ex, ey, ez);
}

} // namespace kcore::matl

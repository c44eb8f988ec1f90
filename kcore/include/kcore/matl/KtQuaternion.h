#pragma once
// Rotation quaternions in single precision, stored as (w, x, y, z). Orientation blending turns
// Euler angles into quaternions, blends them and turns the result back; these are its steps.

#include <kcore/matl/KtPoint.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kcore::matl {

// Components in the order w, x, y, z.
using KtQuaternion_32f = std::array<float, 4>;

// q = q * r (Hamilton product, r on the right): with (a, A) and (b, B) the scalar and vector parts,
// (a*b - A.B, a*B + b*A + A x B).
inline void QuaternionMultiply(KtQuaternion_32f& q, const KtQuaternion_32f& r) {
    const float a = q[0], b = r[0];
    const KtVector3_32f A(q[1], q[2], q[3]);
    const KtVector3_32f B(r[1], r[2], r[3]);
    const KtVector3_32f v = B * a + A * b + A.Cross(B);
    q = {a * b - A.Dot(B), v.x, v.y, v.z};
}

// Euclidean length of the four components.
inline float QuaternionLength(const KtQuaternion_32f& q) {
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

// Euler angles (x, y, z) in radians. Near the poles (|s| close to n/2) the x and z rotations are
// indistinguishable, so the whole turn goes into x.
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

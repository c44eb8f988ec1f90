#pragma once
// Small single-precision helpers of the scene geometry: differences and offsets of points, the
// guarded normalisation, and the tolerant signed distance of the plane tests.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cmath>

namespace oxel::glaro::lib::geometry {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Distances and dot products of magnitude at most this count as zero.
inline constexpr float kPlaneTolerance = 0.001f;

// to - from.
inline KtVector3_32f Between(const KtPoint3_32f& from, const KtPoint3_32f& to) {
    return KtVector3_32f(to.x - from.x, to.y - from.y, to.z - from.z);
}

inline KtPoint3_32f Offset(const KtPoint3_32f& p, const KtVector3_32f& v) {
    return KtPoint3_32f(p.x + v.x, p.y + v.y, p.z + v.z);
}

inline KtVector3_32f AsVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}

// Divided by its length unless every component is within 1e-5 of zero.
inline KtVector3_32f NormalisedUnlessTiny(KtVector3_32f v) {
    if (!v.IsTiny())
        v = v * (1.0f / v.Length());
    return v;
}

// n . (p - q), with a magnitude of at most 0.001 taken as exactly zero.
inline float SignedDistance(const KtVector3_32f& n, const KtPoint3_32f& q, const KtPoint3_32f& p) {
    const float d = n.Dot(Between(q, p));
    return std::fabs(d) <= kPlaneTolerance ? 0.0f : d;
}

// The matrix applied to a direction (no translation, no divide).
inline KtVector3_32f TurnDirection(const KtMatrix44_32f& m, const KtVector3_32f& v) {
    return KtVector3_32f(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                         m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                         m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

inline bool AlmostEqual2D(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return kcore::matl::IsEqual(a.x, b.x) && kcore::matl::IsEqual(a.y, b.y);
}

} // namespace oxel::glaro::lib::geometry

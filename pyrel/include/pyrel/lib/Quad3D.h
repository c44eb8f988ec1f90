#pragma once
// The planar faces with which the colliders answer the simulation's geometric questions: a face of
// four corners split into two triangles, with its unit normal. All geometry is double precision;
// points that the colliders exchange with the simulation are floats, widened on entry and rounded
// on exit.

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/PyrelApi.h>

#include <array>
#include <cmath>
#include <utility>

namespace oxel::pyrel::lib {

using KtPoint3_64f = kcore::matl::KtPoint<3, double>;
using KtVector3_64f = kcore::matl::KtVector<3, double>;

// |a - b| <= eps * min(|a| + 1, |b| + 1): relative, scaled by the smaller of the two magnitudes, so
// that near zero it is an absolute test with eps itself.
inline bool AlmostEqual(double a, double b, double eps) {
    return std::fabs(a - b) <= eps * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}
inline bool AlmostEqual(float a, float b, float eps) {
    return std::fabs(a - b) <= eps * std::fmin(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

inline KtPoint3_64f Widen(const kcore::matl::KtPoint3_32f& p) {
    return KtPoint3_64f(p.x, p.y, p.z);
}
inline kcore::matl::KtPoint3_32f Narrow(const KtPoint3_64f& p) {
    return kcore::matl::KtPoint3_32f(float(p.x), float(p.y), float(p.z));
}
inline kcore::matl::KtVector3_32f Narrow(const KtVector3_64f& v) {
    return kcore::matl::KtVector3_32f(float(v.x), float(v.y), float(v.z));
}
// b - a as a vector.
inline KtVector3_64f Between(const KtPoint3_64f& a, const KtPoint3_64f& b) {
    return KtVector3_64f(b.x - a.x, b.y - a.y, b.z - a.z);
}
// Every component at most 1e-12 in magnitude: too short to give a direction.
inline bool IsNegligible(const KtVector3_64f& v) {
    return std::fabs(v.x) <= 1e-12 && std::fabs(v.y) <= 1e-12 && std::fabs(v.z) <= 1e-12;
}

struct PYREL_API Triangle3D {
    Triangle3D(const KtPoint3_64f& v0, const KtPoint3_64f& v1, const KtPoint3_64f& v2);

    KtPoint3_64f V0, V1, V2;
    std::array<std::pair<KtPoint3_64f, KtPoint3_64f>, 3> Edges; // (V0, V1), (V1, V2), (V2, V0)
    // V1 - V0, V2 - V0 and their cross product, which every segment and ray test of the triangle
    // starts from.
    KtVector3_64f E1, E2, N;
};

// A box outside of which no segment test of some faces puts a hit, give or take RoundingScale x
// (1 + the segment's largest coordinate); infinite where the tests' slack cannot be bounded.
struct SegmentReach {
    KtPoint3_64f Low, High;
    double RoundingScale = 0.0;
};

// One face, corners c0 to c3 in order around it; triangles (c0, c1, c2) and (c0, c2, c3). The
// normal is (c1 - c0) x (c2 - c0) made unit length; a degenerate face, whose cross product is
// negligible, keeps that tiny vector and so never counts as a unit face. A face is made whole and
// not changed afterwards: what the tests ask of every face is worked out once, when it is made.
struct PYREL_API Quad3D {
    Quad3D(const kcore::matl::KtPoint3_32f& c0, const kcore::matl::KtPoint3_32f& c1,
           const kcore::matl::KtPoint3_32f& c2, const kcore::matl::KtPoint3_32f& c3);
    Quad3D(const KtPoint3_64f& c0, const KtPoint3_64f& c1, const KtPoint3_64f& c2, const KtPoint3_64f& c3);

    // Whether the normal's length is 1 within 1e-12: only such faces take part in the tests.
    bool HasUnitNormal() const { return unitNormal_; }

    std::array<KtPoint3_64f, 4> Corners;
    Triangle3D First;
    Triangle3D Second;
    KtVector3_64f Normal;
    // Where the segment tests can hit: the corners' box widened by the tests' slack.
    SegmentReach Reach;

private:
    bool unitNormal_ = false;
};

using QuadList = kcore::KtList<Quad3D>;

// A contact's distance from a reference point and its normal, for merging the normals of the
// contacts that lie at the same distance.
struct RankedNormal {
    float Distance = 0.0f;
    kcore::matl::KtVector3_32f Normal;
};

} // namespace oxel::pyrel::lib

#pragma once
// The comparison rules and the scenario pieces that the exported self-tests share.

#include <kcore/matl/KtPoint.h>
#include <pyrel/EmitterSystem.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace oxel::pyrel::test {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Exact comparison; a NaN fails, +0 equals -0.
inline bool Exact(float a, float b) {
    return a == b;
}
inline bool Exact(double a, double b) {
    return a == b;
}
inline bool IsZero(float a) {
    return a == 0.0f;
}
template <typename Tuple> bool IsZero(const Tuple& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
// |a - b| <= 1e-5 x min(|a| + 1, |b| + 1) in single precision; a NaN fails.
inline bool Close(float a, float b) {
    return kcore::matl::IsEqual(a, b);
}
template <typename Tuple> bool Close(const Tuple& a, const Tuple& b) {
    return Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z);
}
// The same with 1e-12 in double precision.
inline bool CloseDouble(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}
// b - e <= a <= b + e per component, in single precision.
inline bool Within(float a, float b, float e) {
    return b - e <= a && a <= b + e;
}
template <typename Tuple> bool Within(const Tuple& a, const Tuple& b, const KtVector3_32f& e) {
    return Within(a.x, b.x, e.x) && Within(a.y, b.y, e.y) && Within(a.z, b.z, e.z);
}

// A new emitter system with a point shape and empty particle-system lists.
EmitterSystemPtr PointEmitterSystem();
// Appends system to the emitter system's FreeEmitters (free) or ParticleSystems, with the emitter
// system as its holder when withParent.
bool AppendSystem(const EmitterSystemPtr& emitter, bool free, const ParticleSystemPtr& system,
                  bool withParent);

// One generation step of a fresh emitter particle made at t0 for the emitter system, from t0 to t1:
// true when the tested factory (the first for the free emitters, else the first for the particle
// systems) made exactly expected particles. False when there is no such factory.
bool CheckGeneratedCount(const EmitterSystemPtr& emitterSystem, double t0, double t1, std::int32_t expected);

} // namespace oxel::pyrel::test

/*
 * Computes the direction in which something leaves an emitter, by one of six interchangeable
 * strategies. UnitDirection shifts the seed and passes the call to the concrete kind, which reads
 * its animatable properties at the truncated time. Two kinds work only from the point and the
 * emitter's origin, one aims from the point at a target, and three draw random numbers and ignore
 * the point. Random draws depend only on the seed, so equal inputs give equal directions.
 */
#include <pyrel/DirectionStrategy.h>

#include "ElementSupport.h"
#include "Rotation.h"

#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <cmath>

namespace oxel::pyrel {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using lib::FirstOutputs;
using lib::TruncToInt32;
using lib::UnitFloat;
using project::PropertyManager;

namespace {

constexpr char kBaseTag[] = "BaseDirectionStrategy";
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The emitter's origin: the matrix applied to (0, 0, 0).
KtPoint3_32f Origin(const KtMatrix44_32f& matrix) {
    return kcore::matl::TransformPoint3(matrix, KtPoint3_32f(0.0f, 0.0f, 0.0f));
}

// rot(matrix) . v: the emitter's rotation without its scale.
KtVector3_32f Turned(const KtMatrix44_32f& matrix, KtVector3_32f v) {
    kcore::matl::RotateDirection(matrix, v);
    return v;
}

KtVector3_32f Between(const KtPoint3_32f& from, const KtPoint3_32f& to) {
    return KtVector3_32f(to.x - from.x, to.y - from.y, to.z - from.z);
}

} // namespace

// Returns null for a value outside the six kinds, so callers must test the result. A new kind
// needs a case here as well as a line in the macro list at the end.
DirectionStrategyPtr DirectionStrategy::Create(StrategyType type) {
    switch (static_cast<std::uint32_t>(type)) {
    case Cone:
        return DirectionStrategyPtr(new ConeDirectionStrategy());
    case Outwards:
        return DirectionStrategyPtr(new OutwardsDirectionStrategy());
    case Inwards:
        return DirectionStrategyPtr(new InwardsDirectionStrategy());
    case Disc:
        return DirectionStrategyPtr(new DiscDirectionStrategy());
    case Random:
        return DirectionStrategyPtr(new RandomDirectionStrategy());
    case Target:
        return DirectionStrategyPtr(new TargetDirectionStrategy());
    default:
        return nullptr;
    }
}

DirectionStrategy::~DirectionStrategy() = default;

// Shared by the cone and disc kinds, which look these names up again when sampled. "radius" is an
// angle in degrees: the default 22.5 becomes about 0.393 radians there.
void DirectionStrategy::DeclareAngularProperties() {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "radius", 22.5f, PropertyManager::Animatable);
}

// The seed is moved on by 4 before any kind sees it, so a caller's seed of 10 reaches the strategy
// as 14. The sum is unsigned and wraps round. Changing the shift changes the directions of the
// kinds that draw.
KtVector3_32f DirectionStrategy::UnitDirection(const KtPoint3_32f& point, const KtMatrix44_32f& matrix,
                                               std::uint32_t seed, double time) const {
    return StrategyUnitDirection(point, matrix, seed + 4u, time);
}

ConeDirectionStrategy::ConeDirectionStrategy() {
    DeclareAngularProperties();
}
OutwardsDirectionStrategy::OutwardsDirectionStrategy() = default;
InwardsDirectionStrategy::InwardsDirectionStrategy() = default;
DiscDirectionStrategy::DiscDirectionStrategy() {
    DeclareAngularProperties();
}
RandomDirectionStrategy::RandomDirectionStrategy() {
    detail::DeclareProperty(Animation(), "seed", 1u, PropertyManager::Animatable);
}
TargetDirectionStrategy::TargetDirectionStrategy() {
    detail::DeclareSpatialProperty(Animation(), "target", KtPoint3_32f(), PropertyManager::Animatable);
}

KtVector3_32f OutwardsDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f& point,
                                                               const KtMatrix44_32f& matrix, std::uint32_t,
                                                               double) const {
    // A point lying on the origin gives a zero difference with no direction to normalise, which is
    // why the tiny case is handled apart.
    return detail::NormaliseUnlessTiny(Between(Origin(matrix), point));
}

KtVector3_32f InwardsDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f& point,
                                                              const KtMatrix44_32f& matrix, std::uint32_t,
                                                              double) const {
    return detail::NormaliseUnlessTiny(Between(point, Origin(matrix)));
}

KtVector3_32f RandomDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f&,
                                                             const KtMatrix44_32f& matrix, std::uint32_t seed,
                                                             double time) const {
    const auto seedProperty = detail::ValueAt<unsigned>(Animation(), "seed", TruncToInt32(time));
    // The two seeds are simply added, so different pairs can share a stream: property 1 with seed
    // 14 and property 2 with seed 13 both start from 15.
    FirstOutputs<3> draw(seedProperty + seed);
    const KtVector3_32f v = lib::RandomVector(draw, -1.0f, 1.0f);
    return detail::NormaliseUnlessTiny(Turned(matrix, v));
}

KtVector3_32f TargetDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f& point,
                                                             const KtMatrix44_32f& matrix, std::uint32_t,
                                                             double time) const {
    // The target is an offset in the emitter's rotated frame, not a world position. With no
    // rotation, origin (10, 0, 0) and target (0, 3, 0), the length is 3 and the aim (10, 3, 0), so
    // a point at (13, 3, 0) gets (-1, 0, 0). A zero offset aims at the origin itself.
    const KtPoint3_32f origin = Origin(matrix);
    const auto target = detail::ValueAt<KtPoint3_32f>(Animation(), "target", TruncToInt32(time));
    const KtVector3_32f offset(target.x, target.y, target.z);
    const float length = offset.Length();
    const KtVector3_32f direction = detail::NormaliseUnlessTiny(Turned(matrix, offset));
    // The offset keeps its own length: the emitter's scale does not stretch it.
    const KtPoint3_32f aim(origin.x + length * direction.x, origin.y + length * direction.y,
                           origin.z + length * direction.z);
    return detail::NormaliseUnlessTiny(Between(point, aim));
}

KtVector3_32f ConeDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f&, const KtMatrix44_32f& matrix,
                                                           std::uint32_t seed, double time) const {
    const int t = TruncToInt32(time);
    const float radius = detail::ValueAt<float>(Animation(), "radius", t) * detail::kDegreesToRadians;
    FirstOutputs<2> draw(seed);
    // The exponent fills a narrow cap almost evenly and makes a half-turn cone uniform in angle.
    const float k = 0.5f * radius / kPi + 0.5f;
    // Theta is the angle away from the +x axis, from 0 up to the radius. For 22.5 degrees k is
    // 0.5625, so a draw of 0.25 gives about 10.3 degrees; at 180 degrees k is 1 and theta grows
    // linearly with the draw. The first draw sets theta and the second phi, so swapping these
    // lines changes the result for every seed.
    const float theta = radius * std::pow(UnitFloat(draw()), k);
    const float phi = UnitFloat(draw()) * kTwoPi;
    const float sinTheta = std::sin(theta);
    KtVector3_32f v(std::cos(theta), sinTheta * std::cos(phi), sinTheta * std::sin(phi));
    // The strategy's own orientation comes first and the emitter's rotation second, so the
    // orientation is relative to the emitter. Rotations do not commute, so the order matters.
    v = Turned(detail::OrientationAt(Animation(), t), v);
    return detail::NormaliseUnlessTiny(Turned(matrix, v));
}

KtVector3_32f DiscDirectionStrategy::StrategyUnitDirection(const KtPoint3_32f&, const KtMatrix44_32f& matrix,
                                                           std::uint32_t seed, double time) const {
    const int t = TruncToInt32(time);
    const float radius = detail::ValueAt<float>(Animation(), "radius", t) * detail::kDegreesToRadians;
    FirstOutputs<2> draw(seed);
    // Alpha is the tilt out of the x-z plane, spread evenly on both sides of it. With a radius of
    // 22.5 degrees a draw of 0.75 tilts by 11.25 degrees, and a radius of 0 keeps directions in
    // the plane.
    const float alpha = (UnitFloat(draw()) * 2.0f + -1.0f) * radius;
    const float phi = UnitFloat(draw()) * kTwoPi;
    const float cosAlpha = std::cos(alpha);
    // Scaling x and z by the cosine of the tilt keeps the vector at unit length while phi turns it
    // about the y axis.
    KtVector3_32f v(cosAlpha * std::cos(phi), std::sin(alpha), -cosAlpha * std::sin(phi));
    v = Turned(detail::OrientationAt(Animation(), t), v);
    return detail::NormaliseUnlessTiny(Turned(matrix, v));
}

// Gives each kind the same two methods. The class name itself is turned into the string passed to
// SerializeKind, so renaming a class also changes what is handed over for saving. Clone goes
// through the kind's copy constructor, so the copy keeps its concrete type behind the base
// pointer.
#define PYREL_DIRECTION_KIND_BODY(Kind)                                                                      \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    DirectionStrategyPtr Kind::Clone() const {                                                               \
        return DirectionStrategyPtr(new Kind(*this));                                                        \
    }
PYREL_DIRECTION_KIND_BODY(ConeDirectionStrategy)
PYREL_DIRECTION_KIND_BODY(OutwardsDirectionStrategy)
PYREL_DIRECTION_KIND_BODY(InwardsDirectionStrategy)
PYREL_DIRECTION_KIND_BODY(DiscDirectionStrategy)
PYREL_DIRECTION_KIND_BODY(RandomDirectionStrategy)
PYREL_DIRECTION_KIND_BODY(TargetDirectionStrategy)
#undef PYREL_DIRECTION_KIND_BODY

} // namespace oxel::pyrel

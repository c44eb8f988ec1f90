/*
 * Computes the force on a particle from its position, a collider and a time, under one of four
 * laws: a constant push, a pull to the collider's centre, its reverse, and noise. The public Force
 * call shifts the particle's number and passes it to the law of the concrete class; outside the
 * collider the result is zero in all four. Property indices are cached so that evaluation needs no
 * lookup by name, which means the cache has to be refreshed after properties are declared or read.
 * Turbulence also needs Initialize before its first evaluation.
 */
#include <pyrel/ForceStrategy.h>

#include "ElementReading.h"
#include "ElementSupport.h"
#include "NoiseField.h"
#include "Rotation.h"

#include <pyrel/Collider.h>
#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

namespace {

constexpr char kBaseTag[] = "BaseForceStrategy";
// The order must match the values of StrategyType: reading casts an index in this list to the
// type, and Deserialize indexes the list by Type(). The names must also equal the class names,
// which Serialize writes as element names.
constexpr const char* kKinds[] = {"DirectionalForceStrategy", "AttractionForceStrategy",
                                  "DetractionForceStrategy", "TurbulenceForceStrategy"};
constexpr std::uint32_t kNoiseFieldSize = 50;

void DeclareStrength(PropertyManager& pm) {
    detail::DeclareProperty(pm, "strength", 25.0f, PropertyManager::Animatable);
}

} // namespace

ForceStrategyPtr ForceStrategy::Create(StrategyType type) {
    // The cast to an unsigned number lets a value outside the enumeration, negative ones included,
    // reach the default and give null.
    switch (static_cast<std::uint32_t>(type)) {
    case Directional:
        return ForceStrategyPtr(new DirectionalForceStrategy());
    case Attraction:
        return ForceStrategyPtr(new AttractionForceStrategy());
    case Detraction:
        return ForceStrategyPtr(new DetractionForceStrategy());
    case Turbulence:
        return ForceStrategyPtr(new TurbulenceForceStrategy());
    default:
        return nullptr;
    }
}

ForceStrategyPtr ForceStrategy::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    // KindIndex finds which known kind the wrapper holds and puts that child into element. A
    // negative index means none matched, and the caller gets null, which Force::CreateFromXml then
    // refuses.
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kKinds, element);
    if (kind < 0)
        return nullptr;
    ForceStrategyPtr strategy = Create(static_cast<StrategyType>(kind));
    strategy->Deserialize(&element);
    return strategy;
}

void ForceStrategy::Deserialize(const void* element) {
    ReadKindElement(element, kKinds[Type()], kBaseTag);
    // Reading replaces the properties whole, so their identifiers may have moved.
    CachePropertyIDs();
}

// The fixed factor of 100 is applied in Strength, so the default property value of 25 acts as
// 2500.
ForceStrategy::ForceStrategy() : strengthScalar_(100.0f) {}
// The copied properties keep their identifiers.
ForceStrategy::ForceStrategy(const ForceStrategy& source)
    : Part(source), strengthScalar_(source.strengthScalar_), strengthIndex_(source.strengthIndex_),
      orientationIndex_(source.orientationIndex_), smoothIndex_(source.smoothIndex_) {}
ForceStrategy::~ForceStrategy() = default;

// Has to run after the properties are declared, so each concrete constructor calls it last and the
// base constructor does not. The orientation and smooth indices are filled just for the kinds that
// own those properties; using them for another kind would read a wrong property.
void ForceStrategy::CachePropertyIDs() {
    const PropertyManager& pm = Animation();
    strengthIndex_ = pm.GetPropertyID("strength").Index;
    if (Type() == Directional) {
        const char* names[] = {"orientation", "rotationX", "rotationY", "rotationZ"};
        for (std::size_t i = 0; i < orientationIndex_.size(); ++i)
            orientationIndex_[i] = pm.GetPropertyID(names[i]).Index;
    }
    if (Type() == Turbulence)
        smoothIndex_ = pm.GetPropertyID("smooth").Index;
}

// Meaningful for turbulence alone, the one kind whose smoothIndex_ is set.
float ForceStrategy::Smooth() const {
    return boost::get<float>(Animation().StaticValue(PropertyManager::PropertyID{smoothIndex_}));
}

float ForceStrategy::Strength(double time) const {
    return strengthScalar_ * detail::ValueAt<float>(Animation(), PropertyManager::PropertyID{strengthIndex_},
                                                    lib::TruncToInt32(time));
}

void ForceStrategy::Initialize() {}

// Starts from a vector of the given length along negative y and rotates it. Strength 2500 with a
// matrix that turns nothing gives (0, -2500, 0). The positions 0 to 3 passed to at() follow the
// name list in CachePropertyIDs: orientation first, then the X, Y and Z rotations.
KtVector3_32f ForceStrategy::TurnedDownwards(float strength, double time) const {
    const PropertyManager& pm = Animation();
    const int t = lib::TruncToInt32(time);
    const auto at = [&](std::size_t i) { return PropertyManager::PropertyID{orientationIndex_[i]}; };
    const auto orientation = detail::ValueAt<project::Orientation3D>(pm, at(0), t);
    const float rx = detail::ValueAt<float>(pm, at(1), t);
    const float ry = detail::ValueAt<float>(pm, at(2), t);
    const float rz = detail::ValueAt<float>(pm, at(3), t);
    kcore::matl::KtMatrix44_32f m;
    detail::AppendOrientation(m, orientation, rx, ry, rz);
    KtVector3_32f v = KtVector3_32f(0.0f, -1.0f, 0.0f) * strength;
    kcore::matl::RotateDirection(m, v);
    return v;
}

float ForceStrategy::StrengthScalar() const {
    return strengthScalar_;
}

// Number 0 reaches the law as 8. Turbulence uses the shifted value as its random seed, so changing
// the offset changes the jitter of existing effects; the addition is unsigned and wraps at the
// top.
KtVector3_32f ForceStrategy::Force(const KtPoint3_32f& position, const ColliderPtr& collider,
                                   std::uint32_t number, double time) const {
    return StrategyForce(position, collider, number + 8u, time);
}

// Depends on time but not on position, so a caller can compute it once and hand it to the
// five-argument Force for many particles. It needs the orientation indices, which the directional
// kind alone has.
KtVector3_32f ForceStrategy::DirectionalPush(double time) const {
    return TurnedDownwards(Strength(time), time);
}

namespace {
// The directional law: the push inside the collider, nothing outside (where it is not asked for).
template <typename Push>
KtVector3_32f Pushed(const KtPoint3_32f& position, const ColliderPtr& collider, Push&& push) {
    // The push is a callable so that the matrix work of TurnedDownwards is skipped for a particle
    // outside the collider. There is no fall-off: the push is equally strong throughout the
    // inside.
    if (!collider->IsInside(position))
        return KtVector3_32f(0.0f, 0.0f, 0.0f);
    return push();
}
} // namespace

// Gives the same result as the shorter overload if directionalPush was taken from DirectionalPush
// at the same time. The other kinds ignore that argument.
KtVector3_32f ForceStrategy::Force(const KtPoint3_32f& position, const ColliderPtr& collider,
                                   std::uint32_t number, double time,
                                   const KtVector3_32f& directionalPush) const {
    if (Type() == Directional)
        return Pushed(position, collider, [&] { return directionalPush; });
    return Force(position, collider, number, time);
}

DirectionalForceStrategy::DirectionalForceStrategy() {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    DeclareStrength(pm);
    CachePropertyIDs();
}
AttractionForceStrategy::AttractionForceStrategy() {
    DeclareStrength(Animation());
    CachePropertyIDs();
}
DetractionForceStrategy::DetractionForceStrategy() {
    DeclareStrength(Animation());
    CachePropertyIDs();
}
// Allocates the field but does not build it; seed and smooth take effect in Initialize.
TurbulenceForceStrategy::TurbulenceForceStrategy() : field_(std::make_unique<NoiseField>(kNoiseFieldSize)) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "seed", 1u, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "smooth", 20.0f, PropertyManager::StaticSwitch);
    DeclareStrength(pm);
    CachePropertyIDs();
}
// The copy gets a NoiseField object of its own, so a later Build on one strategy does not touch
// the other's.
TurbulenceForceStrategy::TurbulenceForceStrategy(const TurbulenceForceStrategy& other)
    : ForceStrategy(other), field_(std::make_unique<NoiseField>(*other.field_)) {}
TurbulenceForceStrategy::~TurbulenceForceStrategy() = default;

// Seed and smooth are read here for the field, while StrategyForce reads smooth again for its
// jitter. After a change to either property this must run again, or the field still reflects the
// old values.
void TurbulenceForceStrategy::Initialize() {
    const float smooth = detail::StaticValueOf<float>(Animation(), "smooth");
    const auto seed = detail::StaticValueOf<unsigned>(Animation(), "seed");
    field_->Build(seed, smooth);
}

// --- the laws ------------------------------------------------------------------------------------------

namespace {

// The attraction towards the collider's centre; detraction is the same with the strength negated.
KtVector3_32f Pull(const KtPoint3_32f& position, const ColliderPtr& collider, float strength) {
    const KtPoint3_32f centre = collider->Center();
    // At the centre the difference is zero and has no direction to normalise, hence the helper
    // with a limit for tiny vectors. Example: centre (0, 0, 0), position (0, 10, 0), fall-off 0.5
    // and strength 2500 give (0, -1, 0) * 1250 = (0, -1250, 0).
    const KtVector3_32f d = detail::NormaliseUnlessTiny(
        KtVector3_32f(centre.x - position.x, centre.y - position.y, centre.z - position.z));
    return d * (collider->FallOff(position) * strength);
}

} // namespace

KtVector3_32f DirectionalForceStrategy::StrategyForce(const KtPoint3_32f& position,
                                                      const ColliderPtr& collider, std::uint32_t,
                                                      double time) const {
    return Pushed(position, collider, [&] { return DirectionalPush(time); });
}

KtVector3_32f AttractionForceStrategy::StrategyForce(const KtPoint3_32f& position,
                                                     const ColliderPtr& collider, std::uint32_t,
                                                     double time) const {
    if (!collider->IsInside(position))
        return KtVector3_32f(0.0f, 0.0f, 0.0f);
    return Pull(position, collider, Strength(time));
}

KtVector3_32f DetractionForceStrategy::StrategyForce(const KtPoint3_32f& position,
                                                     const ColliderPtr& collider, std::uint32_t,
                                                     double time) const {
    if (!collider->IsInside(position))
        return KtVector3_32f(0.0f, 0.0f, 0.0f);
    // Turns the example in Pull into (0, 1250, 0), away from the centre. Subtracting from zero
    // keeps a zero strength at +0, where a plain minus sign would give -0.
    return Pull(position, collider, 0.0f - Strength(time));
}

KtVector3_32f TurbulenceForceStrategy::StrategyForce(const KtPoint3_32f& position,
                                                     const ColliderPtr& collider, std::uint32_t seed,
                                                     double time) const {
    if (!collider->IsInside(position))
        return KtVector3_32f(0.0f, 0.0f, 0.0f);
    const float smooth = Smooth();
    // The first three outputs of MT19937 seeded with seed, without seeding a whole engine.
    lib::FirstOutputs<3> draw(seed);
    // Each component lies between -smooth and smooth, so by default between -20 and 20. The seed
    // comes from the particle's number and not from the time, so a particle keeps its jitter from
    // one evaluation to the next while smooth is unchanged.
    const KtVector3_32f r = lib::RandomVector(draw, -smooth, smooth);
    const KtPoint3_32f centre = collider->Center();
    // The field is sampled relative to the collider's centre, so the noise moves along with the
    // collider. With x 130, centre 100 and jitter -5 the sample is taken at 25.
    const KtPoint3_32f q(position.x - centre.x + r.x, position.y - centre.y + r.y,
                         position.z - centre.z + r.z);
    return field_->Sample(q) * Strength(time);
}

// Clone goes through the copy constructor, which for turbulence also copies the field. A new kind
// needs a line below as well as a case in Create and an entry in kKinds.
#define PYREL_FORCE_KIND_BODY(Kind)                                                                          \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    ForceStrategyPtr Kind::Clone() const {                                                                   \
        return ForceStrategyPtr(new Kind(*this));                                                            \
    }
PYREL_FORCE_KIND_BODY(DirectionalForceStrategy)
PYREL_FORCE_KIND_BODY(AttractionForceStrategy)
PYREL_FORCE_KIND_BODY(DetractionForceStrategy)
PYREL_FORCE_KIND_BODY(TurbulenceForceStrategy)
#undef PYREL_FORCE_KIND_BODY

} // namespace oxel::pyrel

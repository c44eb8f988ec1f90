#include <pyrel/ForceStrategy.h>

#include "ElementReading.h"
#include "ElementSupport.h"
#include "NoiseField.h"

#include <stdexcept>
#include <string>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

namespace {

constexpr char kBaseTag[] = "BaseForceStrategy";
constexpr const char* kKinds[] = {"DirectionalForceStrategy", "AttractionForceStrategy",
                                  "DetractionForceStrategy", "TurbulenceForceStrategy"};
constexpr std::uint32_t kNoiseFieldSize = 50;

[[noreturn]] void LawNotBuilt(const char* kind, const char* operation) {
    throw std::logic_error(std::string(kind) + "::" + operation + ": the force law is not available");
}

void DeclareStrength(PropertyManager& pm) {
    detail::DeclareProperty(pm, "strength", 25.0f, PropertyManager::Animatable);
}

} // namespace

ForceStrategyPtr ForceStrategy::Create(StrategyType type) {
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
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kKinds, element);
    if (kind < 0)
        return nullptr;
    ForceStrategyPtr strategy = Create(static_cast<StrategyType>(kind));
    strategy->Deserialize(&element);
    return strategy;
}

void ForceStrategy::Deserialize(const void* element) {
    ReadKindElement(element, kKinds[Type()], kBaseTag);
}

ForceStrategy::ForceStrategy() : strengthScalar_(100.0f) {}
ForceStrategy::ForceStrategy(const ForceStrategy& source)
    : Part(source), strengthScalar_(source.strengthScalar_) {}
ForceStrategy::~ForceStrategy() = default;

void ForceStrategy::Initialize() {}

float ForceStrategy::StrengthScalar() const {
    return strengthScalar_;
}

KtVector3_32f ForceStrategy::Force(const KtPoint3_32f& position, const ColliderPtr& collider,
                                   std::uint32_t number, double time) const {
    return StrategyForce(position, collider, number + 8u, time);
}

DirectionalForceStrategy::DirectionalForceStrategy() {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    DeclareStrength(pm);
}
AttractionForceStrategy::AttractionForceStrategy() {
    DeclareStrength(Animation());
}
DetractionForceStrategy::DetractionForceStrategy() {
    DeclareStrength(Animation());
}
TurbulenceForceStrategy::TurbulenceForceStrategy() : field_(std::make_unique<NoiseField>(kNoiseFieldSize)) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "seed", 1u, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "smooth", 20.0f, PropertyManager::StaticSwitch);
    DeclareStrength(pm);
}
TurbulenceForceStrategy::TurbulenceForceStrategy(const TurbulenceForceStrategy& other)
    : ForceStrategy(other), field_(std::make_unique<NoiseField>(*other.field_)) {}
TurbulenceForceStrategy::~TurbulenceForceStrategy() = default;

void TurbulenceForceStrategy::Initialize() {
    LawNotBuilt("TurbulenceForceStrategy", "Initialize");
}

#define PYREL_FORCE_KIND_BODY(Kind)                                                                          \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    ForceStrategyPtr Kind::Clone() const {                                                                   \
        return ForceStrategyPtr(new Kind(*this));                                                            \
    }                                                                                                        \
    KtVector3_32f Kind::StrategyForce(const KtPoint3_32f&, const ColliderPtr&, std::uint32_t, double)        \
        const {                                                                                              \
        LawNotBuilt(#Kind, "StrategyForce");                                                                 \
    }
PYREL_FORCE_KIND_BODY(DirectionalForceStrategy)
PYREL_FORCE_KIND_BODY(AttractionForceStrategy)
PYREL_FORCE_KIND_BODY(DetractionForceStrategy)
PYREL_FORCE_KIND_BODY(TurbulenceForceStrategy)
#undef PYREL_FORCE_KIND_BODY

} // namespace oxel::pyrel

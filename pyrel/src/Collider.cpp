#include <pyrel/Collider.h>

#include "ElementReading.h"
#include "ElementSupport.h"

#include <kcore/KtID.h>

#include <stdexcept>
#include <string>

namespace oxel::pyrel {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

namespace {

constexpr char kBaseTag[] = "BaseCollider";
constexpr const char* kKinds[] = {"GlobalCollider", "CuboidCollider", "LayerCollider"};

[[noreturn]] void GeometryNotBuilt(const char* kind, const char* operation) {
    throw std::logic_error(std::string(kind) + "::" + operation + ": collider geometry is not available");
}

} // namespace

ColliderPtr Collider::Create(ShapeType type) {
    switch (static_cast<std::uint32_t>(type)) {
    case Global:
        return ColliderPtr(new GlobalCollider());
    case Cuboid:
        return ColliderPtr(new CuboidCollider());
    case Layer:
        return ColliderPtr(new LayerCollider());
    default:
        return nullptr;
    }
}

Collider::~Collider() = default;

ColliderPtr Collider::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kKinds, element);
    if (kind < 0)
        return nullptr;
    ColliderPtr collider = Create(static_cast<ShapeType>(kind));
    collider->Deserialize(&element);
    return collider;
}

void Collider::Deserialize(const void* element) {
    ReadKindElement(element, kKinds[Type()], kBaseTag);
}

// --- the global collider ---------------------------------------------------------------------------------

void GlobalCollider::Initialize(const std::shared_ptr<project::Project>& project,
                                const std::shared_ptr<project::CompositionAsset>&,
                                const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    Update(project, effectLayer, time);
}
void GlobalCollider::Update(const std::shared_ptr<project::Project>&,
                            const std::shared_ptr<project::Effect3DLayer>&, double) {}
KtMatrix44_32f GlobalCollider::TransformationAtTime(const std::shared_ptr<project::Project>&,
                                                    const std::shared_ptr<project::Effect3DLayer>&,
                                                    double) const {
    return KtMatrix44_32f();
}
KtPoint3_32f GlobalCollider::Center() const {
    return KtPoint3_32f(0.0f, 0.0f, 0.0f);
}
bool GlobalCollider::IsMasking(const KtPoint3_32f&, const KtPoint3_32f&) const {
    return true;
}
bool GlobalCollider::IsInside(const KtPoint3_32f&) const {
    return true;
}
bool GlobalCollider::SweptCollision(const KtPoint3_32f&, KtPoint3_32f&, KtVector3_32f&) const {
    return true;
}
bool GlobalCollider::Collision(const KtPoint3_32f&, const KtPoint3_32f&, KtPoint3_32f&,
                               KtVector3_32f&) const {
    return true;
}
float GlobalCollider::FallOff(const KtPoint3_32f&) const {
    return 1.0f;
}
void GlobalCollider::Serialize(void* doc, void* parent) const {
    SerializeKind(doc, parent, "GlobalCollider", SERIALIZE_VERSION, kBaseTag);
}
ColliderPtr GlobalCollider::Clone() const {
    return ColliderPtr(new GlobalCollider(*this));
}

// --- the colliders with a geometry state -------------------------------------------------------------------

struct CuboidCollider::Geometry {};
struct LayerCollider::Geometry {};

CuboidCollider::CuboidCollider() : geometry_(std::make_unique<Geometry>()) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "mask", false, PropertyManager::Animatable);
    detail::DeclareSpatialProperty(pm, "position", KtPoint3_32f(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "scale", project::Scale3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "scaleLinked", true, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "width", 200.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "height", 200.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "depth", 200.0f, PropertyManager::Animatable);
}

LayerCollider::LayerCollider() : geometry_(std::make_unique<Geometry>()) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "mask", false, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "layerID", kcore::KtID(), PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "infinite", false, PropertyManager::Animatable);
}

#define PYREL_GEOMETRY_COLLIDER_BODY(Kind)                                                                   \
    Kind::Kind(const Kind& other)                                                                            \
        : Collider(other), geometry_(std::make_unique<Geometry>(*other.geometry_)) {}                        \
    Kind::~Kind() = default;                                                                                 \
    ColliderPtr Kind::Clone() const {                                                                        \
        return ColliderPtr(new Kind(*this));                                                                 \
    }                                                                                                        \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    void Kind::Initialize(const std::shared_ptr<project::Project>&,                                          \
                          const std::shared_ptr<project::CompositionAsset>&,                                 \
                          const std::shared_ptr<project::Effect3DLayer>&, double) {                          \
        GeometryNotBuilt(#Kind, "Initialize");                                                               \
    }                                                                                                        \
    void Kind::Update(const std::shared_ptr<project::Project>&,                                              \
                      const std::shared_ptr<project::Effect3DLayer>&, double) {                              \
        GeometryNotBuilt(#Kind, "Update");                                                                   \
    }                                                                                                        \
    KtMatrix44_32f Kind::TransformationAtTime(const std::shared_ptr<project::Project>&,                      \
                                              const std::shared_ptr<project::Effect3DLayer>&, double)        \
        const {                                                                                              \
        GeometryNotBuilt(#Kind, "TransformationAtTime");                                                     \
    }                                                                                                        \
    KtPoint3_32f Kind::Center() const {                                                                      \
        GeometryNotBuilt(#Kind, "Center");                                                                   \
    }                                                                                                        \
    bool Kind::IsMasking(const KtPoint3_32f&, const KtPoint3_32f&) const {                                   \
        GeometryNotBuilt(#Kind, "IsMasking");                                                                \
    }                                                                                                        \
    bool Kind::IsInside(const KtPoint3_32f&) const {                                                         \
        GeometryNotBuilt(#Kind, "IsInside");                                                                 \
    }                                                                                                        \
    bool Kind::SweptCollision(const KtPoint3_32f&, KtPoint3_32f&, KtVector3_32f&) const {                    \
        GeometryNotBuilt(#Kind, "SweptCollision");                                                           \
    }                                                                                                        \
    bool Kind::Collision(const KtPoint3_32f&, const KtPoint3_32f&, KtPoint3_32f&, KtVector3_32f&) const {    \
        GeometryNotBuilt(#Kind, "Collision");                                                                \
    }                                                                                                        \
    float Kind::FallOff(const KtPoint3_32f&) const {                                                         \
        GeometryNotBuilt(#Kind, "FallOff");                                                                  \
    }
PYREL_GEOMETRY_COLLIDER_BODY(CuboidCollider)
PYREL_GEOMETRY_COLLIDER_BODY(LayerCollider)
#undef PYREL_GEOMETRY_COLLIDER_BODY

} // namespace oxel::pyrel

#include <pyrel/Force.h>

#include "ElementReading.h"
#include "ElementSupport.h"
#include "PartFactories.h"

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

const unsigned Force::SERIALIZE_VERSION = 0;

struct Force::Record {
    KtID ID = KtID::Generate();
    KtID ParentID;
    std::wstring Name = L"Force";
    ColliderPtr Shape;
    ForceStrategyPtr Strategy;
    project::PropertyManagerPtr Animation;
};

Force::Force(Collider::ShapeType shape, ForceStrategy::StrategyType strategy) {
    // Both kinds are checked before anything is made, so a refusal leaves nothing behind.
    detail::RequireColliderKind(shape);
    detail::RequireForceStrategyKind(strategy);
    auto record = std::make_unique<Record>();
    record->Shape = detail::NewCollider(shape);
    record->Strategy = detail::NewForceStrategy(strategy);
    record->Animation = PropertyManager::Create();
    record->Shape->SetParentID(record->ID);
    record->Strategy->SetParentID(record->ID);
    detail::DeclareProperty(*record->Animation, "active", true, PropertyManager::Animatable);
    record_ = std::move(record);
}

Force::Force(const Force& other) : record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->ParentID = source.ParentID;
    record_->Name = source.Name;
    record_->Shape = source.Shape->Clone();
    record_->Strategy = source.Strategy->Clone();
    record_->Animation = PropertyManager::Copy(source.Animation);
    record_->Shape->SetParentID(record_->ID);
    record_->Strategy->SetParentID(record_->ID);
}

Force::Force() : record_(std::make_unique<Record>()) {}

ForcePtr Force::CreateFromXml(const std::wstring& text) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    detail::CheckElement(e, "Force", SERIALIZE_VERSION);
    ForcePtr force(new Force());
    Record& r = *force->record_;
    r.ID = detail::ReadID(e, "ID");
    r.ParentID = detail::ReadID(e, "ParentID");
    r.Name = detail::ReadText(e, "Name");
    const QDomElement collider = e.firstChildElement(QStringLiteral("Collider"));
    if (!collider.isNull())
        r.Shape = Collider::CreateFromXmlElement(&collider);
    if (!r.Shape)
        detail::RefuseMissingPart();
    const QDomElement strategy = e.firstChildElement(QStringLiteral("ForceStrategy"));
    if (!strategy.isNull())
        r.Strategy = ForceStrategy::CreateFromXmlElement(&strategy);
    if (!r.Strategy)
        detail::RefuseMissingPart();
    r.Animation = detail::ReadProperties(e);
    detail::RequireProperty(*r.Animation, "active", project::KindBool);
    return force;
}

Force::~Force() = default;

ForcePtr Force::Create(Collider::ShapeType shape, ForceStrategy::StrategyType strategy) {
    return ForcePtr(new Force(shape, strategy));
}

ForcePtr Force::Copy(const ForcePtr& source) {
    if (!source)
        return nullptr;
    return ForcePtr(new Force(*source));
}

const KtID& Force::ID() const {
    return record_->ID;
}
const KtID& Force::ParentID() const {
    return record_->ParentID;
}
void Force::SetParentID(const KtID& parentID) {
    record_->ParentID = parentID;
}
void Force::ClearParentID() {
    record_->ParentID.Clear();
}
const std::wstring& Force::Name() const {
    return record_->Name;
}
void Force::SetName(const std::wstring& name) {
    record_->Name = name;
}
PropertyManager& Force::Animation() {
    return *record_->Animation;
}
const PropertyManager& Force::Animation() const {
    return *record_->Animation;
}
const ColliderPtr& Force::Shape() const {
    return record_->Shape;
}
const ForceStrategyPtr& Force::Strategy() const {
    return record_->Strategy;
}

void Force::SetShape(Collider::ShapeType type) {
    ColliderPtr collider = detail::NewCollider(type);
    collider->SetParentID(record_->ID);
    record_->Shape = collider;
}
void Force::SetShape(const ColliderPtr& collider) {
    record_->Shape = detail::NonEmptyPart(collider);
}
void Force::SetStrategy(ForceStrategy::StrategyType type) {
    ForceStrategyPtr strategy = detail::NewForceStrategy(type);
    strategy->SetParentID(record_->ID);
    record_->Strategy = strategy;
}
void Force::SetStrategy(const ForceStrategyPtr& strategy) {
    record_->Strategy = detail::NonEmptyPart(strategy);
}

void Force::Initialize(const std::shared_ptr<project::Project>& project,
                       const std::shared_ptr<project::CompositionAsset>& composition,
                       const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    record_->Shape->Initialize(project, composition, effectLayer, time);
    record_->Strategy->Initialize();
}

std::wstring Force::Serialize() const {
    return detail::StandaloneText([&](QDomDocument& doc, QDomNode& parent) { Serialize(&doc, &parent); });
}

void Force::Serialize(void* doc, void* parent) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "Force", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, record_->ID, record_->ParentID);
    project::xml::WriteStringElement(d, e, "Name", record_->Name);
    QDomNode collider = e.appendChild(d.createElement("Collider"));
    record_->Shape->Serialize(&d, &collider);
    QDomNode strategy = e.appendChild(d.createElement("ForceStrategy"));
    record_->Strategy->Serialize(&d, &strategy);
    detail::WriteProperties(d, e, *record_->Animation);
}

} // namespace oxel::pyrel

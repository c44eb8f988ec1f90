/*
 * Pairs a collider, which says where a force acts, with a strategy, which says how it pushes, and
 * handles their creation, copying, replacement and XML form. Both parts live in a private record
 * and are dereferenced without a check, so a finished Force must hold both. The public constructor
 * and the copy fill them at once; reading from XML starts with an empty record and refuses the
 * element if either part is still missing. Replacements go through one swap helper that also
 * receives the Force's revision node.
 */
#include <pyrel/Force.h>

#include "ElementLinks.h"
#include "ElementReading.h"
#include "ElementSupport.h"
#include "PartFactories.h"

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

// Written by Serialize and checked by CreateFromXml, so both sides change together when this
// number does.
const unsigned Force::SERIALIZE_VERSION = 0;

struct Force::Record {
    ColliderPtr Shape;
    ForceStrategyPtr Strategy;
};

Force::Force(Collider::ShapeType shape, ForceStrategy::StrategyType strategy) : NamedPart(L"Force") {
    // Both kinds are checked before anything is made, so a refusal leaves nothing behind.
    detail::RequireColliderKind(shape);
    detail::RequireForceStrategyKind(strategy);
    auto record = std::make_unique<Record>();
    record->Shape = detail::NewCollider(shape);
    record->Strategy = detail::NewForceStrategy(strategy);
    record->Shape->SetParentID(ID());
    record->Strategy->SetParentID(ID());
    detail::DeclareProperty(Animation(), "active", true, PropertyManager::Animatable);
    // The record is handed over complete and before LinkTree, which is given the whole object and
    // so needs its parts in place.
    record_ = std::move(record);
    detail::LinkTree(*this);
}

// The parts are cloned, not shared, so a change to the copy's collider or strategy leaves the
// source alone. The clones then get this object's ID as their parent in place of the one they
// brought along.
Force::Force(const Force& other) : NamedPart(other), record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->Shape = source.Shape->Clone();
    record_->Strategy = source.Strategy->Clone();
    record_->Shape->SetParentID(ID());
    record_->Strategy->SetParentID(ID());
    detail::LinkTree(*this);
}

// For CreateFromXml: both parts are null and "active" is not declared, so the reader has to supply
// all three before the object is used.
Force::Force() : NamedPart(L"Force"), record_(std::make_unique<Record>()) {}

ForcePtr Force::CreateFromXml(const std::wstring& text) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    detail::CheckElement(e, "Force", SERIALIZE_VERSION);
    ForcePtr force(new Force());
    Record& r = *force->record_;
    force->RestoreIdentity(detail::ReadID(e, "ID"), detail::ReadID(e, "ParentID"));
    force->SetName(detail::ReadText(e, "Name"));
    const QDomElement collider = e.firstChildElement(QStringLiteral("Collider"));
    if (!collider.isNull())
        r.Shape = Collider::CreateFromXmlElement(&collider);
    // Catches two cases at once: no Collider element, and one from which no collider could be
    // made. The strategy below works alike, where an unknown kind comes back as null.
    if (!r.Shape)
        detail::RefuseMissingPart();
    const QDomElement strategy = e.firstChildElement(QStringLiteral("ForceStrategy"));
    if (!strategy.isNull())
        r.Strategy = ForceStrategy::CreateFromXmlElement(&strategy);
    if (!r.Strategy)
        detail::RefuseMissingPart();
    force->ReplaceAnimation(detail::ReadProperties(e));
    // ReplaceAnimation takes the properties from the file, and the constructor used here declared
    // no default, so "active" must come from the file and be a bool.
    detail::RequireProperty(force->Animation(), "active", project::KindBool);
    detail::LinkTree(*force);
    return force;
}

// Defaulted here, where Record is a complete type and can be destroyed.
Force::~Force() = default;

ForcePtr Force::Create(Collider::ShapeType shape, ForceStrategy::StrategyType strategy) {
    return ForcePtr(new Force(shape, strategy));
}

ForcePtr Force::Copy(const ForcePtr& source) {
    if (!source)
        return nullptr;
    return ForcePtr(new Force(*source));
}

const ColliderPtr& Force::Shape() const {
    return record_->Shape;
}
const ForceStrategyPtr& Force::Strategy() const {
    return record_->Strategy;
}

void Force::SetShape(Collider::ShapeType type) {
    // The new part is made and given its parent before the swap, so the Force keeps its old
    // collider until the new one is ready.
    ColliderPtr collider = detail::NewCollider(type);
    collider->SetParentID(ID());
    detail::SwapPart(record_->Shape, collider, RevisionNodeOf());
}
void Force::SetShape(const ColliderPtr& collider) {
    // The pointer passes through NonEmptyPart before the swap because Initialize and Serialize
    // dereference the stored part unchecked.
    detail::SwapPart(record_->Shape, detail::NonEmptyPart(collider), RevisionNodeOf());
}
void Force::SetStrategy(ForceStrategy::StrategyType type) {
    ForceStrategyPtr strategy = detail::NewForceStrategy(type);
    strategy->SetParentID(ID());
    detail::SwapPart(record_->Strategy, strategy, RevisionNodeOf());
}
void Force::SetStrategy(const ForceStrategyPtr& strategy) {
    detail::SwapPart(record_->Strategy, detail::NonEmptyPart(strategy), RevisionNodeOf());
}

// Must run before turbulence is evaluated, since that strategy builds its noise field in its own
// Initialize; the other strategies do nothing there.
void Force::Initialize(const std::shared_ptr<project::Project>& project,
                       const std::shared_ptr<project::CompositionAsset>& composition,
                       const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    record_->Shape->Initialize(project, composition, effectLayer, time);
    record_->Strategy->Initialize();
}

std::wstring Force::Serialize() const {
    return detail::StandaloneText([&](QDomDocument& doc, QDomNode& parent) { Serialize(&doc, &parent); });
}

// The void pointers must be a QDomDocument and a QDomNode, as the casts cannot check them. Each
// part is written inside a wrapper element, Collider or ForceStrategy, and CreateFromXml looks for
// the same names.
void Force::Serialize(void* doc, void* parent) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "Force", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, ID(), ParentID());
    project::xml::WriteStringElement(d, e, "Name", Name());
    QDomNode collider = e.appendChild(d.createElement("Collider"));
    record_->Shape->Serialize(&d, &collider);
    QDomNode strategy = e.appendChild(d.createElement("ForceStrategy"));
    record_->Strategy->Serialize(&d, &strategy);
    detail::WriteProperties(d, e, Animation());
}

} // namespace oxel::pyrel

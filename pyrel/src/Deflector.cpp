/*
 * Implements a named part that owns one collider, its shape, and an animatable "active" flag. The
 * shape sits in a private record, which each constructor allocates and the public ways of creating
 * a deflector then fill. Building, copying and loading all end by linking the tree, once the shape
 * is in place. The methods after that dereference the shape without a test, so it must not be
 * null.
 */
#include <pyrel/Deflector.h>

#include "ElementLinks.h"
#include "ElementReading.h"
#include "ElementSupport.h"
#include "PartFactories.h"

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <utility>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

const unsigned Deflector::SERIALIZE_VERSION = 0;

struct Deflector::Record {
    ColliderPtr Shape;
};

Deflector::Deflector(Collider::ShapeType shape)
    : NamedPart(L"Deflector"), record_(std::make_unique<Record>()) {
    record_->Shape = detail::NewCollider(shape);
    record_->Shape->SetParentID(ID());
    detail::LinkTree(*this);
    detail::DeclareProperty(Animation(), "active", true, PropertyManager::Animatable);
}

// The record is held by a unique pointer, so the copy needs its own. Cloning the collider keeps
// later edits to one deflector's shape out of the other, and the clone is parented to this
// object's ID.
Deflector::Deflector(const Deflector& other) : NamedPart(other), record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->Shape = source.Shape->Clone();
    record_->Shape->SetParentID(ID());
    detail::LinkTree(*this);
}

// Leaves the shape null and declares no "active" property. CreateFromXml uses it and must supply
// both before it hands the object out.
Deflector::Deflector() : NamedPart(L"Deflector"), record_(std::make_unique<Record>()) {}

DeflectorPtr Deflector::CreateFromXml(const std::wstring& text, const project::LayerValidSet& validLayers) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    detail::CheckElement(e, "Deflector", SERIALIZE_VERSION);
    DeflectorPtr deflector(new Deflector());
    Record& r = *deflector->record_;
    deflector->RestoreIdentity(detail::ReadID(e, "ID"), detail::ReadID(e, "ParentID"));
    deflector->SetName(detail::ReadText(e, "Name"));
    const QDomElement collider = e.firstChildElement(QStringLiteral("Collider"));
    if (!collider.isNull())
        r.Shape = Collider::CreateFromXmlElement(&collider);
    // Catches both an absent "Collider" element and a reader that gave back nothing, since the
    // lines below dereference the shape.
    if (!r.Shape)
        detail::RefuseMissingPart();
    deflector->ReplaceAnimation(detail::ReadProperties(e));
    // The animation was replaced by what the text held, so "active" has to be checked here: no
    // constructor default stands behind it.
    detail::RequireProperty(deflector->Animation(), "active", project::KindBool);
    // The collider's reader made sure that a layer collider's "layerID" holds an identifier.
    if (!validLayers.empty() && r.Shape->Type() == Collider::Layer) {
        // An empty set of valid layers turns this check off. Otherwise a layer collider whose ID
        // is not in the set has it cleared: with only A valid, a stored B becomes a cleared ID,
        // while a stored A stays.
        project::PropertyManager& shape = r.Shape->Animation();
        kcore::KtID layer = boost::get<kcore::KtID>(std::as_const(shape).StaticValue("layerID"));
        if (validLayers.find(layer.ToStdString()) == validLayers.end()) {
            layer.Clear();
            shape.SetStaticValue("layerID", layer);
        }
    }
    detail::LinkTree(*deflector);
    return deflector;
}

Deflector::~Deflector() = default;

DeflectorPtr Deflector::Create(Collider::ShapeType shape) {
    return DeflectorPtr(new Deflector(shape));
}

DeflectorPtr Deflector::Copy(const DeflectorPtr& source) {
    if (!source)
        return nullptr;
    return DeflectorPtr(new Deflector(*source));
}

// Returns a reference to the record's own pointer, so it must not outlive the deflector. Copy the
// pointer to hold on to the collider.
const ColliderPtr& Deflector::Shape() const {
    return record_->Shape;
}

void Deflector::SetShape(Collider::ShapeType type) {
    ColliderPtr collider = detail::NewCollider(type);
    collider->SetParentID(ID());
    detail::SwapPart(record_->Shape, collider, RevisionNodeOf());
}
void Deflector::SetShape(const ColliderPtr& collider) {
    detail::SwapPart(record_->Shape, detail::NonEmptyPart(collider), RevisionNodeOf());
}

void Deflector::Initialize(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::CompositionAsset>& composition,
                           const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    record_->Shape->Initialize(project, composition, effectLayer, time);
}

std::wstring Deflector::Serialize() const {
    return detail::StandaloneText([&](QDomDocument& doc, QDomNode& parent) { Serialize(&doc, &parent); });
}

void Deflector::Serialize(void* doc, void* parent) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e =
        detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "Deflector", SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, ID(), ParentID());
    project::xml::WriteStringElement(d, e, "Name", Name());
    // The collider writes itself inside this wrapper element, the same one that CreateFromXml
    // hands to the collider's reader.
    QDomNode collider = e.appendChild(d.createElement("Collider"));
    record_->Shape->Serialize(&d, &collider);
    detail::WriteProperties(d, e, Animation());
}

} // namespace oxel::pyrel

#include <pyrel/Deflector.h>

#include "ElementReading.h"
#include "ElementSupport.h"
#include "PartFactories.h"

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

const unsigned Deflector::SERIALIZE_VERSION = 0;

struct Deflector::Record {
    KtID ID = KtID::Generate();
    KtID ParentID;
    std::wstring Name = L"Deflector";
    ColliderPtr Shape;
    project::PropertyManagerPtr Animation;
};

Deflector::Deflector(Collider::ShapeType shape) : record_(std::make_unique<Record>()) {
    record_->Shape = detail::NewCollider(shape);
    record_->Animation = PropertyManager::Create();
    record_->Shape->SetParentID(record_->ID);
    detail::DeclareProperty(*record_->Animation, "active", true, PropertyManager::Animatable);
}

Deflector::Deflector(const Deflector& other) : record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->ParentID = source.ParentID;
    record_->Name = source.Name;
    record_->Shape = source.Shape->Clone();
    record_->Animation = PropertyManager::Copy(source.Animation);
    record_->Shape->SetParentID(record_->ID);
}

Deflector::Deflector() : record_(std::make_unique<Record>()) {}

DeflectorPtr Deflector::CreateFromXml(const std::wstring& text, const project::LayerValidSet& validLayers) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    detail::CheckElement(e, "Deflector", SERIALIZE_VERSION);
    DeflectorPtr deflector(new Deflector());
    Record& r = *deflector->record_;
    r.ID = detail::ReadID(e, "ID");
    r.ParentID = detail::ReadID(e, "ParentID");
    r.Name = detail::ReadText(e, "Name");
    const QDomElement collider = e.firstChildElement(QStringLiteral("Collider"));
    if (!collider.isNull())
        r.Shape = Collider::CreateFromXmlElement(&collider);
    if (!r.Shape)
        detail::RefuseMissingPart();
    r.Animation = detail::ReadProperties(e);
    detail::RequireProperty(*r.Animation, "active", project::KindBool);
    // The collider's reader made sure that a layer collider's "layerID" holds an identifier.
    if (!validLayers.empty() && r.Shape->Type() == Collider::Layer) {
        kcore::KtID& layer = boost::get<kcore::KtID>(r.Shape->Animation().StaticValue("layerID"));
        if (validLayers.find(layer.ToStdString()) == validLayers.end())
            layer.Clear();
    }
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

const KtID& Deflector::ID() const {
    return record_->ID;
}
const KtID& Deflector::ParentID() const {
    return record_->ParentID;
}
void Deflector::SetParentID(const KtID& parentID) {
    record_->ParentID = parentID;
}
void Deflector::ClearParentID() {
    record_->ParentID.Clear();
}
const std::wstring& Deflector::Name() const {
    return record_->Name;
}
void Deflector::SetName(const std::wstring& name) {
    record_->Name = name;
}
PropertyManager& Deflector::Animation() {
    return *record_->Animation;
}
const PropertyManager& Deflector::Animation() const {
    return *record_->Animation;
}
const ColliderPtr& Deflector::Shape() const {
    return record_->Shape;
}

void Deflector::SetShape(Collider::ShapeType type) {
    ColliderPtr collider = detail::NewCollider(type);
    collider->SetParentID(record_->ID);
    record_->Shape = collider;
}
void Deflector::SetShape(const ColliderPtr& collider) {
    record_->Shape = detail::NonEmptyPart(collider);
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
    detail::WriteIdentity(d, e, record_->ID, record_->ParentID);
    project::xml::WriteStringElement(d, e, "Name", record_->Name);
    QDomNode collider = e.appendChild(d.createElement("Collider"));
    record_->Shape->Serialize(&d, &collider);
    detail::WriteProperties(d, e, *record_->Animation);
}

} // namespace oxel::pyrel

/*
 * Keeps one emitter's shape, direction strategy and two lists of particle systems in a private
 * record, and creates, copies, reads, edits and writes them. The shape constructor, the copy
 * constructor and Read each fill the record directly and then call LinkTree. Later edits go
 * through EditElements or SwapPart together with the node from RevisionNodeOf. Serialize writes
 * the identity, parts, lists and properties under the element names that Read looks up, so the two
 * have to change together.
 */
#include <pyrel/EmitterSystem.h>

#include "ElementLinks.h"
#include "ElementReading.h"
#include "ElementSupport.h"

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <stdexcept>
#include <utility>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

// Serialize writes this number into the element and Read hands it to CheckElement, so it belongs
// to the XML layout on both sides.
const unsigned EmitterSystem::SERIALIZE_VERSION = 0;

// Shape and DirectionStrategy are dereferenced without a test by the copy constructor and
// Serialize, so both must be set in every finished system. The default constructor leaves them
// null, and Read fills them or refuses the input.
struct EmitterSystem::Record {
    EmitterShapePtr Shape;
    DirectionStrategyPtr DirectionStrategy;
    ParticleSystemPtrList ParticleSystems;
    ParticleSystemPtrList FreeEmitters;
    // The copy constructor carries this flag over. Read does not set it, so a system it returns
    // reports true until SetIsRootEmitter is called.
    bool IsRootEmitter = true;
};

namespace {

// Turns a null from the factory into an exception, so callers can dereference the result at once.
// A type with the value 99 that the factory does not know gives the message "Unknown emitter shape
// kind 99".
EmitterShapePtr NewShape(EmitterShape::ShapeType type) {
    EmitterShapePtr shape = EmitterShape::Create(type);
    if (!shape)
        throw std::invalid_argument("Unknown emitter shape kind " + std::to_string(int(type)));
    return shape;
}

DirectionStrategyPtr NewDirectionStrategy(DirectionStrategy::StrategyType type) {
    DirectionStrategyPtr strategy = DirectionStrategy::Create(type);
    if (!strategy)
        throw std::invalid_argument("Unknown direction strategy kind " + std::to_string(int(type)));
    return strategy;
}

// Hands back the same reference it was given, which lets a setter test and dereference a part in
// one expression. The exception leaves before anything has been changed.
template <typename Part> const Part& NonEmpty(const Part& part) {
    if (!part)
        throw std::invalid_argument("An emitter system needs a part, not an empty pointer");
    return part;
}

// Appends a copy of each entry in order and makes holder its parent. A copy that comes back null
// is still appended, so the indexes in both lists keep matching.
void CopyList(const ParticleSystemPtrList& from, ParticleSystemPtrList& into, const KtID& holder) {
    for (const ParticleSystemPtr& system : from) {
        ParticleSystemPtr copy = ParticleSystem::Copy(system);
        if (copy)
            copy->SetParentID(holder);
        into.Append(copy);
    }
}

} // namespace

// Both lists start empty here; Create adds the first particle system. The parts take their parent
// from ID(), which is available because the NamedPart base is built before this body runs.
EmitterSystem::EmitterSystem(EmitterShape::ShapeType shape)
    : NamedPart(L"Emitter"), record_(std::make_unique<Record>()) {
    record_->Shape = NewShape(shape);
    record_->Shape->SetParentID(ID());
    record_->DirectionStrategy = NewDirectionStrategy(pyrel::DirectionStrategy::Random);
    record_->DirectionStrategy->SetParentID(ID());
    detail::LinkTree(*this);
    detail::DeclareProperty(Animation(), "active", true, PropertyManager::Animatable);
}

// Clones the parts and copies both lists, so editing the lists of one system leaves the other's
// alone. Each copied child gets this object's ID() as its parent, in place of the one it had under
// the source. No property is declared here, so "active" has to arrive through the NamedPart copy.
EmitterSystem::EmitterSystem(const EmitterSystem& other)
    : NamedPart(other), record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    record_->IsRootEmitter = source.IsRootEmitter;
    record_->Shape = source.Shape->Clone();
    record_->DirectionStrategy = source.DirectionStrategy->Clone();
    record_->Shape->SetParentID(ID());
    record_->DirectionStrategy->SetParentID(ID());
    CopyList(source.ParticleSystems, record_->ParticleSystems, ID());
    CopyList(source.FreeEmitters, record_->FreeEmitters, ID());
    detail::LinkTree(*this);
}

// Gives a bare object without shape, strategy or an "active" declaration. It is not usable until
// Read has put all three in place.
EmitterSystem::EmitterSystem() : NamedPart(L"Emitter"), record_(std::make_unique<Record>()) {}

// --- reading -------------------------------------------------------------------------------------------

EmitterSystemPtr EmitterSystem::CreateFromXml(const std::wstring& text,
                                              project::ProjectTextureImageCache& cache,
                                              const project::LayerValidSet& validLayers) {
    // The outermost system counts as the first link of the chain.
    return Read(text, cache, validLayers, 1);
}

// The chain test comes before parsing, so input that is nested too deeply costs no further work.
// RefuseMissingPart is relied on not to return, since the code below dereferences the shape after
// the same call.
EmitterSystemPtr EmitterSystem::Read(const std::wstring& text, project::ProjectTextureImageCache& cache,
                                     const project::LayerValidSet& validLayers, int chain) {
    if (chain > detail::kMaxEmitterSystemChain)
        detail::RefuseMissingPart();
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    detail::CheckElement(e, "EmitterSystem", SERIALIZE_VERSION);
    // The smart pointer owns the half-filled system from here on, so an exception in a later step
    // frees it.
    EmitterSystemPtr system(new EmitterSystem());
    Record& r = *system->record_;
    system->RestoreIdentity(detail::ReadID(e, "ID"), detail::ReadID(e, "ParentID"));
    system->SetName(detail::ReadText(e, "Name"));
    const QDomElement shape = e.firstChildElement(QStringLiteral("EmitterShape"));
    if (!shape.isNull())
        r.Shape = EmitterShape::CreateFromXmlElement(&shape);
    // One test covers two cases: the element is absent, or its reader returned null.
    if (!r.Shape)
        detail::RefuseMissingPart();
    const QDomElement strategy = e.firstChildElement(QStringLiteral("DirectionStrategy"));
    if (!strategy.isNull())
        r.DirectionStrategy = pyrel::DirectionStrategy::CreateFromXmlElement(&strategy);
    if (!r.DirectionStrategy)
        detail::RefuseMissingPart();
    // Passes on the same chain value, so the depth count reaches the systems nested inside each
    // particle system. Both lists below use the item tag "ParticleSystem" and differ only in the
    // wrapper element.
    const auto readParticleSystem = [&](const std::wstring& item) {
        return ParticleSystem::Read(item, cache, chain);
    };
    detail::ReadList(e, "ParticleSystems", "ParticleSystem", r.ParticleSystems, readParticleSystem);
    detail::ReadList(e, "FreeEmitters", "ParticleSystem", r.FreeEmitters, readParticleSystem);
    // The properties come from the document and not from declared defaults, since the constructor
    // used here declares none. That is why "active" must then be checked for presence and for
    // being a bool.
    system->ReplaceAnimation(detail::ReadProperties(e));
    detail::RequireProperty(system->Animation(), "active", project::KindBool);
    // The shape's reader made sure that its "layerID" holds an identifier.
    if (!validLayers.empty()) {
        // An empty validLayers turns this check off and keeps the reference as read. With a set
        // holding only A, a shape that refers to B gets a cleared identifier, while one that
        // refers to A is left unchanged. The shape is kept in both cases.
        project::PropertyManager& shape = r.Shape->Animation();
        KtID layer = boost::get<KtID>(std::as_const(shape).StaticValue("layerID"));
        if (validLayers.find(layer.ToStdString()) == validLayers.end()) {
            layer.Clear();
            shape.SetStaticValue("layerID", layer);
        }
    }
    detail::LinkTree(*system);
    return system;
}

// Defined here and not in the header because deleting a Record needs its complete type, which
// exists only in this file.
EmitterSystem::~EmitterSystem() = default;

// The result holds one particle system from the start, which lets callers use ParticleSystems()[0]
// straight away. The parent is set before the add, because AddParticleSystem only forwards the
// item to the list editor.
EmitterSystemPtr EmitterSystem::Create(EmitterShape::ShapeType shape) {
    EmitterSystemPtr system(new EmitterSystem(shape));
    ParticleSystemPtr particles = ParticleSystem::Create();
    particles->SetParentID(system->ID());
    system->AddParticleSystem(particles);
    return system;
}

// Both lists stay empty, so ParticleSystems()[0] is not valid until the caller has added an entry.
EmitterSystemPtr EmitterSystem::CreateFree(EmitterShape::ShapeType shape) {
    EmitterSystemPtr system(new EmitterSystem(shape));
    system->SetIsRootEmitter(false);
    return system;
}

// A null source gives a null result instead of an exception.
EmitterSystemPtr EmitterSystem::Copy(const EmitterSystemPtr& source) {
    if (!source)
        return nullptr;
    return EmitterSystemPtr(new EmitterSystem(*source));
}

// --- accessors -----------------------------------------------------------------------------------------

const EmitterShapePtr& EmitterSystem::Shape() const {
    return record_->Shape;
}
const DirectionStrategyPtr& EmitterSystem::DirectionStrategy() const {
    return record_->DirectionStrategy;
}
const ParticleSystemPtrList& EmitterSystem::ParticleSystems() const {
    return record_->ParticleSystems;
}
void EmitterSystem::AddParticleSystem(const ParticleSystemPtr& item) {
    // The editor is built for this one call and pairs the list with this system's revision node.
    // Writing to the record's list directly would bypass that node, which is done only while a
    // system is being built, before LinkTree.
    detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Add(item);
}
void EmitterSystem::InsertParticleSystem(std::size_t index, const ParticleSystemPtr& item) {
    detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Insert(index, item);
}
bool EmitterSystem::RemoveParticleSystem(const ParticleSystemPtr& item) {
    return detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Remove(item);
}
ParticleSystemPtr EmitterSystem::RemoveParticleSystemAt(std::size_t index) {
    return detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).RemoveAt(index);
}
void EmitterSystem::MoveParticleSystem(std::size_t from, std::size_t to) {
    detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Move(from, to);
}
ParticleSystemPtr EmitterSystem::ReplaceParticleSystem(std::size_t index, const ParticleSystemPtr& item) {
    return detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Replace(index, item);
}
void EmitterSystem::SetParticleSystems(const ParticleSystemPtrList& items) {
    detail::EditElements(record_->ParticleSystems, RevisionNodeOf()).Set(items);
}
const ParticleSystemPtrList& EmitterSystem::FreeEmitters() const {
    return record_->FreeEmitters;
}
void EmitterSystem::AddFreeEmitter(const ParticleSystemPtr& item) {
    detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Add(item);
}
void EmitterSystem::InsertFreeEmitter(std::size_t index, const ParticleSystemPtr& item) {
    detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Insert(index, item);
}
bool EmitterSystem::RemoveFreeEmitter(const ParticleSystemPtr& item) {
    return detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Remove(item);
}
ParticleSystemPtr EmitterSystem::RemoveFreeEmitterAt(std::size_t index) {
    return detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).RemoveAt(index);
}
void EmitterSystem::MoveFreeEmitter(std::size_t from, std::size_t to) {
    detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Move(from, to);
}
ParticleSystemPtr EmitterSystem::ReplaceFreeEmitter(std::size_t index, const ParticleSystemPtr& item) {
    return detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Replace(index, item);
}
void EmitterSystem::SetFreeEmitters(const ParticleSystemPtrList& items) {
    detail::EditElements(record_->FreeEmitters, RevisionNodeOf()).Set(items);
}
bool EmitterSystem::IsRootEmitter() const {
    return record_->IsRootEmitter;
}
void EmitterSystem::SetIsRootEmitter(bool isRoot) {
    record_->IsRootEmitter = isRoot;
}

// An unknown type throws in NewShape, before the current shape is touched.
void EmitterSystem::SetShape(EmitterShape::ShapeType type) {
    SetShape(NewShape(type));
}
// The parent is set on the caller's own object and not on a clone. A shape handed to two systems
// therefore ends up with the ID of the second as its parent.
void EmitterSystem::SetShape(const EmitterShapePtr& shape) {
    NonEmpty(shape)->SetParentID(ID());
    detail::SwapPart(record_->Shape, shape, RevisionNodeOf());
}
void EmitterSystem::SetDirectionStrategy(pyrel::DirectionStrategy::StrategyType type) {
    SetDirectionStrategy(NewDirectionStrategy(type));
}
void EmitterSystem::SetDirectionStrategy(const DirectionStrategyPtr& strategy) {
    NonEmpty(strategy)->SetParentID(ID());
    detail::SwapPart(record_->DirectionStrategy, strategy, RevisionNodeOf());
}

// --- writing and textures ------------------------------------------------------------------------------

std::wstring EmitterSystem::Serialize(const project::ProjectTextureImageCache& cache) const {
    return detail::StandaloneText(
        [&](QDomDocument& doc, QDomNode& parent) { Serialize(&doc, &parent, cache); });
}

// The casts from void* check nothing: doc must point to a QDomDocument and parent to a QDomNode,
// and neither may be null.
void EmitterSystem::Serialize(void* doc, void* parent, const project::ProjectTextureImageCache& cache) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e = detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "EmitterSystem",
                                                   SERIALIZE_VERSION);
    detail::WriteIdentity(d, e, ID(), ParentID());
    project::xml::WriteStringElement(d, e, "Name", Name());
    QDomNode shape = e.appendChild(d.createElement("EmitterShape"));
    record_->Shape->Serialize(&d, &shape);
    QDomNode strategy = e.appendChild(d.createElement("DirectionStrategy"));
    record_->DirectionStrategy->Serialize(&d, &strategy);
    // A wrapper element is written for an empty list too. The tags are the ones Read passes to
    // ReadList, so renaming one here would make its entries unreadable there.
    for (const auto& [tag, list] : {std::pair{"ParticleSystems", &record_->ParticleSystems},
                                    std::pair{"FreeEmitters", &record_->FreeEmitters}}) {
        QDomNode wrapper = e.appendChild(d.createElement(tag));
        for (const ParticleSystemPtr& system : *list)
            detail::AppendFragment(d, wrapper, system->Serialize(cache));
    }
    detail::WriteProperties(d, e, Animation());
}

void EmitterSystem::ReloadTextureDimensions(kcore::KtList<std::wstring>& paths) {
    for (const ParticleSystemPtr& system : record_->ParticleSystems)
        system->ReloadTextureDimensions(paths);
}

} // namespace oxel::pyrel

/*
 * Holds the emitter systems, forces and deflectors of a particle effect and turns them into
 * particle layers through one ParticleSolver. Each constructor fills the lists, makes the solver
 * and then links the parts to the effect's revision node. GetParticleLayers runs the solver for a
 * frame or a frame range and builds layers from its live particles. List edits share one helper
 * that gets the list and that node. The rest writes the effect as XML and walks its parts to find,
 * redirect or clear references to layers and texture lists.
 */
#include <pyrel/Particle3DEffect.h>

#include "ParticleLayers.h"

#include "ElementLinks.h"
#include "ElementSupport.h"
#include "ElementWalks.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/ParticleSolver.h>
#include <pyrel/TextureList.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <vector>

namespace oxel::pyrel {

using kcore::KtID;
using project::PropertyManager;

// WriteElement stores this number and CreateFromXml passes it to its version check. The reader
// adds a "timeScale" of 100 to elements of version 0, so a new property that older elements lack
// needs a higher number and a similar step there.
const unsigned Particle3DEffect::SERIALIZE_VERSION = 1;

// Everything the effect holds beyond its base class. The copy constructor starts with a fresh
// Record, so a member added here is not copied until that constructor does it.
struct Particle3DEffect::Record {
    // Null until MakeSolver has run; GetParticleLayers and DataChanged use it without a check.
    std::shared_ptr<ParticleSolver> Solver;
    EmitterSystemPtrList EmitterSystems;
    ForcePtrList Forces;
    DeflectorPtrList Deflectors;
    std::vector<project::ParticleLayerPtr> KeptLayers;
    // Held weakly: a system taken out of the effect takes its drawn curve with it.
    std::weak_ptr<const ParticleSystem> DrawnSystem;
    // Means something only together with DrawnSystem, so the two are set in one call.
    project::PropertyManagerPtr DrawnColorOverlife;

    // Called by the constructors once the lists are filled, since the solver is made from all
    // three.
    void MakeSolver() { Solver = std::make_shared<ParticleSolver>(EmitterSystems, Deflectors, Forces); }
};

namespace {

// The property managers that hold a layer reference, in walk order: every emitter system's shape,
// then the layer collider of every deflector that has one.
template <typename Record> std::vector<PropertyManager*> LayerReferenceHolders(const Record& record) {
    // The pointers are borrowed from the shapes and colliders, so the result is for use at once
    // and must not be kept across an edit of the lists.
    std::vector<PropertyManager*> holders;
    for (const EmitterSystemPtr& emitter : record.EmitterSystems)
        holders.push_back(&emitter->Shape()->Animation());
    // Colliders of other kinds are passed over, so that "layerID" is asked only of layer
    // colliders.
    for (const DeflectorPtr& deflector : record.Deflectors)
        if (deflector->Shape()->Type() == Collider::Layer)
            holders.push_back(&deflector->Shape()->Animation());
    return holders;
}

// boost::get throws boost::bad_get if the value has another type than KtID.
const KtID& LayerReference(const PropertyManager& holder) {
    return boost::get<KtID>(holder.StaticValue("layerID"));
}

} // namespace

// A new effect starts with one emitter system of the given shape and with no forces or deflectors.
Particle3DEffect::Particle3DEffect(EmitterShape::ShapeType shape)
    : Basic3DEffect(EffectGUID::Particle3DEffect), record_(std::make_unique<Record>()) {
    EmitterSystemPtr emitter = EmitterSystem::Create(shape);
    emitter->SetParentID(ID());
    record_->EmitterSystems.Append(emitter);
    record_->MakeSolver();
    LinkElements();
    PropertyManager& pm = Animation();
    // CreateFromXml requires these three properties by name, the first as a bool and the others as
    // floats, so a changed name or type has to be changed there too.
    detail::DeclareProperty(pm, "preview", false, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "timeShift", 0.0f, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "timeScale", 100.0f, PropertyManager::Animatable);
}

// Copies every part, so that editing the copy leaves the source's lists and parts alone. The kept
// layers and the drawn curve are not taken over, and the copy gets a solver of its own.
Particle3DEffect::Particle3DEffect(const Particle3DEffect& other)
    : Basic3DEffect(other), record_(std::make_unique<Record>()) {
    const Record& source = *other.record_;
    for (const EmitterSystemPtr& emitter : source.EmitterSystems) {
        EmitterSystemPtr copy = EmitterSystem::Copy(emitter);
        // The part has to name this effect as its parent, not the one it was copied from.
        copy->SetParentID(ID());
        record_->EmitterSystems.Append(copy);
    }
    for (const ForcePtr& force : source.Forces) {
        ForcePtr copy = Force::Copy(force);
        copy->SetParentID(ID());
        record_->Forces.Append(copy);
    }
    for (const DeflectorPtr& deflector : source.Deflectors) {
        DeflectorPtr copy = Deflector::Copy(deflector);
        copy->SetParentID(ID());
        record_->Deflectors.Append(copy);
    }
    record_->MakeSolver();
    // Links the copied parts to this effect's revision node, after all three lists are complete.
    LinkElements();
}

// Used by CreateFromXml with parts that were already read. The lists and the property manager are
// taken over and not copied, and unlike the other constructors this one leaves the parts' parent
// IDs as they came.
Particle3DEffect::Particle3DEffect(const KtID& id, const KtID& parentLayerID,
                                   EmitterSystemPtrList emitterSystems, ForcePtrList forces,
                                   DeflectorPtrList deflectors, project::PropertyManagerPtr animation)
    : Basic3DEffect(EffectGUID::Particle3DEffect), record_(std::make_unique<Record>()) {
    RestoreIdentity(id, parentLayerID);
    record_->EmitterSystems = std::move(emitterSystems);
    record_->Forces = std::move(forces);
    record_->Deflectors = std::move(deflectors);
    // LinkElements takes the revision node from Animation(), so the restored manager has to be in
    // place before it runs.
    ReplaceAnimation(std::move(animation));
    record_->MakeSolver();
    LinkElements();
}

// Defaulted here and not in the header, because unique_ptr needs the complete Record to delete it.
Particle3DEffect::~Particle3DEffect() = default;

project::Effect3DPtr Particle3DEffect::Create(EmitterShape::ShapeType shape) {
    return project::Effect3DPtr(new Particle3DEffect(shape));
}

// Runs the copy constructor, so the clone shares no solver or Record with this effect.
project::Effect3DPtr Particle3DEffect::Clone() const {
    return project::Effect3DPtr(new Particle3DEffect(*this));
}

// The motion blur form, which evaluates the range from firstFrame to lastFrame. The unnamed int is
// ignored. If building the layers throws, the solver is marked for a reset and the exception goes
// on to the caller.
void Particle3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::CompositionAsset>& composition,
                                         const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                                         int lastFrame, int, std::vector<project::ParticleLayerPtr>& output) {
    // Comes before the evaluation, so layers of an earlier call are released even when the solver
    // returns false or throws.
    detail::ReleaseParticleLayers(output);
    ParticleSolver& solver = *record_->Solver;
    if (!solver.EvaluateMotionBlur(project, composition, layer, firstFrame, lastFrame, Animation()))
        return;
    try {
        CreateParticleLayersMotionBlur(solver.LiveParticles, output);
    } catch (...) {
        solver.ResetPending = true;
        throw;
    }
}

void Particle3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::CompositionAsset>& composition,
                                         const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                                         std::vector<project::ParticleLayerPtr>& output) {
    detail::ReleaseParticleLayers(output);
    ParticleSolver& solver = *record_->Solver;
    // False means there is nothing to build; the method returns without making layers, and this is
    // not reported as an error.
    if (!solver.Evaluate(project, composition, layer, frame, Animation()))
        return;
    // Like a failed step, a failed layer building makes the next evaluation start again.
    try {
        CreateParticleLayers(solver.LiveParticles, output);
    } catch (...) {
        solver.ResetPending = true;
        throw;
    }
}

// Only sets the flag, so several changes in a row cost nothing until the next evaluation.
void Particle3DEffect::DataChanged() {
    record_->Solver->ResetPending = true;
}

// Gives the live list and not a copy, so a caller that edits the effect while looping over it
// changes the list under its own loop.
const EmitterSystemPtrList& Particle3DEffect::EmitterSystems() const {
    return record_->EmitterSystems;
}
// This and the other edits of the three lists go through EditElements, which gets the list and the
// effect's revision node. Changing a list in record_ directly would leave that node out.
void Particle3DEffect::AddEmitterSystem(const EmitterSystemPtr& item) {
    detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Add(item);
}
void Particle3DEffect::InsertEmitterSystem(std::size_t index, const EmitterSystemPtr& item) {
    detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Insert(index, item);
}
bool Particle3DEffect::RemoveEmitterSystem(const EmitterSystemPtr& item) {
    return detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Remove(item);
}
EmitterSystemPtr Particle3DEffect::RemoveEmitterSystemAt(std::size_t index) {
    return detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).RemoveAt(index);
}
void Particle3DEffect::MoveEmitterSystem(std::size_t from, std::size_t to) {
    detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Move(from, to);
}
EmitterSystemPtr Particle3DEffect::ReplaceEmitterSystem(std::size_t index, const EmitterSystemPtr& item) {
    return detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Replace(index, item);
}
void Particle3DEffect::SetEmitterSystems(const EmitterSystemPtrList& items) {
    detail::EditElements(record_->EmitterSystems, Animation().RevisionNodeOf()).Set(items);
}
const ForcePtrList& Particle3DEffect::Forces() const {
    return record_->Forces;
}
// An edit does not make a new solver: MakeSolver runs only in the constructors, and the same
// solver object stays for the life of the effect.
void Particle3DEffect::AddForce(const ForcePtr& item) {
    detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Add(item);
}
void Particle3DEffect::InsertForce(std::size_t index, const ForcePtr& item) {
    detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Insert(index, item);
}
bool Particle3DEffect::RemoveForce(const ForcePtr& item) {
    return detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Remove(item);
}
ForcePtr Particle3DEffect::RemoveForceAt(std::size_t index) {
    return detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).RemoveAt(index);
}
void Particle3DEffect::MoveForce(std::size_t from, std::size_t to) {
    detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Move(from, to);
}
ForcePtr Particle3DEffect::ReplaceForce(std::size_t index, const ForcePtr& item) {
    return detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Replace(index, item);
}
void Particle3DEffect::SetForces(const ForcePtrList& items) {
    detail::EditElements(record_->Forces, Animation().RevisionNodeOf()).Set(items);
}
const DeflectorPtrList& Particle3DEffect::Deflectors() const {
    return record_->Deflectors;
}
// A deflector with a layer collider takes part in the layer reference walks from the next call on,
// because the holders are collected anew each time.
void Particle3DEffect::AddDeflector(const DeflectorPtr& item) {
    detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Add(item);
}
void Particle3DEffect::InsertDeflector(std::size_t index, const DeflectorPtr& item) {
    detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Insert(index, item);
}
bool Particle3DEffect::RemoveDeflector(const DeflectorPtr& item) {
    return detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Remove(item);
}
DeflectorPtr Particle3DEffect::RemoveDeflectorAt(std::size_t index) {
    return detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).RemoveAt(index);
}
void Particle3DEffect::MoveDeflector(std::size_t from, std::size_t to) {
    detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Move(from, to);
}
DeflectorPtr Particle3DEffect::ReplaceDeflector(std::size_t index, const DeflectorPtr& item) {
    return detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Replace(index, item);
}
void Particle3DEffect::SetDeflectors(const DeflectorPtrList& items) {
    detail::EditElements(record_->Deflectors, Animation().RevisionNodeOf()).Set(items);
}

// Covers the parts present at construction; later ones meet the same node through EditElements. It
// can be const because the lists themselves do not change.
void Particle3DEffect::LinkElements() const {
    const project::RevisionNodePtr& owner = Animation().RevisionNodeOf();
    for (const EmitterSystemPtr& emitter : record_->EmitterSystems)
        detail::LinkElement(emitter, owner);
    for (const ForcePtr& force : record_->Forces)
        detail::LinkElement(force, owner);
    for (const DeflectorPtr& deflector : record_->Deflectors)
        detail::LinkElement(deflector, owner);
}

// Callers may change the layers even through a const effect, since a unique_ptr does not pass
// constness on to the Record.
std::vector<project::ParticleLayerPtr>& Particle3DEffect::KeptLayers() const {
    return record_->KeptLayers;
}

// A caller that copies the pointer keeps the solver alive beyond the effect.
const std::shared_ptr<ParticleSolver>& Particle3DEffect::Solver() const {
    return record_->Solver;
}

// Only one system has a drawn curve at a time; a second call replaces both the system and its
// curve.
void Particle3DEffect::DrawColorOverlifeFrom(const ParticleSystemPtr& system,
                                             project::PropertyManagerPtr curve) {
    record_->DrawnSystem = system;
    record_->DrawnColorOverlife = std::move(curve);
}

// Null for any system but the drawn one. If that system is gone, lock() gives null, which never
// equals the address of a live system. The Record owns the returned curve, so the pointer must not
// be kept past the next DrawColorOverlifeFrom.
const PropertyManager* Particle3DEffect::DrawnColorOverlife(const ParticleSystem& system) const {
    const std::shared_ptr<const ParticleSystem> drawn = record_->DrawnSystem.lock();
    return drawn.get() == &system ? record_->DrawnColorOverlife.get() : nullptr;
}

// --- writing ---------------------------------------------------------------------------------------------

std::wstring Particle3DEffect::Serialize(const project::ProjectTextureImageCache& textureCache) const {
    // Both Serialize forms end in WriteElement, so the standalone text and the embedded element
    // have the same content.
    return detail::StandaloneText(
        [&](QDomDocument& doc, QDomNode& parent) { WriteElement(&doc, &parent, textureCache); });
}

void Particle3DEffect::Serialize(void* doc, void* parent,
                                 const project::ProjectTextureImageCache& textureCache) const {
    // WriteElement casts its parent back to QDomNode*, so a real QDomNode is made here instead of
    // passing the QDomElement pointer on through void*. The copy is a handle to the same node, and
    // what is appended lands in the caller's document.
    QDomNode node = *static_cast<QDomElement*>(parent);
    WriteElement(doc, &node, textureCache);
}

// doc must point to a QDomDocument and parent to a QDomNode, as the casts cannot check it. The tag
// names used here are the ones CreateFromXml looks for.
void Particle3DEffect::WriteElement(void* doc, void* parent,
                                    const project::ProjectTextureImageCache& textureCache) const {
    QDomDocument& d = *static_cast<QDomDocument*>(doc);
    QDomElement e = detail::AppendVersionedElement(d, *static_cast<QDomNode*>(parent), "Particle3DEffect",
                                                   SERIALIZE_VERSION);
    project::xml::WriteIDElement(d, e, "ID", ID());
    project::xml::WriteIDElement(d, e, "ParentLayerID", ParentLayerID());
    // The list elements are written even when empty: an effect without forces still gets a
    // "Forces" element.
    QDomNode emitters = e.appendChild(d.createElement("EmitterSystems"));
    for (const EmitterSystemPtr& emitter : record_->EmitterSystems)
        detail::AppendFragment(d, emitters, emitter->Serialize(textureCache));
    QDomNode forces = e.appendChild(d.createElement("Forces"));
    for (const ForcePtr& force : record_->Forces)
        detail::AppendFragment(d, forces, force->Serialize());
    QDomNode deflectors = e.appendChild(d.createElement("Deflectors"));
    for (const DeflectorPtr& deflector : record_->Deflectors)
        detail::AppendFragment(d, deflectors, deflector->Serialize());
    detail::WriteProperties(d, e, Animation());
}

// --- walks -------------------------------------------------------------------------------------------------

project::ObjectPropertyLists Particle3DEffect::LayerReferencePropertyNames() {
    // Gives the same holders as LayerReferenceHolders, but as object IDs with property names. A
    // new kind of part with a layer reference has to be added in both places.
    project::ObjectPropertyLists names;
    for (const EmitterSystemPtr& emitter : record_->EmitterSystems)
        names.push_back({emitter->Shape()->ID(), {"layerID"}});
    for (const DeflectorPtr& deflector : record_->Deflectors)
        if (deflector->Shape()->Type() == Collider::Layer)
            names.push_back({deflector->Shape()->ID(), {"layerID"}});
    return names;
}

// The map is keyed by the text form of the old identifier, and references it does not list stay as
// they are. With holders on A and B and a map from A to C, only the first holder changes.
void Particle3DEffect::ChangeLayerReferences(const project::LayerRedirectionMap& newIdentifiers) {
    const std::vector<PropertyManager*> holders = LayerReferenceHolders(*record_);
    // Every new identifier is parsed before any reference changes, so that a bad text leaves the
    // effect as it was instead of half redirected.
    std::vector<std::pair<PropertyManager*, KtID>> changes;
    for (PropertyManager* holder : holders) {
        const auto found = newIdentifiers.find(LayerReference(*holder).ToStdString());
        if (found != newIdentifiers.end())
            changes.emplace_back(holder, KtID(found->second));
    }
    for (auto& [holder, identifier] : changes)
        holder->SetStaticValue("layerID", identifier);
}

// A reference stays only if its text is in validLayers, so an empty set clears the reference of
// every holder.
void Particle3DEffect::ClearInvalidLayerReferences(const project::LayerValidSet& validLayers) {
    for (PropertyManager* holder : LayerReferenceHolders(*record_)) {
        if (validLayers.find(LayerReference(*holder).ToStdString()) == validLayers.end()) {
            // Clears a copy and stores it with SetStaticValue, so that the change passes through
            // the property manager.
            KtID cleared = LayerReference(*holder);
            cleared.Clear();
            holder->SetStaticValue("layerID", cleared);
        }
    }
}

// True if a holder refers to the layer itself or to a layer below it. For a reference to layer A
// with parent B and grandparent C, asking for A matches directly, B matches as the parent, and C
// is left to IsAncestorOfReferencedLayer.
bool Particle3DEffect::IsLayerReferenced(const std::shared_ptr<project::CompositionAsset>& composition,
                                         const KtID& layer) const {
    for (PropertyManager* holder : LayerReferenceHolders(*record_)) {
        const KtID& reference = LayerReference(*holder);
        if (reference == layer)
            return true;
        // Without a composition no parents can be looked up, so only direct references count.
        if (reference.IsNull() || !composition)
            continue;
        const project::LayerPtr referenced = composition->FindLayerByID(reference);
        // A layer that is not found or has no parent cannot lie below the one asked for; the next
        // holder is tried.
        if (!referenced || !referenced->HasParentLayer())
            continue;
        if (referenced->ParentLayerID() == layer ||
            IsAncestorOfReferencedLayer(composition, referenced->ParentLayerID(), layer))
            return true;
    }
    return false;
}

bool Particle3DEffect::IsTextureListReferenced(const KtID& textureList) const {
    bool referenced = false;
    // The walk has no early end here, so the result is joined with "or" to keep a match found
    // earlier; once it is true, the later texture lists are not asked.
    detail::ForEachRenderedParticleSystem(record_->EmitterSystems, [&](const ParticleSystemPtr& system) {
        referenced = referenced || system->TextureList()->ID() == textureList;
    });
    return referenced;
}

// Counts with the same walk that IsTextureListReferenced uses, so both see the same particle
// systems.
std::uint64_t Particle3DEffect::TotalRenderedParticleSystems() const {
    std::uint64_t count = 0;
    detail::ForEachRenderedParticleSystem(record_->EmitterSystems,
                                          [&](const ParticleSystemPtr&) { ++count; });
    return count;
}

// The same paths list goes to each emitter system in turn, so what one changes in it is seen by
// the next.
void Particle3DEffect::ReloadTextureDimensions(kcore::KtList<std::wstring>& paths) {
    for (const EmitterSystemPtr& emitter : record_->EmitterSystems)
        emitter->ReloadTextureDimensions(paths);
}

} // namespace oxel::pyrel

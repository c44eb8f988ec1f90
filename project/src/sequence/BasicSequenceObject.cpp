/*
 * Keeps a clip's state in one SequenceObjectData record and supplies the copying, XML and editing
 * that the clip kinds share. Plain setters write the record and then raise the clip's revision.
 * LinkParts hangs the revision nodes of the properties, effects and transitions below the clip's
 * node, so a change inside a part climbs to the clip as well. The kind reported by Type() picks
 * the tag and the required properties from ClipKinds. The copy factories duplicate the record
 * first and then call Detach or BecomeKept, which replace the parts with copies.
 */
#include <project/BasicSequenceObject.h>

#include <project/EditorSequence.h>
#include <project/EffectsHelper.h>
#include <project/Exceptions.h>
#include <project/PropertyKeys.h>
#include <project/Transition.h>
#include <project/XmlHelpers.h>

#include "layers/LayerKinds.h"
#include "sequence/ClipKinds.h"
#include "sequence/SequenceObjectData.h"
#include <project/ListEdits.h>

#include <QDomDocument>
#include <QDomElement>

#include <boost/variant/get.hpp>

#include <stdexcept>
#include <utility>

namespace oxel::project {

using kcore::KtID;

namespace {
// Written into each clip element and passed to ReadVersion as the limit when one is read.
constexpr unsigned kHighestVersion = 0;

const QString kInTrans = QStringLiteral("InTrans");
const QString kOutTrans = QStringLiteral("OutTrans");

// Builds the record inside the constructor's initializer list, so a missing asset throws before
// the clip exists. The sequence may be null, which leaves sequenceId at its default. The property
// manager starts empty; the derived constructor adds the properties of its kind.
std::unique_ptr<SequenceObjectData> NewRecord(const std::shared_ptr<AbstractAsset>& asset,
                                              const EditorSequencePtr& sequence) {
    if (!asset)
        throw std::invalid_argument("A clip needs an asset");
    auto record = std::make_unique<SequenceObjectData>();
    record->id = KtID::Generate();
    if (sequence)
        record->sequenceId = sequence->ID();
    record->properties = PropertyManager::Create();
    record->name = asset->Name();
    record->asset = ClipAssetLink(asset);
    return record;
}
} // namespace

BasicSequenceObject::BasicSequenceObject(const std::shared_ptr<AbstractAsset>& asset,
                                         const EditorSequencePtr& sequence)
    : data_(NewRecord(asset, sequence)) {
    LinkParts();
}

// Starting point for reading from XML: no ID is generated here because ReadElement takes it from
// the element.
BasicSequenceObject::BasicSequenceObject() : data_(std::make_unique<SequenceObjectData>()) {
    data_->properties = PropertyManager::Create();
    LinkParts();
}

// Copies the record with its ID. A caller that wants an independent clip has to follow with
// Detach, one that wants a kept image with BecomeKept.
BasicSequenceObject::BasicSequenceObject(const BasicSequenceObject& other)
    : AbstractSequenceObject(other), data_(std::make_unique<SequenceObjectData>(*other.data_)) {}

BasicSequenceObject::~BasicSequenceObject() = default;

// Takes over the other clip's content by swapping records. The other clip is left holding this
// one's former record, so it should be a temporary, as the by-value argument of AudioObject's
// assignment is.
void BasicSequenceObject::AssignKeepingID(BasicSequenceObject& other) {
    // Saved before the swap, after which this record belongs to the other clip. The ID has to
    // survive because a sequence's clip index files the clip under it.
    const KtID own = data_->id;
    std::swap(data_, other.data_);
    data_->id = own;
    // The parts that came with the record are not yet linked to this clip's revision node.
    LinkParts();
    RaiseRevision();
}

// Turns a fresh copy into a clip of its own: new ID, no track, no linked clip, and its own
// properties, effects and, on request, fades. It works on the record in place, so calling it on
// the source itself would cut that clip loose.
void BasicSequenceObject::Detach(bool withTransitions) {
    SequenceObjectData& record = *data_;
    // Generated first, because the fades and effects below are pointed at this ID.
    record.id = KtID::Generate();
    record.parentTrackId = KtID();
    record.linkedObjectId = KtID();
    // Both slots are emptied here, so a transition that does not qualify below simply leaves its
    // slot empty.
    const TransitionPtr incoming = std::exchange(record.incoming, nullptr);
    const TransitionPtr outgoing = std::exchange(record.outgoing, nullptr);
    // Only fades go with the clip: a transition joining it to a neighbour belongs to both. A fade
    // whose plug-in is gone cannot be copied, and the copy's slot stays empty.
    if (withTransitions && incoming && incoming->FromObject().IsNull()) {
        // The copied fade must name the new clip as the one it leads into; the source's ID would
        // still be in it otherwise.
        if ((record.incoming = Transition::Copy(incoming)))
            record.incoming->SetToObject(record.id);
    }
    // Mirror of the case above: an outgoing transition without a following clip is a fade out.
    if (withTransitions && outgoing && outgoing->ToObject().IsNull()) {
        if ((record.outgoing = Transition::Copy(outgoing)))
            record.outgoing->SetFromObject(record.id);
    }
    record.properties = PropertyManager::Copy(*record.properties);
    EffectInstanceList effects;
    for (const EffectInstancePtr& effect : record.effects) {
        // An effect whose plug-in is gone has nothing to copy from; the chain never holds an empty
        // entry that a renderer would have to step over.
        if (EffectInstancePtr copy = EffectInstance::Copy(effect)) {
            // Effects carry the IDs of their clip and sequence, and the copy's clip ID is the new
            // one.
            copy->SetParent(record.id, record.sequenceId);
            effects.Append(std::move(copy));
        }
    }
    // Assigned after the loop, which is still walking the old list.
    record.effects = std::move(effects);
    LinkParts();
    RaiseRevision();
}

namespace {
// An empty slot stays empty, so the caller need not test for it.
TransitionPtr KeepTransition(const TransitionPtr& source, EffectCopy how) {
    return source ? Transition::Keep(*source, how) : nullptr;
}
} // namespace

// Gives a copy its own parts while leaving its ID, track and linked clip as they were. Unlike
// Detach it keeps transitions to neighbours as well as fades, and it does not raise the revision.
void BasicSequenceObject::BecomeKept(EffectCopy effects) {
    SequenceObjectData& record = *data_;
    // Sets the link from the asset's ID and type alone, the same state a clip has after being read
    // from XML. LinkAsset can connect it to a list again.
    record.asset.SetStored(record.asset.ID(), record.asset.Type());
    record.incoming = KeepTransition(record.incoming, effects);
    record.outgoing = KeepTransition(record.outgoing, effects);
    record.properties = PropertyManager::Copy(*record.properties);
    // Collected in a separate list; null entries, and effects for which Keep returns null, are
    // dropped.
    EffectInstanceList kept;
    for (const EffectInstancePtr& effect : record.effects)
        if (effect)
            if (EffectInstancePtr copy = EffectInstance::Keep(*effect, effects))
                kept.Append(std::move(copy));
    record.effects = std::move(kept);
    LinkParts();
}

// --- XML ----------------------------------------------------------------------------------------

void BasicSequenceObject::WriteElement(void* docPointer, void* parentPointer, bool withTransitions) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    // The pointer arrives as void, so no conversion from a derived class takes place. The caller
    // must pass the address of a QDomNode, not of a QDomDocument or QDomElement.
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    const SequenceObjectData& record = *data_;
    const ObjectType kind = Type();

    QDomElement element = doc.createElement(ClipTag(kind));
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), record.id);
    xml::WriteIDElement(doc, element, QStringLiteral("SequenceID"), record.sequenceId);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), record.name);
    xml::WriteIDElement(doc, element, QStringLiteral("AssetID"), record.asset.ID());
    xml::AppendEnumElement(doc, element, QStringLiteral("AssetType"), record.asset.Type());
    xml::AppendIntElement(doc, element, QStringLiteral("AssetInstanceStart"), record.assetInstanceStart);
    xml::AppendIntElement(doc, element, QStringLiteral("StartFrame"), record.startFrame);
    xml::AppendIntElement(doc, element, QStringLiteral("EndFrame"), record.endFrame);
    if (kind == ObjectType_Audio)
        xml::AppendBoolElement(doc, element, QStringLiteral("Muted"), record.muted);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentTrackID"), record.parentTrackId);
    xml::WriteIDElement(doc, element, QStringLiteral("LinkedObjectID"), record.linkedObjectId);
    record.properties->Serialize(&doc, &element);
    EffectsHelper::SerializeEffects(&doc, &element, record.effects);
    if (withTransitions) {
        // The incoming side asks for the reference form and the outgoing side for the full one. On
        // reading, a reference is resolved through the outgoing transition of the clip it names,
        // so both neighbours end up sharing one Transition.
        EffectsHelper::SerializeTransition(&doc, &element, kInTrans, record.incoming, true);
        EffectsHelper::SerializeTransition(&doc, &element, kOutTrans, record.outgoing, false);
    }
}

// Text of a single clip without its transitions, since a reference to a neighbour could not be
// resolved from the fragment alone.
std::wstring BasicSequenceObject::FragmentText() const {
    QDomDocument doc;
    // Gives the address of the QDomNode base, as WriteElement expects behind its void pointer.
    QDomNode& root = doc;
    WriteElement(&doc, &root, false);
    return xml::ToWString(xml::DocumentText(doc));
}

// Fills the record from an element of the clip's own kind. The list is the track's clips and
// serves to find the neighbour of a referenced transition; with a null list the transitions are
// not read.
void BasicSequenceObject::ReadElement(const void* elementPointer,
                                      const std::shared_ptr<AbstractPluginManager>& plugins,
                                      SequenceObjectList* list) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    const ObjectType kind = Type();
    // Checked before the record is touched, so an element of the other clip kind does not get its
    // values mixed in.
    xml::CheckTagName(element, ClipTag(kind));
    xml::ReadVersion(element, kHighestVersion);

    SequenceObjectData& record = *data_;
    xml::ReadIDElement(element, QStringLiteral("ID"), record.id);
    xml::ReadIDElement(element, QStringLiteral("SequenceID"), record.sequenceId);
    xml::ReadNameElement(element, QStringLiteral("Name"), record.name);
    KtID assetId;
    xml::ReadIDElement(element, QStringLiteral("AssetID"), assetId);
    project::AssetType assetType = project::AssetType::MediaAsset;
    xml::ReadEnumElement(element, QStringLiteral("AssetType"), assetType);
    record.asset.SetStored(assetId, assetType);
    xml::ReadIntElement(element, QStringLiteral("AssetInstanceStart"), record.assetInstanceStart);
    xml::ReadIntElement(element, QStringLiteral("StartFrame"), record.startFrame);
    xml::ReadIntElement(element, QStringLiteral("EndFrame"), record.endFrame);
    if (kind == ObjectType_Audio)
        xml::ReadBoolElement(element, QStringLiteral("Muted"), record.muted);
    xml::ReadIDElement(element, QStringLiteral("ParentTrackID"), record.parentTrackId);
    xml::ReadIDElement(element, QStringLiteral("LinkedObjectID"), record.linkedObjectId);

    // A new manager, so the clip holds just what the element supplies.
    record.properties = PropertyManager::Create();
    const QDomElement properties = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!properties.isNull())
        record.properties->Deserialize(static_cast<const void*>(&properties));

    EffectsHelper::DeserializeEffects(&element, record.effects, plugins);
    // A reference finds its transition only if the preceding clip is already in the list;
    // otherwise the slot stays empty. Clips therefore have to be added to the list as they are
    // read.
    if (list) {
        EffectsHelper::DeserializeTransition(&element, kInTrans, plugins, record.incoming, list);
        EffectsHelper::DeserializeTransition(&element, kOutTrans, plugins, record.outgoing, list);
    }
    // Must follow Deserialize: it checks for the keys of this kind, which getters such as Speed
    // rely on later.
    RequireProperties(*record.properties, ClipPropertyKeys(kind));
    LinkParts();
    RaiseRevision();
}

void BasicSequenceObject::ReadFragment(const std::wstring& text,
                                       const std::shared_ptr<AbstractPluginManager>& plugins) {
    QDomDocument doc;
    // A text that does not parse leaves a null element, which the tag check refuses.
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement element = doc.documentElement();
    ReadElement(&element, plugins, nullptr);
}

// --- plain fields -------------------------------------------------------------------------------

const KtID& BasicSequenceObject::ID() const {
    return data_->id;
}
const std::wstring& BasicSequenceObject::Name() const {
    return data_->name;
}
void BasicSequenceObject::SetName(const std::wstring& name) {
    data_->name = name;
    RaiseRevision();
}
const KtID& BasicSequenceObject::AssetID() const {
    return data_->asset.ID();
}
project::AssetType BasicSequenceObject::AssetType() const {
    return data_->asset.Type();
}
int BasicSequenceObject::AssetInstanceStart() const {
    return data_->assetInstanceStart;
}
void BasicSequenceObject::SetAssetInstanceStart(int frame) {
    data_->assetInstanceStart = frame;
    RaiseRevision();
}
// Last asset frame used, inclusive. With an instance start of 10 and a clip from 100 to 150, the
// length is 50 and the result is 59. An empty clip gives the frame before its start.
int BasicSequenceObject::AssetInstanceEnd() const {
    return AssetInstanceStart() + Length() - 1;
}
const KtID& BasicSequenceObject::ParentSequenceID() const {
    return data_->sequenceId;
}
PropertyManager& BasicSequenceObject::Properties() {
    return *data_->properties;
}
const PropertyManager& BasicSequenceObject::Properties() const {
    return *data_->properties;
}
std::shared_ptr<AbstractAsset> BasicSequenceObject::Asset(const AssetList& assets) const {
    return data_->asset.Resolve(assets);
}
int BasicSequenceObject::StartFrame() const {
    return data_->startFrame;
}
// Leaves the end frame alone, so this trims the clip: moving the start of a clip at 100 to 150 up
// to 120 shortens it from 50 to 30. Shifting a clip takes both setters.
void BasicSequenceObject::SetStartFrame(int frame) {
    data_->startFrame = frame;
    RaiseRevision();
}
int BasicSequenceObject::EndFrame() const {
    return data_->endFrame;
}
void BasicSequenceObject::SetEndFrame(int frame) {
    data_->endFrame = frame;
    RaiseRevision();
}
// The end frame is exclusive: a clip from 100 to 150 covers 50 frames.
int BasicSequenceObject::Length() const {
    return EndFrame() - StartFrame();
}
// The entries can be edited, but the list itself is const; changes to it go through the methods
// below.
const EffectInstanceList& BasicSequenceObject::Effects() {
    return data_->effects;
}
ConstPtrView<EffectInstanceList> BasicSequenceObject::Effects() const {
    return ConstPtrView<EffectInstanceList>(data_->effects);
}
void BasicSequenceObject::AddEffect(const EffectInstancePtr& item) {
    // The list edits call no RaiseRevision themselves. They hand the clip's revision node to
    // edits::OwnedBy together with the list, which is why the list should not be changed directly.
    edits::OwnedBy(data_->effects, RevisionNodeOf()).Add(item);
}
void BasicSequenceObject::InsertEffect(std::size_t index, const EffectInstancePtr& item) {
    edits::OwnedBy(data_->effects, RevisionNodeOf()).Insert(index, item);
}
bool BasicSequenceObject::RemoveEffect(const EffectInstancePtr& item) {
    return edits::OwnedBy(data_->effects, RevisionNodeOf()).Remove(item);
}
EffectInstancePtr BasicSequenceObject::RemoveEffectAt(std::size_t index) {
    return edits::OwnedBy(data_->effects, RevisionNodeOf()).RemoveAt(index);
}
void BasicSequenceObject::MoveEffect(std::size_t from, std::size_t to) {
    edits::OwnedBy(data_->effects, RevisionNodeOf()).Move(from, to);
}
EffectInstancePtr BasicSequenceObject::ReplaceEffect(std::size_t index, const EffectInstancePtr& item) {
    return edits::OwnedBy(data_->effects, RevisionNodeOf()).Replace(index, item);
}
void BasicSequenceObject::SetEffects(const EffectInstanceList& items) {
    edits::OwnedBy(data_->effects, RevisionNodeOf()).Set(items);
}
// Must run again whenever the record or one of its parts is replaced, or changes in the new parts
// would not reach the clip's revision. The property manager is required to exist; the transitions
// may be empty.
void BasicSequenceObject::LinkParts() const {
    LinkBelow(data_->properties->RevisionNodeOf());
    edits::OwnedBy(data_->effects, RevisionNodeOf()).LinkAll();
    if (data_->incoming)
        LinkBelow(data_->incoming->RevisionNodeOf());
    if (data_->outgoing)
        LinkBelow(data_->outgoing->RevisionNodeOf());
}
void BasicSequenceObject::LinkAsset(const AssetList& assets) {
    data_->asset.Link(assets);
}
double BasicSequenceObject::Speed() const {
    // Reads the static value, which must be a double; boost::get throws if the property holds
    // another type.
    return boost::get<double>(data_->properties->StaticValue(keys::kSpeed));
}
void BasicSequenceObject::SetSpeed(double speed) {
    data_->properties->SetStaticValue(keys::kSpeed, speed);
    RaiseRevision();
}
const KtID& BasicSequenceObject::ParentTrackID() const {
    return data_->parentTrackId;
}
void BasicSequenceObject::SetParentTrackID(const KtID& id) {
    data_->parentTrackId = id;
    RaiseRevision();
}
// Stores a default KtID, the same mark for "on no track" that Detach uses.
void BasicSequenceObject::ClearParentTrackID() {
    data_->parentTrackId = KtID();
    RaiseRevision();
}
const KtID& BasicSequenceObject::LinkedObjectID() const {
    return data_->linkedObjectId;
}
void BasicSequenceObject::SetLinkedObjectID(const KtID& id) {
    data_->linkedObjectId = id;
    RaiseRevision();
}
void BasicSequenceObject::ClearLinkedObject() {
    data_->linkedObjectId = KtID();
    RaiseRevision();
}
const TransitionPtr& BasicSequenceObject::IncomingTransition() {
    return data_->incoming;
}
std::shared_ptr<const Transition> BasicSequenceObject::IncomingTransition() const {
    return data_->incoming;
}
// Null empties the slot. The clip IDs stored in the transition are not changed here, so the caller
// sets them, as Detach does for copied fades.
void BasicSequenceObject::SetIncomingTransition(const TransitionPtr& transition) {
    data_->incoming = transition;
    if (transition)
        LinkBelow(transition->RevisionNodeOf());
    RaiseRevision();
}
void BasicSequenceObject::ClearIncomingTransition() {
    data_->incoming.reset();
    RaiseRevision();
}
const TransitionPtr& BasicSequenceObject::OutgoingTransition() {
    return data_->outgoing;
}
std::shared_ptr<const Transition> BasicSequenceObject::OutgoingTransition() const {
    return data_->outgoing;
}
// Handles its slot as SetIncomingTransition does; a transition joining two clips has to be set on
// both of them.
void BasicSequenceObject::SetOutgoingTransition(const TransitionPtr& transition) {
    data_->outgoing = transition;
    if (transition)
        LinkBelow(transition->RevisionNodeOf());
    RaiseRevision();
}
void BasicSequenceObject::ClearOutgoingTransition() {
    data_->outgoing.reset();
    RaiseRevision();
}

} // namespace oxel::project

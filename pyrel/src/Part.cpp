/*
 * Holds the identity, parent and properties shared by the parts of an effect, and writes and reads
 * them as a base element nested in the element of the concrete kind. Setters raise the revision
 * themselves, and the property manager's revision node is linked below the part, so each place
 * that installs another manager has to link it again.
 */
#include <pyrel/Part.h>

#include "ElementReading.h"
#include "ElementSupport.h"

#include <project/PropertyManager.h>

namespace oxel::pyrel {

struct Part::PartRecord {
    // Made for every new record, so a copied part starts with an ID of its own.
    kcore::KtID ID = kcore::KtID::Generate();
    kcore::KtID ParentID;
    project::PropertyManagerPtr Animation;
};

Part::Part() : record_(std::make_unique<PartRecord>()) {
    record_->Animation = project::PropertyManager::Create();
    LinkBelow(record_->Animation->RevisionNodeOf());
}

// Parent ID and properties come from the source, the properties as a copy; the ID doesn't.
Part::Part(const Part& source) : Revisioned(source), record_(std::make_unique<PartRecord>()) {
    record_->ParentID = source.record_->ParentID;
    record_->Animation = project::PropertyManager::Copy(source.record_->Animation);
    LinkBelow(record_->Animation->RevisionNodeOf());
}

Part::~Part() = default;

const kcore::KtID& Part::ID() const {
    return record_->ID;
}
const kcore::KtID& Part::ParentID() const {
    return record_->ParentID;
}
void Part::SetParentID(const kcore::KtID& parentID) {
    record_->ParentID = parentID;
    RaiseRevision();
}
void Part::ClearParentID() {
    record_->ParentID.Clear();
    RaiseRevision();
}
project::PropertyManager& Part::Animation() {
    return *record_->Animation;
}
const project::PropertyManager& Part::Animation() const {
    return *record_->Animation;
}

// Unlike SetParentID, this leaves the revision as it is.
void Part::RestoreIdentity(const kcore::KtID& id, const kcore::KtID& parentID) {
    record_->ID = id;
    record_->ParentID = parentID;
}
void Part::ReplaceAnimation(project::PropertyManagerPtr animation) {
    record_->Animation = std::move(animation);
    // The new manager has its own revision node, which the earlier link doesn't cover.
    LinkBelow(record_->Animation->RevisionNodeOf());
}
const project::PropertyManagerPtr& Part::SharedAnimation() const {
    return record_->Animation;
}

NamedPart::NamedPart(std::wstring name) : name_(std::move(name)) {}

const std::wstring& NamedPart::Name() const {
    return name_;
}
void NamedPart::SetName(const std::wstring& name) {
    name_ = name;
    RaiseRevision();
}

// The untyped pointers must be a QDomDocument and a QDomNode, since the casts check nothing. The
// version given belongs to the kind's element; the base element has version 0.
void Part::SerializeKind(void* doc, void* parent, const char* kindTag, unsigned kindVersion,
                         const char* baseTag) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement kind =
        detail::AppendVersionedElement(document, *static_cast<QDomNode*>(parent), kindTag, kindVersion);
    QDomElement base = detail::AppendVersionedElement(document, kind, baseTag, 0);
    detail::WriteIdentity(document, base, record_->ID, record_->ParentID);
    detail::WriteProperties(document, base, *record_->Animation);
}

void Part::ReadKindElement(const void* element, const char* kindTag, const char* baseTag) {
    const QDomElement& kind = *static_cast<const QDomElement*>(element);
    // Kept so that the properties read can be held against those the constructors declared.
    const project::PropertyManagerPtr declared = record_->Animation;
    record_->Animation = project::PropertyManager::Create();
    detail::CheckElement(kind, kindTag, 0);
    const QDomElement base = kind.firstChildElement(QString::fromLatin1(baseTag));
    // Without a base element the part keeps its IDs, and the check below meets an empty manager.
    if (!base.isNull()) {
        detail::CheckElement(base, baseTag, 0);
        record_->ID = detail::ReadID(base, "ID");
        record_->ParentID = detail::ReadID(base, "ParentID");
        record_->Animation = detail::ReadProperties(base);
    }
    detail::RequireProperties(*record_->Animation, *declared);
    LinkBelow(record_->Animation->RevisionNodeOf());
}

} // namespace oxel::pyrel

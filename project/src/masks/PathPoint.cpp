/*
 * Keeps one point of a motion path: its identity, its owner's ID, two flags and a property manager
 * holding the position and both handles. A point comes from coordinates, from a stored XML element
 * or from another point, and each of these routes ends by linking the manager's revision node
 * below the point's own. The setters for plain fields raise the revision themselves, since those
 * fields live outside the manager. Serialize writes the same element names that the reading
 * constructor looks up.
 */
#include <project/MotionPath.h>

#include "layers/LayerKinds.h"

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

using kcore::KtID;

struct PathPoint::PathPoint_Impl {
    KtID id;
    KtID parentPathId;
    // A new point starts linear yet unlocked; only a later SetLinear(true) couples the two flags.
    bool linear = true;
    bool locked = false;
    PropertyManagerPtr animation;
};

namespace {
// The same three keys that the coordinate constructor creates; a point read from XML is checked
// against them.
const char* const kPointKeys[] = {keys::kPosition, keys::kLeftHandle, keys::kRightHandle};
}

PathPoint::PathPoint(float x, float y, const KtID& parentPathID) : impl_(std::make_unique<PathPoint_Impl>()) {
    impl_->id = KtID::Generate();
    impl_->parentPathId = parentPathID;
    impl_->animation = PropertyManager::Create();
    CreateProperties(*impl_->animation,
                     {
                         {keys::kPosition, KtPoint2_32f(x, y), PropertyManager::Animatable, false},
                         {keys::kLeftHandle, KtVector2_32f(0, 0), PropertyManager::Animatable, false},
                         {keys::kRightHandle, KtVector2_32f(0, 0), PropertyManager::Animatable, false},
                     });
    LinkBelow(impl_->animation->RevisionNodeOf());
}

// Copies the fields as they are, including the ID and the pointer to the manager, and links no
// revision node. Copy completes the job.
PathPoint::PathPoint(const PathPoint& other)
    : Revisioned(), impl_(std::make_unique<PathPoint_Impl>(*other.impl_)) {}

// elementPointer must address a QDomElement, because the cast from void is unchecked.
PathPoint::PathPoint(const void* elementPointer, Deserializer) : impl_(std::make_unique<PathPoint_Impl>()) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("Point"));
    xml::ReadVersion(element, 0);
    xml::ReadIDElement(element, QStringLiteral("ID"), impl_->id);
    xml::ReadBoolElement(element, QStringLiteral("Linear"), impl_->linear);
    xml::ReadBoolElement(element, QStringLiteral("Locked"), impl_->locked);
    // The stored owner, not the enclosing path: the file says which path the point belongs to.
    xml::ReadIDElement(element, QStringLiteral("ParentPathID"), impl_->parentPathId);
    impl_->animation = PropertyManager::Create();
    const QDomElement properties = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!properties.isNull())
        impl_->animation->Deserialize(&properties);
    // Runs even when the element had no PropertyManager child and the manager is still freshly
    // created.
    RequireProperties(*impl_->animation, kPointKeys);
    LinkBelow(impl_->animation->RevisionNodeOf());
}

PathPoint::~PathPoint() = default;

PathPointPtr PathPoint::Create(float x, float y, const KtID& parentPathID) {
    return PathPointPtr(new PathPoint(x, y, parentPathID));
}

PathPointPtr PathPoint::Copy(const ConstPathPointPtr& point) {
    PathPointPtr copy(new PathPoint(*point));
    // The copy gets its own ID and manager but keeps the parent path ID; a caller moving it to
    // another path must set that.
    copy->impl_->id = KtID::Generate();
    copy->impl_->animation = PropertyManager::Copy(*point->impl_->animation);
    // Must follow the replacement above, so that the node linked is the new manager's.
    copy->LinkBelow(copy->impl_->animation->RevisionNodeOf());
    return copy;
}

const KtID& PathPoint::ID() const {
    return impl_->id;
}
const KtID& PathPoint::ParentPathID() const {
    return impl_->parentPathId;
}
void PathPoint::SetParentPathID(const KtID& path) {
    impl_->parentPathId = path;
    RaiseRevision();
}
PropertyManager& PathPoint::Animation() {
    return *impl_->animation;
}
const PropertyManager& PathPoint::Animation() const {
    return *impl_->animation;
}
bool PathPoint::IsLinear() const {
    return impl_->linear;
}
// Turning linear on also locks the point, but turning it off leaves the lock: SetLinear(true) then
// SetLinear(false) ends with locked still true.
void PathPoint::SetLinear(bool linear) {
    impl_->linear = linear;
    if (linear)
        impl_->locked = true;
    RaiseRevision();
}
bool PathPoint::IsLocked() const {
    return impl_->locked;
}
void PathPoint::SetLocked(bool locked) {
    impl_->locked = locked;
    RaiseRevision();
}

void PathPoint::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("Point"));
    // QDom elements are handles to shared nodes, so children added after this still land in the
    // document.
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::AppendBoolElement(doc, element, QStringLiteral("Linear"), impl_->linear);
    xml::AppendBoolElement(doc, element, QStringLiteral("Locked"), impl_->locked);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentPathID"), impl_->parentPathId);
    impl_->animation->Serialize(&doc, &element);
}

} // namespace oxel::project

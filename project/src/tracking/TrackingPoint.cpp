/*
 * Holds one tracking point: its identity, its visibility and a property manager with five
 * two-dimensional values for the feature and its search area. A point is built from a position and
 * sizes, copied, or read from XML, and in each case its property manager's revision node is linked
 * below its own. The owning tracker is known only by ID, which has to be set again when a point
 * moves to another tracker.
 */
#include <project/TrackingPoint.h>

#include <project/Exceptions.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

namespace {

// The element version this code writes and the highest it reads.
constexpr unsigned kHighestVersion = 0;

// Created in this order; a point read from a file must hold all five.
constexpr const char* kPropertyNames[] = {keys::kFeaturePosition, keys::kFeatureDimensions,
                                          keys::kFeatureOffset, keys::kSearchPosition,
                                          keys::kSearchDimensions};
} // namespace

// The false default of visible is only a starting value: a new point sets it to true, and a point
// read from a file takes it from its element.
struct TrackingPoint::TrackingPoint_Impl {
    kcore::KtID id;
    TrackingPointType type = Primary;
    kcore::KtID parentTrackerID;
    bool visible = false;
    PropertyManagerPtr animation;
};

// Feature and search areas start as squares. With featureSize 20 and searchSize 40 the dimensions
// become (20, 20) and (40, 40), while the feature offset and search position start at (0, 0).
TrackingPoint::TrackingPoint(TrackingPointType type, const kcore::KtID& parentTrackerID,
                             const kcore::KtPoint<2, float>& position, float featureSize, float searchSize)
    : impl_(std::make_unique<TrackingPoint_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->type = type;
    impl_->parentTrackerID = parentTrackerID;
    impl_->visible = true;
    impl_->animation = PropertyManager::Create();
    // Values, types and kPropertyNames run in parallel, so a change of order in one must be made
    // in all three. Index 1, for example, is the feature dimensions: a featureSize square of type
    // StaticSwitch.
    const KtPoint2_32f values[] = {position, KtPoint2_32f(featureSize, featureSize), KtPoint2_32f(0, 0),
                                   KtPoint2_32f(0, 0), KtPoint2_32f(searchSize, searchSize)};
    const PropertyManager::Type types[] = {PropertyManager::Animatable, PropertyManager::StaticSwitch,
                                           PropertyManager::Animatable, PropertyManager::StaticSwitch,
                                           PropertyManager::StaticSwitch};
    // The bound must match the length of the three arrays.
    for (int i = 0; i < 5; ++i) {
        const std::int32_t result = impl_->animation->CreateProperty(kPropertyNames[i], values[i], types[i]);
        if (result != PropertyManager::kCreated)
            throw ProjectException(result, "");
    }
    LinkBelow(impl_->animation->RevisionNodeOf());
}

// elementName is the tag the caller expects, and the element must carry it. The point's type is
// read from its own child element and is not derived from that tag.
TrackingPoint::TrackingPoint(const void* elementPointer, const std::string& elementName)
    : impl_(std::make_unique<TrackingPoint_Impl>()) {
    const QDomElement& e = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(e, QString::fromStdString(elementName));
    xml::ReadVersion(e, kHighestVersion);
    xml::ReadIDElement(e, QStringLiteral("ID"), impl_->id);
    xml::ReadEnumElement(e, QStringLiteral("Type"), impl_->type);
    xml::ReadBoolElement(e, QStringLiteral("Visible"), impl_->visible);
    xml::ReadIDElement(e, QStringLiteral("ParentTrackerID"), impl_->parentTrackerID);
    impl_->animation = PropertyManager::Create();
    const QDomElement properties = e.firstChildElement(QStringLiteral("PropertyManager"));
    // A missing element is not rejected here. The manager stays as created, and the check below
    // throws for the first property it lacks.
    if (!properties.isNull())
        impl_->animation->Deserialize(static_cast<const void*>(&properties));
    for (const char* name : kPropertyNames)
        if (!impl_->animation->HasProperty(name))
            throw ProjectException(9, name);
    LinkBelow(impl_->animation->RevisionNodeOf());
}

// Copies the pointer to the property manager and not its contents, so source and copy share one
// animation until Copy replaces it.
TrackingPoint::TrackingPoint(const TrackingPoint& other)
    : Revisioned(), impl_(std::make_unique<TrackingPoint_Impl>(*other.impl_)) {}

TrackingPoint::~TrackingPoint() = default;

TrackingPointPtr TrackingPoint::Copy(const TrackingPointPtr& point) {
    // Lets a tracker with an absent point be copied without a test of its own.
    if (!point)
        return nullptr;
    TrackingPointPtr copy(new TrackingPoint(*point));
    copy->impl_->id = kcore::KtID::Generate();
    // The manager is duplicated before linking, so that the copy is linked to its own animation
    // and not to the source's.
    copy->impl_->animation = PropertyManager::Copy(*point->impl_->animation);
    copy->LinkBelow(copy->impl_->animation->RevisionNodeOf());
    // The parent tracker ID is still the source's; Tracker::Copy sets the new one.
    return copy;
}

const kcore::KtID& TrackingPoint::ID() const {
    return impl_->id;
}
TrackingPoint::TrackingPointType TrackingPoint::Type() const {
    return impl_->type;
}
// Edits made through this reference do not pass through the point's setters. The link made at
// construction is what ties the manager's revision to the point's.
PropertyManager& TrackingPoint::Animation() {
    return *impl_->animation;
}
const PropertyManager& TrackingPoint::Animation() const {
    return *impl_->animation;
}
bool TrackingPoint::IsVisible() const {
    return impl_->visible;
}
void TrackingPoint::SetVisible(bool visible) {
    impl_->visible = visible;
    RaiseRevision();
}
const kcore::KtID& TrackingPoint::ParentTrackerID() const {
    return impl_->parentTrackerID;
}
// Changes only the stored ID; it does not add the point to that tracker.
void TrackingPoint::SetParentTrackerID(const kcore::KtID& id) {
    impl_->parentTrackerID = id;
    RaiseRevision();
}

// elementName must be the name later given to the reading constructor, which compares it with the
// tag.
void TrackingPoint::Serialize(void* docPointer, void* parentPointer, const std::string& elementName) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    QDomElement element = doc.createElement(QString::fromStdString(elementName));
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::AppendEnumElement(doc, element, QStringLiteral("Type"), impl_->type);
    xml::AppendBoolElement(doc, element, QStringLiteral("Visible"), impl_->visible);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentTrackerID"), impl_->parentTrackerID);
    // The manager adds its own element under the point, where the reading constructor looks for a
    // child named PropertyManager.
    impl_->animation->Serialize(&doc, &element);
}

} // namespace oxel::project

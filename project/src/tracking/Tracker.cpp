/*
 * Holds the settings of one tracker together with its primary and secondary tracking points, and
 * turns them into XML and back. A tracker comes from Create, from Copy or from an element, and
 * each of these ends by linking the points' revision nodes below the tracker's own. The setters
 * store the value and raise the revision, and replacing a point links again. Either point can be
 * empty, so code that walks both tests each pointer first.
 */
#include <project/Tracker.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

namespace {

// The element version this code writes and the highest it reads.
constexpr unsigned kHighestVersion = 0;

// Both the reader and the writer use these element names. If one changes, points in existing files
// are no longer found, and the tracker loads with empty references instead of an error.
const QString kPrimary = QStringLiteral("Primary");
const QString kSecondary = QStringLiteral("Secondary");
} // namespace

// The defaults are what a newly created tracker starts with: one point, optical flow, and a
// transform on both position axes. Its two layer IDs stay default-constructed until a setter fills
// them.
struct Tracker::Tracker_Impl {
    kcore::KtID id;
    kcore::KtID parentLayerID;
    std::wstring name;
    TrackerType type = SinglePoint;
    TrackerMethod method = OpticalFlow;
    TrackerPurpose purpose = Transform;
    // A bit set of transform flags, combined with | and written to the file as one unsigned
    // decimal number.
    unsigned int transformationOptions = TransformPositionX | TransformPositionY;
    kcore::KtID destinationLayerID;
    TrackingPointPtr primary;
    TrackingPointPtr secondary;
};

// The tracker's ID is generated before the points are built because each point stores it as its
// parent. Both points get the same feature and search sizes and differ in type and position.
Tracker::Tracker(const std::wstring& name, const kcore::KtPoint<2, float>& primaryPosition,
                 const kcore::KtPoint<2, float>& secondaryPosition, float featureSize, float searchSize)
    : impl_(std::make_unique<Tracker_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = name;
    impl_->primary.reset(
        new TrackingPoint(TrackingPoint::Primary, impl_->id, primaryPosition, featureSize, searchSize));
    impl_->secondary.reset(
        new TrackingPoint(TrackingPoint::Secondary, impl_->id, secondaryPosition, featureSize, searchSize));
    // A new tracker has type SinglePoint, so the second point exists from the start but is hidden.
    impl_->secondary->SetVisible(false);
    LinkPoints();
}

// elementPointer must point to a QDomElement, since the cast from void cannot check it. The tag
// name and version are checked before any field is read.
Tracker::Tracker(const void* elementPointer, const Deserializer&) : impl_(std::make_unique<Tracker_Impl>()) {
    const QDomElement& e = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(e, QStringLiteral("Tracker"));
    xml::ReadVersion(e, kHighestVersion);
    xml::ReadIDElement(e, QStringLiteral("ID"), impl_->id);
    xml::ReadNameElement(e, QStringLiteral("Name"), impl_->name);
    xml::ReadIDElement(e, QStringLiteral("ParentLayerID"), impl_->parentLayerID);
    xml::ReadEnumElement(e, QStringLiteral("Type"), impl_->type);
    xml::ReadEnumElement(e, QStringLiteral("Method"), impl_->method);
    xml::ReadEnumElement(e, QStringLiteral("Purpose"), impl_->purpose);
    impl_->transformationOptions =
        xml::ParseUInt(xml::RequiredChild(e, QStringLiteral("TransformOptions")).text());
    xml::ReadIDElement(e, QStringLiteral("DestinationLayerID"), impl_->destinationLayerID);
    // A missing point leaves its reference empty.
    const auto readPoint = [&e](const QString& name) {
        // The point's constructor takes the address of this local element, which is valid only
        // during that call. It also receives the name to compare with the tag.
        const QDomElement element = e.firstChildElement(name);
        return element.isNull() ? nullptr : TrackingPointPtr(new TrackingPoint(&element, name.toStdString()));
    };
    impl_->primary = readPoint(kPrimary);
    impl_->secondary = readPoint(kSecondary);
    LinkPoints();
}

// The member-wise copy of the implementation shares both point pointers with the source, and the
// revision base starts fresh instead of being copied. Copy therefore has to replace the points and
// link them before the result can stand alone.
Tracker::Tracker(const Tracker& other) : Revisioned(), impl_(std::make_unique<Tracker_Impl>(*other.impl_)) {}

// Defaulted here because the implementation type is complete only in this source, and unique_ptr
// needs the complete type to delete it.
Tracker::~Tracker() = default;

TrackerPtr Tracker::Create(const std::wstring& name, const kcore::KtPoint<2, float>& primaryPosition,
                           const kcore::KtPoint<2, float>& secondaryPosition, float featureSize,
                           float searchSize) {
    return TrackerPtr(new Tracker(name, primaryPosition, secondaryPosition, featureSize, searchSize));
}

// Gives an independent tracker with the same settings and layer IDs but new IDs for itself and its
// points. tracker must not be null.
TrackerPtr Tracker::Copy(const TrackerPtr& tracker) {
    TrackerPtr copy(new Tracker(*tracker));
    copy->impl_->id = kcore::KtID::Generate();
    // Without these deep copies, moving a point of the copy would move it in the source as well.
    // An empty point stays empty.
    copy->impl_->primary = TrackingPoint::Copy(tracker->impl_->primary);
    copy->impl_->secondary = TrackingPoint::Copy(tracker->impl_->secondary);
    // The copied points still carry the source tracker's ID, so they are pointed at the new one,
    // which must already be generated.
    for (const TrackingPointPtr& point : {copy->impl_->primary, copy->impl_->secondary})
        if (point)
            point->SetParentTrackerID(copy->impl_->id);
    copy->LinkPoints();
    return copy;
}

const kcore::KtID& Tracker::ID() const {
    return impl_->id;
}
const std::wstring& Tracker::Name() const {
    return impl_->name;
}
// As in the other setters, the revision is raised even when the new value equals the old one.
void Tracker::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
Tracker::TrackerType Tracker::Type() const {
    return impl_->type;
}
void Tracker::SetType(TrackerType type) {
    impl_->type = type;
    RaiseRevision();
}
Tracker::TrackerMethod Tracker::Method() const {
    return impl_->method;
}
void Tracker::SetMethod(TrackerMethod method) {
    impl_->method = method;
    RaiseRevision();
}
Tracker::TrackerPurpose Tracker::Purpose() const {
    return impl_->purpose;
}
void Tracker::SetPurpose(TrackerPurpose purpose) {
    impl_->purpose = purpose;
    RaiseRevision();
}
unsigned int Tracker::TransformationOptions() const {
    return impl_->transformationOptions;
}
// The bits are stored as given, with no check for unknown flags.
void Tracker::SetTransformationOptions(unsigned int options) {
    impl_->transformationOptions = options;
    RaiseRevision();
}
const kcore::KtID& Tracker::DestinationLayerID() const {
    return impl_->destinationLayerID;
}
void Tracker::SetDestinationLayerID(const kcore::KtID& id) {
    impl_->destinationLayerID = id;
    RaiseRevision();
}
void Tracker::ClearDestinationLayerID() {
    impl_->destinationLayerID.Clear();
    RaiseRevision();
}
const kcore::KtID& Tracker::ParentLayerID() const {
    return impl_->parentLayerID;
}
void Tracker::SetParentLayerID(const kcore::KtID& id) {
    impl_->parentLayerID = id;
    RaiseRevision();
}
void Tracker::ClearParentLayerID() {
    impl_->parentLayerID.Clear();
    RaiseRevision();
}
// Returns a reference to the stored pointer, so a caller that keeps the reference sees a later
// replacement. Copy the pointer to hold on to the point itself.
const TrackingPointPtr& Tracker::PrimaryTrackingPoint() {
    return impl_->primary;
}
// A const tracker hands out its points as pointers to const, which keeps callers from editing them
// through it.
std::shared_ptr<const TrackingPoint> Tracker::PrimaryTrackingPoint() const {
    return impl_->primary;
}
const TrackingPointPtr& Tracker::SecondaryTrackingPoint() {
    return impl_->secondary;
}
std::shared_ptr<const TrackingPoint> Tracker::SecondaryTrackingPoint() const {
    return impl_->secondary;
}
// An empty pointer is accepted and clears the point. The parent tracker ID stored in the given
// point is left as it is.
void Tracker::SetPrimaryTrackingPoint(const TrackingPointPtr& point) {
    impl_->primary = point;
    LinkPoints();
    RaiseRevision();
}
void Tracker::SetSecondaryTrackingPoint(const TrackingPointPtr& point) {
    impl_->secondary = point;
    LinkPoints();
    RaiseRevision();
}
// Must run after any change to the point pointers, as a link belongs to the point object and not
// to the slot that holds it.
void Tracker::LinkPoints() const {
    for (const TrackingPointPtr& point : {impl_->primary, impl_->secondary})
        if (point)
            LinkBelow(point->RevisionNodeOf());
}

// docPointer must point to a QDomDocument and parentPointer to a QDomNode; neither cast is
// checked.
void Tracker::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomNode& parent = *static_cast<QDomNode*>(parentPointer);
    QDomElement element = doc.createElement(QStringLiteral("Tracker"));
    // A QDomElement is a handle to shared data, so children added after this append still end up
    // in the document.
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), impl_->name);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentLayerID"), impl_->parentLayerID);
    xml::AppendEnumElement(doc, element, QStringLiteral("Type"), impl_->type);
    xml::AppendEnumElement(doc, element, QStringLiteral("Method"), impl_->method);
    xml::AppendEnumElement(doc, element, QStringLiteral("Purpose"), impl_->purpose);
    xml::AppendTextElement(doc, element, QStringLiteral("TransformOptions"),
                           QString::number(impl_->transformationOptions));
    xml::WriteIDElement(doc, element, QStringLiteral("DestinationLayerID"), impl_->destinationLayerID);
    // A point missing since the tracker was read is left out, as the reader allows.
    if (impl_->primary)
        impl_->primary->Serialize(&doc, &element, kPrimary.toStdString());
    if (impl_->secondary)
        impl_->secondary->Serialize(&doc, &element, kSecondary.toStdString());
}

} // namespace oxel::project

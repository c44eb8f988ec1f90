/*
 * Stores an outline as an ordered list of points with an ID, the ID of its owner and a closed
 * flag. Points refer back to their path by ID, so copying and assigning rewrite that reference.
 * Reading from XML replaces the whole content, including the ID, once the element has been read
 * completely.
 */
#include <project/MotionPath.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

using kcore::KtID;

struct MotionPath::MotionPath_Impl {
    KtID id;
    KtID parentId;
    // The stored wish; IsClosed also requires three points.
    bool closed = false;
    PathPointList points;
};

MotionPath::MotionPath() : impl_(std::make_unique<MotionPath_Impl>()) {
    impl_->id = KtID::Generate();
}

// Makes a deep copy under a new ID: the points are duplicated and then told the ID of this path.
// The parent ID is not copied, so the new owner sets it, as Mask::Copy does.
MotionPath::MotionPath(const MotionPath& other) : MotionPath() {
    impl_->closed = other.impl_->closed;
    impl_->points.Reserve(other.impl_->points.Count());
    for (const PathPointPtr& point : other.impl_->points)
        impl_->points.Append(PathPoint::Copy(point));
    for (const PathPointPtr& point : impl_->points)
        point->SetParentPathID(impl_->id);
}

// Takes its argument by value, so the points are duplicated before anything here changes, and
// assigning a path to itself works. The path keeps its own ID.
MotionPath& MotionPath::operator=(MotionPath other) {
    impl_->closed = other.impl_->closed;
    impl_->parentId = other.impl_->parentId;
    impl_->points = std::move(other.impl_->points);
    // The argument may be a copy with an identity of its own: the points must name this path.
    for (const PathPointPtr& point : impl_->points)
        point->SetParentPathID(impl_->id);
    return *this;
}

MotionPath::~MotionPath() = default;

const KtID& MotionPath::ID() const {
    return impl_->id;
}
const KtID& MotionPath::ParentID() const {
    return impl_->parentId;
}
void MotionPath::SetParentID(const KtID& owner) {
    impl_->parentId = owner;
}
// A closed path of three points that loses one reports open, and reports closed again when a third
// point is added.
bool MotionPath::IsClosed() const {
    return impl_->closed && impl_->points.Count() >= 3;
}
void MotionPath::SetClosed(bool closed) {
    // Asking to close a path of two points stores false, so adding a third point later does not
    // close it.
    impl_->closed = closed && impl_->points.Count() >= 3;
}
PathPointList& MotionPath::Points() {
    return impl_->points;
}
ConstPtrView<PathPointList> MotionPath::Points() const {
    return ConstPtrView<PathPointList>(impl_->points);
}

// Swaps the two pointers, so nothing is copied and nothing can throw. IDs and points change sides
// together, and the points still name the right path.
void MotionPath::SwapContent(MotionPath& other) noexcept {
    impl_.swap(other.impl_);
}

std::wstring MotionPath::Serialize() const {
    QDomDocument doc;
    Serialize(&doc, &doc);
    return xml::ToWString(xml::DocumentText(doc));
}

// The pointers must lead to a QDomDocument and one of its nodes.
void MotionPath::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("MotionPath"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    // The stored flag: a path that lost points keeps it for when it has three again.
    xml::AppendBoolElement(doc, element, QStringLiteral("Closed"), impl_->closed);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentID"), impl_->parentId);
    QDomElement points = doc.createElement(QStringLiteral("Points"));
    element.appendChild(points);
    for (const PathPointPtr& point : impl_->points)
        point->Serialize(&doc, &points);
}

void MotionPath::Deserialize(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement root = doc.documentElement();
    Deserialize(&root);
}

// Reads into a separate struct, so an exception leaves the path unchanged. The ID comes from the
// element instead of being generated.
void MotionPath::Deserialize(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("MotionPath"));
    xml::ReadVersion(element, 0);
    MotionPath_Impl read;
    xml::ReadIDElement(element, QStringLiteral("ID"), read.id);
    xml::ReadBoolElement(element, QStringLiteral("Closed"), read.closed);
    xml::ReadIDElement(element, QStringLiteral("ParentID"), read.parentId);
    const QDomElement points = element.firstChildElement(QStringLiteral("Points"));
    // The points keep their order in the document. If the Points element is absent, the first
    // lookup gives a null element and the path ends up empty.
    for (QDomElement point = points.firstChildElement(QStringLiteral("Point")); !point.isNull();
         point = point.nextSiblingElement(QStringLiteral("Point")))
        read.points.Append(PathPointPtr(new PathPoint(&point, Deserializer())));
    *impl_ = std::move(read);
}

} // namespace oxel::project

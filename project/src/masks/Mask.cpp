/*
 * Keeps a mask: its outline as a MotionPath, its settings in a property manager, and its name,
 * visibility and the ID of a layer it refers to. A new mask creates its default properties, while
 * a loaded one takes them from XML through Read. LinkParts ties the revisions of the property
 * manager and the path points to the mask, so it has to run again whenever either is replaced or
 * points are added. Fields outside those parts raise the revision in their setters.
 */
#include <project/Mask.h>

#include "layers/LayerKinds.h"

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <boost/variant/get.hpp>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

using kcore::KtID;

struct Mask::Mask_Impl {
    KtID id;
    std::wstring name;
    // Copying the struct copies this pointer and not the properties behind it, so Mask::Copy
    // replaces it afterwards.
    PropertyManagerPtr animation;
    bool visible = true;
    MotionPath path;
    KtID parentLayerId;
};

namespace {
// The same eight keys that the naming constructor creates. Read checks a loaded mask against them,
// so a new property belongs in both places.
const char* const kMaskKeys[] = {keys::kOpacity,     keys::kExpansion, keys::kFeather,   "roundness",
                                 keys::kFeatherMode, keys::kInverted,  keys::kBlendMode, keys::kMotionPath};
}

// Leaves the animation pointer null. The constructors that delegate here must fill it before
// LinkParts or Animation() dereferences it.
Mask::Mask() : impl_(std::make_unique<Mask_Impl>()) {}

Mask::Mask(const std::wstring& name) : Mask() {
    impl_->id = KtID::Generate();
    impl_->name = name;
    impl_->animation = PropertyManager::Create();
    // The path names its owner by ID, so the mask's ID has to be generated first.
    impl_->path.SetParentID(impl_->id);
    using PM = PropertyManager;
    CreateProperties(*impl_->animation,
                     {
                         {keys::kOpacity, 100.0f, PM::Animatable, false},
                         {keys::kExpansion, 0.0f, PM::Animatable, false},
                         {keys::kFeather, 0.0f, PM::Animatable, false},
                         {"roundness", 0.0f, PM::Animatable, false},
                         {keys::kFeatherMode, int(MaskFeatherBoth), PM::StaticSwitch, false},
                         {keys::kInverted, false, PM::StaticSwitch, false},
                         {keys::kBlendMode, int(MaskBlendAdd), PM::StaticSwitch, false},
                         {keys::kMotionPath, true, PM::Animatable, false},
                     });
    LinkParts();
}

Mask::Mask(const void* element, Deserializer) : Mask() {
    Read(element);
}

Mask::Mask(const std::wstring& text, Deserializer) : Mask() {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement root = doc.documentElement();
    Read(&root);
}

// The revision base starts afresh instead of being copied. At this point the new mask still has
// the ID and the property manager of the other one; Copy gives it its own.
Mask::Mask(const Mask& other) : Revisioned(), impl_(std::make_unique<Mask_Impl>(*other.impl_)) {}

Mask::~Mask() = default;

MaskPtr Mask::Create(const std::wstring& name) {
    return std::make_shared<Mask>(name);
}

MaskPtr Mask::CreateFromXml(const std::wstring& text) {
    return MaskPtr(new Mask(text, Deserializer()));
}

// The path was already duplicated point by point by MotionPath's copy constructor. The remaining
// steps separate the identity and the properties.
MaskPtr Mask::Copy(const MaskPtr& mask) {
    MaskPtr copy(new Mask(*mask));
    copy->impl_->id = KtID::Generate();
    copy->impl_->animation = PropertyManager::Copy(*mask->impl_->animation);
    // Copying a MotionPath does not carry over the parent ID, and the new mask has a new ID
    // anyway.
    copy->impl_->path.SetParentID(copy->impl_->id);
    // Comes after the property manager is replaced, so that the links go to the new manager and
    // the new points.
    copy->LinkParts();
    return copy;
}

void Mask::SetIdentity(const KtID& id) {
    impl_->id = id;
    RaiseRevision();
}

const KtID& Mask::ID() const {
    return impl_->id;
}
const std::wstring& Mask::Name() const {
    return impl_->name;
}
void Mask::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
PropertyManager& Mask::Animation() {
    return *impl_->animation;
}
const PropertyManager& Mask::Animation() const {
    return *impl_->animation;
}
MaskBlend Mask::BlendMode() const {
    return static_cast<MaskBlend>(boost::get<int>(impl_->animation->StaticValue(keys::kBlendMode)));
}
// Does not raise the revision itself: the property manager is linked below the mask by LinkParts.
// The setters for feather mode and inversion work the same way.
void Mask::SetBlendMode(MaskBlend mode) {
    impl_->animation->SetStaticValue(keys::kBlendMode, int(mode));
}
MaskFeather Mask::FeatherMode() const {
    return static_cast<MaskFeather>(boost::get<int>(impl_->animation->StaticValue(keys::kFeatherMode)));
}
void Mask::SetFeatherMode(MaskFeather mode) {
    impl_->animation->SetStaticValue(keys::kFeatherMode, int(mode));
}
bool Mask::IsInverted() const {
    return boost::get<bool>(impl_->animation->StaticValue(keys::kInverted));
}
void Mask::SetInverted(bool inverted) {
    impl_->animation->SetStaticValue(keys::kInverted, inverted);
}
bool Mask::IsVisible() const {
    return impl_->visible;
}
void Mask::SetVisible(bool visible) {
    impl_->visible = visible;
    RaiseRevision();
}
// The way to change the path: edit receives the path itself, then points it has added are linked
// and the revision is raised. If edit throws, neither of these steps happens.
void Mask::EditPath(const std::function<void(MotionPath&)>& edit) {
    edit(impl_->path);
    LinkParts();
    RaiseRevision();
}
// Runs repeatedly over parts that may be linked already. Null entries in the point list are
// skipped.
void Mask::LinkParts() const {
    LinkBelow(impl_->animation->RevisionNodeOf());
    for (const PathPointPtr& point : impl_->path.Points())
        if (point)
            LinkBelow(point->RevisionNodeOf());
}
const MotionPath& Mask::Path() const {
    return impl_->path;
}
const PathPointList& Mask::PathPoints() {
    return impl_->path.Points();
}
const KtID& Mask::ParentLayerID() const {
    return impl_->parentLayerId;
}
void Mask::SetParentLayerID(const KtID& layer) {
    impl_->parentLayerId = layer;
    RaiseRevision();
}
void Mask::ClearParentLayerID() {
    // A default-constructed ID stands for no layer.
    impl_->parentLayerId = KtID();
    RaiseRevision();
}

std::wstring Mask::Serialize() const {
    QDomDocument doc;
    // A QDomDocument is itself a node, so it can serve as the parent, and the mask element becomes
    // the root.
    Serialize(&doc, &doc);
    return xml::ToWString(xml::DocumentText(doc));
}

void Mask::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("Mask"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), impl_->name);
    xml::AppendBoolElement(doc, element, QStringLiteral("Visible"), impl_->visible);
    xml::WriteIDElement(doc, element, QStringLiteral("LayerID"), impl_->parentLayerId);
    // Path and properties write their own child elements, which Read finds again by the tags
    // MotionPath and PropertyManager.
    impl_->path.Serialize(&doc, &element);
    impl_->animation->Serialize(&doc, &element);
}

void Mask::Deserialize(const std::wstring& text) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement root = doc.documentElement();
    Read(&root);
}

// The pointer must lead to a QDomElement. Values are collected in locals first, so a failed read
// leaves an existing mask as it was.
void Mask::Read(const void* elementPointer) {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("Mask"));
    xml::ReadVersion(element, 0);
    KtID id, parentLayerId;
    std::wstring name;
    bool visible = true;
    xml::ReadIDElement(element, QStringLiteral("ID"), id);
    xml::ReadNameElement(element, QStringLiteral("Name"), name);
    xml::ReadBoolElement(element, QStringLiteral("Visible"), visible);
    xml::ReadIDElement(element, QStringLiteral("LayerID"), parentLayerId);
    const QDomElement pathElement = element.firstChildElement(QStringLiteral("MotionPath"));
    MotionPath path;
    // Without a path element the mask keeps the path it has, as the swap further down depends on
    // the same test.
    if (!pathElement.isNull())
        path.Deserialize(&pathElement);
    // Starts from an empty manager, not the current one, so properties missing from the element
    // are not filled in from the mask's old values.
    PropertyManagerPtr animation = PropertyManager::Create();
    const QDomElement properties = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!properties.isNull())
        animation->Deserialize(&properties);
    RequireProperties(*animation, kMaskKeys);

    // Everything was read: nothing below throws. The path object itself stays, so references to
    // Path() remain valid.
    impl_->id = id;
    impl_->name = std::move(name);
    impl_->visible = visible;
    impl_->parentLayerId = parentLayerId;
    // Exchanges the contents along with the path's ID and parent ID. A reference to the point list
    // taken before this call belongs to the old content, which is destroyed with the local path,
    // so fetch the list again.
    if (!pathElement.isNull())
        impl_->path.SwapContent(path);
    impl_->animation = std::move(animation);
    // The new manager and points are not linked yet; without this, changes to them would not reach
    // the mask's revision.
    LinkParts();
    RaiseRevision();
}

} // namespace oxel::project

#include <project/Mask.h>

#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

using kcore::KtID;

struct Mask::Mask_Impl {
    KtID id = KtID::Generate();
    std::wstring name;
    PropertyManagerPtr animation = PropertyManager::Create();
    KtID parentLayerId;
};

Mask::Mask() : impl_(std::make_unique<Mask_Impl>()) {}

Mask::Mask(const void* elementPointer, Deserializer) : Mask() {
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    xml::CheckTagName(element, QStringLiteral("Mask"));
    xml::ReadVersion(element, 0);
    xml::ReadIDElement(element, QStringLiteral("ID"), impl_->id);
    xml::ReadStringElement(element, QStringLiteral("Name"), impl_->name);
    xml::ReadIDElement(element, QStringLiteral("ParentLayerID"), impl_->parentLayerId);
    const QDomElement properties = element.firstChildElement(QStringLiteral("PropertyManager"));
    if (!properties.isNull())
        impl_->animation->Deserialize(&properties);
}

Mask::~Mask() = default;

MaskPtr Mask::Create(const std::wstring& name) {
    MaskPtr mask(new Mask());
    mask->impl_->name = name;
    return mask;
}

MaskPtr Mask::Copy(const MaskPtr& source) {
    MaskPtr copy(new Mask());
    copy->impl_->name = source->impl_->name;
    copy->impl_->parentLayerId = source->impl_->parentLayerId;
    copy->impl_->animation = PropertyManager::Copy(*source->impl_->animation);
    return copy;
}

const KtID& Mask::ID() const {
    return impl_->id;
}
const std::wstring& Mask::Name() const {
    return impl_->name;
}
void Mask::SetName(const std::wstring& name) {
    impl_->name = name;
}
PropertyManager& Mask::Animation() {
    return *impl_->animation;
}
const PropertyManager& Mask::Animation() const {
    return *impl_->animation;
}
const KtID& Mask::ParentLayerID() const {
    return impl_->parentLayerId;
}
void Mask::SetParentLayerID(const KtID& layer) {
    impl_->parentLayerId = layer;
}

void Mask::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement& parent = *static_cast<QDomElement*>(parentPointer);
    QDomElement element = doc.createElement(QStringLiteral("Mask"));
    parent.appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), impl_->id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), impl_->name);
    xml::WriteIDElement(doc, element, QStringLiteral("ParentLayerID"), impl_->parentLayerId);
    impl_->animation->Serialize(&doc, &element);
}

} // namespace oxel::project

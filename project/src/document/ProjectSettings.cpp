/*
 * Holds the project's colour bit depth, 8-bit integer until set otherwise, and writes and reads it
 * as the ProjectSettings element; the setter raises the project's revision node, a load does not.
 */
#include <project/ProjectSettings.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

struct ProjectSettings::ProjectSettings_Impl {
    BPC colorBitDepth = BPC_8BitInteger;
    RevisionNodePtr owner;
};

namespace {
const QString kTag = QStringLiteral("ProjectSettings");
const QString kBPC = QStringLiteral("BPC");
constexpr unsigned kHighestVersion = 0;
} // namespace

ProjectSettings::ProjectSettings() : impl_(std::make_unique<ProjectSettings_Impl>()) {}
ProjectSettings::~ProjectSettings() = default;

BPC ProjectSettings::ColorBitDepth() const {
    return impl_->colorBitDepth;
}
// Raises even if the depth stays the same; without an owner the change is simply stored.
void ProjectSettings::SetColorBitDepth(BPC depth) {
    impl_->colorBitDepth = depth;
    if (impl_->owner)
        impl_->owner->Raise();
}
void ProjectSettings::SetRevisionOwner(const RevisionNodePtr& owner) {
    impl_->owner = owner;
}

void ProjectSettings::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::AppendEnumElement(document, element, kBPC, impl_->colorBitDepth);
}

void ProjectSettings::Deserialize(void* element) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);
    // Read into a local first, so that an exception on the way leaves the current depth untouched.
    BPC depth = BPC_8BitInteger;
    xml::ReadEnumElement(e, kBPC, depth, BPC_8BitInteger, BPC_16BitFloat, BPC_8BitInteger);
    impl_->colorBitDepth = depth;
}

} // namespace oxel::project

#include <project/EditorSequence.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

struct EditorSequence::EditorSequence_Impl {};

namespace {
const QString kTag = QStringLiteral("EditorSequence");
constexpr unsigned kHighestVersion = 0;
} // namespace

EditorSequence::EditorSequence(void* element, const std::shared_ptr<AbstractPluginManager>&)
    : impl_(std::make_unique<EditorSequence_Impl>()) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);
}

EditorSequence::~EditorSequence() = default;

void EditorSequence::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
}

} // namespace oxel::project

#include <project/BinFolder.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

class BinFolder::BinFolder_Impl {
public:
    bool expanded = false;
    kcore::KtID id;
    std::wstring name;
    kcore::KtList<BinFolderPtr> folders;
    kcore::KtID parentFolderID;
};

namespace {
const QString kTag = QStringLiteral("BinFolder");
const QString kID = QStringLiteral("ID");
const QString kIsExpanded = QStringLiteral("IsExpanded");
const QString kName = QStringLiteral("Name");
const QString kParentFolderID = QStringLiteral("ParentFolderID");
const QString kAssets = QStringLiteral("Assets");
const QString kSubFolders = QStringLiteral("SubFolders");
constexpr unsigned kHighestVersion = 0;
} // namespace

BinFolder::BinFolder(const std::wstring& name) : impl_(std::make_unique<BinFolder_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = name;
}

BinFolder::BinFolder() : BinFolder(L"Root") {}

BinFolder::BinFolder(void* element) : impl_(std::make_unique<BinFolder_Impl>()) {
    Deserialize(element);
}

BinFolder::~BinFolder() = default;

BinFolderPtr BinFolder::Create(const std::wstring& name) {
    return std::make_shared<BinFolder>(name);
}

const kcore::KtID& BinFolder::ID() const {
    return impl_->id;
}
const std::wstring& BinFolder::Name() const {
    return impl_->name;
}
void BinFolder::SetName(const std::wstring& name) {
    impl_->name = name;
}
bool BinFolder::IsExpanded() const {
    return impl_->expanded;
}
void BinFolder::SetExpanded(bool expanded) {
    impl_->expanded = expanded;
}
const kcore::KtID& BinFolder::ParentFolderID() const {
    return impl_->parentFolderID;
}
void BinFolder::SetParentFolderID(const kcore::KtID& id) {
    impl_->parentFolderID = id;
}
void BinFolder::ClearParentBinFolder() {
    impl_->parentFolderID.Clear();
}
kcore::KtList<BinFolderPtr>& BinFolder::Folders() {
    return impl_->folders;
}
const kcore::KtList<BinFolderPtr>& BinFolder::Folders() const {
    return impl_->folders;
}

void BinFolder::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::WriteIDElement(document, element, kID, impl_->id);
    xml::AppendBoolElement(document, element, kIsExpanded, impl_->expanded);
    xml::WriteStringElement(document, element, kName, impl_->name);
    xml::WriteIDElement(document, element, kParentFolderID, impl_->parentFolderID);
    element.appendChild(document.createElement(kAssets));
    QDomElement subFolders = document.createElement(kSubFolders);
    element.appendChild(subFolders);
    for (const BinFolderPtr& folder : impl_->folders)
        folder->Serialize(doc, &subFolders);
}

void BinFolder::Deserialize(void* element) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);
    xml::ReadIDElement(e, kID, impl_->id);
    xml::ReadBoolElement(e, kIsExpanded, impl_->expanded);
    xml::ReadStringElement(e, kName, impl_->name);
    xml::ReadIDElement(e, kParentFolderID, impl_->parentFolderID);

    impl_->folders.Clear();
    const QDomElement subFolders = e.firstChildElement(kSubFolders);
    for (QDomElement child = subFolders.firstChildElement(kTag); !child.isNull();
         child = child.nextSiblingElement(kTag)) {
        impl_->folders.Append(BinFolderPtr(new BinFolder(static_cast<void*>(&child))));
    }
}

} // namespace oxel::project

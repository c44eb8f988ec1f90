#include <project/AssetList.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

class AssetList::AssetList_Impl {
public:
    BinFolder root;
};

namespace {
const QString kTag = QStringLiteral("AssetList");
const QString kAssets = QStringLiteral("Assets");
const QString kBinFolder = QStringLiteral("BinFolder");
constexpr unsigned kHighestVersion = 0;
} // namespace

AssetList::AssetList() : impl_(std::make_unique<AssetList_Impl>()) {}
AssetList::~AssetList() = default;

BinFolder& AssetList::Bin() {
    return impl_->root;
}
const BinFolder& AssetList::Bin() const {
    return impl_->root;
}

void AssetList::Serialize(void* doc, void* parent, const ProjectTextureImageCache&) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, 0);
    element.appendChild(document.createElement(kAssets));
    impl_->root.Serialize(doc, &element);
}

void AssetList::Deserialize(void* element, MediaManager&, const std::shared_ptr<AbstractPluginManager>&,
                            const Abstract3DEffectFactory&, ProjectTextureImageCache&) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);
    QDomElement root = e.firstChildElement(kBinFolder);
    impl_->root.Deserialize(&root);
}

} // namespace oxel::project

#include <project/AssetList.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/SolidAsset.h>
#include <project/XmlHelpers.h>

#include <project/ListEdits.h>

#include <unordered_map>
#include <unordered_set>

namespace oxel::project {

class AssetList::AssetList_Impl {
public:
    AssetPtrList assets;
    BinFolder root;
    // Owns nothing: an asset that has left the list and has no other owner is not found through it.
    // Built by every write of the list and only read by the lookups, so that one list may be read
    // on several threads at once with no lock.
    std::unordered_map<kcore::KtID, std::weak_ptr<AbstractAsset>> index;
    RevisionNodePtr owner;

    // Later assets replace earlier ones with the same identifier.
    void RebuildIndex() {
        index = {};
        index.reserve(assets.size());
        for (const AssetPtr& asset : assets) {
            if (asset)
                index[asset->ID()] = asset;
        }
    }

    AssetPtr Lookup(const kcore::KtID& id) const {
        const auto it = index.find(id);
        return it == index.end() ? AssetPtr() : it->second.lock();
    }
};

namespace {
const QString kTag = QStringLiteral("AssetList");
const QString kAssets = QStringLiteral("Assets");
const QString kBinFolder = QStringLiteral("BinFolder");
const QString kSolidAsset = QStringLiteral("SolidAsset");
const QString kImageAsset = QStringLiteral("ImageAsset");
const QString kMediaAsset = QStringLiteral("MediaAsset");
const QString kCompositionAsset = QStringLiteral("CompositionAsset");
constexpr unsigned kHighestVersion = 0;
} // namespace

AssetList::AssetList() : impl_(std::make_unique<AssetList_Impl>()) {}
AssetList::~AssetList() = default;

void AssetList::SetRevisionOwner(const RevisionNodePtr& owner) {
    impl_->owner = owner;
    LinkAssets();
}

void AssetList::LinkAssets() const {
    if (!impl_->owner)
        return;
    impl_->root.RevisionNodeOf()->LinkTo(impl_->owner);
    for (const AssetPtr& asset : impl_->assets)
        if (asset)
            asset->RevisionNodeOf()->LinkTo(impl_->owner);
}

void AssetList::Raised() const {
    LinkAssets();
    if (impl_->owner)
        impl_->owner->Raise();
}
const AssetPtrList& AssetList::All() const {
    return impl_->assets;
}

void AssetList::AddAsset(const AssetPtr& asset) {
    Mutate([&asset](AssetPtrList& assets) { assets.Append(asset); });
}
void AssetList::InsertAsset(std::size_t index, const AssetPtr& asset) {
    Mutate([&](AssetPtrList& assets) { edits::InsertAt(assets, index, asset); });
}
bool AssetList::RemoveAsset(const AssetPtr& asset) {
    bool removed = false;
    Mutate([&](AssetPtrList& assets) { removed = edits::RemoveItem(assets, asset); });
    return removed;
}
AssetPtr AssetList::RemoveAssetAt(std::size_t index) {
    AssetPtr removed;
    Mutate([&](AssetPtrList& assets) { removed = edits::RemoveAt(assets, index); });
    return removed;
}
void AssetList::MoveAsset(std::size_t from, std::size_t to) {
    Mutate([&](AssetPtrList& assets) { edits::MoveItem(assets, from, to); });
}
AssetPtr AssetList::ReplaceAsset(std::size_t index, const AssetPtr& asset) {
    AssetPtr old;
    Mutate([&](AssetPtrList& assets) { old = edits::Replace(assets, index, asset); });
    return old;
}
void AssetList::SetAssets(const AssetPtrList& assets) {
    Mutate([&assets](AssetPtrList& list) { list = assets; });
}

void AssetList::Mutate(const std::function<void(AssetPtrList&)>& change) {
    const AssetPtrList before = impl_->assets;
    try {
        change(impl_->assets);
    } catch (...) {
        // A change that throws half way still leaves an index of what the list then holds.
        impl_->RebuildIndex();
        throw;
    }
    impl_->RebuildIndex();
    // An asset taken out (kept by an undo step, say) no longer raises the project; put back, it
    // is linked again.
    std::unordered_set<const AbstractAsset*> kept;
    for (const AssetPtr& asset : impl_->assets)
        kept.insert(asset.get());
    for (const AssetPtr& asset : before)
        if (asset && !kept.count(asset.get()) && impl_->owner &&
            asset->RevisionNodeOf()->Parent() == impl_->owner)
            asset->RevisionNodeOf()->SetParent(nullptr);
    Raised();
}

AssetPtr AssetList::GetByID(const kcore::KtID& id) const {
    AssetPtr found = impl_->Lookup(id);
    if (found && found->ID() == id)
        return found;
    // An asset read in place (Deserialize) since the last write of the list holds another
    // identifier than the index has for it: the list itself is asked, and the index left as it is
    // (a lookup writes nothing).
    const AssetPtrList& assets = impl_->assets;
    for (auto it = assets.Items().rbegin(); it != assets.Items().rend(); ++it)
        if (*it && (*it)->ID() == id)
            return *it;
    return {};
}

AssetPtrList AssetList::GetByType(AssetType type) const {
    AssetPtrList result;
    for (const AssetPtr& asset : impl_->assets) {
        if (asset && asset->Type() == type)
            result.Append(asset);
    }
    return result;
}

BinFolder& AssetList::Bin() {
    return impl_->root;
}
const BinFolder& AssetList::Bin() const {
    return impl_->root;
}

void AssetList::Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    QDomElement assets = document.createElement(kAssets);
    element.appendChild(assets);
    QDomNode assetsNode = assets;
    for (const AssetPtr& asset : impl_->assets)
        static_cast<const AbstractAsset&>(*asset).Serialize(doc, &assetsNode, textureCache);
    QDomNode elementNode = element;
    impl_->root.Serialize(doc, &elementNode);
}

AssetPtr AssetList::ReadAssetElement(void* element, MediaManager& media,
                                     const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                     const Abstract3DEffectFactory& effectFactory,
                                     ProjectTextureImageCache& textureCache) {
    const QString tag = static_cast<const QDomElement*>(element)->tagName();
    if (tag == kSolidAsset)
        return AssetPtr(new SolidAsset(element));
    if (tag == kImageAsset)
        return AssetPtr(new ImageAsset(element, Deserializer()));
    if (tag == kMediaAsset)
        return media.CreateMediaAssetFromXmlNode(element);
    if (tag == kCompositionAsset)
        return AssetPtr(new CompositionAsset(element, pluginManager, effectFactory, textureCache));
    return {};
}

void AssetList::Deserialize(void* element, MediaManager& media,
                            const std::shared_ptr<AbstractPluginManager>& pluginManager,
                            const Abstract3DEffectFactory& effectFactory,
                            ProjectTextureImageCache& textureCache) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);

    // Everything is read aside and swapped in at the end, so a failure leaves the list as it was.
    AssetPtrList read;
    const QDomElement assets = e.firstChildElement(kAssets);
    for (QDomElement child = assets.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (AssetPtr asset = ReadAssetElement(&child, media, pluginManager, effectFactory, textureCache))
            read.Append(std::move(asset));
    }
    QDomElement rootElement = e.firstChildElement(kBinFolder);
    BinFolder root(&rootElement, read);

    impl_->assets = std::move(read);
    impl_->root.impl_.swap(root.impl_);
    impl_->root.LinkFolders();
    impl_->RebuildIndex();
}

} // namespace oxel::project

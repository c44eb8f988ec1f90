/*
 * A folder owns its sub-folders through shared pointers but refers to its assets weakly, so it
 * does not keep an asset alive. Its state sits in one private record, which lets a read fill a
 * separate record and move it in only at the end. The searches by ID share one recursive walk over
 * the sub-folders. A change either raises this folder's revision or hands its revision node to the
 * list helper, while a copy or a read fills the list directly and connects it afterwards with
 * LinkFolders. The text forms wrap the element forms, which recurse through the tree.
 */
#include <project/BinFolder.h>

#include <project/XmlHelpers.h>

#include "AssetXml.h"
#include <project/ListEdits.h>

namespace oxel::project {

// Must stay copyable member by member, since the copy constructor duplicates it whole. Such a copy
// holds the same sub-folder pointers and asset references as the source.
class BinFolder::BinFolder_Impl {
public:
    bool expanded = false;
    kcore::KtID id;
    std::wstring name;
    AssetWeakPtrList assets;
    kcore::KtList<BinFolderPtr> folders;
    // A stored value that is read and written as it stands. FindParentFolderID does not consult it
    // but finds the holder by walking the tree.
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
// Written as the version and also passed to the version check on reading, so both sides change
// together.
constexpr unsigned kHighestVersion = 0;

// Pre-order over the sub-folders of holder. A folder that passes the test gives the result and is
// not descended into; otherwise its own subtree is searched and a hit there replaces the result.
// The walk never stops early, so the last hit met wins.
template <typename Test, typename Result, typename Hit>
void Walk(const BinFolder& holder, const Test& test, const Hit& hit, Result& result) {
    for (const BinFolderPtr& folder : holder.Folders()) {
        if (test(*folder)) {
            result = hit(folder, holder);
            continue;
        }
        // Collected apart from result, so that a subtree without a hit cannot wipe out an earlier
        // one. With sub-folders A and B, where B holds C and both A and C pass, A is stored first
        // and C then replaces it.
        Result inner{};
        Walk(*folder, test, hit, inner);
        // A default-constructed value stands for "nothing found", so a hit must yield something
        // other than an empty pointer or a default ID to count here.
        if (inner != Result{})
            result = inner;
    }
}
} // namespace

// Linear search that skips null entries. The first match wins if an ID occurs twice, and an
// unknown ID gives a null pointer.
AssetPtr FindAssetByID(const AssetPtrList& assets, const kcore::KtID& id) {
    for (const AssetPtr& asset : assets) {
        if (asset && asset->ID() == id)
            return asset;
    }
    return {};
}

BinFolder::BinFolder(const std::wstring& name) : impl_(std::make_unique<BinFolder_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = name;
}

BinFolder::BinFolder() : BinFolder(L"Root") {}

BinFolder::BinFolder(void* element, const AssetPtrList& assets) : impl_(std::make_unique<BinFolder_Impl>()) {
    Deserialize(element, assets);
}

// The revision base is built fresh instead of being copied from other. The sub-folders are still
// shared with other at this point, so Copy has to replace them before the result is used as a tree
// of its own.
BinFolder::BinFolder(const BinFolder& other)
    : Revisioned(), impl_(std::make_unique<BinFolder_Impl>(*other.impl_)) {}

BinFolder::~BinFolder() = default;

BinFolderPtr BinFolder::Create(const std::wstring& name) {
    return std::make_shared<BinFolder>(name);
}

BinFolderPtr BinFolder::CreateFromXml(const std::wstring& text, const AssetPtrList& assets) {
    assetxml::Fragment fragment(text);
    return BinFolderPtr(new BinFolder(&fragment.element, assets));
}

BinFolderPtr BinFolder::Copy(const BinFolderPtr& folder) {
    BinFolderPtr copy(new BinFolder(*folder));
    // Each folder in the copied tree gets a new ID, because the recursion below comes through here
    // as well. The asset references stay, so the copy lists the same assets as the source.
    copy->impl_->id = kcore::KtID::Generate();
    copy->impl_->folders.Clear();
    for (const BinFolderPtr& sub : folder->impl_->folders)
        copy->impl_->folders.Append(Copy(sub));
    // The copies were appended to the list directly, without the helper that is given the revision
    // node, so they are connected here.
    copy->LinkFolders();
    return copy;
}

void BinFolder::SetIdentity(const kcore::KtID& id) {
    impl_->id = id;
    RaiseRevision();
}

const kcore::KtID& BinFolder::ID() const {
    return impl_->id;
}
const std::wstring& BinFolder::Name() const {
    return impl_->name;
}
void BinFolder::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
bool BinFolder::IsExpanded() const {
    return impl_->expanded;
}
void BinFolder::SetExpanded(bool expanded) {
    impl_->expanded = expanded;
    RaiseRevision();
}
const kcore::KtID& BinFolder::ParentFolderID() const {
    return impl_->parentFolderID;
}
void BinFolder::SetParentFolderID(const kcore::KtID& id) {
    impl_->parentFolderID = id;
    RaiseRevision();
}
void BinFolder::ClearParentBinFolder() {
    impl_->parentFolderID.Clear();
    RaiseRevision();
}
// This is the stored list, so it may contain references whose asset is already gone; callers have
// to lock each one and test the result.
const AssetWeakPtrList& BinFolder::Assets() const {
    return impl_->assets;
}
const kcore::KtList<BinFolderPtr>& BinFolder::Folders() const {
    return impl_->folders;
}
void BinFolder::AddAsset(const std::weak_ptr<AbstractAsset>& asset) {
    impl_->assets.Append(asset);
    RaiseRevision();
}
void BinFolder::InsertAsset(std::size_t index, const std::weak_ptr<AbstractAsset>& asset) {
    edits::InsertAt(impl_->assets, index, asset);
    RaiseRevision();
}
void BinFolder::RemoveAssetAt(std::size_t index) {
    edits::RemoveAt(impl_->assets, index);
    RaiseRevision();
}
void BinFolder::SetAssets(const AssetWeakPtrList& assets) {
    impl_->assets = assets;
    RaiseRevision();
}
// This and the following folder edits have no RaiseRevision call of their own: the helper receives
// the revision node together with the list.
void BinFolder::AddFolder(const BinFolderPtr& folder) {
    edits::OwnedBy(impl_->folders, RevisionNodeOf()).Add(folder);
}
void BinFolder::InsertFolder(std::size_t index, const BinFolderPtr& folder) {
    edits::OwnedBy(impl_->folders, RevisionNodeOf()).Insert(index, folder);
}
bool BinFolder::RemoveFolder(const BinFolderPtr& folder) {
    return edits::OwnedBy(impl_->folders, RevisionNodeOf()).Remove(folder);
}
BinFolderPtr BinFolder::RemoveFolderAt(std::size_t index) {
    return edits::OwnedBy(impl_->folders, RevisionNodeOf()).RemoveAt(index);
}
void BinFolder::MoveFolder(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->folders, RevisionNodeOf()).Move(from, to);
}
void BinFolder::SetFolders(const kcore::KtList<BinFolderPtr>& folders) {
    edits::OwnedBy(impl_->folders, RevisionNodeOf()).Set(folders);
}
// Connects the whole subtree, not just the direct children, and skips null entries.
void BinFolder::LinkFolders() const {
    for (const BinFolderPtr& folder : impl_->folders) {
        if (!folder)
            continue;
        LinkBelow(folder->RevisionNodeOf());
        folder->LinkFolders();
    }
}

// Looks only below this folder: asking for its own ID gives a null pointer.
BinFolderPtr BinFolder::FindFolderByID(const kcore::KtID& id) const {
    BinFolderPtr result;
    const auto test = [&id](const BinFolder& folder) { return folder.ID() == id; };
    const auto hit = [](const BinFolderPtr& folder, const BinFolder&) { return folder; };
    Walk(*this, test, hit, result);
    return result;
}

kcore::KtID BinFolder::FindParentFolderID(const kcore::KtID& id) const {
    kcore::KtID result;
    const auto test = [&id](const BinFolder& folder) { return folder.ID() == id; };
    // The answer is the ID of the folder whose list holds the match, which is this folder's own ID
    // for a direct sub-folder.
    const auto hit = [](const BinFolderPtr&, const BinFolder& holder) { return holder.ID(); };
    Walk(*this, test, hit, result);
    return result;
}

kcore::KtID BinFolder::FindFolderIDContainingAsset(const kcore::KtID& assetId) const {
    kcore::KtID result;
    const auto test = [&assetId](const BinFolder& folder) {
        for (const std::weak_ptr<AbstractAsset>& reference : folder.Assets()) {
            // The lock keeps the asset alive while its ID is compared; an expired reference counts
            // as no match.
            if (const AssetPtr asset = reference.lock(); asset && asset->ID() == assetId)
                return true;
        }
        return false;
    };
    const auto hit = [](const BinFolderPtr& folder, const BinFolder&) { return folder->ID(); };
    Walk(*this, test, hit, result);
    return result;
}

// Lists this folder first, then each sub-folder's full result, then its own live assets. Folder 1
// with asset b and a sub-folder 2 holding asset a gives 1, 2, a, b.
kcore::KtList<kcore::KtID> BinFolder::FindIDsIntoFolder() const {
    kcore::KtList<kcore::KtID> ids;
    ids.Append(impl_->id);
    for (const BinFolderPtr& folder : impl_->folders)
        ids.Append(folder->FindIDsIntoFolder());
    for (const std::weak_ptr<AbstractAsset>& reference : impl_->assets) {
        if (const AssetPtr asset = reference.lock())
            ids.Append(asset->ID());
    }
    return ids;
}

std::wstring BinFolder::Serialize() const {
    return assetxml::StandaloneText([this](void* doc, void* parent) { Serialize(doc, parent); });
}

void BinFolder::Deserialize(const std::wstring& text, const AssetPtrList& assets) {
    assetxml::Fragment fragment(text);
    Deserialize(&fragment.element, assets);
}

void BinFolder::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    // A QDomElement is a handle to a shared node, so the element can be attached first and filled
    // afterwards.
    static_cast<QDomNode*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(document, element, kID, impl_->id);
    xml::AppendBoolElement(document, element, kIsExpanded, impl_->expanded);
    xml::WriteStringElement(document, element, kName, impl_->name);
    xml::WriteIDElement(document, element, kParentFolderID, impl_->parentFolderID);
    QDomElement assets = document.createElement(kAssets);
    element.appendChild(assets);
    for (const std::weak_ptr<AbstractAsset>& reference : impl_->assets) {
        // An expired reference leaves no trace in the XML.
        if (const AssetPtr asset = reference.lock())
            xml::WriteIDElement(document, assets, kID, asset->ID());
    }
    QDomElement subFolders = document.createElement(kSubFolders);
    element.appendChild(subFolders);
    for (const BinFolderPtr& folder : impl_->folders)
        folder->Serialize(doc, &subFolders);
}

void BinFolder::Deserialize(void* element, const AssetPtrList& assets) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);

    // Read into a fresh record, so that a failed paste or undo leaves the folder as it was.
    BinFolder_Impl read;
    xml::ReadIDElement(e, kID, read.id);
    xml::ReadBoolElement(e, kIsExpanded, read.expanded);
    xml::ReadNameElement(e, kName, read.name);
    xml::ReadIDElement(e, kParentFolderID, read.parentFolderID);

    const QDomElement assetIDs = e.firstChildElement(kAssets);
    // Without an "Assets" element assetIDs is null, its first child is null too, and the loop does
    // not run.
    for (QDomElement child = assetIDs.firstChildElement(kID); !child.isNull();
         child = child.nextSiblingElement(kID)) {
        // An ID that matches nothing in the given list is dropped, so the project's assets must be
        // loaded before its folders are read.
        if (const AssetPtr asset = FindAssetByID(assets, xml::ParseID(child.text(), child)))
            read.assets.Append(asset);
    }

    const QDomElement subFolders = e.firstChildElement(kSubFolders);
    for (QDomElement child = subFolders.firstChildElement(kTag); !child.isNull();
         child = child.nextSiblingElement(kTag)) {
        // The constructor calls Deserialize for the child element, which reads the deeper levels
        // in turn. A failure at any depth leaves through here before impl_ is touched.
        read.folders.Append(BinFolderPtr(new BinFolder(static_cast<void*>(&child), assets)));
    }

    *impl_ = std::move(read);
    // Has to follow the move, since it works on the folders in impl_ and not on those in read.
    LinkFolders();
    RaiseRevision();
}

} // namespace oxel::project

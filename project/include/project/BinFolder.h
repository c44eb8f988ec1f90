#pragma once
// A folder of the media bin: a name, the "expanded" switch of the bin's tree view, the folders it
// owns and weak references to the assets filed in it. The asset list owns the root folder, named
// "Root", and saves the whole tree with itself; the assets themselves belong to the asset list.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstddef>
#include <memory>
#include <string>

namespace oxel::project {

class AssetList;
class BinFolder;
using BinFolderPtr = std::shared_ptr<BinFolder>;
using AssetWeakPtrList = kcore::KtList<std::weak_ptr<AbstractAsset>, std::vector>;

// The first asset of the list, from the front, with that identifier; empty when there is none.
PROJECT_API AssetPtr FindAssetByID(const AssetPtrList& assets, const kcore::KtID& id);

class PROJECT_API BinFolder : public Revisioned {
public:
    // A new folder: fresh identifier, not expanded, no sub-folders, no assets, no parent recorded.
    explicit BinFolder(const std::wstring& name);
    ~BinFolder();
    BinFolder& operator=(const BinFolder&) = delete;

    static BinFolderPtr Create(const std::wstring& name);
    // A folder read from a standalone fragment. Asset identifiers are resolved once, now, against
    // assets; those that name no asset of the list are dropped. Throws the document errors.
    static BinFolderPtr CreateFromXml(const std::wstring& text, const AssetPtrList& assets);
    // A deep copy of the subtree with a fresh identifier at every level. Assets are shared, and
    // every copy keeps the parent folder identifier of the folder it was copied from.
    static BinFolderPtr Copy(const BinFolderPtr& folder);

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    bool IsExpanded() const;
    void SetExpanded(bool expanded);
    // Kept by the caller; moving a folder in the tree does not update it.
    const kcore::KtID& ParentFolderID() const;
    void SetParentFolderID(const kcore::KtID& id);
    void ClearParentBinFolder();

    // The assets filed here, in their order. The references are weak: a folder never keeps an
    // asset alive, and a dead reference stays until someone removes it.
    const AssetWeakPtrList& Assets() const;
    // The owned sub-folders in their order.
    const kcore::KtList<BinFolderPtr>& Folders() const;
    // The edits of both lists raise the folder's revision (and so the project's); a sub-folder put
    // in goes below this one. Indices out of range throw std::out_of_range and change nothing.
    void AddAsset(const std::weak_ptr<AbstractAsset>& asset);
    void InsertAsset(std::size_t index, const std::weak_ptr<AbstractAsset>& asset);
    void RemoveAssetAt(std::size_t index);
    void SetAssets(const AssetWeakPtrList& assets);
    void AddFolder(const BinFolderPtr& folder);
    void InsertFolder(std::size_t index, const BinFolderPtr& folder);
    bool RemoveFolder(const BinFolderPtr& folder);
    BinFolderPtr RemoveFolderAt(std::size_t index);
    void MoveFolder(std::size_t from, std::size_t to);
    void SetFolders(const kcore::KtList<BinFolderPtr>& folders);

    // The searches visit only the folders below this one, depth first in list order; this folder
    // itself is never a hit. Where several folders match, the last one met wins.
    BinFolderPtr FindFolderByID(const kcore::KtID& id) const;
    // The identifier of the folder whose sub-folder list holds the folder id (this folder's own for
    // a direct sub-folder); null when there is none.
    kcore::KtID FindParentFolderID(const kcore::KtID& id) const;
    // The folder below this one that files a live asset with that identifier; null when none does.
    kcore::KtID FindFolderIDContainingAsset(const kcore::KtID& assetId) const;
    // This folder's identifier, then for each sub-folder its own list, then the identifiers of this
    // folder's live assets. Dead references are skipped, as they vanish on the next save anyway.
    kcore::KtList<kcore::KtID> FindIDsIntoFolder() const;

    // The folder and its subtree as a standalone fragment, indented one space per level.
    std::wstring Serialize() const;
    // Replaces this folder's identity, fields, assets and sub-folders with those of a fragment.
    // Either everything is replaced or, on an error, nothing is.
    void Deserialize(const std::wstring& text, const AssetPtrList& assets);

private:
    friend class AssetList;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    void SetIdentity(const kcore::KtID& id);

    // The root of an asset list's tree.
    BinFolder();
    // element is a QDomElement*: a folder read from it.
    BinFolder(void* element, const AssetPtrList& assets);
    // Member-wise: same identity, the same asset references and the same sub-folder pointers.
    BinFolder(const BinFolder& other);

    // doc is a QDomDocument*, parent a QDomNode*: appends the "BinFolder" element with its subtree.
    void Serialize(void* doc, void* parent) const;
    // element is a QDomElement*. Either everything is replaced or, on an error, nothing is.
    void Deserialize(void* element, const AssetPtrList& assets);
    // Puts every sub-folder below this one, all the way down (after reading or copying).
    void LinkFolders() const;

    class BinFolder_Impl;
    std::unique_ptr<BinFolder_Impl> impl_;
};

} // namespace oxel::project

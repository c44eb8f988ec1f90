#pragma once
// A folder of the media bin: a name, the "expanded" switch of the bin's tree view and the folders
// it owns. The asset list owns the root folder, named "Root", and saves the whole tree with itself.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class AssetList;
class BinFolder;
using BinFolderPtr = std::shared_ptr<BinFolder>;

class PROJECT_API BinFolder {
public:
    // A new folder: fresh identifier, not expanded, no sub-folders, no parent recorded.
    explicit BinFolder(const std::wstring& name);
    ~BinFolder();
    BinFolder& operator=(const BinFolder&) = delete;

    static BinFolderPtr Create(const std::wstring& name);

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    bool IsExpanded() const;
    void SetExpanded(bool expanded);
    // Kept by the caller; moving a folder in the tree does not update it.
    const kcore::KtID& ParentFolderID() const;
    void SetParentFolderID(const kcore::KtID& id);
    void ClearParentBinFolder();

    // The owned sub-folders in their order, edited in place.
    kcore::KtList<BinFolderPtr>& Folders();
    const kcore::KtList<BinFolderPtr>& Folders() const;

private:
    friend class AssetList;

    // The root of an asset list's tree.
    BinFolder();
    // element is a QDomElement*: a folder read from it, with no identity but the stored one.
    explicit BinFolder(void* element);
    BinFolder(const BinFolder&) = delete;

    // doc is a QDomDocument*, parent a QDomNode*: appends the "BinFolder" element with its subtree.
    void Serialize(void* doc, void* parent) const;
    // element is a QDomElement*. Fields read before a failure keep their new values.
    void Deserialize(void* element);

    class BinFolder_Impl;
    std::unique_ptr<BinFolder_Impl> impl_;
};

} // namespace oxel::project

#pragma once
// Every asset of one project (media clips, still images, solids and compositions) and the root of
// the media bin's folder tree. The project owns exactly one and writes and reads it with itself.
//
// Threads: no lock. The lookups write nothing (every write of the list builds its index), so one
// list may be read on several threads at once while nobody writes it; a list is written on the
// thread that owns its project, and readers elsewhere (a render lane, the playback, an export) read
// a copy of their own made from a snapshot.

#include <project/AbstractAsset.h>
#include <project/BinFolder.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace oxel::project {

class Project;
class MediaManager;
class AbstractPluginManager;
class Abstract3DEffectFactory;
class ProjectTextureImageCache;

class PROJECT_API AssetList {
public:
    ~AssetList();
    AssetList(const AssetList&) = delete;
    AssetList& operator=(const AssetList&) = delete;

    // The assets in their order.
    const AssetPtrList& All() const;
    // The asset edits, as the composition's layer edits: what goes in is put below the project,
    // and the project's revision rises.
    void AddAsset(const AssetPtr& asset);
    void InsertAsset(std::size_t index, const AssetPtr& asset);
    bool RemoveAsset(const AssetPtr& asset);
    AssetPtr RemoveAssetAt(std::size_t index);
    void MoveAsset(std::size_t from, std::size_t to);
    AssetPtr ReplaceAsset(std::size_t index, const AssetPtr& asset);
    void SetAssets(const AssetPtrList& assets);
    // Runs change on the list, then builds the index anew, links the assets below the project and
    // raises its revision.
    void Mutate(const std::function<void(AssetPtrList&)>& change);

    // The asset with that identifier (the last one in list order when several share it), or empty.
    // An asset taken out of the list is not found, even while someone else keeps it alive.
    AssetPtr GetByID(const kcore::KtID& id) const;
    // Every asset of that kind, in list order.
    AssetPtrList GetByType(AssetType type) const;

    BinFolder& Bin();
    const BinFolder& Bin() const;

private:
    friend class Project;
    // Writes through the list raise this node (the project's), and the assets are linked below it.
    void SetRevisionOwner(const RevisionNodePtr& owner);
    void LinkAssets() const;
    void Raised() const;

    // An empty list whose bin is the root folder alone.
    AssetList();

    // doc is a QDomDocument*, parent a QDomElement*: appends the "AssetList" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const;
    // element is a QDomElement*. Replaces the assets and the folder tree with those of the element;
    // either everything is replaced or, on an error, nothing is.
    void Deserialize(void* element, MediaManager& media,
                     const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory, ProjectTextureImageCache& textureCache);

    // element is a QDomElement* inside "Assets": the asset its tag names (compared exactly), or
    // empty for any other tag.
    static AssetPtr ReadAssetElement(void* element, MediaManager& media,
                                     const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                     const Abstract3DEffectFactory& effectFactory,
                                     ProjectTextureImageCache& textureCache);

    class AssetList_Impl;
    std::unique_ptr<AssetList_Impl> impl_;
};

} // namespace oxel::project

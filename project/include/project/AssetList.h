#pragma once
// Every asset of one project (media clips, still images, solids and compositions) and the root of
// the media bin's folder tree. The project owns exactly one and writes and reads it with itself.

#include <project/BinFolder.h>
#include <project/ProjectApi.h>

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

    BinFolder& Bin();
    const BinFolder& Bin() const;

private:
    friend class Project;

    // An empty list whose bin is the root folder alone.
    AssetList();

    // doc is a QDomDocument*, parent a QDomElement*: appends the "AssetList" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const;
    // element is a QDomElement*. The tag and version are checked before anything changes.
    void Deserialize(void* element, MediaManager& media,
                     const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory, ProjectTextureImageCache& textureCache);

    class AssetList_Impl;
    std::unique_ptr<AssetList_Impl> impl_;
};

} // namespace oxel::project

#pragma once
// The interface of every asset in a project's bin: media clips, still images, solid colour planes
// and compositions. Code that holds assets works through it and turns to a kind's own class only
// for what is particular to that kind.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAssetInstance.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

// Stored in files (as the element name of each kind): the values never change.
enum class AssetType : int { MediaAsset = 0, ImageAsset = 1, SolidAsset = 2, CompositionAsset = 3 };

class AbstractAsset;
using AssetPtr = std::shared_ptr<AbstractAsset>;
// The assets of a project in their order; the list shares ownership of each.
using AssetPtrList = kcore::KtList<AssetPtr, std::vector>;
using AssetInstanceList = kcore::KtList<std::weak_ptr<AbstractAssetInstance>, std::vector>;
class AbstractPluginManager;
class Abstract3DEffectFactory;
class ProjectTextureImageCache;
enum class EffectCopy : std::int32_t;

class PROJECT_API AbstractAsset : public Revisioned {
public:
    AbstractAsset() = default;
    AbstractAsset(const AbstractAsset&) : Revisioned() {}
    AbstractAsset& operator=(const AbstractAsset&) { return *this; }
    virtual ~AbstractAsset() {}

    // Width of one pixel over its height; 1.0 for square pixels and whenever it cannot be known.
    static double AspectRatio(const AssetPtr& asset);

    virtual AssetPtr Clone() const = 0;
    // A copy keeping the asset's identity, with no instances, linked to no object and reading
    // this asset only: how a snapshot copies an asset (DataOnly: a composition's effect instances
    // call no module) and how a reader makes a copy it renders of one it holds (SetUp). A media
    // asset's copy has its streams closed until it is woken.
    virtual AssetPtr Keep(EffectCopy effects) const;
    virtual AssetType Type() const = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasVideo() const = 0;
    virtual bool IsOffline() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Kept alike by every kind (see Common).
    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    // The layers and clips that show the asset, in the order they were added.
    const AssetInstanceList& Instances() const;
    void AddInstance(const std::weak_ptr<AbstractAssetInstance>& instance);
    void RemoveInstanceAt(std::size_t index);
    void SetInstances(const AssetInstanceList& instances);
    const kcore::KtID& ParentFolderID() const;
    void SetParentFolderID(const kcore::KtID& id);
    void ClearParentBinFolder();

    // The asset's element as a standalone text, for copying, pasting and undoing.
    virtual std::wstring Serialize(const ProjectTextureImageCache& textureCache) const = 0;
    // Replaces the asset's state with that of such a text; a refused text changes nothing.
    virtual void Deserialize(const std::wstring& text,
                             const std::shared_ptr<AbstractPluginManager>& pluginManager,
                             const Abstract3DEffectFactory& effectFactory,
                             ProjectTextureImageCache& textureCache) = 0;

protected:
    // What every kind keeps: its identity, name, the instances placing it and its bin folder. A kind
    // holds them in its own record, so that a record read whole is swapped in with them.
    struct Common {
        kcore::KtID id;
        std::wstring name;
        AssetInstanceList instances;
        kcore::KtID parentFolderID;
    };
    virtual Common& CommonFields() = 0;
    virtual const Common& CommonFields() const = 0;

private:
    friend class AssetList;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    // doc is a QDomDocument*, parent a QDomNode*: appends the asset's element to the parent.
    virtual void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const = 0;
};

} // namespace oxel::project

#pragma once
// What places an asset: an asset layer of a composition or a clip of the editor sequence. Assets
// keep weak links to their instances and record them when they are saved.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

enum class AssetType : int;

class PROJECT_API AbstractAssetInstance {
public:
    // Written as the "Type" attribute of an asset's "Instance" records.
    enum Type : int { VisualObjectInstance = 0, AudioObjectInstance = 1, AssetLayerInstance = 2 };

    AbstractAssetInstance() = default;
    AbstractAssetInstance(const AbstractAssetInstance&) {}
    // Copies nothing: an instance's identity is its own.
    AbstractAssetInstance& operator=(const AbstractAssetInstance&) { return *this; }
    virtual ~AbstractAssetInstance() {}

    virtual const kcore::KtID& ID() const = 0;
    virtual const std::wstring& Name() const = 0;
    virtual void SetName(const std::wstring& name) = 0;
    virtual const kcore::KtID& AssetID() const = 0;
    virtual project::AssetType AssetType() const = 0;
    virtual Type AssetInstanceType() const = 0;
    // Asset frames at the instance's first and last frame.
    virtual int AssetInstanceStart() const = 0;
    virtual void SetAssetInstanceStart(int frame) = 0;
    virtual int AssetInstanceEnd() const = 0;
};

using AssetInstancePtr = std::shared_ptr<AbstractAssetInstance>;
using AssetInstanceWeakPtr = std::weak_ptr<AbstractAssetInstance>;

} // namespace oxel::project

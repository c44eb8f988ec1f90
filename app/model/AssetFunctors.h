#pragma once
// Small searches and walks over the bin's weak asset lists and over the instance lists that
// every asset keeps of the layers and clips showing it.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>

#include <memory>

namespace oxel::project {
class AssetList;
}

namespace oxel::ui::media {

// True for an entry of a folder's weak asset list that still holds the asset with that identifier.
class FindAssetByIDWeak {
public:
    explicit FindAssetByIDWeak(const kcore::KtID& id) : m_id(id) {}
    LORVEX_APP_API bool operator()(const std::weak_ptr<project::AbstractAsset>& entry) const;

private:
    kcore::KtID m_id;
};

// The same over shared pointers.
class FindAssetByID {
public:
    explicit FindAssetByID(const kcore::KtID& id) : m_id(id) {}
    bool operator()(const project::AssetPtr& asset) const { return asset && asset->ID() == m_id; }

private:
    kcore::KtID m_id;
};

// Takes the instance out of the asset's instance list (the first entry with its identifier);
// nothing when it is not listed.
LORVEX_APP_API void RemoveAssetInstance(const project::AssetPtr& asset,
                                        const project::AssetInstancePtr& instance);
// Appends the instance to the asset's instance list.
LORVEX_APP_API void AddAssetInstance(const project::AssetPtr& asset,
                                     const project::AssetInstancePtr& instance);

} // namespace oxel::ui::media

namespace oxel::ui::common {

// True for an entry of an asset's weak instance list that still holds the instance with that
// identifier.
class FindAssetInstanceByID {
public:
    explicit FindAssetInstanceByID(const kcore::KtID& id) : m_id(id) {}
    bool operator()(const project::AssetInstanceWeakPtr& entry) const {
        const project::AssetInstancePtr instance = entry.lock();
        return instance && instance->ID() == m_id;
    }

private:
    kcore::KtID m_id;
};

// Applied to each layer of a composite shot: an asset layer is added to (taken from) the instance
// list of the asset it shows. Other layers, and asset layers whose asset the list does not hold,
// are passed over.
class ConnectAssetLayerFunctor {
public:
    explicit ConnectAssetLayerFunctor(const project::AssetList& assets) : m_assets(assets) {}
    LORVEX_APP_API void operator()(const project::LayerPtr& layer) const;

private:
    const project::AssetList& m_assets;
};

class DisconnectAssetLayerFunctor {
public:
    explicit DisconnectAssetLayerFunctor(const project::AssetList& assets) : m_assets(assets) {}
    LORVEX_APP_API void operator()(const project::LayerPtr& layer) const;

private:
    const project::AssetList& m_assets;
};

} // namespace oxel::ui::common

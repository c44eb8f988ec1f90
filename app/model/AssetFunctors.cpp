/*
 * Ties layers to the assets they show by adding them to, or taking them from, the asset's instance
 * list. The connect and disconnect functors share one lookup from layer to asset, then hand over
 * to the add and remove functions.
 */
#include <model/AssetFunctors.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>

namespace oxel::ui::media {

// Locking first means an entry whose asset is gone compares as no match.
bool FindAssetByIDWeak::operator()(const std::weak_ptr<project::AbstractAsset>& entry) const {
    const project::AssetPtr asset = entry.lock();
    return asset && asset->ID() == m_id;
}

void RemoveAssetInstance(const project::AssetPtr& asset, const project::AssetInstancePtr& instance) {
    if (!asset || !instance)
        return;
    // Set by Find and used only when it reports a hit.
    std::size_t index = 0;
    if (asset->Instances().Find(common::FindAssetInstanceByID(instance->ID()), index))
        asset->RemoveInstanceAt(index);
}

void AddAssetInstance(const project::AssetPtr& asset, const project::AssetInstancePtr& instance) {
    // Listed weakly, so the entry does not keep the instance alive.
    if (asset && instance)
        asset->AddInstance(project::AssetInstanceWeakPtr(instance));
}

} // namespace oxel::ui::media

namespace oxel::ui::common {
namespace {

// The asset layer and the asset it shows, when the layer is one and the list holds its asset.
bool AssetOfLayer(const project::AssetList& assets, const project::LayerPtr& layer,
                  project::AssetLayerPtr& assetLayer, project::AssetPtr& asset) {
    if (!layer || layer->Type() != project::LayerType::AssetLayer)
        return false;
    // Sound only because the type was checked just above; the cast itself checks nothing.
    assetLayer = std::static_pointer_cast<project::AssetLayer>(layer);
    asset = assets.GetByID(assetLayer->AssetID());
    return asset != nullptr;
}

} // namespace

void ConnectAssetLayerFunctor::operator()(const project::LayerPtr& layer) const {
    project::AssetLayerPtr assetLayer;
    project::AssetPtr asset;
    if (AssetOfLayer(m_assets, layer, assetLayer, asset))
        media::AddAssetInstance(asset, assetLayer);
}

void DisconnectAssetLayerFunctor::operator()(const project::LayerPtr& layer) const {
    project::AssetLayerPtr assetLayer;
    project::AssetPtr asset;
    if (AssetOfLayer(m_assets, layer, assetLayer, asset))
        media::RemoveAssetInstance(asset, assetLayer);
}

} // namespace oxel::ui::common

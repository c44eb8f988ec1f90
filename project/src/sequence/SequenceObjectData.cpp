/*
 * Keeps a clip's asset reachable by two routes: a weak pointer that may expire, and the ID that a
 * lookup in the asset list falls back on.
 */
#include "sequence/SequenceObjectData.h"

#include <project/AssetList.h>

namespace oxel::project {

ClipAssetLink::ClipAssetLink(const AssetPtr& asset) : id_(asset->ID()), cache_(asset), type_(asset->Type()) {}

AssetPtr ClipAssetLink::Resolve(const AssetList& assets) const {
    if (AssetPtr cached = cache_.lock())
        return cached;
    return assets.GetByID(id_);
}

AssetType ClipAssetLink::Type() const {
    const AssetPtr asset = cache_.lock();
    return asset ? asset->Type() : type_;
}

void ClipAssetLink::SetStored(const kcore::KtID& id, AssetType type) {
    id_ = id;
    cache_.reset();
    type_ = type;
}

void ClipAssetLink::Link(const AssetList& assets) {
    // Dropped before the lookup, so a miss cannot leave an asset from another list remembered.
    cache_.reset();
    if (const AssetPtr asset = assets.GetByID(id_)) {
        cache_ = asset;
        type_ = asset->Type();
    }
}

} // namespace oxel::project

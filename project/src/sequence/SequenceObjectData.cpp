#include "sequence/SequenceObjectData.h"

#include <project/AssetList.h>

namespace oxel::project {

ClipAssetLink::ClipAssetLink(const AssetPtr& asset) : id_(asset->ID()), cache_(asset), type_(asset->Type()) {}

ClipAssetLink::ClipAssetLink(const ClipAssetLink& other) {
    *this = other;
}

ClipAssetLink& ClipAssetLink::operator=(const ClipAssetLink& other) {
    if (this == &other)
        return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    id_ = other.id_;
    cache_ = other.cache_;
    type_ = other.type_;
    return *this;
}

AssetPtr ClipAssetLink::Resolve(const AssetList& assets) const {
    {
        std::lock_guard lock(mutex_);
        if (AssetPtr cached = cache_.lock())
            return cached;
    }
    // Looked up outside the lock: the asset list takes its own.
    AssetPtr asset = assets.GetByID(id_);
    std::lock_guard lock(mutex_);
    cache_ = asset;
    if (asset)
        type_ = asset->Type();
    return asset;
}

AssetType ClipAssetLink::Type() const {
    AssetPtr asset;
    {
        std::lock_guard lock(mutex_);
        asset = cache_.lock();
        if (!asset)
            return type_;
    }
    return asset->Type();
}

void ClipAssetLink::SetStored(const kcore::KtID& id, AssetType type) {
    std::lock_guard lock(mutex_);
    id_ = id;
    cache_.reset();
    type_ = type;
}

} // namespace oxel::project

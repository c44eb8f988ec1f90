#pragma once
// The record every clip owns, and the clip's link to its asset.

#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <kcore/KtID.h>

#include <mutex>
#include <string>

namespace oxel::project {

class AssetList;

// The asset a clip shows: its ID, the asset itself once found (held weakly) and its kind as last
// seen. The prefetch thread, the audio mixer and the GUI ask at once, so every access locks.
class ClipAssetLink {
public:
    ClipAssetLink() = default;
    explicit ClipAssetLink(const AssetPtr& asset);
    ClipAssetLink(const ClipAssetLink& other);
    ClipAssetLink& operator=(const ClipAssetLink& other);

    const kcore::KtID& ID() const { return id_; }
    // The live asset, else the asset list's answer, remembered (also when there is none).
    AssetPtr Resolve(const AssetList& assets) const;
    // The live asset's kind, else the kind last seen.
    AssetType Type() const;
    // As read from a file: nothing is remembered until the first Resolve.
    void SetStored(const kcore::KtID& id, AssetType type);

private:
    kcore::KtID id_;
    mutable std::mutex mutex_;
    mutable std::weak_ptr<AbstractAsset> cache_;
    mutable AssetType type_ = AssetType::MediaAsset;
};

struct SequenceObjectData {
    kcore::KtID id;
    kcore::KtID sequenceId;
    PropertyManagerPtr properties;
    std::wstring name;
    ClipAssetLink asset;
    int assetInstanceStart = 0;
    int startFrame = 0;
    int endFrame = 0;
    bool muted = false; // audio clips only
    kcore::KtID parentTrackId;
    kcore::KtID linkedObjectId;
    TransitionPtr incoming;
    TransitionPtr outgoing;
    EffectInstanceList effects;
};

} // namespace oxel::project

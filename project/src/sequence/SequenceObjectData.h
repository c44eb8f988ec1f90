#pragma once
// The record every clip owns, and the clip's link to its asset.

#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <kcore/KtID.h>

#include <string>

namespace oxel::project {

class AssetList;

// The asset a clip shows: its ID, the asset it was made or linked for (held weakly) and its kind
// as last set. Only the setters write it; asking writes nothing, so that a snapshot's clip or one document
// may be read on several threads at once with no lock.
class ClipAssetLink {
public:
    ClipAssetLink() = default;
    explicit ClipAssetLink(const AssetPtr& asset);

    const kcore::KtID& ID() const { return id_; }
    // The asset remembered while it lives, else the asset list's answer (not remembered).
    AssetPtr Resolve(const AssetList& assets) const;
    // The remembered asset's kind while it lives, else the kind last set.
    AssetType Type() const;
    // As read from a file: nothing is remembered, and every Resolve asks the list.
    void SetStored(const kcore::KtID& id, AssetType type);
    // Remembers the asset of assets with the ID and its kind; when there is none, nothing is
    // remembered and the kind last set stays.
    void Link(const AssetList& assets);

private:
    kcore::KtID id_;
    std::weak_ptr<AbstractAsset> cache_;
    AssetType type_ = AssetType::MediaAsset;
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

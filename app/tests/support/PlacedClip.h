#pragma once
// A clip of an asset put on a track as the program puts a loaded file there: on the track's list
// over [start, end), told its track, and recorded as a user of its asset.

#include <project/AbstractAsset.h>
#include <project/AbstractAssetInstance.h>
#include <project/EditorSequence.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <memory>

namespace apptest {

// Clip is oxel::project::VisualObject or oxel::project::AudioObject.
template <typename Clip, typename AssetPtr>
std::shared_ptr<Clip> PlaceClip(const oxel::project::EditorSequencePtr& sequence,
                                oxel::project::AbstractSequenceTrack& track, const AssetPtr& asset, int start,
                                int end) {
    auto clip = Clip::Create(asset, sequence);
    clip->SetEndFrame(end);
    track.Objects().Insert(clip, start);
    clip->SetParentTrackID(track.ID());
    asset->AddInstance(oxel::project::AssetInstanceWeakPtr(clip));
    return clip;
}

} // namespace apptest

#pragma once
// What a media asset shares with the video streams it hands out: its lock and its overrides.
// Streams hold it, so that one kept by a render cache or an undo command stays safe after its
// asset is gone.

#include <project/MediaAsset.h>

#include <kcore/thread/KtCriticalSection.h>

namespace oxel::project {

struct MediaAssetShared {
    mutable kcore::thread::KtCriticalSection lock;
    MediaAsset::OverrideOptions overrides;
};

} // namespace oxel::project

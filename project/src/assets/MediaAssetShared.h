#pragma once
// What a media asset shares with the video streams it hands out: its lock, its overrides and the
// frames another reader of the file counts.
// Streams hold it, so that one kept by a render cache or an undo command stays safe after its
// asset is gone.

#include <project/MediaAsset.h>

#include <kcore/thread/KtCriticalSection.h>

#include <atomic>

namespace oxel::project {

struct MediaAssetShared {
    mutable kcore::thread::KtCriticalSection lock;
    MediaAsset::OverrideOptions overrides;
    // MediaAsset::SetCountedVideoFrames; 0 when the reader's own count holds.
    std::atomic<int> countedFrames{0};
};

} // namespace oxel::project

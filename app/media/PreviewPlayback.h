#pragma once
// What the asset preview asks of the one playback engine that it shares with the viewer and the
// timelines. The program's is the document's engine, looked up at every call (the engine may be
// made again while the program runs); a test puts a recording one in its place. Results are the
// engine's codes, 0 for success. GUI thread only, except that the end-of-playback callback runs
// on the engine's own thread.

#include <common/document/OxelDocument.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace oxel::ui::media {

class PreviewPlayback {
public:
    using FinishedCallback = std::function<void(void*)>;
    // InitializedType of a media asset.
    static constexpr int kMediaType = 1;

    virtual ~PreviewPlayback() = default;
    virtual int Initialize(const project::ProjectPtr& project, const project::MediaAssetPtr& asset) = 0;
    virtual int Play(FinishedCallback finished, void* context, int frame) = 0;
    virtual int PlayFrame(int frame) = 0;
    virtual int Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual int InitializedType() const = 0;
    virtual kcore::KtID InitializedObjectID() const = 0;
    virtual int CurrentPlaybackVideoFrame() const = 0;
};

// The engine of the document's playback library; without one every call answers "not
// initialised" and nothing plays.
LORVEX_APP_API std::shared_ptr<PreviewPlayback>
DocumentPlayback(const std::shared_ptr<common::OxelDocument>& document);

} // namespace oxel::ui::media

#pragma once
// Reads ahead, on a thread of its own, the first picture of every media clip of the editor sequence
// that starts within a look-ahead window, so that playback does not stall on the first decode of a
// clip. The renderer owns one for its whole life; while playback mode is on, every sequence frame
// the engine renders is reported to SetCurrentFrame, and switching playback off calls Stop.
//
// Settings come from the system-scope settings file under the engine's key text
// ("SOFTWARE\<org>\<app>\<group>"): "GlaroPrefetchScanAheadSecs" (whole seconds, default 2, read like
// C's wide text-to-int and kept within 0..3600) and "GlaroPrefetchLog" (exactly "true" traces each
// step to standard output).
//
// SetCurrentFrame and Stop run on the engine's thread. SetCurrentFrame takes, on that thread, what a
// fetch needs (the clips on screen, the upcoming clips with their streams, the sequence's rate), so
// the worker walks neither the sequence nor the asset list; the worker only decodes. Given the
// renderer's read-ahead, an upcoming clip is not read once but started in a read-ahead lane of its
// own, so that its first pictures wait decoded at the cut; a clip of a file that is on screen too
// (the far side of a cut within one file), whose lane reads through a decoder of its own.

#include <prefetch/PlaybackReadAhead.h>
#include <prefetch/VideoFrameSource.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace oxel::glaro::lib {

// A clip read ahead: its asset, the clip, where it starts on the sequence and in its source.
struct PrefetchEntry {
    kcore::KtID assetID;
    kcore::KtID clipID;
    std::int32_t startFrame = 0;
    std::int32_t assetInstanceStart = 0;
};

struct SequencePrefetcher_Impl;

class SequencePrefetcher {
public:
    using ProjectSource = std::function<std::shared_ptr<oxel::project::Project>()>;
    // The stream a media asset is read through; empty for one without a picture.
    using StreamSource = std::function<VideoFrameSourcePtr(const oxel::project::AssetPtr&)>;

    // Reads the settings and starts the worker. The project is asked for on the engine's thread at
    // every SetCurrentFrame. Without a stream source the media asset's own video stream is read. A
    // worker that cannot start leaves the prefetcher disabled (one line on standard output).
    SequencePrefetcher(ProjectSource project, const std::wstring& registryKey, StreamSource streams = {});
    // Stops, then ends the worker and waits for it.
    ~SequencePrefetcher();
    SequencePrefetcher(const SequencePrefetcher&) = delete;
    SequencePrefetcher& operator=(const SequencePrefetcher&) = delete;

    // Queues a fetch for frame n (after the first call, only on multiples of 10). A jump past the
    // window cancels the running fetch between two clips, empties the queue and forgets what was
    // read; more than 5 waiting fetches are dropped (the running one finishes) before the new one.
    void SetCurrentFrame(std::int32_t n);
    // Cancels the running fetch between two clips, empties the queue, waits for the worker and
    // forgets what was read. Returns at once when the worker never started.
    void Stop();
    // Where upcoming clips are started from now on; null reads their first picture once.
    void SetReadAhead(std::shared_ptr<PlaybackReadAhead> readAhead);

    bool IsRunning() const;
    bool TraceOn() const;
    std::int32_t LookAheadSeconds() const;
    // -1 until the first SetCurrentFrame after a start or a stop.
    std::int32_t LookAheadFrames() const;
    std::int32_t LastFrame() const;
    std::int32_t PendingTasks() const;
    // What was read ahead, by asset identifier text. Meaningful only while no fetch runs.
    std::map<std::string, PrefetchEntry> Fetched() const;

private:
    std::unique_ptr<SequencePrefetcher_Impl> impl_;
};

} // namespace oxel::glaro::lib

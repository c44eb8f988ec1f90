#pragma once
// The two worker threads behind the timeline's preview images: the visual worker makes the start
// and end thumbnails and the film strips of clips, the audio worker their waveforms. Each runs its
// jobs one at a time in posting order on a thread of its own, keeps the last strip or waveform of
// each clip, and can be paused (around playback), resumed and cleared from the GUI thread. Jobs
// make QImages only and read of an asset only what their request took from it on the GUI thread.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <sync/Event.h>
#include <vimra/WaveformPreview.h>

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace guardipc {
class GuardClient;
}

namespace oxel::ui::common {
class ActiveObject;
}

namespace oxel::ui::sequence {

// Pause, acknowledge, resume and cancel between the GUI thread and one worker thread, and the
// worker's job queue. While a pause is wanted every job holds at its start and long jobs hold at
// their pause points; Pause returns once the worker holds (a running job without pause points
// finishes first). Clear and Stop release a held job, which then ends without a result.
class PreviewGate {
public:
    explicit PreviewGate(guardipc::GuardClient* guard);
    // Stops and joins the thread; also when paused.
    ~PreviewGate();
    PreviewGate(const PreviewGate&) = delete;
    PreviewGate& operator=(const PreviewGate&) = delete;

    // GUI thread.
    void Post(std::function<void()> job);
    // Drops the queued jobs and ends the running one; returns once the worker has done so. A
    // pause stays wanted.
    void Clear();
    // Twice in a row waits once.
    void Pause();
    void Resume();
    // Clear, then end the thread for good.
    void Stop();

    // Worker thread: hold here while a pause is wanted (and nothing cancels).
    void CheckPause();
    bool IsCancelled() const;
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    // The waveform drawer honours the same protocol through these.
    sync::Event* PauseRequestEvent() { return &m_pauseRequest; }
    sync::Event* PausedEvent() { return &m_paused; }
    sync::Event* ResumeEvent() { return &m_resume; }
    sync::Event* CancelEvent() { return &m_cancel; }

    // Marks a long job for its lifetime.
    class BusyScope {
    public:
        explicit BusyScope(PreviewGate& gate) : m_gate(gate) { m_gate.SetBusy(true); }
        ~BusyScope() { m_gate.SetBusy(false); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        PreviewGate& m_gate;
    };

private:
    // With the mutex held: a drawer that acknowledged a pause goes on.
    void ReleaseHeldDrawer();
    // Raises reason (the cancel or the stop flag), lets a held job or drawer go and drops the
    // queued jobs; returns once the running one has ended.
    void CancelJobs(bool& reason);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pauseWanted = false;
    bool m_heldInJob = false; // a job holds in CheckPause
    bool m_running = false;   // a job has started and not ended
    bool m_cancelled = false;
    bool m_stopping = false;
    bool m_drawerHeld = false; // GUI thread only: the waveform drawer acknowledged a pause
    std::atomic<bool> m_busy{false};
    sync::Event m_pauseRequest{sync::Event::Mode::AutoReset};
    sync::Event m_paused{sync::Event::Mode::AutoReset};
    sync::Event m_resume{sync::Event::Mode::AutoReset};
    sync::Event m_cancel{sync::Event::Mode::ManualReset};
    std::unique_ptr<common::ActiveObject> m_loop;
};

// The last image made for each clip, at most kCapacity clips, the least recently used going first.
template <typename Entry> class PreviewCache {
public:
    static constexpr std::size_t kCapacity = 256;
    // Empty when the clip has no entry.
    const Entry* Find(const kcore::KtID& clip) {
        const auto it = m_entries.find(clip);
        if (it == m_entries.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second.second);
        return &it->second.first;
    }
    void Store(const kcore::KtID& clip, const Entry& entry) {
        const auto it = m_entries.find(clip);
        if (it != m_entries.end()) {
            it->second.first = entry;
            m_order.splice(m_order.begin(), m_order, it->second.second);
            return;
        }
        if (m_entries.size() >= kCapacity) {
            m_entries.erase(m_order.back());
            m_order.pop_back();
        }
        m_order.push_front(clip);
        m_entries.emplace(clip, std::make_pair(entry, m_order.begin()));
    }
    void Remove(const kcore::KtID& clip) {
        const auto it = m_entries.find(clip);
        if (it == m_entries.end())
            return;
        m_order.erase(it->second.second);
        m_entries.erase(it);
    }
    std::size_t Size() const { return m_entries.size(); }

private:
    std::list<kcore::KtID> m_order;
    std::unordered_map<kcore::KtID, std::pair<Entry, std::list<kcore::KtID>::iterator>> m_entries;
};

// Doubles of the caches' keys compare within a relative tolerance.
bool PreviewValuesEqual(double a, double b);

// What a job reads of a media asset, taken on the GUI thread. The streams keep their reader alive.
struct MediaSnapshot {
    project::AssetPtr asset;
    bool offline = false;
    int status = 0; // the media file's open status
    project::MediaVideoStreamPtr video;
    project::MediaAudioStreamPtr audio;
    double pixelAspect = 1.0; // of the video
};
// The snapshot of a media asset now; empty streams for one that is not media.
LORVEX_APP_API MediaSnapshot SnapshotMedia(const project::AssetPtr& asset);

class VisualPreviewActiveObject {
public:
    enum FrameType : std::int32_t { StartFrame = 0, EndFrame = 1, FilmStrip = 2 };

    struct CallBackInfo {
        kcore::KtID objectID;
        int type = StartFrame;
        int loadErr = 0;
        int frameErr = 0;
        QImage frame;
    };
    using Callback = std::function<void(const CallBackInfo&)>;

    struct FilmStripInfo {
        int stripWidth = 0;    // pixels of the clip's visible part: the strip's width
        int stripHeight = 0;   // 24 or 54 by the preview size, else 0
        int visibleOffset = 0; // pixels from the clip's left edge to its visible part
        int clipWidth = 0;     // pixels of the whole clip
        double frameRate = 0.0;
        int visibleStartFrame = 0;
        int visibleEndFrame = 0;
        int inFrame = 0; // the clip's first and last source frames
        int outFrame = 0;
        int frameCount = 0; // of the video stream
    };

    struct FilmStripCacheEntry {
        int firstTile = -1;
        int tileWidth = -1;
        int stripWidth = -1;
        int stripHeight = -1;
        int visibleOffset = -1;
        int clipWidth = -1;
        double frameRate = 0.0;
        QImage image;
        bool operator==(const FilmStripCacheEntry& other) const;
    };

    LORVEX_APP_API VisualPreviewActiveObject(guardipc::GuardClient* guard);
    LORVEX_APP_API ~VisualPreviewActiveObject();

    // Each posts one job.
    LORVEX_APP_API void RequestFrame(const MediaSnapshot& media, const kcore::KtID& clip, FrameType type,
                                     double frameRate, int frame, Callback callback);
    LORVEX_APP_API void RequestImage(const project::AssetPtr& image, const QString& file, double pixelAspect,
                                     bool offline, const kcore::KtID& clip, FrameType type,
                                     Callback callback);
    LORVEX_APP_API void RequestFilmStrip(const MediaSnapshot& media, const kcore::KtID& clip,
                                         const FilmStripInfo& info, Callback callback);
    // A request overtaken by a later one for another extent of its clip is answered without
    // reading frames: with the cached strip when that was made for it, else with an empty image
    // and kSupersededStrip.
    static constexpr int kSupersededStrip = 11;
    // The clip's cached strip goes (in turn with the jobs).
    void Forget(const kcore::KtID& clip);

    void Clear() { m_gate.Clear(); }
    void Pause() { m_gate.Pause(); }
    void Resume() { m_gate.Resume(); }
    void Stop() { m_gate.Stop(); }
    bool IsBusy() const { return m_gate.IsBusy(); }

private:
    void ExtractFrame(const MediaSnapshot& media, const kcore::KtID& clip, FrameType type, double frameRate,
                      int frame, const Callback& callback);
    void ExtractImage(const QString& file, double pixelAspect, bool offline, const kcore::KtID& clip,
                      FrameType type, const Callback& callback);
    void ExtractFilmStrip(const MediaSnapshot& media, const kcore::KtID& clip, const FilmStripInfo& info,
                          std::uint64_t serial, const Callback& callback);

    // A strip request that a later one of the same clip, made for another extent of the clip
    // (its width or source range, after a cut, a trim or a zoom), has overtaken: its strip could
    // never be drawn.
    bool Superseded(const kcore::KtID& clip, std::uint64_t serial, const FilmStripInfo& info);

    PreviewCache<FilmStripCacheEntry> m_filmStripCache; // worker thread only
    // The newest strip request of each clip, posted by the GUI thread and read by the worker.
    struct NewestStrip {
        std::uint64_t serial = 0;
        FilmStripInfo info;
    };
    std::mutex m_newestMutex;
    std::uint64_t m_stripSerial = 0;
    std::unordered_map<kcore::KtID, NewestStrip> m_newestStrip;
    PreviewGate m_gate;
};

class LORVEX_APP_API AudioPreviewActiveObject {
public:
    struct CallBackInfo {
        kcore::KtID objectID;
        int loadErr = 0;
        int getFrameErr = 0;
        QImage frame;
    };
    using Callback = std::function<void(const CallBackInfo&)>;

    struct WaveFormCacheEntry {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        int width = -1;
        int height = -1;
        int style = 0;
        QImage image;
        bool operator==(const WaveFormCacheEntry& other) const;
    };

    AudioPreviewActiveObject(guardipc::GuardClient* guard);
    ~AudioPreviewActiveObject();

    void RequestWaveForm(const MediaSnapshot& media, const kcore::KtID& clip, double startSeconds,
                         double endSeconds, int width, int height, vimra::WaveformPreview::Style style,
                         Callback callback);
    void Forget(const kcore::KtID& clip);
    // How long a job waits for the conformed sound, polling every pollInterval (30 s and 100 ms).
    void SetReadyWait(std::chrono::milliseconds wait, std::chrono::milliseconds pollInterval);

    void Clear() { m_gate.Clear(); }
    void Pause() { m_gate.Pause(); }
    void Resume() { m_gate.Resume(); }
    void Stop() { m_gate.Stop(); }
    bool IsBusy() const { return m_gate.IsBusy(); }

private:
    void ExtractWaveForm(const MediaSnapshot& media, const kcore::KtID& clip, double startSeconds,
                         double endSeconds, int width, int height, vimra::WaveformPreview::Style style,
                         const Callback& callback);

    std::atomic<int> m_readyWaitMs{30000};
    std::atomic<int> m_pollIntervalMs{100};
    PreviewGate m_gate;
    PreviewCache<WaveFormCacheEntry> m_waveFormCache; // worker thread only
};

} // namespace oxel::ui::sequence

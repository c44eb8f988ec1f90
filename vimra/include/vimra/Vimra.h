#pragma once
// The one object through which the program uses playback and the audio cache. It holds the cache's
// settings (the database file and the folder of conformed files), owns the cache worker of the open
// project, which conforms every media asset's sound to the project's rate, and owns the playback
// engine. Made once at start-up; every operation but AddAsset is called on the GUI thread.

#include <project/MediaAsset.h>
#include <project/Project.h>
#include <vimra/MediaDB.h>
#include <vimra/VimraApi.h>

#include <functional>
#include <memory>
#include <string>

namespace kstw::media {
class KtAbstractAudioStream;
}
namespace oxel::audioout {
class AudioSystem;
}

namespace oxel::vimra {

class CacheActiveObject;
class PlaybackEngine;
using PlaybackEnginePtr = std::shared_ptr<PlaybackEngine>;

class VIMRA_API Vimra {
public:
    // Reported to the progress callback, always with the value 0.
    enum CacheStatus : std::int32_t {
        ConformStarted = 0,  // conforming one asset that needs a conformed file begins
        ConformFinished = 1, // that asset's conform step ended, successfully or not
    };
    using ProgressCallback = std::function<void(CacheStatus, int)>;

    // Creates the cache folder (with its parents) when missing and the database's table when
    // missing. A database file SQLite cannot read as one (not a database, malformed anywhere, or
    // something at its path it cannot open: a folder, a file it may not read) is a cache to
    // rebuild, not a reason to fail: it is renamed aside in its folder, with its journal, and the
    // cache starts empty. Conformed files that no row names are then removed from the cache folder
    // (those of the last hour stay: another copy of the program may be about to name them). On
    // failure: empty, and the reason in *errorText when given ("Cannot create cache folder path",
    // or the database's error).
    static std::shared_ptr<Vimra> Create(const std::wstring& databasePath, const std::wstring& cacheFolder,
                                         std::string* errorText);
    ~Vimra();
    Vimra(const Vimra&) = delete;
    Vimra& operator=(const Vimra&) = delete;

    MediaCacheDatabaseStatus MediaDatabaseStatus() const;
    // Where Create moved a damaged database file; empty when the file was sound or new.
    const std::wstring& DamagedDatabaseKeptAs() const;
    // A further connection to the cache database, owned by the caller.
    MediaDBPtr OpenMediaDatabaseConnection() const;

    // Replaces the engine; the window handle is not used. Returns the engine's code; without an
    // audio device the engine still comes up, and each of its Initialize calls answers 4.
    std::int32_t InitializePlaybackEngine(void* window);
    const PlaybackEnginePtr& Playback() const;
    // How the engine's playback thread makes its copy of the project the project of the modules'
    // calls back to the host (PlaybackEngine::SetThreadProject): kept for every engine made from now
    // on, and given to the one there is. While the engine is stopped.
    void SetPlaybackThreadProject(std::function<void(const project::ProjectPtr&)> enter);

    // Stops the worker of the previous project (letting a running conversion finish and dropping
    // its queue), stops the engine and drops what it was initialised with, then starts a worker for
    // project at its sequence's sample rate and queues every media asset (with conformNow, conforms
    // them on this thread instead). An asset whose conform fails (a full cache disk, ...) is left
    // not ready to preview, with nothing of it in the cache, as a queued one is. Nothing once the
    // cache is shut down.
    void SetProject(const project::ProjectPtr& project, ProgressCallback progress, bool conformNow);
    // Queues the asset on the current worker; false without a worker or after ShutdownCache. Safe
    // from any thread.
    bool AddAsset(const project::MediaAssetPtr& asset);
    // SetProject again for the current project (after its sample rate changed).
    void RefreshProject();
    // Removes the conformed files and rows not used within days days and returns how many rows
    // were found; the worker is stopped meanwhile and started again for the current project.
    unsigned int ClearCacheOlderThan(int days);
    unsigned int ClearCache();
    // Ends the worker for good.
    void ShutdownCache();

private:
    friend struct VimraTestAccess;
    using Converter = std::function<int(const std::shared_ptr<kstw::media::KtAbstractAudioStream>&,
                                        const std::wstring&, std::uint32_t)>;

    Vimra(const std::wstring& databasePath, const std::wstring& cacheFolder);
    // The engine over another audio backend.
    std::int32_t InitializePlaybackEngine(const std::shared_ptr<audioout::AudioSystem>& system);
    // The converter of the workers started from now on (the media library's when empty).
    void SetConverter(Converter converter);
    std::shared_ptr<CacheActiveObject> Worker() const;
    // Stops and releases the worker; waits for a running conversion.
    void StopWorker();

    struct Vimra_Impl;
    Vimra_Impl* impl_;
};

using VimraPtr = std::shared_ptr<Vimra>;

} // namespace oxel::vimra

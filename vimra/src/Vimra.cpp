#include <vimra/Vimra.h>

#include <vimra/PlaybackEngine.h>

#include "CacheActiveObject.h"

#include <project/MediaAudioStream.h>

#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

namespace oxel::vimra {

namespace fs = std::filesystem;

struct Vimra::Vimra_Impl {
    std::wstring databasePath;
    std::wstring cacheFolder;
    MediaCacheDatabaseStatus status = DatabaseOpened;
    std::wstring damagedKeptAs;
    project::ProjectPtr project;
    ProgressCallback progress;
    // AddAsset runs on the media panel's thread as well: it copies the pointer under this lock, so
    // the worker it posts to stays alive however the GUI thread replaces it meanwhile.
    mutable std::mutex workerLock;
    std::shared_ptr<CacheActiveObject> worker;
    PlaybackEnginePtr engine;
    std::function<void(const project::ProjectPtr&)> threadProject;
    std::atomic<bool> shutdown{false};
    Converter converter;
};

namespace {

// Names the conform worker leaves behind only when it dies mid-write: "<uuid>.lvtx.part".
bool IsPartialFileName(const std::wstring& name) {
    static const std::wstring suffix = L".part";
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           IsConformedFileName(name.substr(0, name.size() - suffix.size()));
}

void RemovePartialFilesOlderThanADay(const std::wstring& folder) {
    std::error_code error;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        if (!IsPartialFileName(it->path().filename().wstring()))
            continue;
        std::error_code entryError;
        if (it->is_regular_file(entryError) && it->last_write_time(entryError) < cutoff && !entryError)
            fs::remove(it->path(), entryError);
    }
}

// What makes SQLite refuse the file itself. A locked, busy, full or unwritable database is sound
// and stays where it is, as does a path whose folder is missing (there is nothing to move).
bool IsDamage(const sql::SqliteException& e, const fs::path& path) {
    switch (e.Code() & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    case SQLITE_CANTOPEN: {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        return !error && status.type() != fs::file_type::not_found;
    }
    default:
        return false;
    }
}

bool RenameKeepingExisting(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the name is looked at first, which only another copy of the
    // program moving the same file in the same second could outrun.
    std::error_code error;
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Renames the damaged file (or folder, or link: never what a link names) beside itself,
// "<name>.damaged-<UTC time>", and its journals with it: a hot journal left at the old name would
// be played into the new, empty database. Empty when it could not be moved.
fs::path MoveAside(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path aside = path;
        aside += ".damaged-" + std::string(stamp) + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        if (!RenameKeepingExisting(path, aside)) {
            if (errno == EEXIST || errno == ENOTEMPTY)
                continue;
            return {};
        }
        for (const char* journal : {"-journal", "-wal", "-shm"}) {
            fs::path from = path, to = aside;
            from += journal;
            to += journal;
            RenameKeepingExisting(from, to);
        }
        return aside;
    }
    return {};
}

// Conformed files that no row names: the database that named them was moved aside or lost. Only
// regular files of our own naming in the folder itself go; a link is never followed. A file that
// another copy of the program has just renamed into place gets its row a moment later, so the
// files of the last hour stay.
void RemoveUnnamedConformedFiles(const std::wstring& folder, const MediaDB& database) {
    std::unordered_set<std::wstring> named;
    try {
        for (std::wstring& name : database.ConformedFilenames())
            named.insert(std::move(name));
    } catch (const sql::SqliteException&) {
        return;
    }
    std::error_code error;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
        const std::wstring name = it->path().filename().wstring();
        if (!IsConformedFileName(name) || named.count(name) != 0)
            continue;
        std::error_code entryError;
        if (it->symlink_status(entryError).type() == fs::file_type::regular && !entryError &&
            fs::last_write_time(it->path(), entryError) < cutoff && !entryError)
            fs::remove(it->path(), entryError);
    }
}

} // namespace

Vimra::Vimra(const std::wstring& databasePath, const std::wstring& cacheFolder) : impl_(new Vimra_Impl) {
    try {
        impl_->databasePath = databasePath;
        impl_->cacheFolder = cacheFolder;
        std::error_code error;
        const fs::path folder(cacheFolder);
        if (!fs::is_directory(folder, error)) {
            error.clear();
            fs::create_directories(folder, error);
            if (error || !fs::is_directory(folder, error))
                throw std::runtime_error("Cannot create cache folder path");
        }
        std::unique_ptr<MediaDB> database;
        try {
            database.reset(new MediaDB(databasePath, cacheFolder, true));
            database->CheckIntegrity();
        } catch (const sql::SqliteException& e) {
            database.reset();
            const fs::path path(databasePath);
            if (!IsDamage(e, path))
                throw;
            const fs::path aside = MoveAside(path);
            if (aside.empty())
                throw;
            impl_->damagedKeptAs = aside.wstring();
            database.reset(new MediaDB(databasePath, cacheFolder, true));
        }
        impl_->status = database->Status();
        RemoveUnnamedConformedFiles(cacheFolder, *database);
    } catch (...) {
        delete impl_;
        throw;
    }
}

std::shared_ptr<Vimra> Vimra::Create(const std::wstring& databasePath, const std::wstring& cacheFolder,
                                     std::string* errorText) {
    try {
        return std::shared_ptr<Vimra>(new Vimra(databasePath, cacheFolder));
    } catch (const std::exception& e) {
        if (errorText)
            *errorText = e.what();
        return nullptr;
    }
}

Vimra::~Vimra() {
    std::shared_ptr<CacheActiveObject> worker;
    {
        std::lock_guard lock(impl_->workerLock);
        worker = std::move(impl_->worker);
    }
    if (worker)
        worker->Worker().RequestStop();
    impl_->engine.reset();
    worker.reset();
    delete impl_;
}

MediaCacheDatabaseStatus Vimra::MediaDatabaseStatus() const {
    return impl_->status;
}

const std::wstring& Vimra::DamagedDatabaseKeptAs() const {
    return impl_->damagedKeptAs;
}

MediaDBPtr Vimra::OpenMediaDatabaseConnection() const {
    return MediaDBPtr(new MediaDB(impl_->databasePath, impl_->cacheFolder, false));
}

std::int32_t Vimra::InitializePlaybackEngine(void* window) {
    impl_->engine.reset();
    const std::int32_t code = PlaybackEngine::Create(this, window, impl_->engine);
    if (impl_->engine)
        impl_->engine->SetThreadProject(impl_->threadProject);
    return code;
}

std::int32_t Vimra::InitializePlaybackEngine(const std::shared_ptr<audioout::AudioSystem>& system) {
    impl_->engine.reset();
    const std::int32_t code = PlaybackEngine::Create(system, impl_->engine);
    if (impl_->engine)
        impl_->engine->SetThreadProject(impl_->threadProject);
    return code;
}

void Vimra::SetPlaybackThreadProject(std::function<void(const project::ProjectPtr&)> enter) {
    impl_->threadProject = std::move(enter);
    if (impl_->engine)
        impl_->engine->SetThreadProject(impl_->threadProject);
}

const PlaybackEnginePtr& Vimra::Playback() const {
    return impl_->engine;
}

void Vimra::SetConverter(Converter converter) {
    impl_->converter = std::move(converter);
}

std::shared_ptr<CacheActiveObject> Vimra::Worker() const {
    std::lock_guard lock(impl_->workerLock);
    return impl_->worker;
}

void Vimra::StopWorker() {
    std::shared_ptr<CacheActiveObject> worker;
    {
        std::lock_guard lock(impl_->workerLock);
        worker = std::move(impl_->worker);
    }
    if (worker)
        worker->Worker().RequestStop();
    // Releasing what may be the last reference waits for the conversion that is running.
}

void Vimra::SetProject(const project::ProjectPtr& project, ProgressCallback progress, bool conformNow) {
    if (impl_->shutdown)
        return;
    StopWorker();
    // The engine reads the old project's files and owners on its own threads: stop it first.
    if (impl_->engine) {
        impl_->engine->Stop();
        impl_->engine->Uninitialize();
    }
    if (!project)
        return;
    std::int32_t rate = 48000;
    if (const project::EditorSequencePtr sequence = project->Sequence())
        rate = project::AudioVideoSettings::AudioSampleRateValue(sequence->Settings().AudioSampleRate());

    auto worker = std::make_shared<CacheActiveObject>(impl_->cacheFolder, rate, OpenMediaDatabaseConnection(),
                                                      progress, impl_->converter);
    {
        std::lock_guard lock(impl_->workerLock);
        impl_->worker = worker;
    }
    for (const project::AssetPtr& asset : project->Assets().All())
        if (asset && asset->Type() == project::AssetType::MediaAsset)
            worker->AddAsset(std::static_pointer_cast<project::MediaAsset>(asset), conformNow);
    impl_->project = project;
    impl_->progress = std::move(progress);
}

bool Vimra::AddAsset(const project::MediaAssetPtr& asset) {
    if (impl_->shutdown)
        return false;
    const std::shared_ptr<CacheActiveObject> worker = Worker();
    if (!worker)
        return false;
    worker->AddAsset(asset, false);
    return true;
}

void Vimra::RefreshProject() {
    if (impl_->shutdown || !impl_->project || !Worker())
        return;
    const project::ProjectPtr project = impl_->project;
    SetProject(project, impl_->progress, false);
}

unsigned int Vimra::ClearCacheOlderThan(int days) {
    const bool restart = Worker() != nullptr;
    StopWorker();
    if (impl_->engine)
        impl_->engine->Stop();
    if (impl_->project) {
        for (const project::AssetPtr& asset : impl_->project->Assets().All()) {
            if (!asset || asset->Type() != project::AssetType::MediaAsset)
                continue;
            if (const project::MediaAudioStreamPtr stream =
                    std::static_pointer_cast<project::MediaAsset>(asset)->AudioStream())
                stream->CloseConformedFile();
        }
    }

    unsigned int count = 0;
    {
        const MediaDBPtr database = OpenMediaDatabaseConnection();
        const MediaDB::AudioFileList rows = database->FindUnusedAudioFiles(days);
        count = static_cast<unsigned int>(rows.Count());
        for (const MediaDB::AudioFile& row : rows) {
            // Only a name of our own form is a file of the cache folder; other rows just go.
            if (IsConformedFileName(row.ConformedFilename)) {
                std::error_code error;
                fs::remove(fs::path(impl_->cacheFolder) / fs::path(row.ConformedFilename), error);
            }
            try {
                database->RemoveAudioFile(row.SourceFilePath, row.SourceFileHash, row.ConformedSampleRate);
            } catch (const sql::SqliteException&) {
                // Left for the next clear.
            }
        }
    }
    RemovePartialFilesOlderThanADay(impl_->cacheFolder);

    if (restart && impl_->project) {
        const project::ProjectPtr project = impl_->project;
        SetProject(project, impl_->progress, false);
    }
    return count;
}

unsigned int Vimra::ClearCache() {
    return ClearCacheOlderThan(0);
}

void Vimra::ShutdownCache() {
    impl_->shutdown = true;
    if (const std::shared_ptr<CacheActiveObject> worker = Worker())
        worker->Worker().Join();
}

} // namespace oxel::vimra

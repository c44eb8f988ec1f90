/*
 * Opens media files and image sequences through a replaceable set of library calls and caches the
 * outcome by path, so that assets made from one path share one reader. A failed open is cached
 * too, as a result code without a file: CreateMediaAsset passes it on, while restoring an asset
 * from XML tries again. Relinking and reloading drop the asset's old entry first; a reader dropped
 * that way lives on while an asset or stream still holds it. The cache map takes no lock, so calls
 * on one manager have to come one at a time.
 */
#include <project/MediaManager.h>

#include <media/KtMedia.h>

#include "MediaFileFunctions.h"
#include "SharedMediaFile.h"

#include <unordered_map>

namespace oxel::project {

using kstw::media::KtAbstractMediaFile;

MediaFileFunctions MediaFileFunctions::Library() {
    MediaFileFunctions functions;
    functions.createFile = [](const std::wstring& path, KtAbstractMediaFile** file) {
        return kstw::media::KtMediaFileCreate(path.c_str(), file);
    };
    functions.createSequence = [](const std::wstring& folder, double frameRate, KtAbstractMediaFile** file) {
        return kstw::media::KtImageSequenceCreate(folder.c_str(), frameRate, file);
    };
    functions.release = [](KtAbstractMediaFile* file) { return kstw::media::KtMediaFileRelease(file); };
    return functions;
}

struct MediaManager::MediaManager_Impl {
    struct Entry {
        SharedMediaFilePtr file; // empty when the open failed
        int result = 0;
    };

    MediaFileFunctions functions;
    // Keyed by the path exactly as given.
    std::unordered_map<std::wstring, Entry> cache;

    // Creates the reader and opens it. A reader that fails to open is released at once: the entry
    // keeps only the result. The file it gives can open itself again with the same functions.
    static Entry OpenWith(const MediaFileFunctions& functions, const std::wstring& path, bool imageSequence,
                          double frameRate) {
        KtAbstractMediaFile* raw = nullptr;
        Entry entry;
        entry.result = imageSequence ? functions.createSequence(path, frameRate, &raw)
                                     : functions.createFile(path, &raw);
        // Success without a reader becomes an error, so an entry with no file never carries result
        // 0.
        if (entry.result != 0 || !raw) {
            if (entry.result == 0)
                entry.result = kstw::media::kMediaUnexpected;
            return entry;
        }
        // The outcome of opening is read from Status, not from the call itself.
        raw->Open();
        entry.result = raw->Status();
        if (entry.result != 0) {
            functions.release(raw);
            return entry;
        }
        // From here the shared file owns the reader and releases it through the same function set
        // that created it.
        entry.file = std::make_shared<SharedMediaFile>(raw, functions.release);
        // Captures copies, so it still works after the manager is gone, and does not capture the
        // shared file, which would keep itself alive in a cycle. The reader it opens stays out of
        // the cache and can itself be opened again.
        entry.file->SetReopen([functions, path, imageSequence, frameRate] {
            return OpenWith(functions, path, imageSequence, frameRate).file;
        });
        return entry;
    }

    Entry Open(const std::wstring& path, bool imageSequence, double frameRate) const {
        return OpenWith(functions, path, imageSequence, frameRate);
    }

    // The cached entry for the path, opening and caching it when there is none.
    const Entry& Lookup(const std::wstring& path, bool imageSequence, double frameRate) {
        // Only the path is compared: on a hit the sequence flag and the frame rate play no part.
        auto it = cache.find(path);
        if (it == cache.end())
            it = cache.emplace(path, Open(path, imageSequence, frameRate)).first;
        // The reference stays valid when the map grows, but not once this path's entry is erased.
        return it->second;
    }

    // Drops the path's entry and opens it again.
    const Entry& Reopen(const std::wstring& path, bool imageSequence, double frameRate) {
        // Drops only the cache's hold on the reader; assets and streams using it keep it open.
        cache.erase(path);
        return Lookup(path, imageSequence, frameRate);
    }
};

MediaManager::MediaManager() : MediaManager(MediaFileFunctions::Library()) {}

MediaManager::MediaManager(const MediaFileFunctions& functions)
    : impl_(std::make_unique<MediaManager_Impl>()) {
    impl_->functions = functions;
}

MediaManager::~MediaManager() = default;

// Returns an asset even when the open failed; it then has no file and carries the result code.
MediaAssetPtr MediaManager::CreateMediaAsset(const std::wstring& path) {
    const MediaManager_Impl::Entry& entry = impl_->Lookup(path, false, 0.0);
    return MediaAssetPtr(new MediaAsset(path, entry.file, entry.result, false));
}

MediaAssetPtr MediaManager::CreateImageSequence(const std::wstring& folder, double frameRate) {
    const MediaManager_Impl::Entry& entry = impl_->Lookup(folder, true, frameRate);
    MediaAssetPtr asset(new MediaAsset(folder, entry.file, entry.result, true));
    MediaAsset::OverrideOptions options = asset->Override();
    // The rate is set as an override because the cached reader may have been opened at another
    // one: a folder first opened at 24 and then requested at 30 still plays at 30 in this asset.
    options.OverrideFrameRate = true;
    options.FrameRate = frameRate;
    asset->SetOverride(options);
    return asset;
}

MediaAssetPtr MediaManager::CreateMediaAssetFromXml(const std::wstring& text) {
    MediaAssetPtr asset(new MediaAsset(text, Deserializer()));
    RestoreMediaFile(asset);
    return asset;
}

MediaAssetPtr MediaManager::CreateMediaAssetFromXmlNode(void* element) {
    MediaAssetPtr asset(new MediaAsset(element, Deserializer()));
    RestoreMediaFile(asset);
    return asset;
}

void MediaManager::RestoreMediaFile(MediaAssetPtr& asset) {
    const std::wstring path = asset->Filename();
    const auto it = impl_->cache.find(path);
    // A cached failure is tried again: the file may have come back since.
    const MediaManager_Impl::Entry& entry =
        it != impl_->cache.end() && it->second.file
            ? it->second
            : impl_->Reopen(path, asset->IsImageSequence(), asset->Override().FrameRate);
    // The XML gives only the description, so the reader and its status are attached afterwards, as
    // a pair from the same entry.
    asset->SetMediaFile(entry.file);
    asset->SetMediaFileStatus(entry.result);
}

void MediaManager::RelinkMediaFile(MediaAssetPtr& asset, const std::wstring& path) {
    // Erasing before the lookup means that relinking to the same path opens the file afresh. Other
    // assets on the old path keep their reader, and the next one made from that path gets a new
    // one.
    impl_->cache.erase(asset->Filename());
    const MediaManager_Impl::Entry& entry = impl_->Lookup(path, false, 0.0);
    asset->Relink(path, entry.file, entry.result);
}

void MediaManager::RelinkImageSequence(MediaAssetPtr& asset, const std::wstring& folder) {
    impl_->cache.erase(asset->Filename());
    const MediaManager_Impl::Entry& entry = impl_->Lookup(folder, true, asset->Override().FrameRate);
    asset->Relink(folder, entry.file, entry.result);
}

void MediaManager::TryReload(MediaAssetPtr& asset) {
    const std::wstring path = asset->Filename();
    const MediaManager_Impl::Entry& entry =
        impl_->Reopen(path, asset->IsImageSequence(), asset->Override().FrameRate);
    asset->Relink(path, entry.file, entry.result);
}

// Puts the readers to sleep directly, without touching their count of awake users, so they sleep
// even while assets count as awake. Only readers still in the cache are reached, not those dropped
// by a relink or opened through OpenAgain.
void MediaManager::SleepAll() {
    for (auto& [path, entry] : impl_->cache) {
        if (entry.file) {
            kcore::thread::KtScopedLock guard(entry.file->Lock());
            entry.file->File()->Sleep();
        }
    }
}

// The counterpart of SleepAll; it leaves the awake counts alone as well.
void MediaManager::WakeAll() {
    for (auto& [path, entry] : impl_->cache) {
        if (entry.file) {
            kcore::thread::KtScopedLock guard(entry.file->Lock());
            entry.file->File()->Wake();
        }
    }
}

} // namespace oxel::project

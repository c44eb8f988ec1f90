#pragma once
// The one place where the document opens media files: each path is opened once and its reader is
// shared by every media asset made from it. One per project, used from the thread that owns the
// project. Paths are keys exactly as given: two spellings are two files on this system.
//
// Readers are reference-counted: one that a relink or reload leaves behind is released when the
// last asset or stream using it lets go, and so are the cached ones once the manager is gone.

#include <project/MediaAsset.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

struct MediaFileFunctions;

class PROJECT_API MediaManager {
public:
    MediaManager();
    // A manager that opens files through the given functions in place of the media library's.
    explicit MediaManager(const MediaFileFunctions& functions);
    ~MediaManager();
    MediaManager(const MediaManager&) = delete;
    MediaManager& operator=(const MediaManager&) = delete;

    // Never empty: a file that fails to open gives an offline asset. A failed open is remembered,
    // so asking again for the same path gives the same status without trying again.
    MediaAssetPtr CreateMediaAsset(const std::wstring& path);
    // The images of a folder played at frameRate. A folder opened before keeps its first rate.
    MediaAssetPtr CreateImageSequence(const std::wstring& folder, double frameRate);
    // An asset read from a "MediaAsset" fragment, its file then opened (a failed open is tried
    // again). Throws the document errors before any file is opened.
    MediaAssetPtr CreateMediaAssetFromXml(const std::wstring& text);
    // The same from a QDomElement*; the project's asset list reads its media assets through this.
    MediaAssetPtr CreateMediaAssetFromXmlNode(void* element);

    // Points the asset at another file (or folder), opened anew even when it is the same path.
    void RelinkMediaFile(MediaAssetPtr& asset, const std::wstring& path);
    void RelinkImageSequence(MediaAssetPtr& asset, const std::wstring& folder);
    // Opens the asset's own path anew, for a file that was missing or has changed.
    void TryReload(MediaAssetPtr& asset);

    // Sleep or wake every cached reader; the assets' statuses and stream objects do not change.
    void SleepAll();
    void WakeAll();

private:
    void RestoreMediaFile(MediaAssetPtr& asset);

    struct MediaManager_Impl;
    std::unique_ptr<MediaManager_Impl> impl_;
};

} // namespace oxel::project

#pragma once
// A project's shared texture images: one TextureImage per file path for as long as anybody holds
// it, so that every particle system naming one file shares one record. The cache keeps only weak
// references, and lists every image it ever handed out so that the application can reload all
// textures, list missing files and relink them.

#include <project/ProjectApi.h>
#include <project/TextureImage.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>

#include <memory>
#include <string>

namespace oxel::project {

class PROJECT_API ProjectTextureImageCache {
public:
    ProjectTextureImageCache();
    ProjectTextureImageCache(const ProjectTextureImageCache&) = delete;
    ProjectTextureImageCache& operator=(const ProjectTextureImageCache&) = delete;
    ~ProjectTextureImageCache();

    // Keys already cached keep their text; relative requests made later use the new folder.
    void SetTexturesFolderPath(const std::wstring& folderPath);
    const std::wstring& TexturesFolderPath() const;

    // The shared image for a file, probed afresh on every request. A relative path is appended to
    // the textures folder text exactly as given, which is also the key. Keys are exact texts: no
    // case folding and no normalisation. A relative path that climbs out of the textures folder
    // is never probed and reports the image as not loaded.
    std::shared_ptr<TextureImage> CacheItem(const std::wstring& filePath, bool relativeToTexturesFolder);
    // The first live image with that identifier; empty when there is none.
    std::weak_ptr<TextureImage> GetTextureImageByID(const kcore::KtID& id) const;
    // Moves the key oldPath to newPath and loads a live image from newPath (same object, same ID).
    // When newPath is already a key, that entry stays and the moved one leaves the index.
    void RelinkCachedItem(const std::wstring& oldPath, const std::wstring& newPath);

    // Every image the cache created, in order of creation; released images stay, expired.
    const kcore::KtList<std::weak_ptr<TextureImage>>& TextureImages() const;
    kcore::KtList<std::weak_ptr<TextureImage>>& TextureImages();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project

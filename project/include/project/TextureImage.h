#pragma once
// A light record of an image file used as a texture: its identifier, its path, whether the file
// opens as an image, and its size in pixels. It holds no pixels; code that needs them decodes the
// file at FilePath() itself.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class ProjectTextureImageCache;

class PROJECT_API TextureImage {
public:
    TextureImage();
    // The copy gets an identifier of its own; no cache knows it.
    TextureImage(const TextureImage& other);
    TextureImage& operator=(TextureImage other);
    ~TextureImage();

    // Stores the path and probes the file.
    void Load(const std::wstring& filePath);
    // Probes the file at the stored path again. A probe succeeds only when the file opens as an
    // image of positive width and height; a failed probe leaves the size at 0 x 0.
    void Reload();

    bool LoadSuccessful() const;
    int Width() const;
    int Height() const;
    const kcore::KtID& ID() const;
    const std::wstring& FilePath() const;

private:
    friend class ProjectTextureImageCache;

    // Reports the image as not loaded and keeps Reload from probing until the next Load. The cache
    // uses it for relative names that climb out of the textures folder.
    void Withhold(const std::wstring& filePath);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project

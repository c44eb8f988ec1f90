/*
 * Gives callers one shared TextureImage per path for as long as somebody holds it. The cache
 * itself keeps weak pointers, so the callers own the images and an entry expires with its last
 * holder. Asking again for a live image reads its file's size anew, while an expired one is
 * replaced by a new object.
 */
#include <project/ProjectTextureImageCache.h>

#include <QDir>
#include <QString>

#include <unordered_map>

namespace oxel::project {

struct ProjectTextureImageCache::Impl {
    std::unordered_map<std::wstring, std::weak_ptr<TextureImage>> index;
    // In order of creation; entries can be expired, so a reader has to lock and test each one.
    kcore::KtList<std::weak_ptr<TextureImage>> images;
    std::wstring texturesFolderPath;
};

namespace {
// Relative names come from project files and presets; one that climbs above the folder it is
// joined to must not make the program look at files elsewhere.
bool ClimbsOutOfFolder(const std::wstring& relativePath) {
    QString path = QString::fromStdWString(relativePath);
    // The name is joined to the folder as plain text, so "/../a.png" climbs just as "../a.png"
    // does.
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Cleaning resolves inner steps first: "a/../../b" becomes "../b" and is caught, "a/../b"
    // becomes "b" and passes.
    const QString clean = QDir::cleanPath(path);
    return clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"));
}
} // namespace

ProjectTextureImageCache::ProjectTextureImageCache() : impl_(std::make_unique<Impl>()) {}

ProjectTextureImageCache::~ProjectTextureImageCache() = default;

void ProjectTextureImageCache::SetTexturesFolderPath(const std::wstring& folderPath) {
    impl_->texturesFolderPath = folderPath;
}

const std::wstring& ProjectTextureImageCache::TexturesFolderPath() const {
    return impl_->texturesFolderPath;
}

std::shared_ptr<TextureImage> ProjectTextureImageCache::CacheItem(const std::wstring& filePath,
                                                                  bool relativeToTexturesFolder) {
    // No separator is added, so the folder path must end in one or the name begin with one.
    const std::wstring key = relativeToTexturesFolder ? impl_->texturesFolderPath + filePath : filePath;
    const bool withheld = relativeToTexturesFolder && ClimbsOutOfFolder(filePath);

    const auto found = impl_->index.find(key);
    if (found != impl_->index.end()) {
        if (std::shared_ptr<TextureImage> live = found->second.lock()) {
            // Load from its own path is Reload, but also lifts a hold left by an earlier request.
            if (withheld)
                live->Withhold(live->FilePath());
            else
                live->Load(live->FilePath());
            return live;
        }
    }

    auto image = std::make_shared<TextureImage>();
    if (withheld)
        image->Withhold(key);
    else
        image->Load(key);
    // An expired entry still occupies its key, and emplace would not replace it.
    if (found != impl_->index.end())
        found->second = image;
    else
        impl_->index.emplace(key, image);
    impl_->images.Append(image);
    return image;
}

std::weak_ptr<TextureImage> ProjectTextureImageCache::GetTextureImageByID(const kcore::KtID& id) const {
    for (const std::weak_ptr<TextureImage>& entry : impl_->images) {
        const std::shared_ptr<TextureImage> image = entry.lock();
        if (image && image->ID() == id)
            return image;
    }
    return {};
}

// Expects the full path used as key. The image object and its identifier stay, so holders see the
// new file without being told.
void ProjectTextureImageCache::RelinkCachedItem(const std::wstring& oldPath, const std::wstring& newPath) {
    const auto found = impl_->index.find(oldPath);
    if (found == impl_->index.end())
        return;
    // Copied, because erase destroys the entry that found refers to.
    const std::weak_ptr<TextureImage> entry = found->second;
    if (const std::shared_ptr<TextureImage> image = entry.lock())
        image->Load(newPath);
    impl_->index.erase(found);
    impl_->index.emplace(newPath, entry);
}

const kcore::KtList<std::weak_ptr<TextureImage>>& ProjectTextureImageCache::TextureImages() const {
    return impl_->images;
}

kcore::KtList<std::weak_ptr<TextureImage>>& ProjectTextureImageCache::TextureImages() {
    return impl_->images;
}

} // namespace oxel::project

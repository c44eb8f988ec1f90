/*
 * Turns one pair of old and new paths into a folder move and applies it to the project's other
 * missing files. The constructor does all the work: it cuts both paths down to the prefixes where
 * they differ, then passes assets and texture images through MovedPath and relinks those whose new
 * path exists. The result lists are filled by then and do not change afterwards.
 */
#include <common/document/BatchRelinker.h>

#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/ProjectTextureImageCache.h>

#include <QFileInfo>
#include <QString>

#include <algorithm>

namespace oxel::ui::common {
namespace {

constexpr const wchar_t* kSeparators = L"/\\";

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

bool Exists(const std::wstring& path) {
    return QFileInfo::exists(QString::fromStdWString(path));
}

} // namespace

BatchRelinker::BatchRelinker(const std::wstring& oldPath, const std::wstring& newPath,
                             const project::ProjectPtr& project)
    : m_project(project), m_oldPrefix(oldPath), m_newPrefix(newPath) {
    // Strip the common tail, one name at a time.
    bool stripped = false;
    // For C:\shoot\a\clip.mov and /media/shoot/a/clip.mov the loop removes clip.mov, a and shoot,
    // leaving "C:" and "/media". It stops there because "C:" has no separator left. The names are
    // compared without their separators, so the two styles match.
    for (;;) {
        const std::size_t oldCut = m_oldPrefix.find_last_of(kSeparators);
        const std::size_t newCut = m_newPrefix.find_last_of(kSeparators);
        if (oldCut == std::wstring::npos || newCut == std::wstring::npos ||
            m_oldPrefix.compare(oldCut + 1, std::wstring::npos, m_newPrefix, newCut + 1,
                                std::wstring::npos) != 0)
            break;
        // The separator goes with the name, so neither prefix ends in one; MovedPath counts on
        // finding it as the first character after the prefix.
        m_oldPrefix.erase(oldCut);
        m_newPrefix.erase(newCut);
        stripped = true;
    }
    // Different file names say nothing about where a folder went, so the prefixes are then the
    // full paths and nothing is relinked.
    if (!stripped || !m_project)
        return;
    RelinkAssets();
    RelinkTextureImages();
}

std::optional<std::wstring> BatchRelinker::MovedPath(const std::wstring& path) const {
    // Only the whole folder at the start: "/a/b" never stands for the start of "/a/bc/clip.mov".
    if (path.size() <= m_oldPrefix.size() || path.compare(0, m_oldPrefix.size(), m_oldPrefix) != 0 ||
        !IsSeparator(path[m_oldPrefix.size()]))
        return std::nullopt;
    // The rest keeps its leading separator, so joining needs none. With "C:" and "/media",
    // C:\other\b.png becomes /media/other/b.png.
    std::wstring rest = path.substr(m_oldPrefix.size());
    // A Windows path's folders become folders here.
    if (path[m_oldPrefix.size()] == L'\\')
        std::replace(rest.begin(), rest.end(), L'\\', L'/');
    return m_newPrefix + rest;
}

void BatchRelinker::RelinkAssets() {
    const project::AssetPtrList assets = m_project->Assets().All();
    for (const project::AssetPtr& asset : assets) {
        if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
            if (media->MediaFileStatus() != project::MediaAsset::Missing || media->Filename().empty())
                continue;
            const std::optional<std::wstring> moved = MovedPath(media->Filename());
            // A file that is not at the new place leaves its asset untouched and still missing.
            if (!moved || !Exists(*moved))
                continue;
            project::MediaAssetPtr relinked = media;
            if (media->IsImageSequence())
                m_project->Media().RelinkImageSequence(relinked, *moved);
            else
                m_project->Media().RelinkMediaFile(relinked, *moved);
            media->SetDirty(true);
            m_relinkedAssets.push_back(asset);
        } else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset)) {
            if (image->Status() != project::ImageAsset::Missing || image->Filename().empty())
                continue;
            const std::optional<std::wstring> moved = MovedPath(image->Filename());
            if (!moved || !Exists(*moved))
                continue;
            // An image just takes the new name, whereas media goes through the media manager,
            // which has separate calls for sequences and single files.
            image->SetFilename(*moved);
            image->SetDirty(true);
            m_relinkedAssets.push_back(asset);
        }
    }
}

void BatchRelinker::RelinkTextureImages() {
    project::ProjectTextureImageCache& cache = m_project->TextureImageCache();
    // A copy: relinking files the image anew in the cache.
    const kcore::KtList<std::weak_ptr<project::TextureImage>> images = cache.TextureImages();
    for (const std::weak_ptr<project::TextureImage>& weak : images) {
        const std::shared_ptr<project::TextureImage> image = weak.lock();
        if (!image || image->LoadSuccessful() || image->FilePath().empty())
            continue;
        // Held by value, since the cache needs the old path to find the item while the image may
        // be given its new one.
        const std::wstring oldPath = image->FilePath();
        const std::optional<std::wstring> moved = MovedPath(oldPath);
        if (!moved || !Exists(*moved))
            continue;
        cache.RelinkCachedItem(oldPath, *moved);
        m_relinkedTextureImages.push_back(image);
    }
}

} // namespace oxel::ui::common

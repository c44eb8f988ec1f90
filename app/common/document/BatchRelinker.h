#pragma once
// After the user found one missing file at a new place, finds the project's other missing files
// at the same place relative to it: the common tail of the old and new paths is stripped, and
// every missing media, image or texture file that lay under the old folder is looked for under
// the new one. Old projects may hold Windows paths, so "\" separates as well as "/". One relink;
// GUI thread only.

#include <settings/LorvexAppApi.h>

#include <project/AbstractAsset.h>
#include <project/Project.h>
#include <project/TextureImage.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oxel::ui::common {

class BatchRelinker {
public:
    // Relinks at once; nothing is relinked when the two paths end in different file names.
    LORVEX_APP_API BatchRelinker(const std::wstring& oldPath, const std::wstring& newPath,
                                 const project::ProjectPtr& project);

    const std::vector<project::AssetPtr>& RelinkedAssets() const { return m_relinkedAssets; }
    const std::vector<std::shared_ptr<project::TextureImage>>& RelinkedTextureImages() const {
        return m_relinkedTextureImages;
    }
    // The folders the other files are moved between.
    const std::wstring& OldPrefix() const { return m_oldPrefix; }
    const std::wstring& NewPrefix() const { return m_newPrefix; }

private:
    // Where a file under the old folder lies under the new one; nothing for a path that does not
    // begin with the whole old folder.
    std::optional<std::wstring> MovedPath(const std::wstring& path) const;
    void RelinkAssets();
    void RelinkTextureImages();

    project::ProjectPtr m_project;
    std::wstring m_oldPrefix;
    std::wstring m_newPrefix;
    std::vector<project::AssetPtr> m_relinkedAssets;
    std::vector<std::shared_ptr<project::TextureImage>> m_relinkedTextureImages;
};

} // namespace oxel::ui::common

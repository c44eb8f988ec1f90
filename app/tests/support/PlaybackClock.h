#pragma once
// The real playback engine, its cache in a folder of the test's own, holding the test's project:
// the clock the viewer and the strip play by.

#include <common/document/OxelDocument.h>

#include <project/Project.h>
#include <vimra/Vimra.h>

#include <QDir>

#include <memory>
#include <string>

namespace apptest {

inline std::shared_ptr<oxel::vimra::Vimra>
UsePlaybackEngine(const std::shared_ptr<oxel::ui::common::OxelDocument>& document,
                  const oxel::project::ProjectPtr& project, const QString& cacheFolder, std::string& error) {
    const QDir folder(cacheFolder);
    auto vimra = oxel::vimra::Vimra::Create(folder.filePath(QStringLiteral("cache.db")).toStdWString(),
                                            folder.filePath(QStringLiteral("files")).toStdWString(), &error);
    if (!vimra)
        return nullptr;
    if (vimra->InitializePlaybackEngine(nullptr) != 0) {
        error = "the playback engine did not start";
        return nullptr;
    }
    document->SetVimra(vimra);
    vimra->SetProject(project, {}, true);
    return vimra;
}

} // namespace apptest

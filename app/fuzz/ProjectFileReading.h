#pragma once
// A project file read as the main window reads one, with every text it hands back.

#include <common/application/ProjectFile.h>

#include <project/Project.h>

#include <QString>

#include <memory>

namespace appfuzz {

struct ProjectFileRead {
    int code = -1;
    oxel::project::ProjectPtr project;
    QString currentScreen, openCompositeShots, effectsScreen, exportScreen, errorText;
};

inline ProjectFileRead
ReadProjectFileAt(const QString& path, const std::shared_ptr<oxel::project::AbstractPluginManager>& plugins) {
    ProjectFileRead read;
    read.code = oxel::ui::common::ReadProjectFile(nullptr, path, read.project, read.currentScreen,
                                                  read.openCompositeShots, read.effectsScreen,
                                                  read.exportScreen, plugins, read.errorText);
    return read;
}

} // namespace appfuzz

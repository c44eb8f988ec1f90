#pragma once
// The one place where the document opens media files: each file is opened once and its reader is
// shared by every media asset made from it. One per project, living as long as the project.

#include <memory>
#include <project/ProjectApi.h>

namespace oxel::project {

class PROJECT_API MediaManager {
public:
    MediaManager();
    ~MediaManager();
    MediaManager(const MediaManager&) = delete;
    MediaManager& operator=(const MediaManager&) = delete;

private:
    struct MediaManager_Impl;
    std::unique_ptr<MediaManager_Impl> impl_;
};

} // namespace oxel::project

#include <project/MediaManager.h>

namespace oxel::project {

struct MediaManager::MediaManager_Impl {};

MediaManager::MediaManager() : impl_(std::make_unique<MediaManager_Impl>()) {}
MediaManager::~MediaManager() = default;

} // namespace oxel::project

#pragma once
// The library-wide settings of KtMedia: one of each per process. Written by the start-up entry
// points on the application's main thread, read by readers on any thread.

namespace kstw::media::settings {

bool AC3Enabled();
void SetAC3Enabled(bool enabled);

// Read by the codec-SDK reader when it is created (see KtMediaStartupOptions).
int ImporterMode();
void SetImporterMode(int mode);

} // namespace kstw::media::settings

/*
 * Holds two process-wide values in atomics, so any thread reads a whole value without locking;
 * until set, AC3 is off and the mode is 0.
 */
#include "core/LibrarySettings.h"

#include <atomic>

namespace kstw::media::settings {

namespace {
std::atomic<bool> ac3Enabled{false};
std::atomic<int> importerMode{0};
} // namespace

bool AC3Enabled() {
    return ac3Enabled.load();
}

void SetAC3Enabled(bool enabled) {
    ac3Enabled.store(enabled);
}

int ImporterMode() {
    return importerMode.load();
}

void SetImporterMode(int mode) {
    importerMode.store(mode);
}

} // namespace kstw::media::settings

#include "quicktime/QuickTimeServer.h"

#include "core/MediaExceptions.h"

#include <media/KtMediaResult.h>

#include <atomic>

namespace kstw::media {

namespace {
// Written by start and stop on the main thread, read by KtMediaFileCreate on any thread.
std::atomic<bool> serverRunning{false};
} // namespace

// The reading server is not part of this build: start-up reports it unavailable, exactly as when
// the server program finds no movie support, and every movie is refused by the opener.
int QuickTimeServerStart() {
    serverRunning.store(false);
    return kStartServerUnavailable;
}

void QuickTimeServerStop() {
    serverRunning.store(false);
}

bool QuickTimeServerRunning() {
    return serverRunning.load();
}

KtAbstractMediaFile* CreateQuickTimeFile(const std::wstring&, const std::wstring&) {
    throw FileOpenException();
}

} // namespace kstw::media

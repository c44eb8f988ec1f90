#pragma once
// The hooks of the out-of-process movie reader that the entry points need: starting and stopping
// the reading server, whether it runs, and making the reader that talks to it.

#include <media/KtAbstractMediaFile.h>

#include <string>

namespace kstw::media {

// Starts the server; returns 0 or a KtMediaStartResult code.
int QuickTimeServerStart();
// Stops the server when one is known to run.
void QuickTimeServerStop();
// True while the server is available; may be asked from any thread.
bool QuickTimeServerRunning();
// A new, unopened reader for a movie that goes through the server. Throws FileOpenException when
// no reader can be made for it.
KtAbstractMediaFile* CreateQuickTimeFile(const std::wstring& path, const std::wstring& tempFolder);

} // namespace kstw::media

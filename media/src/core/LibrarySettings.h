#pragma once
// The library-wide settings of KtMedia: one of each per process. Written by the start-up entry
// points on the application's main thread, read by readers on any thread.

namespace kstw::media::settings {

bool AC3Enabled();
void SetAC3Enabled(bool enabled);

// Read by the codec-SDK reader when it is created (see KtMediaStartupOptions).
int ImporterMode();
void SetImporterMode(int mode);

// Decoder threads for the video decoders that readers open from now on: 1 decodes on the calling
// thread, 0 (the default) lets each decoder choose (the codec-SDK reader as many as the machine has,
// DV up to 4). Not a start-up option: set by the benchmarks.
int DecoderThreads();
void SetDecoderThreads(int threads);

} // namespace kstw::media::settings

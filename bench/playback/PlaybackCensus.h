#pragma once
// The render engine's GL work while a case plays, counted through the engine's GL table (see
// GlCallCensus.h). A file of its own: the engine's GL header cannot share a file with Qt's.

#include <cstdint>

namespace benchsupport {

struct PlaybackCensus {
    std::uint64_t draws = 0, drawPixels = 0, clears = 0, frameBufferChanges = 0, scenes = 0, resolves = 0,
                  resolvePixels = 0, uploads = 0, uploadPixels = 0, copies = 0, copyPixels = 0, flushes = 0,
                  finishes = 0, readBackPixels = 0, texClears = 0, texClearPixels = 0;
};

// Counts from here until StopPlaybackCensus, which gives the engine its own table back.
void StartPlaybackCensus();
PlaybackCensus StopPlaybackCensus();

// The same counting with each pass of the rendering thread logged and timed (GlCallCensus.h's pass
// log); the stop prints the census of the passes under `title`, per frame over `frames`, and with
// the frame's size the frame's census (passes, clears, full-frame writes, fetches a pixel).
void StartPassCensus();
void StopPassCensus(const char* title, int frames, int width = 0, int height = 0);

} // namespace benchsupport

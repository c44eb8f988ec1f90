/*
 * Puts the GL counters behind plain integers, so callers need no GL header. Each start must be
 * paired with its own stop: one pair returns totals, the other also logs passes and prints them.
 */
#include "PlaybackCensus.h"

#include "GlCallCensus.h"

namespace benchsupport {

void StartPlaybackCensus() {
    // No context need be current here: the counting starts from the window's framebuffer.
    InstallGlCensus(false);
}

PlaybackCensus StopPlaybackCensus() {
    // Counting ends before the totals are copied.
    RemoveGlCensus();
    const GlCensus& c = Census();
    PlaybackCensus p;
    p.draws = c.draws;
    p.drawPixels = c.drawPixels;
    p.clears = c.clears;
    p.frameBufferChanges = c.frameBufferChanges;
    p.scenes = c.scenes;
    p.resolves = c.blits;
    p.resolvePixels = c.blitPixels;
    p.uploads = c.uploads;
    p.uploadPixels = c.uploadPixels;
    p.copies = c.copies;
    p.copyPixels = c.copyPixels;
    p.flushes = c.flushes;
    p.finishes = c.finishes;
    p.readBackPixels = c.readBackPixels;
    p.texClears = c.texSubClears;
    p.texClearPixels = c.texSubClearPixels;
    return p;
}

void StartPassCensus() {
    InstallGlCensus(false);
    StartPassLog(true);
}

void StopPassCensus(const char* title, int frames, int width, int height) {
    const std::vector<PassRecord> records = StopPassLog();
    RemoveGlCensus();
    // Widened before multiplying, so a large frame cannot overflow int; a missing width or height
    // passes 0 pixels.
    PrintPassCensus(stdout, title, records, frames,
                    width > 0 && height > 0 ? std::uint64_t(width) * std::uint64_t(height) : 0);
    std::fflush(stdout);
}

} // namespace benchsupport

#pragma once
// Scenes drawn through the render engine's GL table on the calling thread's context, as a render
// lane draws them: many small textures sampled, some of them uploaded anew each scene, each scene
// flushed; and a watch on the engine's draws and uploads made on one thread. A file of its own: the
// engine's GL header cannot share a file with Qt's.

#include <atomic>

namespace viewertest {

// Draws scenes until stop is set, counting them in drawn; whether GL reported no error. Starts the
// engine's table on this context first.
bool DrawEngineScenes(const std::atomic<bool>& stop, std::atomic<int>& drawn);

// The engine's draws and texture uploads on the thread that starts the watch, and how many of them
// were made with the driver's turn held already around them (by the window's drawing), rather than
// taking it for the call alone. Start and stop while no other thread draws through the engine's
// table, once the engines are made (making one fills the table afresh).
struct TurnAtCalls {
    int calls = 0;
    int heldAround = 0;
};
void StartTurnAtCallsWatch();
TurnAtCalls StopTurnAtCallsWatch();

// The finishes that threads other than the starter's (the lanes') make through the engine's table,
// which takes the driver's turn for the flush and waits outside it. Start and stop while no lane
// draws.
void StartLaneFinishesWatch();
int StopLaneFinishesWatch();

} // namespace viewertest

#pragma once
// One GL call at a time in the process. Mesa's software rasteriser, asked to map, upload into or
// sample a texture or buffer, looks through the binning state of every other context of its screen
// for a use of it, with no lock, while those contexts' own threads free and rebuild that state: two
// render lanes drawing at once read freed memory now and then and crash in the driver. The engine's
// table takes the turn around each of its calls (InitialiseGl puts such entries over it), and an
// effect module's own table takes the same turn through its host (the driverTurn extension). A
// thread may take the turn again while it holds it. Waits for the rasteriser are made outside the
// turn: ClientWaitSync takes none, and Finish, ReadPixels and a mapping for reading wait for this
// context's commands before they take it. The program's thread holds the turn around the window
// system toolkit's own GL work (its windows' drawing and composition), which goes to the driver
// through the toolkit's tables, not this one.

#include <glaro/GlaroApi.h>

#include <cstdint>

namespace kcore::gl {

struct GlApi;

class GLARO_API GlTurn {
public:
    GlTurn() { Take(); }
    ~GlTurn() { LetGo(); }
    GlTurn(const GlTurn&) = delete;
    GlTurn& operator=(const GlTurn&) = delete;

    // For a caller that cannot hold the object (a module's host): each Take is followed by one
    // LetGo on the same thread.
    static void Take();
    static void LetGo();
    // Whether the calling thread holds the turn.
    static bool Held();
    // Makes the calling thread (the window's) the first in line for the turn: a thread that takes it
    // call by call, as the lanes do, lets it go and would win it straight back before a waiting
    // thread woke, keeping the window from its drawing for a whole render. While this thread waits,
    // the others wait for it before they take the turn.
    static void PutThisThreadFirst();
};

// Lets go of the calling thread's hold on the turn, however deep, while it lives, and takes it back
// as deep: for work of its own that a thread runs inside a hold around the toolkit's (a pane's paint
// in the window's composition), which may wait for a thread that wants the turn.
class GLARO_API GlTurnGap {
public:
    GlTurnGap();
    ~GlTurnGap();
    GlTurnGap(const GlTurnGap&) = delete;
    GlTurnGap& operator=(const GlTurnGap&) = delete;

private:
    int m_held;
};

// For an effect module's copy of the table, once it is filled: the turn is its host's, taken (1) and
// let go of (0) through hostTurn, and every entry takes it as the engine's do.
GLARO_API void TakeHostTurns(GlApi& table, void (*hostTurn)(std::int32_t take));

} // namespace kcore::gl

#pragma once
// One GL call at a time in the process. Mesa's software rasteriser, asked to map, upload into or
// sample a texture or buffer, looks through the binning state of every other context of its screen
// for a use of it, with no lock, while those contexts' own threads free and rebuild that state: two
// render lanes drawing at once read freed memory now and then and crash in the driver. The engine's
// table takes the turn around each of its calls (InitialiseGl puts such entries over it); GL called
// through another table (an effect module's own) runs inside a turn its caller takes. A thread may
// take the turn again while it holds it. Waits for the rasteriser are made outside the turn:
// ClientWaitSync takes none, and Finish, ReadPixels and a mapping for reading wait for this
// context's commands before they take it.

#include <glaro/GlaroApi.h>

namespace kcore::gl {

class GLARO_API GlTurn {
public:
    GlTurn();
    ~GlTurn();
    GlTurn(const GlTurn&) = delete;
    GlTurn& operator=(const GlTurn&) = delete;

    // Whether the calling thread holds the turn.
    static bool Held();
};

// Lets go of the turn the calling thread holds, however often it took it, until it goes: code that
// holds the turn for code of another table (a module's render) lets it go while it is called back,
// so that it never waits for another thread holding the turn to let go of something else (a
// module's lock) while that thread waits for the turn.
class GLARO_API GlTurnPause {
public:
    GlTurnPause();
    ~GlTurnPause();
    GlTurnPause(const GlTurnPause&) = delete;
    GlTurnPause& operator=(const GlTurnPause&) = delete;

private:
    int held_ = 0;
};

} // namespace kcore::gl

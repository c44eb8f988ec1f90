#pragma once
// Where each frame of one playback went, from the frame Play started on to the end of what it plays:
// on screen, dropped on its way there, or never asked for, each loss with its reason, so that the
// three add up to the frames played; and the lateness of the frames shown. The pane feeds it as
// playback runs (the clock's frames as the poll sees them, the frames asked of the render, the
// render lane's drops, the paints), with the times of its own clock. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <cstdint>
#include <map>
#include <vector>

namespace oxel::ui::viewer {

// The account of one playback, frame by frame, counted by fate.
struct PlaybackFrames {
    enum Fate : std::uint8_t {
        Shown,
        // Asked for, never on screen:
        Late,         // the clock had passed it before its render began
        Superseded,   // rendered, but a newer picture was ready when the clock let it be taken
        RenderFailed, // its render gave no picture
        Discarded,    // rendered or under way ahead of a change of the document, dropped for it
        Unfinished,   // due, and under way or finished but not on screen when playback ended
        // Never asked for:
        PassedFirst, // the clock passed it before it was asked for (a pane behind the clock, or one
                     // whose paints are slower than the frames rendering one frame in a few)
        EndedFirst,  // playback ended before the clock reached it (Stop, or the end of the sound),
                     // whatever was rendered of it ahead
        kFates
    };
    // The frames played: [first, end).
    int first = 0;
    int end = 0;
    std::int64_t count[kFates] = {};

    LORVEX_APP_API std::int64_t Dropped() const;
    LORVEX_APP_API std::int64_t NeverAsked() const;
    LORVEX_APP_API std::int64_t Total() const;
    // "late", "superseded", ..., for a benchmark's line.
    LORVEX_APP_API static const char* Name(Fate fate);
};

class PlaybackFrameAccount {
public:
    // A playback from first; end is the frame after the last it plays (at or below first when not
    // known: the account then ends at the clock's last frame). Forgets the one before.
    LORVEX_APP_API void Begin(int first, int end);
    // The poll saw the clock at the frame `at` seconds after Play: it and every frame before it were
    // reached by then.
    LORVEX_APP_API void Reached(int frame, double at);
    // The frame was asked of the render (again: a reason it was dropped for before is forgotten).
    LORVEX_APP_API void Asked(int frame);
    // The frame asked for will not reach the screen, for this reason (one of the dropped fates).
    LORVEX_APP_API void Dropped(int frame, PlaybackFrames::Fate reason);
    // Every frame asked for and neither shown nor dropped goes, for a change of the document.
    LORVEX_APP_API void DiscardAsked();
    // The frame is on screen `at` seconds after Play. A frame older than one already shown is not
    // counted again.
    LORVEX_APP_API void Shown(int frame, double at);

    std::int64_t FramesShown() const { return m_shown; }
    // The frame after the last shown; the first before any.
    int NextUnshownFrame() const { return m_nextUnshown; }
    // The frames between the first and the last shown that were not shown.
    std::int64_t FramesSkipped() const { return m_skipped; }
    // The longest time from the clock reaching a frame shown to its being on screen.
    double WorstLatenessMs() const { return m_worstLatenessMs; }
    // Every frame of the playback by fate, as of now.
    LORVEX_APP_API PlaybackFrames Tally() const;

private:
    struct Frame {
        bool asked = false;
        bool shown = false;
        PlaybackFrames::Fate dropped = PlaybackFrames::kFates;
    };
    Frame* At(int frame);

    int m_first = 0;
    int m_end = 0;
    // The last frame the clock reached; first - 1 before any.
    int m_reached = -1;
    std::vector<Frame> m_frames;
    // When the poll first saw each frame not yet shown.
    std::map<int, double> m_reachedAt;
    int m_nextUnshown = 0;
    std::int64_t m_shown = 0;
    std::int64_t m_skipped = 0;
    double m_worstLatenessMs = 0.0;
};

} // namespace oxel::ui::viewer

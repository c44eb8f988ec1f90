#include <viewer/PlaybackFrameAccount.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using oxel::ui::viewer::PlaybackFrameAccount;
using oxel::ui::viewer::PlaybackFrames;

namespace {

// A playback of ten frames at 25 a second from frame 0, on a clock of the test's own: the poll sees
// each frame as its time comes (frame f at f * 40 ms), unless the case says otherwise.
constexpr double kPeriod = 0.040;

struct Expected {
    std::int64_t shown = 0;
    std::int64_t late = 0;
    std::int64_t superseded = 0;
    std::int64_t failed = 0;
    std::int64_t discarded = 0;
    std::int64_t unfinished = 0;
    std::int64_t passedFirst = 0;
    std::int64_t endedFirst = 0;
};

struct Case {
    const char* name;
    int end; // 0: not known
    std::function<void(PlaybackFrameAccount&)> play;
    Expected expected;
};

// Every frame asked for ahead, reached in its time and shown 10 ms after it, through `last`.
void PlayThrough(PlaybackFrameAccount& account, int last) {
    for (int f = 0; f <= last; ++f) {
        account.Asked(f);
        account.Reached(f, f * kPeriod);
        account.Shown(f, f * kPeriod + 0.010);
    }
}

const Case kCases[] = {
    {"every frame shown", 10, [](PlaybackFrameAccount& a) { PlayThrough(a, 9); }, {.shown = 10}},
    // The lane renders one frame in two once the paints are slow: the others are never asked for,
    // and the clock passes them.
    {"a stride leaves frames never asked for",
     10,
     [](PlaybackFrameAccount& a) {
         for (int f = 0; f < 10; ++f) {
             a.Reached(f, f * kPeriod);
             if (f % 2 == 0) {
                 a.Asked(f);
                 a.Shown(f, f * kPeriod + 0.010);
             }
         }
     },
     {.shown = 5, .passedFirst = 5}},
    // The sound ends while the last frames' pictures are still on their way.
    {"the end comes before the last pictures",
     10,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 7);
         a.Asked(8);
         a.Asked(9);
         a.Reached(9, 9 * kPeriod);
     },
     {.shown = 8, .unfinished = 2}},
    // Stopped at frame 5: what was rendered ahead of the clock was never due.
    {"a stop leaves the frames after the clock's",
     10,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 4);
         for (int f = 5; f < 8; ++f)
             a.Asked(f);
         a.Reached(5, 5 * kPeriod);
     },
     {.shown = 5, .unfinished = 1, .endedFirst = 4}},
    {"drops by the lane's reasons",
     10,
     [](PlaybackFrameAccount& a) {
         for (int f = 0; f < 10; ++f) {
             a.Asked(f);
             a.Reached(f, f * kPeriod);
         }
         a.Dropped(1, PlaybackFrames::Late);
         a.Dropped(2, PlaybackFrames::Superseded);
         a.Dropped(3, PlaybackFrames::RenderFailed);
         for (int f : {0, 4, 5, 6, 7, 8, 9})
             a.Shown(f, f * kPeriod + 0.010);
     },
     {.shown = 7, .late = 1, .superseded = 1, .failed = 1}},
    // A change while playing drops what was rendered ahead; the frames asked for again are shown.
    {"a change discards the pictures ahead",
     10,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 3);
         for (int f = 4; f < 8; ++f)
             a.Asked(f);
         a.Reached(4, 4 * kPeriod);
         a.DiscardAsked();
         for (int f = 6; f < 10; ++f) {
             a.Asked(f);
             a.Reached(f, f * kPeriod);
             a.Shown(f, f * kPeriod + 0.010);
         }
         a.Reached(9, 9 * kPeriod);
     },
     {.shown = 8, .discarded = 2}},
    // A frame shown once is not counted again, nor one older than it; a drop after the show is
    // no drop.
    {"each frame counts once",
     10,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 9);
         a.Shown(9, 0.5);
         a.Shown(4, 0.5);
         a.Dropped(5, PlaybackFrames::Late);
     },
     {.shown = 10}},
    // Without the end, the account ends at the clock's last frame; frames asked past the end are
    // not played.
    {"the end not known",
     0,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 5);
         a.Asked(6);
         a.Asked(7);
         a.Reached(6, 6 * kPeriod);
     },
     {.shown = 6, .unfinished = 1}},
    {"frames asked past the end",
     4,
     [](PlaybackFrameAccount& a) {
         PlayThrough(a, 3);
         for (int f = 4; f < 7; ++f) {
             a.Asked(f);
             a.Dropped(f, PlaybackFrames::RenderFailed);
         }
         a.Reached(3, 3 * kPeriod);
     },
     {.shown = 4}},
};

} // namespace

TEST(PlaybackFrameAccount, EveryFrameIsShownDroppedOrNeverAskedForWithItsReason) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PlaybackFrameAccount account;
        account.Begin(0, c.end);
        c.play(account);
        const PlaybackFrames tally = account.Tally();
        const Expected& e = c.expected;
        EXPECT_EQ(tally.count[PlaybackFrames::Shown], e.shown);
        EXPECT_EQ(tally.count[PlaybackFrames::Late], e.late);
        EXPECT_EQ(tally.count[PlaybackFrames::Superseded], e.superseded);
        EXPECT_EQ(tally.count[PlaybackFrames::RenderFailed], e.failed);
        EXPECT_EQ(tally.count[PlaybackFrames::Discarded], e.discarded);
        EXPECT_EQ(tally.count[PlaybackFrames::Unfinished], e.unfinished);
        EXPECT_EQ(tally.count[PlaybackFrames::PassedFirst], e.passedFirst);
        EXPECT_EQ(tally.count[PlaybackFrames::EndedFirst], e.endedFirst);
        EXPECT_EQ(tally.Total(), tally.end - tally.first) << "the fates add up to the frames played";
        EXPECT_EQ(tally.count[PlaybackFrames::Shown], account.FramesShown());
    }
}

// Play from the middle of the sequence: the account covers what Play plays, from the playhead on.
TEST(PlaybackFrameAccount, ARunFromThePlayheadCountsFromIt) {
    PlaybackFrameAccount account;
    account.Begin(100, 110);
    for (int f = 100; f < 110; f += 3) {
        account.Reached(f, (f - 100) * kPeriod);
        account.Asked(f);
        account.Shown(f, (f - 100) * kPeriod);
    }
    account.Reached(109, 9 * kPeriod);
    const PlaybackFrames tally = account.Tally();
    EXPECT_EQ(tally.first, 100);
    EXPECT_EQ(tally.end, 110);
    EXPECT_EQ(tally.count[PlaybackFrames::Shown], 4); // 100, 103, 106, 109
    EXPECT_EQ(tally.count[PlaybackFrames::PassedFirst], 6);
    EXPECT_EQ(account.FramesSkipped(), 6) << "the frames between the first and the last shown";
    EXPECT_EQ(account.NextUnshownFrame(), 110);
}

// Lateness runs from the first sighting of the frame, or of a later one when the clock passed it
// between two polls, to its paint; a sighting the paint has passed is forgotten.
TEST(PlaybackFrameAccount, LatenessRunsFromTheFirstSightingAtOrAfterTheFrame) {
    PlaybackFrameAccount account;
    account.Begin(0, 20);
    account.Reached(0, 0.0);
    account.Shown(0, 0.005);
    EXPECT_NEAR(account.WorstLatenessMs(), 5.0, 1e-9);
    // Frames 1 and 2 passed between polls: the poll saw 3 at 120 ms, and frame 2's picture was
    // painted at 150 ms.
    account.Reached(3, 0.120);
    account.Shown(2, 0.150);
    EXPECT_NEAR(account.WorstLatenessMs(), 30.0, 1e-9);
    account.Reached(4, 0.160);
    account.Shown(4, 0.170);
    EXPECT_NEAR(account.WorstLatenessMs(), 30.0, 1e-9) << "10 ms late is not the worst";
    account.Reached(5, 0.200);
    account.Shown(5, 0.290);
    EXPECT_NEAR(account.WorstLatenessMs(), 90.0, 1e-9);
    EXPECT_EQ(account.FramesSkipped(), 2);
}

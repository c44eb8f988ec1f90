// The edits that change where clips lie: each runs in one transaction on the kit's sequence, the
// track layout is compared with what the edit must make, and undoing the transaction must give the
// layout back exactly.

#include "SequenceTestKit.h"

#include <sequence/RelinkAgent.h>
#include <sequence/SequenceTools.h>

#include <model/DataType.h>

namespace seqtest {
namespace {

namespace tools = SequenceTools;

class SequenceEditsTest : public SequenceFixture {
protected:
    SequenceEditsTest() { Start(); }
    // Runs edit in one transaction, checks the layout it leaves, then that undo restores it.
    void Edit(const std::function<void()>& edit, const std::function<void(const std::string&)>& check) {
        const std::string before = Snapshot();
        {
            common::ScopedTransaction transaction(QStringLiteral("Edit"));
            edit();
        }
        check(Snapshot());
        if (Stack().count() > 0) {
            Processor().Undo();
            EXPECT_EQ(Snapshot(), before);
            Processor().Redo();
        }
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    std::string Track(const std::string& snapshot, const std::string& name) const {
        const auto at = snapshot.find(name + ":");
        return at == std::string::npos ? std::string() : snapshot.substr(at, snapshot.find('\n', at) - at);
    }
};

TEST_F(SequenceEditsTest, SplittingMovesTheOutgoingTransitionToTheRightHandPiece) {
    EXPECT_EQ(tools::SplitObject(model, w, 50), nullptr);
    EXPECT_EQ(tools::SplitObject(model, w, 100), nullptr);
    EXPECT_TRUE(History().isEmpty());
    project::SequenceObjectPtr piece;
    // V's cross transition into W goes with the piece; the piece is shorter than the part of the
    // transition before the cut, so the transition is fitted to it.
    Edit([&] { piece = tools::SplitObject(model, v, 47); },
         [&](const std::string& s) {
             ASSERT_TRUE(piece);
             Name(piece->ID(), "P");
             EXPECT_TRUE(
                 Has(Track(Snapshot(), "Video 1"), "Video 1: V[0,47) ~A +B P[47,50) >T(P->W 8@-3) +#"));
             EXPECT_TRUE(Has(Track(Snapshot(), "Video 1"), "W[50,100) <T(P->W 8@-3)"));
             (void)s;
         });
    // A fade-out longer than the piece is shortened to it.
    Join(w, nullptr, "F", 40, 0);
    model->Refresh();
    Edit([&] { piece = tools::SplitObject(model, w, 80); },
         [&](const std::string&) {
             Name(piece->ID(), "Q");
             EXPECT_TRUE(Has(Track(Snapshot(), "Video 1"), "W[50,80) <T(P->W 8@-3) Q[80,100) >F(Q->- 20@0)"));
         });
}

TEST_F(SequenceEditsTest, SlicingAPairLinksItsPieces) {
    Edit([&] { EXPECT_TRUE(tools::SliceObject(model, a, 20)); },
         [&](const std::string&) {
             const auto vp = Video(0).Objects().FindOnFrame(30);
             const auto ap = Audio(0).Objects().FindOnFrame(30);
             ASSERT_TRUE(vp && ap);
             EXPECT_NE(vp, v);
             EXPECT_EQ(vp->LinkedObjectID(), ap->ID());
             EXPECT_EQ(ap->LinkedObjectID(), vp->ID());
             EXPECT_EQ(v->LinkedObjectID(), a->ID());
             // The media frame shown at 30 is still frame 30.
             EXPECT_EQ(vp->AssetInstanceStart(), 20);
         });
    EXPECT_EQ(History(), (QStringList{"Edit *"}));
    Edit([&] { tools::SliceAllObjects(model, 60); },
         [&](const std::string& s) { EXPECT_TRUE(Has(Track(s, "Video 1"), "W[50,60)")); });
}

TEST_F(SequenceEditsTest, CuttingARangeOutOfAClip) {
    // Out of the middle of V: its tail is a copy of it (its effect included) that still shows the
    // media frames it showed.
    project::SequenceObjectPtr piece;
    Edit([&] { piece = tools::CutRangeFromObject(model, 10, 20, v); },
         [&](const std::string&) {
             ASSERT_TRUE(piece);
             Name(piece->ID(), "R");
             EXPECT_TRUE(Has(Track(Snapshot(), "Video 1"), "V[0,10) ~A +B R[20,50) >T(R->W 10@-5) +#"));
             EXPECT_EQ(piece->AssetInstanceStart(), 20);
             EXPECT_EQ(piece->Effects().Count(), 1u);
         });
    // Over the start of a clip with a 20-frame fade-in: 5 frames leave 15, 20 remove it.
    Join(nullptr, a, "In", 20, 0);
    model->Refresh();
    const struct {
        int cut;
        std::string audio;
    } cases[] = {{5, "Audio 1: A[5,50) ~V <In(-->A 15@0) +E"}, {20, "Audio 1: A[20,50) ~V +E"}};
    for (const auto& c : cases) {
        Edit([&] { tools::CutRangeFromObject(model, 0, c.cut, a); },
             [&](const std::string& s) {
                 EXPECT_EQ(Track(s, "Audio 1"), c.audio);
                 EXPECT_EQ(a->AssetInstanceStart(), c.cut);
             });
        Processor().Undo();
    }
    // A range covering the whole clip removes it; one beside it leaves it alone.
    Edit([&] { EXPECT_EQ(tools::CutRangeFromObject(model, 40, 120, w), nullptr); },
         [&](const std::string& s) { EXPECT_FALSE(Has(s, "W[")); });
    EXPECT_EQ(tools::CutRangeFromObject(model, 200, 220, a), nullptr);
}

TEST_F(SequenceEditsTest, MovingClipsStopsAtThreeHoursAndAtTheClipsInFront) {
    const int limit = tools::MaximumSequenceFrame(model);
    Edit(
        [&] {
            int maxEnd = 0;
            tools::MoveObjectBy(model, w, limit - 70, limit, maxEnd);
            tools::MoveObjectBy(model, v, limit, limit, maxEnd);
            EXPECT_EQ(maxEnd, limit);
        },
        [&](const std::string& s) {
            EXPECT_EQ(Track(s, "Video 1"),
                      "Video 1: W[" + std::to_string(limit - 20) + "," + std::to_string(limit) + ")");
        });
    Processor().Undo();
    // The tail of Video 1 after frame 40 moved 100 frames left stops at the end of the clip before.
    Cut<project::VisualObject>(Video(0), plane, "L", 150, 170);
    model->Refresh();
    Edit([&] { tools::OffsetTrack(model, sequence->VideoTracks()[0], -100, 120, 0); },
         [&](const std::string& s) { EXPECT_TRUE(Has(Track(s, "Video 1"), "L[100,120)")); });
    Processor().Undo();
    Edit([&] { tools::OffsetTrack(model, sequence->VideoTracks()[0], -200, 0, 0); },
         [&](const std::string& s) { EXPECT_TRUE(Has(Track(s, "Video 1"), "V[0,50)")); });
    // Moving right lengthens the sequence to the clips' end and a minute more.
    Edit([&] { tools::OffsetAllTracks(model, 300, 0, 0); },
         [&](const std::string& s) {
             EXPECT_TRUE(Has(Track(s, "Video 1"), "L[450,470)"));
             EXPECT_EQ(sequence->Settings().FrameCount(), 470 + 1500);
         });
}

TEST_F(SequenceEditsTest, AGapClosesByAsMuchAsEveryTrackAllows) {
    // A 30-frame gap on Video 1 after W, and a 10-frame hole on Audio 1 after it.
    Cut<project::VisualObject>(Video(0), plane, "After", 130, 160);
    Cut<project::AudioObject>(Audio(0), tone, "Held", 60, 120);
    Cut<project::AudioObject>(Audio(0), tone, "Hole", 130, 150);
    model->Refresh();
    Edit([&] { tools::CloseGap(model, 100, 130, KtID()); },
         [&](const std::string& s) {
             EXPECT_TRUE(Has(Track(s, "Video 1"), "After[120,150)"));
             EXPECT_TRUE(Has(Track(s, "Audio 1"), "Hole[120,140)"));
         });
}

TEST_F(SequenceEditsTest, TheSequenceGrowsToItsClipsAndAMinute) {
    tools::ExtendSequence(model, 100, false);
    EXPECT_TRUE(History().isEmpty());
    Edit([&] { tools::ExtendSequence(model, 300, false); },
         [&](const std::string&) { EXPECT_EQ(sequence->Settings().FrameCount(), 1800); });
    Edit([&] { tools::ExtendSequence(model, 100, true); },
         [&](const std::string&) { EXPECT_EQ(sequence->Settings().FrameCount(), 1600); });
    Edit([&] { tools::ExtendSequence(model, tools::MaximumSequenceFrame(model), false); },
         [&](const std::string&) {
             EXPECT_EQ(sequence->Settings().FrameCount(), tools::MaximumSequenceFrame(model));
         });
}

TEST_F(SequenceEditsTest, ClearingARangeKeepsWhatItIsAskedToKeep) {
    Edit(
        [&] {
            RelinkAgent agent(model);
            tools::ClearRange(model, agent, 40, 60, sequence->VideoTracks()[0], {w});
            agent.Finish();
        },
        [&](const std::string& s) { EXPECT_TRUE(Has(Track(s, "Video 1"), "V[0,40) ~A +B W[50,100)")); });
}

} // namespace
} // namespace seqtest

// Putting clips on tracks and taking them off, moving and trimming them (with the fitting of the
// transitions at their edges), and the transition and link commands: each pushed, undone and redone
// with the document compared exactly, and the failures that must leave it alone.

#include "SequenceTestKit.h"

#include <sequence/LinkCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/TransitionCommands.h>

#include <model/DataType.h>

#include <project/BasicSequenceObject.h>

namespace seqtest {
namespace {

using Lines = std::vector<std::string>;

// A clip of a kind the sequence does not know.
class OddClip : public project::BasicSequenceObject {
public:
    // The asset and sequence go straight to the base class, so Type() below is what sets this clip
    // apart from a usable one.
    OddClip(const project::AssetPtr& asset, const project::EditorSequencePtr& sequence)
        : BasicSequenceObject(asset, sequence) {}
    project::ObjectType Type() const override { return project::ObjectType(7); }
    // This stays an ordinary instance type, so an insert that fails does so over Type() and not
    // over the kind of asset instance.
    AbstractAssetInstance::Type AssetInstanceType() const override { return VisualObjectInstance; }
};

// The expected texts rest on the starting document. V [0,50) and W [50,100) lie on the first video
// track, joined by T with length 10 at -5, and A [0,50) lies on the first audio track, linked to
// V. Google Test builds a new fixture for each test, so edits made in one do not reach the next.
class ObjectCommandsTest : public SequenceFixture {
protected:
    ObjectCommandsTest() { Start(); }
    // Derives an expected snapshot from a real one by changing the first match only. A name that
    // appears at both ends of a transition or link therefore needs one call for each place. Text
    // that is not found fails the test, so a mistyped pattern cannot pass as "nothing changed".
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. The check below then keeps replace() from being called with npos.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

TEST_F(ObjectCommandsTest, InsertObjectPlacesTheClipAsAnInstanceOfItsAsset) {
    const auto clip = Loose<project::VisualObject>(plane, "N", 3);
    const std::string before = Snapshot();
    std::string after = Replace(before, "Video 2:", "Video 2: N[10,30)");
    after = Replace(after, "Plane uses: W", "Plane uses: N W");
    // Cycle leaves the command done, which is why the lines after it can look at the inserted
    // clip, and why other tests call Undo straight after a Cycle.
    Cycle(new InsertObjectCmd(model, sequence->VideoTracks()[1], clip, 10, 30), before, after);
    EXPECT_EQ(History(), (QStringList{"Insert Object ('N') *"}));
    EXPECT_EQ(model->GetSequenceObject(clip->ID()), clip);
    // The length follows from the range given to the command, 30 - 10 = 20, and not from the 3 the
    // loose clip was made with.
    EXPECT_EQ(clip->Length(), 20);
}

TEST_F(ObjectCommandsTest, InsertObjectRefusesBeforeItChangesAnything) {
    const std::string before = Snapshot();
    {
        // A clip whose asset is gone.
        auto lost = project::SolidAsset::Create(L"Lost", {1, 0, 0, 1}, 8, 8, project::PAR_Square);
        const auto orphan = Loose<project::VisualObject>(lost, "O", 4);
        // Drops the test's own reference. The clip does not keep its asset alive, so the command
        // finds a null asset when it runs.
        lost.reset();
        // Construction succeeds and only redo() throws. The command is never pushed, so no undo
        // stack owns it and the unique_ptr has to delete it.
        std::unique_ptr<InsertObjectCmd> command(
            new InsertObjectCmd(model, sequence->VideoTracks()[1], orphan, 0, 4));
        EXPECT_EQ(ErrorOf<std::domain_error>([&] { command->redo(); }), "Instance's asset point is null");
        EXPECT_EQ(orphan->EndFrame(), 4);
    }
    {
        // This clip has a living asset, so the failure comes from its type and not from the check
        // met in the block above.
        const auto odd = std::make_shared<OddClip>(plane, sequence);
        std::unique_ptr<InsertObjectCmd> command(
            new InsertObjectCmd(model, sequence->VideoTracks()[1], odd, 0, 4));
        EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { command->redo(); }), "Unknown object type");
    }
    EXPECT_EQ(Snapshot(), before);
}

// V is given a fade-in as well, so that its removal has to deal with a link, a transition of its
// own and one shared with W.
TEST_F(ObjectCommandsTest, RemoveObjectUnlinksAndDetachesFirstAndUndoRestoresAll) {
    Join(nullptr, v, "I");
    model->Refresh();
    // Empties the spy of whatever the setup posted.
    spy.Take();
    const std::string before = Snapshot();
    // The transition between V and W leaves both.
    std::string after =
        Replace(before, "Video 1: V[0,50) ~A <I(-->V 10@-5) >T(V->W 10@-5) +B W[50,100) <T(V->W 10@-5)",
                "Video 1: W[50,100)");
    after = Replace(after, "A[0,50) ~V", "A[0,50)");
    after = Replace(after, "Movie uses: A V", "Movie uses: A");
    auto* command = new RemoveObjectCmd(model, v->ID());
    // The children exist before the command is pushed, so the constructor builds them: one for the
    // link and one for each of the two transitions. ASSERT stops the test here if there are fewer,
    // since child() returns null for an index out of range and the next lines dereference it.
    ASSERT_EQ(command->childCount(), 3);
    EXPECT_EQ(command->child(0)->text(), "Unlink Objects ('V' and 'A')");
    EXPECT_EQ(command->child(1)->text(), "Remove Transition ('Cross Dissolve')");
    Cycle(command, before, after);
    // The unlink and the transition removals are children of one command, so the user sees a
    // single entry and one undo reverts them all.
    EXPECT_EQ(History(), (QStringList{"Remove Object ('V') *"}));
    // Redo acted on the very clip the command found.
    EXPECT_FALSE(model->ContainsObject(v->ID()));
    Processor().Undo();
    // These compare pointers: undo has to bring back the same clip and transition, not equal
    // copies, or other holders of them would point at stale objects.
    EXPECT_EQ(model->GetSequenceObject(v->ID()), v);
    EXPECT_EQ(model->GetTransition(t->ID()), t);
}

TEST_F(ObjectCommandsTest, RemoveObjectFailsInItsConstructorAndChangesNothing) {
    const std::string before = Snapshot();
    // An open transaction gives the test a place to see whether a failed constructor left a
    // command behind; the child count of 0 below shows that none was added.
    common::ScopedTransaction transaction(QStringLiteral("Remove"));
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { new RemoveObjectCmd(model, KtID::Generate()); }),
              "Unknown sequence object id");
    // Breaks the document on purpose: W still sits on its track, but its asset no longer lists it.
    // The second constructor fails on that mismatch.
    plane->SetInstances({});
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { new RemoveObjectCmd(model, w->ID()); }),
              "Instance does not exist in list");
    EXPECT_EQ(oxel::ui::common::ChildCount(Processor().OpenTransaction()), 0);
    transaction.Abort();
    // The list emptied above is the one permitted difference, so W is put back into the text
    // before comparing.
    EXPECT_EQ(Replace(Snapshot(), "Plane uses:", "Plane uses: W"), before);
}

TEST_F(ObjectCommandsTest, MovesKeepTheLengthAndPostTheirFieldsInOrder) {
    // Within the track, before V: the list is in start order again.
    const std::string before = Snapshot();
    // W keeps its 50 frames, from -20 to 30. The move accepts a negative start and an overlap with
    // V, and T stays attached to both clips although they no longer meet at a cut.
    std::string after = Replace(before, "V[0,50) ~A >T(V->W 10@-5) +B W[50,100) <T(V->W 10@-5)",
                                "W[-20,30) <T(V->W 10@-5) V[0,50) ~A >T(V->W 10@-5) +B");
    Cycle(new MoveObjectCmd(model, w, -20, sequence->VideoTracks()[0]), before, after);
    spy.Take();
    Processor().Undo();
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 W field 2101", "changed 1203 W field 2102"}));

    // To another track: the track first.
    Processor().Push(new MoveObjectCmd(model, a, 30, sequence->AudioTracks()[1]));
    // A goes to [30,80) on the second audio track. A move within a track, as with W above, posts
    // no track change.
    EXPECT_EQ(spy.Take(),
              (Lines{"changed 1204 A field 2205", "changed 1204 A field 2201", "changed 1204 A field 2202"}));
    EXPECT_EQ(a->ParentTrackID(), Audio(1).ID());
    EXPECT_EQ(a->Length(), 50);
    Processor().Undo();
    EXPECT_EQ(a->ParentTrackID(), Audio(0).ID());
    EXPECT_EQ(a->StartFrame(), 0);
    EXPECT_EQ(History().last(), "Move Object ('A')");
}

TEST_F(ObjectCommandsTest, ResizePostsOnlyTheEdgesThatMoved) {
    Processor().Push(new ResizeObjectCmd(model, a, 0, 40));
    // Only the end moved, from 50 to 40, so one field is posted. The next resize moves 0 to 5 and
    // 40 to 30 and posts both, start first.
    EXPECT_EQ(spy.Take(), (Lines{"changed 1204 A field 2202"}));
    Processor().Push(new ResizeObjectCmd(model, a, 5, 30));
    EXPECT_EQ(spy.Take(), (Lines{"changed 1204 A field 2201", "changed 1204 A field 2202"}));
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(1)), 0); // both edges: no fitting
    Processor().Undo();
    Processor().Undo();
    EXPECT_EQ(a->StartFrame(), 0);
    EXPECT_EQ(a->EndFrame(), 50);
}

// The transitions at the edges of a clip after one edge was trimmed. The clip C [100, 200) on
// "Video 2"; a shared IN comes from a clip before it, a shared OUT goes into a clip after it.
TEST_F(ObjectCommandsTest, ATrimFitsTheEdgeTransitionsIntoTheNewLength) {
    // A Fade touches C alone, and a Shared transition also touches the neighbouring clip. That
    // decides the outcome at the trimmed edge: a shared transition there is removed, as the clips
    // no longer meet, while a fade stays with the edge.
    enum Kind { None, Fade, Shared };
    const struct Row {
        const char* what;
        Kind in;
        // The start counts from the cut: C's start for IN, its end for OUT. A shared IN of 30 at
        // -10 covers [90,120); with C's end trimmed to 115 its length becomes 25. A shared OUT of
        // 30 at -20 covers [180,210); with C's start at 185 it becomes 25 at -15, so its far end
        // stays at 210.
        int inLength, inStart;
        Kind out;
        int outLength, outStart;
        // Where two transitions overlap, the one at the trimmed edge has priority. With fades of
        // 10 and 20 and the start trimmed to leave 25 frames, the fade-out gets 25 - 10 = 15. A
        // fade-in of 30 fills all 25 frames, so the fade-out is removed.
        bool trimStart;
        int length;
        // Texts of the expected child commands, in the order they are made. An empty list means
        // that the trim must leave the transitions alone.
        QStringList children;
    } rows[] = {
        {"a shared IN leaves with the start",
         Shared,
         10,
         -5,
         None,
         0,
         0,
         true,
         80,
         {"Remove Transition ('Cross Dissolve')"}},
        {"a shared OUT leaves with the end",
         None,
         0,
         0,
         Shared,
         10,
         -5,
         false,
         80,
         {"Remove Transition ('Cross Dissolve')"}},
        {"a fade-in longer than the clip",
         Fade,
         30,
         0,
         None,
         0,
         0,
         false,
         20,
         {"Set Transition Length (20)"}},
        {"a fade-in that fits", Fade, 30, 0, None, 0, 0, false, 40, {}},
        {"a shared IN reaching past the new end",
         Shared,
         30,
         -10,
         None,
         0,
         0,
         false,
         15,
         {"Set Transition Length (25)"}},
        {"a fade-out longer than the clip",
         None,
         0,
         0,
         Fade,
         20,
         0,
         true,
         15,
         {"Set Transition Length (15)"}},
        {"a shared OUT starting before the new start",
         None,
         0,
         0,
         Shared,
         30,
         -20,
         true,
         15,
         {"Set Relative Start Frame (-15)", "Set Transition Length (25)"}},
        {"a fade-in and a shared OUT that overlap, OUT removed",
         Fade,
         30,
         0,
         Shared,
         10,
         -5,
         true,
         20,
         {"Remove Transition ('Cross Dissolve')", "Set Transition Length (20)"}},
        {"a fade-in and a shared OUT that overlap, OUT moved",
         Fade,
         10,
         0,
         Shared,
         20,
         -15,
         true,
         20,
         {"Set Relative Start Frame (-10)", "Set Transition Length (15)"}},
        {"a shared IN and a fade-out that overlap, IN removed",
         Shared,
         10,
         -5,
         Fade,
         30,
         0,
         false,
         20,
         {"Remove Transition ('Cross Dissolve')", "Set Transition Length (20)"}},
        {"a shared IN and a fade-out that overlap, IN shortened",
         Shared,
         20,
         -5,
         Fade,
         10,
         0,
         false,
         20,
         {"Set Transition Length (15)"}},
        {"two fades, start trimmed, the fade-in fits",
         Fade,
         10,
         0,
         Fade,
         20,
         0,
         true,
         25,
         {"Set Transition Length (15)"}},
        {"two fades, start trimmed, the fade-in does not",
         Fade,
         30,
         0,
         Fade,
         20,
         0,
         true,
         25,
         {"Remove Transition ('Cross Dissolve')", "Set Transition Length (25)"}},
        {"two fades, end trimmed, the fade-out fits",
         Fade,
         20,
         0,
         Fade,
         20,
         0,
         false,
         30,
         {"Set Transition Length (10)"}},
        {"two fades, end trimmed, the fade-out does not",
         Fade,
         20,
         0,
         Fade,
         30,
         0,
         false,
         25,
         {"Remove Transition ('Cross Dissolve')", "Set Transition Length (25)"}},
        {"both shared, the end trimmed",
         Shared,
         10,
         -5,
         Shared,
         10,
         -5,
         false,
         60,
         {"Remove Transition ('Cross Dissolve')"}},
        {"nothing at the edges", None, 0, 0, None, 0, 0, true, 5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        project::VideoTrack& track = Video(1);
        // Takes away the previous row's clips, so that each row builds C and its neighbours
        // afresh.
        track.Objects().Clear();
        const auto c = Cut<project::VisualObject>(track, plane, "C", 100, 200);
        // A null first clip makes Join create a fade-in. P ends at 100 and Q starts at 200, so the
        // shared transitions lie on real cuts with C.
        if (row.in != None)
            Join(row.in == Shared ? Cut<project::VisualObject>(track, plane, "P", 40, 100) : nullptr, c, "IN",
                 row.inLength, row.inStart);
        if (row.out != None)
            Join(c, row.out == Shared ? Cut<project::VisualObject>(track, plane, "Q", 200, 260) : nullptr,
                 "OUT", row.outLength, row.outStart);
        model->Refresh();
        const auto in = c->IncomingTransition();
        const auto out = c->OutgoingTransition();
        const std::string before = Snapshot();
        // Just one edge moves: a length of 80 gives [120,200) when the start is trimmed and
        // [100,180) when the end is.
        const int start = row.trimStart ? 200 - row.length : 100;
        const int end = row.trimStart ? 200 : 100 + row.length;
        Processor().Push(new ResizeObjectCmd(model, c, start, end));
        const QUndoCommand* command = Stack().command(Stack().count() - 1);
        QStringList children;
        for (int i = 0; i < command->childCount(); ++i)
            children << command->child(i)->text();
        EXPECT_EQ(children, row.children);
        EXPECT_EQ(c->StartFrame(), start);
        EXPECT_EQ(c->EndFrame(), end);
        Processor().Undo();
        EXPECT_EQ(Snapshot(), before);
        // Pointer comparison again: a transition removed by the fitting must return as the same
        // object.
        EXPECT_EQ(c->IncomingTransition(), in);
        EXPECT_EQ(c->OutgoingTransition(), out);
        // Drops the undone command, whose clips the next row takes off the track.
        Stack().clear();
    }
}

TEST_F(ObjectCommandsTest, TransitionsAttachDetachAndMoveToTheClipsFoundAtFirst) {
    const auto c = Cut<project::VisualObject>(Video(1), plane, "C", 0, 40);
    model->Refresh();
    spy.Take();
    const std::string before = Snapshot();
    // T from between V and W to the start of C.
    std::string after = Replace(before, " >T(V->W 10@-5)", "");
    after = Replace(after, " <T(V->W 10@-5)", "");
    after = Replace(after, "C[0,40)", "C[0,40) <T(-->C 10@-5)");
    // For an incoming placement the clip that receives the transition comes first and the other is
    // null. T keeps its length of 10 and start of -5.
    Cycle(new MoveTransitionCmd(model, t, TransitionPlacementIncoming, c, nullptr), before, after);
    EXPECT_EQ(History(), (QStringList{"Move Transition ('Cross Dissolve') *"}));
    spy.Take();
    Processor().Undo();
    EXPECT_EQ(spy.Take(), (Lines{"changed 1205 T field 2302"}));
    Stack().clear();

    // A new one between W and C, then taken back.
    const auto between = project::Transition::Create(dissolve);
    Name(between->ID(), "X");
    std::string joined = Replace(before, "W[50,100) <T(V->W 10@-5)", "W[50,100) <T(V->W 10@-5) >X(W->C 0@0)");
    joined = Replace(joined, "C[0,40)", "C[0,40) <X(W->C 0@0)");
    // Here the clips are given in playing order, W and then C. They lie on different tracks and do
    // not touch, yet the command joins them, and a newly created transition shows as 0@0.
    Cycle(new InsertTransitionCmd(model, between, TransitionPlacementBetween, w, c), before, joined);
    EXPECT_EQ(History(),
              (QStringList{"Insert Transition ('Cross Dissolve') into Object ('W') and Object ('C') *"}));
    Processor().Undo();
    // Undo must clear both ends of the transition itself, not just take it off the clips.
    EXPECT_TRUE(between->FromObject().IsNull());
    EXPECT_TRUE(between->ToObject().IsNull());
    Stack().clear();

    // A fade-in touches its clip only.
    const auto fade = Join(nullptr, c, "F", 8, 0);
    model->Refresh();
    const std::string faded = Snapshot();
    // One Replace is enough, because F is listed under C alone.
    Cycle(new RemoveTransitionCmd(model, fade), faded, Replace(faded, " <F(-->C 8@0)", ""));
}

TEST_F(ObjectCommandsTest, LinkCommandsSortTheirClipsIntoTheirRoles) {
    // The link is held on both sides, so each clip is cleared to start from an unlinked pair.
    v->ClearLinkedObject();
    a->ClearLinkedObject();
    model->Refresh();
    spy.Take();
    const std::string before = Snapshot();
    // The clips are passed audio first, yet the text and the posted changes name V first: the
    // command orders them by kind, not by argument. The unlink below gets them the other way round
    // and reads the same.
    auto* link = new LinkObjectCmd(model, a, v);
    EXPECT_EQ(link->text(), "Link Objects ('V' and 'A')");
    Cycle(link, before, Replace(Replace(before, "V[0,50)", "V[0,50) ~A"), "A[0,50)", "A[0,50) ~V"));
    spy.Take();
    Processor().Undo();
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 V field 2104", "changed 1204 A field 2204"}));
    // Links the clips again, so that the unlink has something to undo and must end at the very
    // snapshot this test began with.
    Processor().Redo();
    spy.Take();

    auto* unlink = new UnlinkObjectCmd(model, v, a);
    EXPECT_EQ(unlink->text(), "Unlink Objects ('V' and 'A')");
    const std::string linked = Snapshot();
    Cycle(unlink, linked, before);
}

} // namespace
} // namespace seqtest

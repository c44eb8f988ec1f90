// The track commands, the relink agent that links copies and pieces at the end of an edit, and
// the commands that reach the media bin and composite shots through the main window.

#include "SequenceTestKit.h"

#include <sequence/AssetCommands.h>
#include <sequence/LinkCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/RelinkAgent.h>
#include <sequence/TrackCommands.h>

#include <model/DataType.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>

namespace seqtest {
namespace {

using Lines = std::vector<std::string>;

// A track of a kind the sequence does not know.
class OddTrack : public project::AbstractSequenceTrack {
public:
    const KtID& ID() const override { return m_id; }
    // The value lies outside the kinds the commands tell apart, so a command that picks a list by
    // kind has to end in its "Unknown track type" error.
    project::TrackType Type() const override { return project::TrackType(5); }
    const std::wstring& Name() const override { return m_name; }
    void SetName(const std::wstring& name) override { m_name = name; }
    project::SequenceObjectList& Objects() override { return m_track->Objects(); }
    const project::SequenceObjectList& Objects() const override { return m_track->Objects(); }

private:
    KtID m_id = KtID::Generate();
    std::wstring m_name = L"Odd";
    project::VideoTrackPtr m_track = project::VideoTrack::Create(nullptr, L"");
};

class TrackCommandsTest : public SequenceFixture {
protected:
    TrackCommandsTest() { Start(); }
    // Lists the video tracks in sequence order, then "|", then the audio tracks, for example
    // "Video 1,Video 2,|Audio 1,Audio 2,". The names are those given to an ID with Name(), not the
    // track's own, so a test names a new track by hand before it compares.
    std::string TrackNames() const {
        std::string s;
        for (const auto& track : sequence->VideoTracks())
            s += NameOf(track->ID()) + ",";
        s += "|";
        for (const auto& track : sequence->AudioTracks())
            s += NameOf(track->ID()) + ",";
        return s;
    }
};

TEST_F(TrackCommandsTest, InsertAndMoveKeepTheTrackOrder) {
    const auto track = project::VideoTrack::Create(sequence, L"Video 0");
    Name(track->ID(), "Video 0");
    Processor().Push(new InsertTrackCmd(model, track, 0));
    EXPECT_EQ(TrackNames(), "Video 0,Video 1,Video 2,|Audio 1,Audio 2,");
    // The star marks the step executed last; after an undo the entry stays in the list without it.
    EXPECT_EQ(History(), (QStringList{"Insert Track ('Video 0') *"}));
    EXPECT_EQ(model->GetTrack(track->ID()), track);
    Processor().Undo();
    EXPECT_EQ(TrackNames(), "Video 1,Video 2,|Audio 1,Audio 2,");
    Stack().clear();
    const auto last = project::AudioTrack::Create(sequence, L"Audio 3");
    Name(last->ID(), "Audio 3");
    Processor().Push(new InsertTrackCmd(model, last, 2));
    EXPECT_EQ(TrackNames(), "Video 1,Video 2,|Audio 1,Audio 2,Audio 3,");

    // Empties the recorder, so the next comparison sees the move alone. Moving and undoing the
    // move each report one change of the track, not a removal and an insertion.
    spy.Take();
    Processor().Push(new MoveTrackCmd(model, last, 0));
    EXPECT_EQ(TrackNames(), "Video 1,Video 2,|Audio 3,Audio 1,Audio 2,");
    EXPECT_EQ(spy.Take(), (Lines{"changed 1202 Audio 3 field 2002"}));
    Processor().Undo();
    EXPECT_EQ(TrackNames(), "Video 1,Video 2,|Audio 1,Audio 2,Audio 3,");
    EXPECT_EQ(spy.Take(), (Lines{"changed 1202 Audio 3 field 2002"}));
    EXPECT_EQ(History().last(), "Move Track ('Audio 3')");
}

TEST_F(TrackCommandsTest, TracksThatAreNotWhereTheCommandLooksAreRefused) {
    const auto loose = project::VideoTrack::Create(sequence, L"Loose");
    // The track was created for the sequence but never inserted. MoveTrackCmd gets the track
    // itself and fails when it searches for the index; RemoveTrackCmd gets only an ID and fails
    // earlier, at the lookup in the model.
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new MoveTrackCmd(model, loose, 0); }), "Source index invalid");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { new RemoveTrackCmd(model, loose->ID()); }),
              "Unknown sequence track id");
    // Known to the model but no longer in the sequence's list.
    model->NotifyInserted(common::DataTypeVideoTrack, loose->ID(), Hold(project::SequenceTrackPtr(loose)));
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new RemoveTrackCmd(model, loose->ID()); }), "Index invalid");
    const auto odd = std::make_shared<OddTrack>();
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { new MoveTrackCmd(model, odd, 0); }), "Unknown track type");
    // InsertTrackCmd checks the kind only when it runs, so constructing it with the odd track
    // succeeds. It is never pushed, hence the unique_ptr.
    std::unique_ptr<InsertTrackCmd> insert(new InsertTrackCmd(model, odd, 0));
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { insert->redo(); }), "Unknown track type");
    EXPECT_EQ(TrackNames(), "Video 1,Video 2,|Audio 1,Audio 2,");
}

TEST_F(TrackCommandsTest, RemovingATrackCutsOnlyItsLinksAndUndoRestoresThem) {
    // Video 1 holds V (linked to A), W, and U linked to an audio clip on Audio 2.
    const auto u = Cut<project::VisualObject>(Video(0), plane, "U", 100, 120);
    const auto ua = Cut<project::AudioObject>(Audio(1), tone, "UA", 100, 120);
    Link(u, ua);
    model->Refresh();
    spy.Take();
    const std::string before = Snapshot();
    auto* command = new RemoveTrackCmd(model, Video(0).ID());
    // One child for each linked clip on the track: V with A, and U with UA. W has no partner and
    // adds none.
    ASSERT_EQ(command->childCount(), 2);
    EXPECT_EQ(command->text(), "Remove Track ('Video 1')");
    Processor().Push(command);
    EXPECT_EQ(TrackNames(), "Video 2,|Audio 1,Audio 2,");
    const Lines heard = spy.TakeChanges();
    EXPECT_EQ(heard.back(), "removed 1201 Video 1");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "removed 1203 U"), heard.end());
    // The partners stay on their audio tracks but must not keep the ID of a clip that is gone.
    EXPECT_TRUE(a->LinkedObjectID().IsNull());
    EXPECT_TRUE(ua->LinkedObjectID().IsNull());
    EXPECT_FALSE(model->ContainsObject(v->ID()));
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(model->GetSequenceObject(u->ID()), u);
    EXPECT_EQ(model->GetTransition(t->ID()), t);

    // A track without links makes no children.
    EXPECT_EQ(
        std::unique_ptr<RemoveTrackCmd>(new RemoveTrackCmd(model, Video(1).ID(), nullptr))->childCount(), 0);
}

// --- relinking -----------------------------------------------------------------------------------

class RelinkTest : public SequenceFixture {
protected:
    RelinkTest() { Start(); }
    // A copy of clip put on a track as an edit would, through the commands.
    project::SequenceObjectPtr Place(const project::SequenceObjectPtr& clip,
                                     project::AbstractSequenceTrack& track, const std::string& name,
                                     int start) {
        project::SequenceObjectPtr copy;
        if (clip->Type() == project::ObjectType_Visual)
            copy = project::VisualObject::Copy(std::static_pointer_cast<project::VisualObject>(clip), false);
        else
            copy = project::AudioObject::Copy(std::static_pointer_cast<project::AudioObject>(clip), false);
        // The copy has its own ID and so gets its own test name, while its stored name stays that
        // of the source; undo texts therefore say 'V' for a copy called Vc.
        Name(copy->ID(), name);
        // The command needs a shared pointer, which is looked up in the sequence by comparing IDs.
        // Only the first two tracks of each kind can be reached: a track that is not the first
        // counts as the second.
        const project::SequenceTrackPtr typed =
            track.Type() == project::TrackType_Video
                ? project::SequenceTrackPtr(sequence->VideoTracks()[track.ID() == Video(0).ID() ? 0 : 1])
                : project::SequenceTrackPtr(sequence->AudioTracks()[track.ID() == Audio(0).ID() ? 0 : 1]);
        // The copy keeps its source's length: X, cut from 500 to 520 and placed at 600, ends at
        // 620.
        Processor().Push(new InsertObjectCmd(model, typed, copy, start, start + clip->Length()));
        return copy;
    }
    std::string LinkOf(const project::SequenceObjectPtr& clip) const {
        return NameOf(clip->LinkedObjectID());
    }
};

TEST_F(RelinkTest, CopiesOfBothMembersOfAPairAreLinkedOnceWhicheverWasReportedFirst) {
    for (bool visualFirst : {true, false}) {
        // Gathers this round's commands so that Abort() can take them all back and the second
        // round starts from the same sequence as the first.
        common::ScopedTransaction transaction(QStringLiteral("Copy"));
        const auto vc = Place(v, Video(1), "Vc", 200);
        const auto ac = Place(a, Audio(1), "Ac", 200);
        RelinkAgent agent(model);
        if (visualFirst) {
            agent.AddCopy(v, vc);
            agent.AddLinkedCopy(a, ac);
        } else {
            agent.AddCopy(a, ac);
            agent.AddLinkedCopy(v, vc);
        }
        agent.Finish();
        EXPECT_EQ(LinkOf(vc), "Ac") << visualFirst;
        EXPECT_EQ(LinkOf(ac), "Vc") << visualFirst;
        EXPECT_EQ(oxel::ui::common::ChildCount(Processor().OpenTransaction()), 3)
            << visualFirst; // two inserts, one link
        transaction.Abort();
        EXPECT_EQ(ErrorOf<std::domain_error>([&] { model->GetSequenceObject(vc->ID()); }),
                  "Unknown sequence object id");
    }
}

TEST_F(RelinkTest, AClipWhosePartnerIsNotCopiedStaysAlone) {
    {
        RelinkAgent agent(model);
        // V is linked to A, but no copy of A is reported, so there is nothing to link Vc with.
        agent.AddCopy(v, Place(v, Video(1), "Vc", 200));
        // W has no partner: nothing to record.
        agent.AddCopy(w, Place(w, Video(1), "Wc", 300));
    }
    EXPECT_EQ(History(), (QStringList{"Insert Object ('V')", "Insert Object ('W') *"}));
    // Pairs reported by their keys are linked by them.
    RelinkAgent keyed(model);
    const auto vc = Place(v, Video(1), "Vk", 400);
    const auto ac = Place(a, Audio(1), "Ak", 400);
    // Both copies are filed under the same key, the ID of V; A's ID is not needed.
    keyed.SetCopy(v->ID(), vc);
    keyed.SetLinkedCopy(v->ID(), ac);
    keyed.Finish();
    EXPECT_EQ(LinkOf(vc), "Ak");
    EXPECT_EQ(History().last(), "Link Objects ('V' and 'A') *");
}

TEST_F(RelinkTest, PiecesAreLinkedInStartOrderKeepingTheOffsetOfTheCutPair) {
    // The audio starts 5 frames after the video: each visual piece goes with the audio piece that
    // starts 5 frames after it. V1 starts before any audio piece (shifted by the offset) and stays
    // alone; the audio piece it passed over goes to the next one.
    Processor().Push(new ResizeObjectCmd(model, a, 5, 55));
    const auto v1 = Place(v, Video(1), "V1", 10);
    const auto v2 = Place(v, Video(1), "V2", 20);
    const auto v3 = Place(v, Video(1), "V3", 35);
    const auto a2 = Place(a, Audio(1), "A2", 25);
    const auto a3 = Place(a, Audio(1), "A3", 40);
    RelinkAgent agent(model);
    // The reports are not in start order: pairing the pieces as they come would join V1 with A2
    // and leave V2 alone.
    agent.AddPiece(v, v3);
    agent.AddPiece(a, a3);
    agent.AddPiece(v, v1);
    agent.AddPiece(a, a2);
    agent.AddPiece(v, v2);
    agent.Finish();
    EXPECT_EQ(LinkOf(v1), "-");
    EXPECT_EQ(LinkOf(v2), "A2");
    EXPECT_EQ(LinkOf(v3), "A3");
    EXPECT_EQ(LinkOf(a3), "V3");

    // A piece of a piece counts as cut from the first clip.
    RelinkAgent again(model);
    const auto v4 = Place(v, Video(1), "V4", 60);
    const auto a4 = Place(a, Audio(1), "A4", 65);
    // The first report makes V3 a piece of V, and the second traces V4 through V3 back to V. V4 at
    // 60 then looks for audio at 65, where A4, a piece of A, starts.
    again.AddPiece(v, v3);
    again.AddPiece(v3, v4);
    again.AddPiece(a, a4);
    again.Finish();
    EXPECT_EQ(LinkOf(v4), "A4");
}

TEST_F(RelinkTest, NoLinksForAGonePartnerOrAFailedEdit) {
    const auto vp = Place(v, Video(1), "Vp", 200);
    const auto ap = Place(a, Audio(1), "Ap", 200);
    const auto wp = Place(w, Video(1), "Wp", 300);
    // A second pair, linked for the test, whose pieces must still be linked.
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 500, 520);
    const auto xa = Cut<project::AudioObject>(Audio(1), tone, "XA", 500, 520);
    Link(x, xa);
    model->Refresh();
    const auto xp = Place(x, Video(1), "Xp", 600);
    const auto xap = Place(xa, Audio(1), "XAp", 600);
    {
        // Finish() is not called: the agent links the pieces when it is destroyed at the end of
        // the block, which the check of Xp below relies on.
        RelinkAgent agent(model);
        agent.AddPiece(v, vp);
        agent.AddPiece(a, ap);
        agent.AddPiece(x, xp);
        agent.AddPiece(xa, xap);
        // A's clip leaves the model before the edit ends.
        Processor().Push(new RemoveObjectCmd(model, a->ID()));
        // Puts the partner's ID back after the removal, so V points to a clip the model no longer
        // holds and the agent meets a partner it cannot find.
        v->SetLinkedObjectID(a->ID());
    }
    // The pair that cannot be resolved is skipped alone; the X pair, reported after it, still gets
    // its link.
    EXPECT_EQ(LinkOf(vp), "-");
    EXPECT_EQ(LinkOf(xp), "XAp");
    (void)wp;

    project::SequenceObjectPtr xq;
    try {
        RelinkAgent agent(model);
        xq = Place(x, Video(1), "Xq", 700);
        agent.AddPiece(x, xq);
        agent.AddPiece(xa, Place(xa, Audio(1), "XAq", 700));
        // The exception destroys the agent while the stack unwinds. Both pieces of the pair were
        // reported, so it is the failure that keeps them from being linked, unlike Xp and XAp
        // above.
        throw std::runtime_error("the edit failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(LinkOf(xq), "-");
    EXPECT_EQ(History().last(), "Insert Object ('XA') *");
}

// --- the media bin and composite shots -----------------------------------------------------------

class AssetCommandsTest : public SequenceFixture {
protected:
    AssetCommandsTest() { Start(); }
    // Shows the project's asset list, then "|", then the bin, so that a difference between the two
    // is visible. The bin holds weak pointers: one whose asset has died shows as "dead".
    std::string Bin() const {
        std::string s;
        for (const auto& asset : project->Assets().All())
            s += NameOf(asset->ID()) + ",";
        s += "|";
        project->Assets().Bin().Assets().ForEach([&](const std::weak_ptr<project::AbstractAsset>& weak) {
            const auto asset = weak.lock();
            s += (asset ? NameOf(asset->ID()) : std::string("dead")) + ",";
        });
        return s;
    }
};

TEST_F(AssetCommandsTest, AnInsertedAssetGoesLastIntoTheListAndTheBinAndTheMediaModelHearsOfIt) {
    const auto second = project::SolidAsset::Create(L"Second", {0, 1, 0, 1}, 8, 8, project::PAR_Square);
    Name(second->ID(), "Second");
    Processor().Push(new InsertAssetCmd(model, second));
    EXPECT_EQ(Bin(), "Movie,Tone,Plane,Second,|Movie,Tone,Plane,Second,");
    EXPECT_EQ(History(), (QStringList{"Insert Asset ('Second') *"}));
    Processor().Undo();
    EXPECT_EQ(Bin(), "Movie,Tone,Plane,|Movie,Tone,Plane,");
    EXPECT_EQ(window.lines, (std::vector<std::string>{"media 1403 Second field -1 (operation 1000)",
                                                      "media 1403 Second field -1 (operation 1002)"}));
    // Undone once more after the bin lost it, nothing changes and the failure is told.
    Processor().Redo();
    // Second is at index 3, after Movie, Tone and Plane. It is taken out of the bin alone and
    // stays in the asset list.
    project->Assets().Bin().RemoveAssetAt(3);
    std::unique_ptr<InsertAssetCmd> lone(new InsertAssetCmd(model, second, nullptr));
    const std::string before = Bin();
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { lone->undo(); }), "Could not find asset index");
    // The bin index has to be found before anything is removed; if the list were changed first,
    // the failed undo would leave the asset missing from it.
    EXPECT_EQ(Bin(), before);
}

TEST_F(AssetCommandsTest, ACompositeShotBringsItsModelFirstAndTakesItAwayLast) {
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 100);
    Name(shot->ID(), "Shot");
    auto* command = new InsertAssetCmd(model, shot);
    // The model comes with a child command, so it is inserted and undone together with the asset.
    // The child already holds its model before the push.
    ASSERT_EQ(command->childCount(), 1);
    const auto* created = dynamic_cast<const InsertCompositionModelCmd*>(command->child(0));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->CreatedModel()->Composition(), shot);
    Processor().Push(command);
    Processor().Undo();
    // The undo mirrors the push: the model is announced before the asset and withdrawn after it,
    // so the asset is never listed without its model.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"media 2301 Shot field -1 (operation 1000)",
                                                      "media 1404 Shot field -1 (operation 1000)",
                                                      "media 1404 Shot field -1 (operation 1002)",
                                                      "media 2301 Shot field -1 (operation 1002)"}));
    EXPECT_EQ(created->text(), "Insert Composite Shot model ('Shot')");
}

TEST_F(AssetCommandsTest, ALayerGoesIntoItsCompositeShotAsAnInstanceOfItsAsset) {
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 100);
    Name(shot->ID(), "Shot");
    // Added directly rather than by a command, so the history and the window's lines hold only
    // what the layer causes.
    project->Assets().AddAsset(shot);
    // Two layers already in place make index 0 differ from the end, so an insert at the front can
    // be told from an append.
    for (int i = 0; i < 2; ++i) {
        const auto existing = project::GradeLayer::Create(L"Grade", 8, 8);
        existing->SetParentComposition(shot);
        shot->AddLayer(existing);
    }
    const auto layer = project::AssetLayer::Create(plane);
    Name(layer->ID(), "L");
    Processor().Push(new InsertLayerCmd(model, layer, shot->ID(), 0));
    EXPECT_EQ(shot->Layers().Front(), layer);
    EXPECT_EQ(layer->ParentComposition(project->Assets()), shot);
    // The inserted layer registers as a user of Plane next to the clip W; after the undo, the line
    // break straight after W shows that L is gone.
    EXPECT_NE(Snapshot().find("Plane uses: L W"), std::string::npos);
    Processor().Undo();
    EXPECT_EQ(shot->Layers().Count(), 2u);
    EXPECT_EQ(layer->ParentCompositionID(), KtID());
    EXPECT_NE(Snapshot().find("Plane uses: W\n"), std::string::npos);
    EXPECT_EQ(window.lines, (std::vector<std::string>{"composition Shot: 1500 L field -1 (operation 1000)",
                                                      "composition Shot: 1500 L field -1 (operation 1002)"}));
    EXPECT_EQ(History(), (QStringList{"Insert Layer ('Plane')"}));

    // Into a composite shot the project does not hold: nothing happens and nothing is told.
    window.lines.clear();
    Processor().Push(new InsertLayerCmd(model, project::GradeLayer::Create(L"G", 8, 8), KtID::Generate(), 0));
    EXPECT_TRUE(window.lines.empty());
    // An asset layer whose asset is gone is refused before anything joins the transaction.
    auto lost = project::SolidAsset::Create(L"Lost", {1, 0, 0, 1}, 8, 8, project::PAR_Square);
    const auto orphan = project::AssetLayer::Create(lost);
    // This pointer was the only owner; the layer does not keep its asset alive, so from here on
    // the asset is gone.
    lost.reset();
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { new InsertLayerCmd(model, orphan, shot->ID(), 0); }),
              "Instance's asset point is null");
}

} // namespace
} // namespace seqtest

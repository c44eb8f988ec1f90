// Copy, cut and paste of clips and effects through the system clipboard of the X server: what
// goes onto the clipboard, where pasted clips land in the three modes, which identifiers and links
// they get, and that one undo takes a paste back.

#include "SequenceTestKit.h"

#include <sequence/SequenceMimeTypes.h>
#include <sequence/SequenceTools.h>
#include <sequence/TrackCommands.h>

#include <common/formats/ClipboardRecords.h>
#include <model/DataType.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
constexpr common::DataType kVisual = common::DataTypeVisualObject;
constexpr common::DataType kAudio = common::DataTypeAudioObject;

// Each test fills the selection, copies or cuts, and pastes at chosen frames, then compares the
// sequence with expected text or with the frames of its clips. PasteAndUndo leaves the sequence as
// it found it, so one test can paste the same clipboard content several times in different modes.
class ClipboardTest : public SequenceFixture {
protected:
    // The clipboard outlives a test, since it belongs to the application. Without the clear, a
    // test could paste what an earlier one left there.
    ClipboardTest() {
        QApplication::clipboard()->clear();
        Start();
    }
    // Replaces the selection and passes no focused object: the type is none and the ID is a null
    // one.
    void Choose(const CommonModel::SelectionByType& selection) {
        model->Select(selection, common::DataTypeNone, KtID());
    }
    // The data belongs to the clipboard and is valid only until its content changes, so call this
    // again after each copy instead of keeping the reference.
    static const QMimeData& Clipboard() { return *QApplication::clipboard()->mimeData(); }
    // Cuts one line out of the snapshot, from the track's name up to the line break, such as
    // "Video 2: W2[20,70)". An unknown name gives an empty string. On a last line without a break,
    // the huge length is clamped to the end by substr.
    std::string Track(const std::string& name) const {
        const std::string s = Snapshot();
        const auto at = s.find(name + ":");
        return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
    }
    // Names the clip that starts at frame on the track, and gives it back.
    project::SequenceObjectPtr Piece(project::AbstractSequenceTrack& track, int frame,
                                     const std::string& name) {
        // The result is null when no clip is there, so callers assert on it before they use it.
        // Naming matters because a pasted copy has a new ID, which the expected text can't know
        // beforehand.
        const auto clip = track.Objects().FindOnFrame(frame);
        if (clip)
            Name(clip->ID(), name);
        return clip;
    }
    // Pastes in mode at frame, checks there is one step more, and that its undo gives back before.
    void PasteAndUndo(int frame, const project::SequenceTrackPtr& target, int mode,
                      const std::function<void()>& check) {
        const std::string before = Snapshot();
        // The index before the paste is also the position of the command the paste pushes. With 2
        // steps done, the new one has index 2 and the stack then stands at 3.
        const int steps = Stack().index();
        tools::PasteAssetInstances(model, frame, target, mode);
        // A failed assertion leaves only this helper: check and the undo are skipped, and the
        // calling test goes on with the pasted state.
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().text(steps), "Paste Asset Instances");
        // An ASSERT inside check returns from the lambda alone, so the undo below still runs and
        // the next paste of the test starts from a restored sequence.
        check();
        Processor().Undo();
        EXPECT_EQ(Snapshot(), before);
    }
};

TEST_F(ClipboardTest, CopyTakesTheEffectsAloneOrElseTheClipsEvenNone) {
    // An effect and a clip are selected together. The effect wins, and the clip leaves no second
    // format on the clipboard.
    Choose({{common::DataTypeVisualEffect, {b->ID()}}, {kVisual, {w->ID()}}});
    tools::CopyToClipboard(model);
    EXPECT_EQ(Clipboard().formats(), QStringList{VisualEffectInstanceMimeType()});
    EXPECT_EQ(VisualEffectInstanceMimeType(), "application/oxel-sequence-visual-effect-instance-lorvex");
    QDataStream in(Clipboard().data(VisualEffectInstanceMimeType()));
    // The reader must use the stream version of the writer, or the same bytes could be decoded
    // differently.
    in.setVersion(tools::kTransferStreamVersion);
    QList<project::EffectInstancePtr> effects;
    EXPECT_EQ(common::ReadEffectInstances(document, in, {}, effects), common::kRecordOk);
    ASSERT_EQ(effects.size(), 1);
    // Reading keeps the recorded ID, even though the source effect is still in the sequence. A new
    // ID is a matter for the paste.
    EXPECT_EQ(effects.front()->ID(), b->ID());

    Choose({{common::DataTypeAudioEffect, {e->ID()}}});
    tools::CopyToClipboard(model);
    EXPECT_EQ(Clipboard().formats(), QStringList{AudioEffectInstanceMimeType()});

    // Nothing selected: an empty clip list, which a paste leaves at that.
    Choose({});
    tools::CopyToClipboard(model);
    EXPECT_EQ(Clipboard().formats(), QStringList{SequenceObjectMimeType()});
    // The four zero bytes are a 32-bit count of 0 with no record after it.
    EXPECT_EQ(Clipboard().data(SequenceObjectMimeType()), QByteArray(4, '\0'));
    const std::string before = Snapshot();
    // Discards the changes gathered so far, so that the check at the end concerns the paste alone.
    spy.Take();
    tools::PasteAssetInstances(model, 10, nullptr, tools::PasteOverlay);
    // An empty history also shows that the three copies above pushed no undo step.
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(spy.TakeChanges().empty());
}

TEST_F(ClipboardTest, CutEffectsPasteAsThemselvesThenAsCopiesOnClipsOfTheirKind) {
    Choose({{common::DataTypeVisualEffect, {b->ID()}}, {kVisual, {w->ID()}}});
    // Cutting follows the same precedence as copying: the effect goes, and W stays although it is
    // selected too.
    tools::Cut(model);
    EXPECT_EQ(History(), (QStringList{"Cut Effect(s) *"}));
    EXPECT_TRUE(v->Effects().IsEmpty());
    EXPECT_EQ(model->GetSequenceObject(w->ID()), w);

    // Pasting onto W's row: first B itself, then a copy of it.
    Choose({{kVisual, {w->ID()}}});
    EXPECT_TRUE(tools::CanPasteEffectsOnto(model, model->FindCachedObject(w->ID())));
    EXPECT_FALSE(tools::CanPasteEffectsOnto(model, model->FindCachedObject(a->ID())));
    // Effects go onto the selected clip, whatever the frame: both -1 and 300 end up on W.
    tools::PasteAssetInstances(model, -1, nullptr, tools::PasteOverlay);
    tools::PasteAssetInstances(model, 300, nullptr, tools::PasteOverlay);
    ASSERT_EQ(w->Effects().Count(), 2u);
    // The cut removed this effect from the sequence, so its ID was free and the first paste could
    // reuse it. By the second paste the ID is taken, hence the new one.
    EXPECT_EQ(w->Effects()[0]->ID(), b->ID());
    EXPECT_NE(w->Effects()[1]->ID(), b->ID());
    EXPECT_EQ(w->Effects()[1]->ParentID(), w->ID());
    EXPECT_EQ(History(), (QStringList{"Cut Effect(s)", "Paste Effect(s)", "Paste Effect(s) *"}));
    // An object without a name is printed as # and the first eight characters of its ID. The first
    // effect still prints as +B because it kept its ID.
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A >T(V->W 10@-5) W[50,100) <T(V->W 10@-5) +B +#" +
                                    w->Effects()[1]->ID().ToStdString().substr(0, 8));

    // Video effects onto a lone audio clip: nothing goes in, and no clips are pasted instead.
    const auto sound = Cut<project::AudioObject>(Audio(1), tone, "S", 0, 10);
    // The clip was put straight into the sequence, so the model has to be refreshed before it is
    // looked up there and selected.
    model->Refresh();
    Choose({{kAudio, {sound->ID()}}});
    EXPECT_FALSE(tools::CanPasteEffectsOnto(model, model->FindCachedObject(sound->ID())));
    tools::PasteAssetInstances(model, 300, nullptr, tools::PasteOverlay);
    // Still the cut and the two pastes: the refused paste pushed no step, and neither did adding
    // the clip above.
    EXPECT_EQ(Stack().count(), 3);
    EXPECT_TRUE(sound->Effects().IsEmpty());
    Choose({});
    // The clipboard still holds the video effect and W could take it, but the answer also depends
    // on the selection, which is now empty.
    EXPECT_FALSE(tools::CanPasteEffectsOnto(model, model->FindCachedObject(w->ID())));
    QApplication::clipboard()->clear();
    EXPECT_FALSE(tools::PasteEffects(model));
    EXPECT_FALSE(tools::CanPasteEffectsOnto(model, model->FindCachedObject(w->ID())));
}

TEST_F(ClipboardTest, CutClipsComeBackAsThemselvesAndThenAsCopies) {
    Choose({{kVisual, {w->ID()}}});
    tools::Cut(model);
    EXPECT_EQ(History(), (QStringList{"Cut Sequence Object(s) *"}));
    EXPECT_FALSE(model->ContainsObject(w->ID()));
    // The transition goes with W, since one of its two clips is gone. V keeps its link and its
    // effect.
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A +B");

    tools::PasteAssetInstances(model, 300, nullptr, tools::PasteOverlay);
    // The text says W because the name is tied to the ID, so this is the same identity at a new
    // place. The transition to V does not come back.
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A +B W[300,350)");
    EXPECT_TRUE(model->ContainsObject(w->ID()));
    tools::PasteAssetInstances(model, 400, nullptr, tools::PasteOverlay);
    // W is in the sequence again, so the second paste has to make a new clip with its own ID,
    // which needs a name here.
    const auto copy = Piece(Video(0), 400, "W2");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, w);
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A +B W[300,350) W2[400,450)");
    // The pasted clip is what is selected now.
    EXPECT_EQ(model->Selection().selection.value(kVisual), QList<KtID>{copy->ID()});
}

TEST_F(ClipboardTest, CopiedPairsAndSharedTransitionsArePastedBetweenTheCopies) {
    // There is no clip on the left, so this transition belongs to V alone. The numbers 10 and 0
    // show up as 10@0 in the snapshot.
    Join(nullptr, v, "In", 10, 0);
    model->Refresh();
    // Selected in either order, V, A and W come back as a linked pair and W, joined by one new
    // transition; V's fade-in comes as a copy.
    for (const QList<KtID>& visual : {QList<KtID>{v->ID(), w->ID()}, QList<KtID>{w->ID(), v->ID()}}) {
        Choose({{kVisual, visual}, {kAudio, {a->ID()}}});
        tools::CopyToClipboard(model);
        PasteAndUndo(200, nullptr, tools::PasteOverlay, [&] {
            const auto v2 = Piece(Video(0), 200, "V2");
            // The earliest clip lands on the paste frame and the others keep their distance to it:
            // W began 50 frames after V, so its copy begins at 250.
            const auto w2 = Piece(Video(0), 250, "W2");
            const auto a2 = Piece(Audio(0), 200, "A2");
            ASSERT_TRUE(v2 && w2 && a2);
            ASSERT_TRUE(v2->OutgoingTransition());
            // The transitions need their names before Track is called, or the text would show
            // their generated IDs.
            Name(v2->OutgoingTransition()->ID(), "T2");
            Name(v2->IncomingTransition()->ID(), "In2");
            // Only the beginning is compared, because the copied effect stays unnamed and its ID
            // after +# differs from run to run.
            EXPECT_TRUE(Track("Video 1").find("V2[200,250) ~A2 <In2(-->V2 10@0) >T2(V2->W2 10@-5) +#") !=
                        std::string::npos)
                << Track("Video 1");
            EXPECT_TRUE(Track("Video 1").find("W2[250,300) <T2(V2->W2 10@-5)") != std::string::npos);
            EXPECT_TRUE(Track("Audio 1").find("A2[200,250) ~V2 +#") != std::string::npos);
            // The sources keep their own link and transition.
            EXPECT_EQ(v->LinkedObjectID(), a->ID());
            EXPECT_EQ(v->OutgoingTransition(), t);
            // The new transition must also be found through the model by its ID, not only through
            // the clip.
            EXPECT_EQ(model->GetTransition(v2->OutgoingTransition()->ID()), v2->OutgoingTransition());
        });
    }
    // V alone keeps its fade-in and leaves the transition into W behind.
    Choose({{kVisual, {v->ID()}}});
    tools::CopyToClipboard(model);
    PasteAndUndo(200, nullptr, tools::PasteOverlay, [&] {
        const auto v2 = Piece(Video(0), 200, "V2");
        ASSERT_TRUE(v2);
        EXPECT_TRUE(v2->IncomingTransition());
        // A transition is copied only when the clips it joins are all copied. W was not, while the
        // fade-in needs V alone.
        EXPECT_FALSE(v2->OutgoingTransition());
    });
}

TEST_F(ClipboardTest, AnOverlayPasteTrimsWhatLiesUnderIt) {
    Choose({{kVisual, {w->ID()}}});
    tools::CopyToClipboard(model);
    PasteAndUndo(20, nullptr, tools::PasteOverlay, [&] {
        Piece(Video(0), 20, "W2");
        // The copy covers frames 20 to 70. V loses its last 30 frames, W its first 20, and the
        // transition between them disappears because they no longer touch.
        EXPECT_EQ(Track("Video 1"), "Video 1: V[0,20) ~A +B W2[20,70) W[70,100)");
    });
    // Onto the second video track, which is empty, nothing is trimmed.
    PasteAndUndo(20, sequence->VideoTracks()[1], tools::PasteOverlay, [&] {
        Piece(Video(1), 20, "W2");
        EXPECT_EQ(Track("Video 2"), "Video 2: W2[20,70)");
    });
}

TEST_F(ClipboardTest, AnInsertPasteOpensTheSequenceAtTheFrame) {
    // The sequence gets room beforehand, so that the insertion has no need to lengthen it.
    sequence->Settings().SetFrameCount(1000);
    // This clip spans frame 500, so the insertion must split it, while the next one lies wholly
    // behind that frame and only moves.
    Cut<project::VisualObject>(Video(1), plane, "Y", 480, 560);
    Cut<project::AudioObject>(Audio(1), tone, "Z", 520, 540);
    model->Refresh();
    Choose({{kVisual, {v->ID(), w->ID()}}, {kAudio, {a->ID()}}});
    tools::CopyToClipboard(model);
    PasteAndUndo(500, nullptr, tools::PasteInsert, [&] {
        const auto v2 = Piece(Video(0), 500, "V2");
        const auto w2 = Piece(Video(0), 550, "W2");
        Piece(Audio(0), 500, "A2");
        // The copied clips span 100 frames, so the part of Y behind frame 500 starts at 600 and,
        // being 60 frames long, ends at 660. It is a clip of its own and needs a name.
        Piece(Video(1), 600, "Y2");
        ASSERT_TRUE(v2 && w2 && v2->OutgoingTransition());
        Name(v2->OutgoingTransition()->ID(), "T2");
        // With the copied effect named as well, the whole line can be compared.
        Name(v2->Effects()[0]->ID(), "B2");
        EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A >T(V->W 10@-5) +B W[50,100) <T(V->W 10@-5) "
                                    "V2[500,550) ~A2 >T2(V2->W2 10@-5) +B2 W2[550,600) <T2(V2->W2 10@-5)");
        EXPECT_EQ(Track("Video 2"), "Video 2: Y[480,500) Y2[600,660)");
        // A track that receives no pasted clip is shifted too: 520 to 540 becomes 620 to 640.
        // Otherwise the tracks would drift apart.
        EXPECT_EQ(Track("Audio 2"), "Audio 2: Z[620,640)");
        // Long enough already.
        EXPECT_EQ(sequence->Settings().FrameCount(), 1000);
    });
}

TEST_F(ClipboardTest, PastedClipsFindTheirTracksByModeAndTarget) {
    // Y and Z on the second and third video tracks; the third goes before the paste.
    sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video 3"));
    Name(sequence->VideoTracks()[2]->ID(), "Video 3");
    Cut<project::VisualObject>(Video(1), plane, "Y", 0, 10);
    Cut<project::VisualObject>(Video(2), plane, "Z", 5, 15);
    model->Refresh();
    Choose({{kVisual, {Video(1).Objects()[0]->ID(), Video(2).Objects()[0]->ID()}}});
    tools::CopyToClipboard(model);
    // Z's track and clip are gone after this, but the clipboard keeps the record. The removal is
    // an undo step of its own, which PasteAndUndo leaves alone.
    Processor().Push(new RemoveTrackCmd(model, sequence->VideoTracks()[2]->ID()));

    // New tracks keep the clips' arrangement and are named by their numbers.
    PasteAndUndo(100, nullptr, tools::PasteCreateTracks, [&] {
        ASSERT_EQ(sequence->VideoTracks().Count(), 4u);
        EXPECT_EQ(Narrow(sequence->VideoTracks()[2]->Name()), "Video 3");
        EXPECT_EQ(Narrow(sequence->VideoTracks()[3]->Name()), "Video 4");
        EXPECT_EQ(Video(2).Objects().Count(), 1u);
        // The clips began at 0 and 5, so pasted at 100 they start at 100 and 105, each on its own
        // new track.
        EXPECT_EQ(Video(2).Objects()[0]->StartFrame(), 100);
        EXPECT_EQ(Video(3).Objects()[0]->StartFrame(), 105);
    });
    // Without a target the clips keep their recorded tracks; the missing third is made once.
    PasteAndUndo(100, nullptr, tools::PasteOverlay, [&] {
        ASSERT_EQ(sequence->VideoTracks().Count(), 3u);
        // Index 1, because Y itself still lies at the start of this track.
        EXPECT_EQ(Video(1).Objects()[1]->StartFrame(), 100);
        EXPECT_EQ(Video(2).Objects()[0]->StartFrame(), 105);
    });
    // Aimed at the first video track, the clips begin there; an audio track aims no visual clip.
    PasteAndUndo(100, sequence->VideoTracks()[0], tools::PasteOverlay, [&] {
        // Y moves from the second track to the first and Z from the third to the second, so the
        // distance between them is kept and no track has to be made.
        ASSERT_EQ(sequence->VideoTracks().Count(), 2u);
        EXPECT_EQ(Video(0).Objects()[2]->StartFrame(), 100);
        EXPECT_EQ(Video(1).Objects()[1]->StartFrame(), 105);
    });
    PasteAndUndo(100, sequence->AudioTracks()[1], tools::PasteOverlay,
                 [&] { EXPECT_EQ(sequence->VideoTracks().Count(), 3u); });
}

TEST_F(ClipboardTest, AnAudioClipOfAFarTrackGetsOneNewTrack) {
    for (int i = 2; i < 5; ++i)
        sequence->AddAudioTrack(project::AudioTrack::Create(sequence, L"More"));
    Cut<project::AudioObject>(Audio(4), tone, "Far", 0, 5);
    model->Refresh();
    Choose({{kAudio, {Audio(4).Objects()[0]->ID()}}});
    tools::CopyToClipboard(model);
    // Counts down, so that a removal doesn't shift the tracks still to be removed.
    for (int i = 4; i >= 2; --i)
        Processor().Push(new RemoveTrackCmd(model, sequence->AudioTracks()[std::size_t(i)]->ID()));
    PasteAndUndo(100, nullptr, tools::PasteOverlay, [&] {
        // The record names index 4 while two tracks are left. The clip gets a single track
        // appended at index 2, not one for each missing index.
        ASSERT_EQ(sequence->AudioTracks().Count(), 3u);
        EXPECT_EQ(Narrow(sequence->AudioTracks()[2]->Name()), "Audio 3");
        EXPECT_EQ(Audio(2).Objects().Count(), 1u);
    });
}

TEST_F(ClipboardTest, NothingIsPastedAtOrPastThreeHours) {
    const int limit = tools::MaximumSequenceFrame(model);
    Choose({{kVisual, {v->ID(), w->ID()}}});
    tools::CopyToClipboard(model);
    PasteAndUndo(limit - 70, nullptr, tools::PasteOverlay, [&] {
        ASSERT_EQ(Video(0).Objects().Count(), 4u);
        // V's copy takes 50 frames from limit - 70, so W's copy starts at limit - 20. It would end
        // at limit + 30 and is trimmed to the limit.
        EXPECT_EQ(Video(0).Objects()[3]->StartFrame(), limit - 20);
        EXPECT_EQ(Video(0).Objects()[3]->EndFrame(), limit);
        EXPECT_EQ(sequence->Settings().FrameCount(), limit);
    });
    PasteAndUndo(limit - 30, nullptr, tools::PasteOverlay, [&] {
        ASSERT_EQ(Video(0).Objects().Count(), 3u);
        // Here V's copy is cut down to 30 frames, and W's would start at limit + 20, so it is left
        // out and the transition with it.
        EXPECT_EQ(Video(0).Objects()[2]->EndFrame(), limit);
        EXPECT_FALSE(Video(0).Objects()[2]->OutgoingTransition());
    });
    // An insert pushes a clip near the end past three hours, which deletes it within the step.
    sequence->Settings().SetFrameCount(limit);
    // The insertion is 100 frames long, so this clip would start at limit + 60. The undo has to
    // bring it back as well.
    Cut<project::VisualObject>(Video(1), plane, "Late", limit - 40, limit - 10);
    model->Refresh();
    PasteAndUndo(100, nullptr, tools::PasteInsert, [&] { EXPECT_EQ(Track("Video 2"), "Video 2:"); });
}

TEST_F(ClipboardTest, APasteOfClipsWhoseAssetWasDeletedInsertsTheOthers) {
    Choose({{kVisual, {v->ID(), w->ID()}}});
    tools::CopyToClipboard(model);
    project->Assets().RemoveAsset(plane);
    PasteAndUndo(200, nullptr, tools::PasteOverlay, [&] {
        // Removing the asset leaves the existing clip W in place, so the three are V, W and the
        // copy of V.
        ASSERT_EQ(Video(0).Objects().Count(), 3u);
        EXPECT_EQ(Video(0).Objects()[2]->StartFrame(), 200);
        EXPECT_EQ(Video(0).Objects()[2]->AssetType(), project::AssetType::MediaAsset);
        EXPECT_FALSE(Video(0).Objects()[2]->OutgoingTransition());
    });
}

TEST_F(ClipboardTest, ARecordNamingAFarTrackIsRefusedAndTheOtherClipsArePasted) {
    // A copy of W's record that claims a track far beyond any sequence, beside V's own record.
    const QString none = QString::fromStdString(KtID().ToStdString());
    // The first value is the first index beyond the allowed count. The second doesn't fit a signed
    // 32-bit number and would turn negative, -294967296, if it were narrowed to one.
    for (const quint32 far : {quint32(tools::kMaximumTrackCount), quint32(4000000000u)}) {
        SCOPED_TRACE(far);
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(tools::kTransferStreamVersion);
        // The list starts with the number of records. V's valid record comes first and the altered
        // one second.
        stream << qint32(2);
        tools::WriteSequenceObject(model, v, stream, tools::ByValue);
        // Written field by field, since only the track number should differ from a usable record.
        // Order and types must match what the reader expects, because the stream carries no field
        // names.
        stream << qint32(tools::ByValue) << QString::fromStdWString(w->Serialize()) << far
               << qint32(project::ObjectType_Visual) << QString() << none << QString() << none
               << QString::fromStdString(w->ID().ToStdString()) << none;
        auto* mime = new QMimeData;
        mime->setData(SequenceObjectMimeType(), bytes);
        // The clipboard takes ownership of the data, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(mime);
        PasteAndUndo(200, nullptr, tools::PasteOverlay, [&] {
            // No track was made for the refused record. The third clip below is V's copy, which
            // its media asset tells from one of W.
            EXPECT_EQ(sequence->VideoTracks().Count(), 2u);
            ASSERT_EQ(Video(0).Objects().Count(), 3u);
            EXPECT_EQ(Video(0).Objects()[2]->StartFrame(), 200);
            EXPECT_EQ(Video(0).Objects()[2]->AssetType(), project::AssetType::MediaAsset);
        });
    }
}

} // namespace
} // namespace seqtest

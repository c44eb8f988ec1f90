// The edits of the sequence actions on the selection: remove, ripple delete of clips and gaps,
// duplicate effects, link and unlink, select all, reset, the edit-point navigation, fitting clips
// into the frame and the arrow-key nudge.

#include "SequenceTestKit.h"

#include <sequence/MoveObjectAgent.h>
#include <sequence/SequenceTools.h>

#include <model/DataType.h>

#include <project/PropertyKeys.h>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
constexpr common::DataType kVisual = common::DataTypeVisualObject;
constexpr common::DataType kAudio = common::DataTypeAudioObject;

class SelectionEditsTest : public SequenceFixture {
protected:
    SelectionEditsTest() {
        // W ends at 100 and X starts at 150, which leaves the gap [100,150) that the ripple tests
        // close.
        x = Cut<project::VisualObject>(Video(0), plane, "X", 150, 200);
        Start();
    }
    // Selects without a focus: no type and a null id.
    void Choose(const CommonModel::SelectionByType& selection) {
        model->Select(selection, common::DataTypeNone, KtID());
    }
    // Cuts one track's line out of the snapshot. The colon keeps "Video 1" from matching "Video
    // 10", and a last line without a newline is taken to its end. An unknown name makes substr
    // throw, so a misspelled track fails the test.
    std::string Track(const std::string& name) const {
        const std::string s = Snapshot();
        const auto at = s.find(name + ":");
        return s.substr(at, s.find('\n', at) - at);
    }
    project::VisualObjectPtr x;
};

TEST_F(SelectionEditsTest, RemoveTakesEffectsFirstThenOneTransitionThenClips) {
    const std::string before = Snapshot();
    // An effect and a clip are selected together. Only the effect goes, and W must still be in the
    // model afterwards.
    Choose({{common::DataTypeVisualEffect, {b->ID()}}, {kVisual, {w->ID()}}});
    tools::Remove(model);
    EXPECT_EQ(History(), (QStringList{"Remove Effects *"}));
    EXPECT_TRUE(v->Effects().IsEmpty());
    EXPECT_EQ(model->GetSequenceObject(w->ID()), w);
    Choose({{common::DataTypeTransition, {t->ID()}}});
    tools::Remove(model);
    EXPECT_EQ(History().last(), "Remove Transition ('Cross Dissolve') *");
    Choose({{kVisual, {w->ID()}}});
    tools::Remove(model);
    EXPECT_EQ(History().last(), "Remove Sequence Object(s) *");
    EXPECT_FALSE(model->ContainsObject(w->ID()));
    // One undo for each of the three removals. The full snapshot is compared, so the effect, the
    // transition and the clip must all return to their old places.
    for (int i = 0; i < 3; ++i)
        Processor().Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SelectionEditsTest, RippleDeleteClosesTheGapsItMakesWhereEveryTrackCanFollow) {
    const std::string before = Snapshot();
    Choose({{kVisual, {w->ID()}}});
    // A frame of -1 with no track asks about the selected clips; the gap test below passes a frame
    // and a track instead.
    EXPECT_TRUE(tools::CanRippleDelete(model, -1, nullptr));
    tools::RippleDelete(model, -1, nullptr);
    EXPECT_EQ(History(), (QStringList{"Ripple Delete (objects) *"}));
    // W filled [50,100), so X moves left by 50, from 150 to 100. V also loses its transition,
    // which has no second clip any more.
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A +B X[100,150)");
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);

    // A clip on another track under W's start that is butted against the next one cannot move.
    Cut<project::AudioObject>(Audio(1), tone, "P", 40, 60);
    // P covers frame 50, where W starts, and Q begins exactly where P ends. Q can't move left
    // without running into P, so this track can't follow and the whole edit is refused.
    Cut<project::AudioObject>(Audio(1), tone, "Q", 60, 80);
    model->Refresh();
    Choose({{kVisual, {w->ID()}}});
    EXPECT_FALSE(tools::CanRippleDelete(model, -1, nullptr));
    tools::RippleDelete(model, -1, nullptr);
    // The entry is the one undone above, now without its star. Calling RippleDelete without
    // heeding CanRippleDelete must push nothing.
    EXPECT_EQ(History(), (QStringList{"Ripple Delete (objects)"}));
}

TEST_F(SelectionEditsTest, RippleDeleteOfAGapMovesEveryTrackByWhatTheOthersAllow) {
    const project::SequenceTrackPtr video = sequence->VideoTracks()[0];
    // Frame 220 lies behind the last clip, which ends at 200, so there is no gap to close. Frame
    // 120 lies between W and X, in [100,150).
    EXPECT_FALSE(tools::CanRippleDelete(model, 220, video));
    EXPECT_TRUE(tools::CanRippleDelete(model, 120, video));
    tools::RippleDelete(model, 120, video);
    EXPECT_EQ(History(), (QStringList{"Ripple Delete (gap) *"}));
    // Only X, behind the gap, moves: 150 becomes 100. V, W and the transition between them stay as
    // they were.
    EXPECT_EQ(Track("Video 1"), "Video 1: V[0,50) ~A >T(V->W 10@-5) +B W[50,100) <T(V->W 10@-5) X[100,150)");
    Processor().Undo();
    EXPECT_EQ(x->StartFrame(), 150);
}

TEST_F(SelectionEditsTest, DuplicatedEffectsLandRightAfterTheirOriginals) {
    const auto second = AddEffect(v, blur, "B2");
    model->Refresh();
    Choose({{common::DataTypeVisualEffect, {b->ID(), second->ID()}}});
    tools::DuplicateEffects(model);
    // The order is B, its copy, B2, its copy, and not both copies at the end. The first copy
    // pushes B2 from index 1 to 2, so a place worked out before the first insertion would be wrong
    // for the second.
    ASSERT_EQ(v->Effects().Count(), 4u);
    EXPECT_EQ(v->Effects()[0], b);
    EXPECT_EQ(v->Effects()[1]->Name(), b->Name());
    EXPECT_EQ(v->Effects()[2], second);
    EXPECT_EQ(v->Effects()[3]->Name(), second->Name());
    EXPECT_EQ(History(), (QStringList{"Duplicate Effect(s) *"}));
}

TEST_F(SelectionEditsTest, LinkAndUnlinkTakeExactlyOnePair) {
    // The fixture links V and A already, so Link has nothing to do and must not leave an empty
    // step.
    Choose({{kVisual, {v->ID()}}, {kAudio, {a->ID()}}});
    tools::Link(model); // already linked
    EXPECT_TRUE(History().isEmpty());
    tools::Unlink(model);
    EXPECT_EQ(History(), (QStringList{"Unlink Objects ('V' and 'A') *"}));
    EXPECT_TRUE(v->LinkedObjectID().IsNull());
    Choose({{kVisual, {v->ID(), w->ID()}}, {kAudio, {a->ID()}}});
    tools::Link(model); // two visual clips
    // Still only the unlink step: with two visual clips it is not clear which one A should belong
    // to, so nothing is linked.
    EXPECT_EQ(History().size(), 1);
    // A is free again after the unlink above and can take X as its new partner.
    Choose({{kVisual, {x->ID()}}, {kAudio, {a->ID()}}});
    tools::Link(model);
    EXPECT_EQ(History().last(), "Link Objects ('X' and 'A') *");
    EXPECT_EQ(x->LinkedObjectID(), a->ID());
}

TEST_F(SelectionEditsTest, SelectAllTakesEveryClip) {
    tools::SelectAll(model);
    // QList compares order too: the clips of the track must be listed from left to right.
    // Selecting is not an edit, so the history stays empty.
    EXPECT_EQ(model->Selection().selection.value(kVisual), (QList<KtID>{v->ID(), w->ID(), x->ID()}));
    EXPECT_EQ(model->Selection().selection.value(kAudio), QList<KtID>{a->ID()});
    EXPECT_TRUE(History().isEmpty());
}

TEST_F(SelectionEditsTest, ResetPutsTheSelectedPropertiesBackInOneStep) {
    // These values are set directly, without commands, so the reset is the only step in the
    // history.
    v->SetOpacity(40.0f);
    v->SetPosition({10.0f, 20.0f});
    b->Properties().SetStaticValue("amount", project::PropertyValue(55.0f));
    Choose({{kVisual, {v->ID()}}, {common::DataTypeVisualEffect, {b->ID()}}});
    tools::ResetSelection(model);
    EXPECT_EQ(History(), (QStringList{"Reset Selection *"}));
    EXPECT_FLOAT_EQ(v->Opacity(), 100.0f);
    EXPECT_FLOAT_EQ(v->Position()[0], 0.0f);
    // An effect's parameter goes back to its plug-in's default, 10 for this one, and not to zero.
    EXPECT_TRUE(b->Properties().StaticValue("amount") == project::PropertyValue(10.0f));
    Processor().Undo();
    EXPECT_FLOAT_EQ(v->Opacity(), 40.0f);

    // The rows below a group, and nothing else of the clip.
    v->SetOpacity(40.0f);
    a->Properties().SetStaticValue(project::keys::kAudioLevel, project::PropertyValue(-6.0f));
    // The first child of the clip's row is the Transform group, which holds the opacity row.
    const TreeItemPtr transform = model->FindCachedObject(v->ID())->Children().front();
    const TreeItemPtr level = model->PropertyItem(a->ID(), project::keys::kAudioLevel);
    Choose({{common::DataTypePropertyGroup, {transform->ObjectID()}}});
    tools::ResetSelection(model);
    EXPECT_FLOAT_EQ(v->Opacity(), 100.0f);
    // V and A are linked, but resetting a group of V must not reach over to its partner, whose
    // level stays at -6.
    EXPECT_TRUE(a->Properties().StaticValue(project::keys::kAudioLevel) == project::PropertyValue(-6.0f));
    Choose({{common::DataTypePropertyRow, {level->ObjectID()}}});
    tools::ResetSelection(model);
    EXPECT_TRUE(a->Properties().StaticValue(project::keys::kAudioLevel) == project::PropertyValue(0.0f));
}

// Whether the model asked the timebar to follow while the current time changed.
class FollowWatcher : public CommonModel::Observer {
public:
    explicit FollowWatcher(const SequenceModel& model) : m_model(model) {}
    // The flag has to be read inside the notification: it is off again once the jump has returned,
    // so a check afterwards would miss it.
    void OnDataChanged(const CommonModel::Notification& n) override {
        if (n.field == common::DataFieldSequenceCti)
            followed.push_back(m_model.FollowPlayhead());
    }
    std::vector<bool> followed;

private:
    // Held by reference, so the model must outlive the watcher.
    const SequenceModel& m_model;
};

TEST_F(SelectionEditsTest, TheCurrentTimeJumpsBetweenEditPoints) {
    FollowWatcher watcher(*model);
    watcher.SetModel(model);
    // Set on the sequence itself, this adds no entry to the watcher's list, which ends with one
    // entry for each of the three jumps.
    sequence->SetCurrentTimeIndicator(10);
    tools::GoToNextEdit(model);
    // From 10 the next edit is 50, where V ends and W starts, then 100, where W ends. Going back
    // from 100 leads to 50 and does not stop at 100 itself.
    EXPECT_EQ(sequence->CurrentTimeIndicator(), 50);
    tools::GoToNextEdit(model);
    EXPECT_EQ(sequence->CurrentTimeIndicator(), 100);
    tools::GoToPreviousEdit(model);
    EXPECT_EQ(sequence->CurrentTimeIndicator(), 50);
    EXPECT_EQ(watcher.followed, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(model->FollowPlayhead());
    EXPECT_TRUE(History().isEmpty());
}

} // namespace
} // namespace seqtest

namespace seqtest {
namespace {

class FitTest : public SequenceFixture {
protected:
    FitTest() { Start(); }
    // Gives the clip an off-centre position, a moved anchor and a rotation, so that a fit has
    // something to undo. They are set directly and leave the history empty.
    project::VisualObjectPtr ClipOf(const project::AssetPtr& asset) {
        project->Assets().AddAsset(asset);
        const auto clip = Cut<project::VisualObject>(Video(1), asset, "F", 0, 10);
        model->Refresh();
        clip->SetPosition({30.0f, 40.0f});
        clip->SetAnchorPoint({5.0f, 6.0f});
        clip->SetRotation(1.0f);
        return clip;
    }
    static std::string Placement(const project::VisualObjectPtr& clip) {
        char text[200];
        // Fixed decimals keep rounding noise in the floating-point values out of the comparison.
        std::snprintf(text, sizeof text,
                      "scale %.2f %.2f %s position %.0f %.0f anchor %.0f %.0f rotation %.0f", clip->ScaleX(),
                      clip->ScaleY(), clip->IsScaleLinked() ? "linked" : "free", clip->Position()[0],
                      clip->Position()[1], clip->AnchorPoint()[0], clip->AnchorPoint()[1], clip->Rotation());
        return text;
    }
};

TEST_F(FitTest, AClipIsScaledToTheFrameAndPutBackInItsCentre) {
    const auto clip =
        ClipOf(project::SolidAsset::Create(L"HD", {1, 1, 1, 1}, 1280, 720, project::PAR_Square));
    const std::string before = Placement(clip);
    // 1280 x 720 has the same shape as the 1920 x 1080 frame, so each mode gives 150 %. They
    // differ in the link: FitFrame scales each axis by itself and leaves them free, the other two
    // keep them linked.
    const struct {
        int mode;
        std::string placement;
    } cases[] = {
        {SequenceTools::FitFrame, "scale 150.00 150.00 free position 0 0 anchor 0 0 rotation 0"},
        {SequenceTools::FitWidth, "scale 150.00 150.00 linked position 0 0 anchor 0 0 rotation 0"},
        {SequenceTools::FitHeight, "scale 150.00 150.00 linked position 0 0 anchor 0 0 rotation 0"},
    };
    for (const auto& c : cases) {
        {
            // The inner block closes the transaction before Undo runs. That single undo must then
            // bring back scale, link, position, anchor and rotation together.
            common::ScopedTransaction transaction(QStringLiteral("Fit Objects(s) To Frame"));
            SequenceTools::FitObjectToFrame(model, clip, c.mode);
        }
        EXPECT_EQ(Placement(clip), c.placement) << c.mode;
        Processor().Undo();
        EXPECT_EQ(Placement(clip), before) << c.mode;
    }
    // A frame of wide pixels: 720 x 576 at 16/15 is 768 square pixels wide.
    sequence->Settings().SetWidth(720);
    sequence->Settings().SetHeight(576);
    sequence->Settings().SetPixelAspectRatio(project::PAR_Custom);
    sequence->Settings().SetCustomPixelAspectRatio(16.0 / 15.0);
    const auto full =
        ClipOf(project::SolidAsset::Create(L"Full", {1, 1, 1, 1}, 1920, 1080, project::PAR_Square));
    SequenceTools::FitObjectToFrame(model, full, SequenceTools::FitFrame);
    // Across, 768 / 1920 gives 40 %; down, 576 / 1080 gives 53.33 %. Using the 720 stored pixels
    // as the width would give 37.5 % instead.
    EXPECT_NEAR(full->ScaleX(), 40.0, 1e-9);
    EXPECT_NEAR(full->ScaleY(), 53.333333333, 1e-6);
}

TEST_F(FitTest, OfflineAndSizelessClipsAreLeftAlone) {
    const auto offline = ClipOf(project::ImageAsset::Create(folder.filePath("gone.png").toStdWString()));
    const auto empty = ClipOf(project::SolidAsset::Create(L"Empty", {1, 1, 1, 1}, 0, 0, project::PAR_Square));
    EXPECT_TRUE(SequenceTools::AllObjectsOffline(project, {offline}));
    // A solid of size 0 x 0 is not offline, so one such clip is enough to make the answer false.
    EXPECT_FALSE(SequenceTools::AllObjectsOffline(project, {offline, empty}));
    SequenceTools::FitObjectToFrame(model, offline, SequenceTools::FitFrame);
    SequenceTools::CenterObjectInFrame(model, offline);
    SequenceTools::FitObjectToFrame(model, empty, SequenceTools::FitWidth);
    EXPECT_TRUE(History().isEmpty());
    // Centring needs no size, so the sizeless clip gets a step here, while the offline one was
    // refused above.
    SequenceTools::CenterObjectInFrame(model, empty);
    EXPECT_EQ(History().size(), 1);
}

} // namespace
} // namespace seqtest

namespace seqtest {
namespace {

class NudgeTest : public SequenceFixture {
protected:
    NudgeTest() { Start(); }
    static std::string At(const project::VisualObjectPtr& clip) {
        return std::to_string(int(clip->Position()[0])) + "," + std::to_string(int(clip->Position()[1]));
    }
};

TEST_F(NudgeTest, AHeldKeyMovesTheSelectedVisualClipsLiveAndItsReleaseIsOneStep) {
    model->Select({{common::DataTypeVisualObject, {v->ID(), w->ID()}}}, common::DataTypeNone, KtID());
    // Drops the records of the selection, so the first change read below comes from the first
    // nudge.
    spy.Take();
    {
        // The agent's lifetime stands for the held key: it moves the clips live, and its
        // destruction at the end of the block pushes the step.
        MoveObjectAgent agent(model);
        for (int i = 0; i < 3; ++i)
            agent.Nudge(MoveObjectAgent::MoveRight);
        agent.Nudge(MoveObjectAgent::MoveUpFar);
        // The clips the agent started with move, whatever the selection becomes.
        model->Select({{common::DataTypeVisualObject, {w->ID()}}}, common::DataTypeNone, KtID());
        agent.Nudge(12345);
        // V has left the selection but has moved with the rest, and the history is still empty
        // while the agent lives.
        EXPECT_EQ(At(v), "2,10");
        EXPECT_TRUE(History().isEmpty());
        EXPECT_EQ(spy.TakeChanges().front(), "property 1203 V position field 1000 (intermediate)");
    }
    EXPECT_EQ(At(v), "2,10");
    EXPECT_EQ(At(w), "2,10");
    EXPECT_EQ(History(), (QStringList{"Move Object(s) *"}));
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 2); // the audio partner A gets none
    Processor().Undo();
    // One undo goes back to the place before the first nudge, not to the one before the last.
    EXPECT_EQ(At(v), "0,0");
    EXPECT_EQ(At(w), "0,0");
    Processor().Redo();
    EXPECT_EQ(At(w), "2,10");
}

} // namespace
} // namespace seqtest

// Live property edits through the composite-shot delegate over the real composition model and its
// real commands, and through the sequence delegate over the sequence model's stand-in: what a drag
// writes and posts while it runs, and the one undo step its release leaves.

#include <model/DataMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <viewer/CompositionPropertyModifierDelegate.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/PropertyModifier.h>
#include <viewer/SequencePropertyModifierDelegate.h>

#include "CompositionTestKit.h"
#include <viewer/SequenceModelSeam.h>

#include <gtest/gtest.h>

#include <project/PropertyKeys.h>

namespace {

using namespace comptest;
using oxel::ui::viewer::CompositionPropertyModifierDelegate;
using oxel::ui::viewer::PropertyModifier;
using oxel::ui::viewer::SequencePropertyModifierDelegate;
using EditMode = PropertyModifier::EditMode;

// boost::get throws when the value holds another type, so a property of the wrong type fails the
// test instead of being converted.
float FloatOf(const project::PropertyValue& value) {
    return boost::get<float>(value);
}

// Drives modifiers over the fixture's asset layer. Begin fixes the frame and the edit mode,
// SetValue writes into the layer at once, and Commit turns the result into an undoable command.
// The recorder shows what was posted on the way and the undo stack shows what remained.
class PropertyModifierTest : public ::testing::Test, public ShotFixture {
protected:
    PropertyModifierTest() {
        Start();
        delegate = std::make_shared<CompositionPropertyModifierDelegate>(model);
        undo = common::CommandProcessor::Instance().GetUndoStack();
    }
    std::shared_ptr<PropertyModifier> Modifier(const char* name) {
        return PropertyModifier::Create(name, Hold(project::LayerPtr(asset)), common::DataTypeAssetLayer,
                                        delegate);
    }
    // One drag as a control makes it: press, the moves, the release inside the control's transaction.
    void Drag(PropertyModifier& modifier, int frame, std::initializer_list<float> values) {
        modifier.Begin(frame);
        for (float v : values)
            modifier.SetValue(project::PropertyValue(v), true);
        // The transaction lives until the end of the function, after Commit, so whatever Commit
        // pushes is gathered into one step. With an empty list of values nothing is pushed and no
        // step remains.
        common::ScopedTransaction step(QStringLiteral("Drag"));
        modifier.Commit();
    }

    PropertyModifier::DelegatePtr delegate;
    // Borrowed from the CommandProcessor, which keeps the stack; the fixture must not delete it.
    QUndoStack* undo = nullptr;
};

TEST_F(PropertyModifierTest, EditModeFollowsTheKeyFramesAtTheFrame) {
    const project::PropertyManager& properties = asset->Animation();
    // Three cases decide the mode: rotation Z has no key frames, opacity has one exactly at 400,
    // and 200 lies between its keys at 0 and 400.
    EXPECT_EQ(oxel::ui::viewer::EditModeAt(properties, project::keys::kRotationZ, 0), EditMode::Static);
    EXPECT_EQ(oxel::ui::viewer::EditModeAt(properties, project::keys::kOpacity, 400), EditMode::KeyFrame);
    EXPECT_EQ(oxel::ui::viewer::EditModeAt(properties, project::keys::kOpacity, 200), EditMode::NewKeyFrame);

    const auto modifier = Modifier(project::keys::kOpacity);
    // Creating a modifier chooses no mode; that waits for Begin, which knows the frame.
    EXPECT_EQ(modifier->Mode(), EditMode::None);
    EXPECT_EQ(modifier->ObjectID(), asset->ID());
    modifier->Begin(200);
    EXPECT_EQ(modifier->Mode(), EditMode::NewKeyFrame);
    // With 80 at frame 400, a value of 65 at frame 200 is the midpoint of a straight run from 50:
    // (50 + 80) / 2.
    EXPECT_FLOAT_EQ(FloatOf(modifier->OriginalValue()), 65.0f) << "halfway between the keys of 0 and 400";
    EXPECT_FLOAT_EQ(modifier->FloatAt(400), 80.0f);
    // With every key frame gone the property is static again.
    asset->Animation().ClearKeyFrames(project::keys::kOpacity);
    // Begin works the mode out anew on each call, so one modifier can serve several drags even
    // when the key frames change in between.
    modifier->Begin(200);
    EXPECT_EQ(modifier->Mode(), EditMode::Static);
}

TEST_F(PropertyModifierTest, StaticDragWritesLiveAndLeavesOneUndoStep) {
    // The caller's text need not outlive the modifier.
    std::string name = project::keys::kRotationZ;
    const auto modifier = Modifier(name.c_str());
    // Overwriting the string changes the text the modifier was created from, so a modifier that
    // had kept the bare pointer would no longer match the key below.
    name = "clobbered";
    EXPECT_STREQ(modifier->PropertyName(), project::keys::kRotationZ);

    modifier->Begin(0);
    modifier->SetValue(project::PropertyValue(10.0f), true);
    // The second argument governs the posting and not the write: 20 reaches the property like the
    // other values, but no observer is told.
    modifier->SetValue(project::PropertyValue(20.0f), false);
    modifier->SetValue(project::PropertyValue(30.0f), true);
    EXPECT_FLOAT_EQ(FloatOf(asset->Animation().StaticValue(project::keys::kRotationZ)), 30.0f);
    const auto posted = recorder.Of(QStringLiteral("property"));
    ASSERT_EQ(posted.size(), 2) << "the quiet move posts nothing";
    for (const Delivery& d : posted) {
        EXPECT_EQ(d.key, project::keys::kRotationZ);
        EXPECT_EQ(d.field, 1000);
        EXPECT_EQ(d.mode, 0);
        // A static edit concerns no key frame, so the delivery carries a null ID.
        EXPECT_TRUE(d.keyFrame.IsNull());
        EXPECT_EQ(d.id, asset->ID());
    }
    EXPECT_EQ(undo->count(), 0) << "nothing is undoable before the release";
    {
        // The inner scope closes the transaction before the stack is read. The transaction's text
        // becomes the text of the step.
        common::ScopedTransaction step(QStringLiteral("Rotate"));
        modifier->Commit();
    }
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Rotate"));
    // The property already held 30 when Commit ran, so the command has to carry the value from
    // before the drag. Taking the current value as the old one would make this undo do nothing.
    undo->undo();
    EXPECT_FLOAT_EQ(FloatOf(asset->Animation().StaticValue(project::keys::kRotationZ)), 0.0f);
    undo->redo();
    EXPECT_FLOAT_EQ(FloatOf(asset->Animation().StaticValue(project::keys::kRotationZ)), 30.0f);
}

TEST_F(PropertyModifierTest, DragOnAKeyFrameEditsThatKeyFrame) {
    const auto modifier = Modifier(project::keys::kOpacity);
    // The ID is taken before the drag. Finding the new value under the same ID afterwards shows
    // that the key frame was changed in place and not replaced.
    const KtID key = opacity().At(400).ID();
    Drag(*modifier, 400, {60.0f, 55.0f});
    EXPECT_EQ(opacity().Count(), 2u);
    EXPECT_FLOAT_EQ(FloatOf(opacity().GetByID(key).Value()), 55.0f);
    const auto posted = recorder.Of(QStringLiteral("property"));
    // The two moves give at least two deliveries. The exact number is left open, and the assertion
    // protects the indexing below.
    ASSERT_GE(posted.size(), 2);
    EXPECT_EQ(posted[0].field, 4001);
    EXPECT_EQ(posted[0].keyFrame, key);
    ASSERT_EQ(undo->count(), 1);
    undo->undo();
    // Undo goes back to 80, the value before the press, and not to 60, the value of the first
    // move.
    EXPECT_FLOAT_EQ(FloatOf(opacity().GetByID(key).Value()), 80.0f);
}

TEST_F(PropertyModifierTest, DragBetweenKeyFramesInsertsOneUndoableKeyFrame) {
    const auto modifier = Modifier(project::keys::kOpacity);
    modifier->Begin(200);
    modifier->SetValue(project::PropertyValue(10.0f), true);
    ASSERT_TRUE(opacity().Exists(200)) << "the first move adds the preview key frame";
    // The preview's ID is kept to compare with the key frame that stands there after the commit.
    const KtID preview = opacity().At(200).ID();
    modifier->SetValue(project::PropertyValue(15.0f), true);
    EXPECT_EQ(opacity().CountAt(200), 1u) << "later moves change it";
    // The first move posts an insertion and the second a value change, so two moves leave one line
    // each.
    EXPECT_EQ(recorder.Lines(), (QStringList{QStringLiteral("kf+ 1500 opacity"),
                                             QStringLiteral("property 1500 f4001 opacity")}));
    EXPECT_TRUE(Selection().selection.isEmpty()) << "the preview key frame is not selected";

    // The log is emptied so that the lines counted below come from the commit alone.
    recorder.Clear();
    {
        common::ScopedTransaction step(QStringLiteral("Drag"));
        modifier->Commit();
    }
    ASSERT_TRUE(opacity().Exists(200));
    EXPECT_EQ(opacity().At(200).ID(), preview) << "the same key frame comes back";
    EXPECT_FLOAT_EQ(FloatOf(opacity().At(200).Value()), 15.0f);
    // The commit takes the preview out once and the undoable insertion puts it back with the same
    // ID. Without that removal the preview, which no command had inserted, would already occupy
    // frame 200 when the insertion runs.
    EXPECT_EQ(recorder.Lines(QStringLiteral("kf-")).size(), 1);
    ASSERT_EQ(undo->count(), 1);
    undo->undo();
    EXPECT_FALSE(opacity().Exists(200));
    // The two key frames that were there before the drag, at 0 and 400, are untouched.
    EXPECT_EQ(opacity().Count(), 2u);
}

TEST_F(PropertyModifierTest, APressWithoutAMoveLeavesNoStepAndASecondCommitASecondCommand) {
    const auto modifier = Modifier(project::keys::kRotationZ);
    // Begin and Commit without a SetValue between them: a plain click on a control must not litter
    // the undo history.
    Drag(*modifier, 0, {});
    EXPECT_EQ(undo->count(), 0) << "the empty transaction is dropped";

    modifier->Begin(0);
    modifier->SetValue(project::PropertyValue(5.0f), true);
    modifier->Commit();
    // Commit does not close the edit, and a second call pushes another step. A control should
    // therefore call it once for each release.
    modifier->Commit();
    EXPECT_EQ(undo->count(), 2) << "outside a transaction each commit is a step of its own";
    undo->undo();
    undo->undo();
    EXPECT_FLOAT_EQ(FloatOf(asset->Animation().StaticValue(project::keys::kRotationZ)), 0.0f);
}

TEST_F(PropertyModifierTest, AnUnknownObjectCodeIsRefusedAtCreation) {
    // Create itself checks the object code, so a wrong one shows up there and not at the first
    // edit.
    EXPECT_EQ(ErrorOf<std::exception>([&] {
                  PropertyModifier::Create(project::keys::kOpacity, Hold(project::LayerPtr(asset)), 1200 + 99,
                                           delegate);
              }),
              "Unknown object type");
}

TEST_F(PropertyModifierTest, TheCompositeShotDelegateEvaluatesInTheShotAndItsProject) {
    EXPECT_EQ(delegate->Composition(), shot);
    EXPECT_EQ(delegate->ExpressionEngine(), project->ExpressionEngine());
    const project::KeyFrame keyFrame(600, project::PropertyValue(1.0f));
    // The delegate hands back a raw pointer. This command is not pushed on the stack, so the test
    // owns it and frees it through the unique_ptr. The layer has no key frame at 600, and creating
    // the command does not require one.
    std::unique_ptr<common::AbstractCommand> remove(delegate->CreateRemoveKeyFrameCommand(
        common::DataTypeAssetLayer, Hold(project::LayerPtr(asset)), project::keys::kOpacity, keyFrame));
    EXPECT_NE(remove, nullptr);
}

// The editor sequence's viewer: static values only.
class SequencePropertyModifierTest : public ::testing::Test {
protected:
    // The member initialisers have already made the project, the sequence, the track and the clip;
    // the body joins them together and puts them into the application's document.
    SequencePropertyModifierTest() {
        common::RegisterDataMetaTypes();
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        project->SetSequence(sequence);
        track->Objects().Insert(clip, 0);
        sequence->AddVideoTrack(track);
        sequenceModel = std::make_shared<oxel::ui::sequence::SequenceModel>(document);
        // Called once the clip is on its track and the track in the sequence, so that the model is
        // refreshed from the finished structure.
        sequenceModel->Refresh();
        recorder.SetModel(sequenceModel);
        // The delegate receives the binding made from the model and not the model pointer itself.
        delegate = std::make_shared<SequencePropertyModifierDelegate>(
            oxel::ui::viewer::BindSequenceModel(sequenceModel));
        // Cleared last, so that the tests can count their steps from zero.
        common::CommandProcessor::Instance().GetUndoStack()->clear();
    }
    // The document and the undo stack belong to the application and outlast the fixture. The
    // recorder is detached, the steps are dropped and the project is taken out while the members
    // are still alive.
    ~SequencePropertyModifierTest() override {
        recorder.SetModel(nullptr);
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
    }
    std::shared_ptr<PropertyModifier> Modifier(const char* name) {
        return PropertyModifier::Create(name, Hold(clip), common::DataTypeVisualObject, delegate);
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1.0f, 0.0f, 0.0f, 1.0f}, 320, 180, project::PAR_Square);
    // Members are initialised in the order of their declaration. The track needs the sequence, and
    // the clip needs both the plane and the sequence, so these lines cannot be reordered freely.
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project::VideoTrackPtr track = project::VideoTrack::Create(sequence, L"Video 1");
    project::VisualObjectPtr clip = project::VisualObject::Create(plane, sequence);
    oxel::ui::sequence::SequenceModelPtr sequenceModel;
    RecordingObserver recorder;
    PropertyModifier::DelegatePtr delegate;
};

TEST_F(SequencePropertyModifierTest, StaticDragsCommitThroughTheSequenceCommand) {
    const auto modifier = Modifier(project::keys::kOpacity);
    modifier->Begin(0);
    EXPECT_EQ(modifier->Mode(), EditMode::Static);
    EXPECT_FLOAT_EQ(FloatOf(modifier->OriginalValue()), 100.0f) << "evaluated without engine or shot";
    modifier->SetValue(project::PropertyValue(40.0f), true);
    // The live move posts one plain property line, before any command exists.
    EXPECT_EQ(recorder.Lines(QStringLiteral("property")),
              QStringList{QStringLiteral("property 1203 opacity")});
    {
        common::ScopedTransaction step(QStringLiteral("Scrub Opacity"));
        modifier->Commit();
    }
    QUndoStack* undo = common::CommandProcessor::Instance().GetUndoStack();
    ASSERT_EQ(undo->count(), 1);
    undo->undo();
    // Read through the clip's own accessor, which shows that undo and redo reach the object and
    // not merely the modifier.
    EXPECT_FLOAT_EQ(clip->Opacity(), 100.0f);
    undo->redo();
    EXPECT_FLOAT_EQ(clip->Opacity(), 40.0f);
}

TEST_F(SequencePropertyModifierTest, KeyFramesAreRefusedAndAnimatedPropertiesAreNotEdited) {
    const QVariant object = Hold(clip);
    const project::KeyFrame keyFrame(0, project::PropertyValue(1.0f));
    const project::PropertyValue value(1.0f);
    // The table holds three different lambdas behind one signature. Their results are dropped
    // because each call is expected to throw before it returns a command.
    const std::function<void()> refused[] = {
        [&] {
            delegate->CreateSetKeyFrameValueCommand(1203, object, project::keys::kOpacity, value, value, 0);
        },
        [&] { delegate->CreateInsertKeyFrameCommand(1203, object, project::keys::kOpacity, keyFrame); },
        [&] { delegate->CreateRemoveKeyFrameCommand(1203, object, project::keys::kOpacity, keyFrame); },
    };
    for (const auto& call : refused)
        EXPECT_EQ(ErrorOf<std::logic_error>(call), "Keyframes not supported in Sequence");
    // Both are null, so values are evaluated here without a shot or an expression engine.
    EXPECT_EQ(delegate->Composition(), nullptr);
    EXPECT_EQ(delegate->ExpressionEngine(), nullptr);

    // An animated property gets no edit at all: neither a preview key frame nor a failing commit.
    clip->Properties().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(0, 50.0f));
    // With keys at 0 and 400, frame 200 would mean a new key frame under the composite-shot
    // delegate. Here the modifier must stay in mode None.
    clip->Properties().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(400, 80.0f));
    const auto modifier = Modifier(project::keys::kOpacity);
    modifier->Begin(200);
    EXPECT_EQ(modifier->Mode(), EditMode::None);
    modifier->SetValue(project::PropertyValue(10.0f), true);
    // In mode None both SetValue and Commit do nothing, which the next lines confirm: still two
    // key frames, an empty log and no undo step.
    EXPECT_NO_THROW(modifier->Commit());
    EXPECT_EQ(clip->Properties().KeyFrames(project::keys::kOpacity).Count(), 2u);
    EXPECT_TRUE(recorder.log.isEmpty());
    EXPECT_EQ(common::CommandProcessor::Instance().GetUndoStack()->count(), 0);
}

} // namespace

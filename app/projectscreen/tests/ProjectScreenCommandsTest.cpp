// The project screen's model and commands over a small project: which children a settings change
// makes and in which order, the frame-rate conversion of the sequence's positions, the undo texts,
// the notifications on the screen's model and the messages to the other screens' models.

#include "NotificationSpy.h"
#include "RecordingMainWindow.h"
#include "SettingsSandbox.h"

#include <model/SettingsNames.h>
#include <projectscreen/ProjectScreenCommands.h>
#include <projectscreen/ProjectScreenModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;
using namespace oxel::ui::projectscreen;

namespace {

// Sets up a project whose editor sequence has 1280 x 720 pixels, 25 frames a second, 250 frames
// and the playhead at 100, inside the application's own document. The window records messages
// meant for other screens; the spy records notifications of the screen's model once a test
// attaches it. Both write the names given in SetUp in place of ids.
class ProjectScreenCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A reference, so these calls write into the sequence directly, with no command and no
        // undo step.
        project::AudioVideoSettings& settings = sequence->Settings();
        settings.SetWidth(1280);
        settings.SetHeight(720);
        settings.SetPixelAspectRatio(project::PAR_Square);
        settings.SetAudioSampleRate(project::SampleRate_48000);
        settings.SetFrameRate(25.0);
        sequence->SetInPoint(0);
        sequence->SetOutPoint(250);
        sequence->SetCurrentTimeIndicator(100);
        project->SetSequence(sequence);
        document->SetProject(project);
        document->SetMainWindow(&window);
        window.Name(sequence->ID(), "sequence");
        window.Name(project->ID(), "project");
        spy.Name(sequence->ID(), "sequence");
        spy.Name(project->ID(), "project");
    }
    void TearDown() override {
        // The undo stack and the document belong to the application and outlive the test. Clearing
        // the stack drops commands that still hold this project's objects, and the window is
        // detached before the fixture destroys it.
        CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }

    // The fields of the children, in the order they were made.
    static std::vector<int> ChildFields(const QUndoCommand& command) {
        std::vector<int> fields;
        // The cast is unchecked, so the helper suits only commands whose children are SetDataCmd
        // objects, as those of the edit commands are.
        for (int i = 0; i < oxel::ui::common::ChildCount(&command); ++i)
            fields.push_back(static_cast<const SetDataCmd*>(command.child(i))->Field());
        return fields;
    }

    // Returned by value: a test can alter the copy while the sequence keeps its settings, and the
    // command sees only the differences made on purpose.
    project::AudioVideoSettings Wanted() const { return sequence->Settings(); }

    // Members are constructed from top to bottom, so the sandbox exists before the application's
    // document is fetched, and the model can take the document declared above it.
    apptest::SettingsSandbox sandbox;
    recording::RecordingMainWindow window;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 250);
    ProjectScreenModelPtr model = std::make_shared<ProjectScreenModel>(document);
    apptest::NotificationSpy spy;
};

TEST_F(ProjectScreenCommandsTest, TheModelAsksTheDocumentsCurrentProject) {
    EXPECT_EQ(model->Project(), project);
    EXPECT_EQ(model->Document(), document);
    const project::ProjectPtr later = project::Project::Create(nullptr);
    // The model was built before this project existed, so a project pointer cached in the model
    // would fail the next check.
    document->SetProject(later);
    EXPECT_EQ(model->Project(), later);
}

TEST_F(ProjectScreenCommandsTest, AFrameRateChangeConvertsTheLengthAndThePositions) {
    struct Case {
        const char* name;
        double from, to;
        int length, in, out, cti;
        // The expected children in order of creation: 1205 is the length, 1201, 1202 and 1203 are
        // the in point, out point and playhead, and 1204 is the frame rate.
        std::vector<int> fields;
        int newLength, newIn, newOut, newCti;
    } cases[] = {
        // 250 / 25 x 29.97 = 299.7: the in point keeps 0 and gets no child.
        {"25 to 29.97", 25.0, 29.97, 250, 0, 250, 100, {1205, 1202, 1203, 1204}, 299, 0, 299, 119},
        // 300 / 29.97 x 25 = 250.25; the playhead at 299 becomes 249.
        {"29.97 to 25", 29.97, 25.0, 300, 0, 300, 299, {1205, 1202, 1203, 1204}, 250, 0, 250, 249},
        // The same length in frames: only the rate changes.
        {"length kept", 25.0, 25.05, 250, 10, 200, 100, {1204}, 250, 10, 200, 100},
        // Positions past the new length are pulled back to it.
        {"clamped", 30.0, 15.0, 100, 90, 400, 300, {1205, 1201, 1202, 1203, 1204}, 50, 45, 50, 50},
    };
    // The clamped case in numbers: 100 frames from 30 to 15 give a length of 50, the in point 90
    // becomes 45, and the out point 400 and playhead 300 convert to 200 and 150, which are both
    // held at 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sequence->Settings().SetFrameRate(c.from);
        sequence->Settings().SetFrameCount(c.length);
        sequence->SetInPoint(c.in);
        sequence->SetOutPoint(c.out);
        sequence->SetCurrentTimeIndicator(c.cti);
        // The copy is taken after the case's rate and length are in place, and the command is
        // built after that, because its constructor reads the sequence's rate, length and
        // positions.
        project::AudioVideoSettings wanted = Wanted();
        wanted.SetFrameRate(c.to);
        EditProjectSequenceCmd command(model, wanted);
        EXPECT_EQ(ChildFields(command), c.fields);
        // The command keeps this list apart from its children and builds its messages from it, so
        // the two have to agree.
        EXPECT_EQ(command.Fields(), QList<int>(c.fields.begin(), c.fields.end()));
        command.redo();
        EXPECT_EQ(sequence->Settings().FrameRate(), c.to);
        EXPECT_EQ(sequence->Settings().FrameCount(), c.newLength);
        EXPECT_EQ(sequence->InPoint(), c.newIn);
        EXPECT_EQ(sequence->OutPoint(), c.newOut);
        EXPECT_EQ(sequence->CurrentTimeIndicator(), c.newCti);
        // Undo puts back stored values and does not convert again. Converting 299 frames from
        // 29.97 back to 25 would give 249, not the 250 the first case started with.
        command.undo();
        EXPECT_EQ(sequence->Settings().FrameRate(), c.from);
        EXPECT_EQ(sequence->Settings().FrameCount(), c.length);
        EXPECT_EQ(sequence->InPoint(), c.in);
        EXPECT_EQ(sequence->OutPoint(), c.out);
        EXPECT_EQ(sequence->CurrentTimeIndicator(), c.cti);
    }
}

TEST_F(ProjectScreenCommandsTest, ChildrenRunInOrderAndPostOneNotificationEach) {
    // This spy listens for the sequence's data type and the next one for the project's, both on
    // the same model.
    spy.SetModel(model, {DataTypeSequence});
    apptest::NotificationSpy projectSpy;
    projectSpy.SetModel(model, {DataTypeProject});
    const int width = sequence->Settings().Width();
    project::AudioVideoSettings wanted = Wanted();
    wanted.SetWidth(1920);
    wanted.SetHeight(1080);
    wanted.SetFrameRate(29.97);
    wanted.SetPixelAspectRatio(project::PAR_PAL);
    wanted.SetAudioSampleRate(project::SampleRate_44100);
    wanted.SetFrameCount(1); // not taken: the length follows the rate
    EditProjectSequenceCmd command(model, wanted);
    EXPECT_EQ(command.text(), "Edit Editor Settings");
    // Eight children although all five settings differ and the rate brings positions along: the in
    // point, field 1201, stays at 0 and needs none.
    EXPECT_EQ(ChildFields(command), (std::vector<int>{1206, 1207, 1205, 1202, 1203, 1204, 1208, 1209}));

    command.redo();
    const std::vector<std::string> redone = {
        "changed 1200 sequence field 1206", "changed 1200 sequence field 1207",
        "changed 1200 sequence field 1205", "changed 1200 sequence field 1202",
        "changed 1200 sequence field 1203", "changed 1200 sequence field 1204",
        "changed 1200 sequence field 1208", "changed 1200 sequence field 1209"};
    EXPECT_EQ(spy.lines, redone);
    EXPECT_TRUE(projectSpy.lines.empty()) << "an observer hears only its own data type";
    EXPECT_EQ(sequence->Settings().Width(), 1920);
    // 250 / 25 x 29.97 is 299.7, truncated to 299; the frame count of 1 set above has no effect.
    EXPECT_EQ(sequence->Settings().FrameCount(), 299);
    EXPECT_EQ(sequence->Settings().PixelAspectRatio(), project::PAR_PAL);
    EXPECT_EQ(sequence->Settings().AudioSampleRate(), project::SampleRate_44100);

    spy.lines.clear();
    command.undo();
    // QUndoCommand undoes its children from last to first, so the same lines come back in reverse
    // order.
    EXPECT_EQ(spy.lines, std::vector<std::string>(redone.rbegin(), redone.rend()));
    EXPECT_EQ(sequence->Settings().Width(), width);
    // Both spies let go of the model here, before the local one goes out of scope.
    spy.SetModel(nullptr);
    projectSpy.SetModel(nullptr);
}

TEST_F(ProjectScreenCommandsTest, TheUndoTextsNameTheFieldAndTheValue) {
    SetDataCmd width(model, DataTypeSequence, sequence->ID(), DataFieldSequenceWidth, 1920, nullptr);
    // Until the first redo the text holds just the value; the field's readable name appears with
    // the write.
    EXPECT_EQ(width.text(), "SetData(1920)");
    // The old value is captured by the constructor, before anything is written.
    EXPECT_EQ(width.OldValue().toInt(), sequence->Settings().Width());
    width.redo();
    EXPECT_EQ(width.text(), "Set Sequence Width (1920)");
    SetDataCmd rate(model, DataTypeSequence, sequence->ID(), DataFieldSequenceFrameRate, 29.97, nullptr);
    rate.redo();
    EXPECT_EQ(rate.text(), "Set Sequence Frame Rate (29.97)");
    // The edit commands set a fixed text in their constructors, so this one can be checked without
    // a redo.
    EXPECT_EQ(EditProjectCmd(model, project::BPC_16BitFloat).text(), "Edit Project Settings");
}

TEST_F(ProjectScreenCommandsTest, TheOtherScreensHearOfEveryChangeAfterRedoAndUndo) {
    const project::CompositionAssetPtr first =
        project::CompositionAsset::Create(L"First", project::AudioVideoSettings::Preset_None, 50);
    const project::CompositionAssetPtr second =
        project::CompositionAsset::Create(L"Second", project::AudioVideoSettings::Preset_None, 50);
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    // The solid lies between the two composition assets, so a message for it would show up between
    // theirs in the expected lines.
    for (const project::AssetPtr& asset :
         {project::AssetPtr(first), project::AssetPtr(plane), project::AssetPtr(second)})
        project->Assets().AddAsset(asset);
    window.Name(first->ID(), "first");
    window.Name(second->ID(), "second");

    // A new sample rate: the sequence model, then the media bin's.
    project::AudioVideoSettings wanted = Wanted();
    wanted.SetAudioSampleRate(project::SampleRate_44100);
    EditProjectSequenceCmd sampleRate(model, wanted);
    sampleRate.redo();
    const std::vector<std::string> told = {"sequence 1200 sequence field 1209",
                                           "media 1200 sequence field 1209"};
    EXPECT_EQ(window.lines, told);
    window.lines.clear();
    sampleRate.undo();
    // The messages name fields, not values, so undo produces exactly the lines of redo.
    EXPECT_EQ(window.lines, told);

    // Nothing wanted that the sequence does not have: no child, no message.
    window.lines.clear();
    EditProjectSequenceCmd unchanged(model, Wanted());
    EXPECT_EQ(unchanged.childCount(), 0);
    unchanged.redo();
    unchanged.undo();
    EXPECT_TRUE(window.lines.empty());

    // The project's depth: the sequence model and every composite shot, even without a change.
    const std::vector<std::string> depth = {"sequence 1100 project field 1101",
                                            "composition first: 1100 project field 1101",
                                            "composition second: 1100 project field 1101"};
    EditProjectCmd same(model, project->Settings().ColorBitDepth());
    EXPECT_EQ(same.childCount(), 0);
    same.redo();
    EXPECT_EQ(window.lines, depth);
    window.lines.clear();
    // The project is still at 8-bit, the value undo returns to below, so 16-bit float differs and
    // makes one child.
    EditProjectCmd deeper(model, project::BPC_16BitFloat);
    ASSERT_EQ(deeper.childCount(), 1);
    deeper.redo();
    EXPECT_EQ(project->Settings().ColorBitDepth(), project::BPC_16BitFloat);
    EXPECT_EQ(window.lines, depth);
    window.lines.clear();
    deeper.undo();
    EXPECT_EQ(project->Settings().ColorBitDepth(), project::BPC_8BitInteger);
    EXPECT_EQ(window.lines, depth);
}

TEST_F(ProjectScreenCommandsTest, ClipsKeepTheirFramesWhenTheRateChanges) {
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    const auto clip = project::VisualObject::Create(plane, sequence);
    clip->SetEndFrame(120);
    // The clip now covers frames 40 to 120 of a sequence at 25 frames a second, that is 1.6 to 4.8
    // seconds.
    sequence->VideoTracks()[0]->Objects().Insert(clip, 40);
    project::AudioVideoSettings wanted = Wanted();
    wanted.SetFrameRate(50.0);
    EditProjectSequenceCmd command(model, wanted);
    command.redo();
    // 250 / 25 x 50 is 500: the sequence keeps its ten seconds.
    EXPECT_EQ(sequence->Settings().FrameCount(), 500);
    // Clip frames are not among the converted positions. The clip keeps its numbers and so plays
    // at 0.8 to 2.4 seconds at the new rate.
    EXPECT_EQ(clip->StartFrame(), 40);
    EXPECT_EQ(clip->EndFrame(), 120);
}

TEST_F(ProjectScreenCommandsTest, InsideATransactionTheyMakeOneUndoStep) {
    project::AudioVideoSettings wanted = Wanted();
    wanted.SetWidth(640);
    QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
    // The stack is shared by the whole application, so the test measures growth from here instead
    // of expecting a fixed count.
    const int before = stack->count();
    {
        // The transaction ends with this block, when its object is destroyed; the stack is
        // examined only after that.
        ScopedTransaction transaction(QStringLiteral("Apply project settings"));
        // Each command works out its differences when it is created: width 640 against 1280 here,
        // and 16-bit float against 8-bit in the next one.
        CommandProcessor::Instance().Push(new EditProjectSequenceCmd(model, wanted));
        CommandProcessor::Instance().Push(new EditProjectCmd(model, project::BPC_16BitFloat));
    }
    // Two pushes inside the transaction add a single entry, which carries the transaction's text
    // and holds the commands as children in push order.
    ASSERT_EQ(stack->count(), before + 1);
    const QUndoCommand* step = stack->command(stack->count() - 1);
    EXPECT_EQ(step->text(), "Apply project settings");
    ASSERT_EQ(oxel::ui::common::ChildCount(step), 2);
    EXPECT_EQ(oxel::ui::common::ChildAt(step, 0)->text(), "Edit Editor Settings");
    EXPECT_EQ(oxel::ui::common::ChildAt(step, 1)->text(), "Edit Project Settings");
    EXPECT_EQ(sequence->Settings().Width(), 640);
    // One undo has to take back both commands, the width and the depth alike.
    stack->undo();
    EXPECT_NE(sequence->Settings().Width(), 640);
    EXPECT_EQ(project->Settings().ColorBitDepth(), project::BPC_8BitInteger);
}

TEST(SettingsNames, TablesAndTheNumberLeftOfAName) {
    const char* rates[] = {"15 (Multimedia)", "23.976", "24", "25 (PAL)", "29.97 (NTSC)", "30", "50",
                           "59.94",           "60"};
    // The codes index the list directly, from 0 for 15 to 8 for 60, which is why 9 and -1 serve as
    // outside values below.
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(FrameRateName(code), rates[code]) << code;
    EXPECT_EQ(PixelAspectRatioName(0), "Square Pixels (1.0)");
    EXPECT_EQ(PixelAspectRatioName(6), "DVCPro HD (1.5)");
    EXPECT_EQ(PixelAspectRatioName(7), "Anamorphic 2:1 (2.0)");
    EXPECT_EQ(FieldOrderName(0), "Non-interlaced (Progressive)");
    EXPECT_EQ(FieldOrderName(2), "Interlaced (Upper Field First)");
    EXPECT_EQ(SampleRateName(44100), "44100 Hz");
    EXPECT_EQ(SampleRateName(96000), "96000 Hz");
    // Covers the first code past each of the three tables, a negative code, and two sample rates
    // that have no name; 22050 lies within the range of the listed rates and still gives an empty
    // text.
    for (const QString& outside : {FrameRateName(9), FrameRateName(-1), PixelAspectRatioName(8),
                                   FieldOrderName(3), SampleRateName(22050), SampleRateName(0)})
        EXPECT_TRUE(outside.isEmpty());

    const std::pair<QString, QString> numbers[] = {{FrameRateName(3), "25"},
                                                   {FrameRateName(4), "29.97"},
                                                   {FrameRateName(0), "15"},
                                                   {PixelAspectRatioName(6), "1.5"},
                                                   {QStringLiteral("23.976"), "23.976"}};
    for (const auto& [name, number] : numbers) {
        // remove() edits the string in place, so it works on a copy. From "25 (PAL)" it takes the
        // space, the bracket, the capitals and the closing bracket, leaving "25"; "23.976" has
        // nothing to match and stays whole.
        QString left = name;
        left.remove(NameTokenRegExp());
        EXPECT_EQ(left, number) << name.toStdString();
    }
}

} // namespace

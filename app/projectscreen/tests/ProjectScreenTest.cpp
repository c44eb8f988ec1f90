// The project screen on the X server over a small project with a real render engine: its layout,
// the first apply without an undo step and the later ones as one, the button's text, the request
// for the effects screen, the large-project question, what a depth change checks and records, and
// leaving the screen with changed settings.

#include "RecordingMainWindow.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <model/MetadataKeys.h>
#include <projectscreen/EditorSettingsPane.h>
#include <projectscreen/ProjectSettingsPane.h>
#include <screens/ProjectScreen.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ScreenTab.h>
#include <kit/UiTheme.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>
#include <web/WebViewWidget.h>

#include <glaro/Glaro.h>
#include <guardipc/GuardSharedBlock.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

// The document and the undo stack belong to the application and outlive a test, while the window,
// the guard block and the project belong to the fixture. SetUp lends the fixture's objects to the
// document, and TearDown has to take them back before they are destroyed, or the next test would
// meet dangling pointers.
class ProjectScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These values are the starting point of the tests: the unedited height of 720 is what an
        // undo has to bring back, and 25 frames per second is the base for the length worked out
        // after a rate change.
        project::AudioVideoSettings& settings = sequence->Settings();
        settings.SetWidth(1280);
        settings.SetHeight(720);
        settings.SetFrameRate(25.0);
        project->SetSequence(sequence);
        document->SetProject(project);
        document->SetMainWindow(&window);
        document->SetGuardBlock(&block);
        // The engine works with GL objects of the current context, so the context is made current
        // before the engine is made here and once more before it is released in TearDown. The
        // project is set first because the engine is built over it.
        document->GetRenderContext()->MakeCurrent();
        document->SetGlaro(common::MakeEngine(document->GetRenderContext(), project, document->GetFontCache(),
                                              L"GlobalOptions", false));
        // The handler is global and captures this fixture, so TearDown must replace it before the
        // fixture is gone.
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
    }
    // Undoes what a test leaves in process-wide state: the memory query, the undo steps, the
    // message handler and the document's pointers. The undo steps are dropped while the project is
    // still attached, and the project is detached last.
    void TearDown() override {
        ProjectScreen::SetVideoMemoryQuery({});
        CommandProcessor::Instance().GetUndoStack()->clear();
        SetApplicationMessageHandler({});
        document->GetRenderContext()->MakeCurrent();
        document->SetGlaro(nullptr);
        document->SetGuardBlock(nullptr);
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }
    // The caller owns the screen through a local variable, so the screen is destroyed at the end
    // of the test body, before TearDown detaches the document. Activated is called by hand because
    // the recording window switches no screens.
    std::unique_ptr<ProjectScreen> MakeScreen() {
        auto screen = std::make_unique<ProjectScreen>(nullptr, nullptr);
        screen->resize(1200, 700);
        screen->Activated();
        return screen;
    }
    // Real key events raise the edit's own signals for typing and for the end of editing, which
    // setText would not do in the same way. Selecting all and pressing Backspace first keeps old
    // digits out of the new text.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Counts the requests for the effects screen among the recorded lines. The lines pile up over
    // the whole test, so a test with several clicks compares with an earlier count.
    int Shows() const { return int(std::count(window.lines.begin(), window.lines.end(), "show screen 2")); }
    // The order of the calls matters to the depth test, which expects the shots to be checked in
    // the order they were added.
    project::CompositionAssetPtr AddShot(int width, int height) {
        auto shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 10);
        shot->Settings().SetWidth(width);
        shot->Settings().SetHeight(height);
        project->Assets().AddAsset(shot);
        return shot;
    }

    apptest::SettingsSandbox sandbox;
    recording::RecordingMainWindow window;
    // The braces zero the block, so a renderBitDepth of 0 means that nothing has written to it
    // yet.
    guardipc::GuardSharedBlock block{};
    std::vector<std::string> messages;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 250);
    // The stack is shared with the code under test, so tests compare its count with one taken
    // earlier instead of expecting fixed totals.
    QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
};

TEST_F(ProjectScreenTest, ItsHeadingTabsStripsAndButtonAreLaidOut) {
    const auto screen = MakeScreen();
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    EXPECT_EQ(screen->GetScreenType(), ScreenTypeProject);
    Label* heading = nullptr;
    // Only direct children are searched, which leaves out the labels inside the tabs and panes.
    for (Label* label : screen->findChildren<Label*>(Qt::FindDirectChildrenOnly))
        if (label->text() == "PROJECT")
            heading = label;
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->font().pixelSize(), 18);
    EXPECT_EQ(screen->EditorTab()->TitleLabel()->text().toUpper(), "EDITOR SEQUENCE");
    EXPECT_EQ(screen->AdvancedTab()->TabType(), 1);
    // The two titles differ in length, so equal widths show that they are laid out to a common
    // width and not each to its own text.
    EXPECT_EQ(screen->EditorTab()->TitleLabel()->width(), screen->AdvancedTab()->TitleLabel()->width());
    for (QWidget* tab :
         {static_cast<QWidget*>(screen->EditorTab()), static_cast<QWidget*>(screen->AdvancedTab())}) {
        bool pictured = false;
        // A label without a picture has a null pixmap of size 0 x 0 and so does not match.
        for (const QLabel* label : tab->findChildren<QLabel*>())
            pictured = pictured || label->pixmap().size() == QSize(48, 48);
        EXPECT_TRUE(pictured) << "every tab shows its picture";
    }
    EXPECT_EQ(screen->ApplyButton()->text(), "Start Editing");
    EXPECT_EQ(screen->ApplyButton()->height(), 36);
    EXPECT_EQ(screen->WebView()->PageName(), "project");

    auto* grid = qobject_cast<QGridLayout*>(screen->layout());
    ASSERT_NE(grid, nullptr);
    QWidget* blue = grid->itemAtPosition(0, 1)->widget();
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->width(), 10);
    // The grab has the screen's own coordinates, and the geometry of a widget in the screen's
    // layout is given in the same ones, so positions can be read straight from the picture.
    const QImage picture = screen->grab().toImage();
    EXPECT_EQ(picture.pixelColor(blue->geometry().center()), QColor(64, 128, 255));
    QWidget* green = grid->itemAtPosition(2, 0)->widget();
    ASSERT_NE(green, nullptr);
    // Two pixels in from the corner, the sample lies on the strip itself and clear of the button
    // at its right end.
    EXPECT_EQ(picture.pixelColor(green->geometry().topLeft() + QPoint(2, 2)), QColor(131, 176, 36));
    EXPECT_EQ(screen->ApplyButton()->parentWidget(), green);
    EXPECT_GT(screen->ApplyButton()->x(), green->width() / 2) << "the button sits at the right";
    EXPECT_EQ(grid->itemAtPosition(0, 4)->widget(), screen->WebView());
    EXPECT_EQ(grid->columnStretch(4), 10);
    // Leaves the picture in the working directory to be looked at; no check depends on it.
    picture.save("project-screen.png");

    // The tabs switch the pane.
    QTest::mouseClick(screen->AdvancedTab(), Qt::LeftButton);
    EXPECT_EQ(screen->Pages()->currentWidget(), screen->ProjectPane());
    QTest::mouseClick(screen->EditorTab(), Qt::LeftButton);
    EXPECT_EQ(screen->Pages()->currentWidget(), screen->EditorPane());
}

TEST_F(ProjectScreenTest, TheFirstApplyMakesNoUndoStepAndLaterOnesMakeOne) {
    const auto screen = MakeScreen();
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    // Taken after the screen is made and shown, so whatever that pushed does not count as a step
    // of the apply.
    const int steps = stack->count();

    // Unchanged, the first click only goes on.
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(screen->ApplyButton()->text(), "Apply");
    // The request to the window and the screen number kept in the project's metadata must agree,
    // so that both name screen 2.
    EXPECT_EQ(project->Metadata().IntegerValue(project->ID(), oxel::ui::common::MetadataKeyCurrentScreen), 2);
    EXPECT_EQ(stack->count(), steps);

    // A new screen over the same project begins as not started, although the earlier one has
    // already gone on. That gives a second first apply, this time with changed values.
    const auto fresh = MakeScreen();
    Type(fresh->EditorPane()->WidthEdit(), "1920");
    Type(fresh->EditorPane()->FrameRateBox()->lineEdit(), "29.97");
    QTest::mouseClick(fresh->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(stack->count(), steps) << "the first apply to a new project is no undo step";
    EXPECT_EQ(sequence->Settings().Width(), 1920);
    EXPECT_EQ(sequence->Settings().FrameRate(), 29.97);
    // The length in time is kept, not the number of frames: 250 frames at 25 are 10 seconds, which
    // at 29.97 give 299.7 frames, cut to 299.
    EXPECT_EQ(sequence->Settings().FrameCount(), 299);
    EXPECT_EQ(fresh->ApplyButton()->text(), "Apply");
    EXPECT_EQ(Shows(), 2);
    // The new sequences of later projects start from these.
    EXPECT_EQ(SettingsInt("Editor", "Width"), 1920);
    EXPECT_EQ(SettingsDouble("Editor", "FrameRate"), 29.97);
    EXPECT_EQ(SettingsInt("Editor", "AudioSampleRate"), 48000);

    Type(fresh->EditorPane()->HeightEdit(), "1080");
    // Both panes are changed before the one click, so the apply has to join an editor edit and a
    // project edit in a single step.
    QTest::mouseClick(fresh->AdvancedTab(), Qt::LeftButton);
    fresh->ProjectPane()->BitDepthBox()->setCurrentIndex(1);
    QTest::mouseClick(fresh->ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(stack->count(), steps + 1);
    const QUndoCommand* step = stack->command(stack->count() - 1);
    EXPECT_EQ(step->text(), "Apply project settings");
    // The step is a parent with one child per pane, the editor's first. Undoing the parent undoes
    // both children, which is why a single undo below restores the height and the depth together.
    ASSERT_EQ(oxel::ui::common::ChildCount(step), 2);
    EXPECT_EQ(oxel::ui::common::ChildAt(step, 0)->text(), "Edit Editor Settings");
    EXPECT_EQ(oxel::ui::common::ChildAt(step, 1)->text(), "Edit Project Settings");
    EXPECT_EQ(sequence->Settings().Height(), 1080);
    EXPECT_EQ(project->Settings().ColorBitDepth(), project::BPC_16BitFloat);
    stack->undo();
    EXPECT_EQ(sequence->Settings().Height(), 720);
    EXPECT_EQ(project->Settings().ColorBitDepth(), project::BPC_8BitInteger);
    EXPECT_EQ(fresh->EditorPane()->HeightEdit()->text(), "720") << "the pane follows the undo";
    EXPECT_EQ(fresh->ProjectPane()->ColorBitDepth(), project::BPC_8BitInteger);
}

TEST_F(ProjectScreenTest, AProjectThatWasOnTheEffectsScreenShowsApplyAtOnce) {
    // The flag is set before the screen exists. Activation alone still leaves the first text on
    // the button; the change to "Apply" is seen once the screen has been shown.
    project->Metadata().SetBooleanValue(project->ID(), 5202, true);
    const auto screen = MakeScreen();
    EXPECT_EQ(screen->ApplyButton()->text(), "Start Editing");
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    EXPECT_EQ(screen->ApplyButton()->text(), "Apply");
    EXPECT_TRUE(screen->IsStarted());
}

TEST_F(ProjectScreenTest, LargeProjectsOnSmallCardsAreAskedAboutOncePerClick) {
    // A fixed answer makes the test independent of the machine's card. Zero is below the 1 GB
    // limit, so only the project's values decide whether the question comes. The query is static
    // and is reset in TearDown.
    ProjectScreen::SetVideoMemoryQuery([] { return 0u; });
    apptest::ScriptedPrompts prompts;
    const auto screen = MakeScreen();
    screen->ProjectPane()->BitDepthBox()->setCurrentIndex(1);
    Type(screen->EditorPane()->WidthEdit(), "1920");
    Type(screen->EditorPane()->HeightEdit(), "1080");
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(prompts.asked.empty()) << "1080p asks nothing";
    stack->clear();

    const auto again = MakeScreen();
    // This is the second activation, as MakeScreen has already made one. If each activation
    // connected the button again, one click would ask twice and the count below would fail.
    again->Activated();
    again->ProjectPane()->BitDepthBox()->setCurrentIndex(1);
    // One pixel more each way than the 1920 x 1080 that passed without a question, so the limit
    // itself still counts as not larger.
    Type(again->EditorPane()->WidthEdit(), "1921");
    Type(again->EditorPane()->HeightEdit(), "1081");
    prompts.buttons = {QMessageBox::No};
    // The first screen's apply has already been recorded, so the checks below compare with this
    // count.
    const int shows = Shows();
    QTest::mouseClick(again->ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1u);
    const MessageBoxRequest& asked = prompts.asked[0].box;
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.text,
              "Your video card has less than 1 GB video memory.\nWe recommend 1 GB or more to work with "
              "projects larger than 1080p and with 16-bit color bit depth.");
    EXPECT_EQ(asked.informativeText, "Are you sure you want to continue?");
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(Shows(), shows) << "No keeps the user here";
    EXPECT_EQ(again->EditorPane()->WidthEdit()->text(), "1920") << "and shows the project's values again";

    // After the first apply, a click with changes asks once, however many checks it passes.
    again->ProjectPane()->BitDepthBox()->setCurrentIndex(1);
    Type(again->EditorPane()->WidthEdit(), "2048");
    Type(again->EditorPane()->HeightEdit(), "1556");
    // The list still holds the question answered with No; it is emptied so that the count below
    // belongs to this click alone.
    prompts.Clear();
    prompts.buttons = {QMessageBox::Yes};
    QTest::mouseClick(again->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(sequence->Settings().Width(), 2048);
    EXPECT_EQ(Shows(), shows + 1);
}

TEST_F(ProjectScreenTest, ADepthChangeIsRecordedAndChecksTheShotsUntilOneDoesNotFit) {
    // The first shot fits, while the second and third do not. One message naming 20000 x 100
    // therefore shows that the check passes over shots that fit and stops at the first that fails,
    // never reaching 30000 x 100.
    AddShot(640, 480);
    AddShot(20000, 100);
    AddShot(30000, 100);
    const auto screen = MakeScreen();
    screen->IsStarted();
    // A rate alone checks nothing.
    Type(screen->EditorPane()->FrameRateBox()->lineEdit(), "50");
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(block.renderBitDepth, 0u) << "nothing written without a depth change";

    screen->ProjectPane()->BitDepthBox()->setCurrentIndex(1);
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    // The new depth is recorded in bits even though a shot does not fit: the message informs the
    // user and does not hold the change back.
    EXPECT_EQ(block.renderBitDepth, 16u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("20000 x 100 with 16-bit"), std::string::npos) << messages[0];
    screen->ProjectPane()->BitDepthBox()->setCurrentIndex(0);
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    // Going back to 8-bit writes the block again, so it follows the current depth and does not
    // keep the highest one.
    EXPECT_EQ(block.renderBitDepth, 8u);
}

TEST_F(ProjectScreenTest, LeavingWithChangedSettingsAppliesThemFirstSilentlyThenAfterAsking) {
    apptest::ScriptedPrompts prompts;
    const auto screen = MakeScreen();
    // With nothing changed, leaving is allowed without a question, so no scripted answer is needed
    // yet.
    EXPECT_TRUE(screen->CanLeave()) << "unchanged";
    Type(screen->EditorPane()->WidthEdit(), "1024");
    EXPECT_TRUE(screen->CanLeave());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(sequence->Settings().Width(), 1024);
    EXPECT_TRUE(screen->IsStarted());
    EXPECT_EQ(screen->ApplyButton()->text(), "Apply");
    // Counted after the silent apply, so the one step expected further down can only come from the
    // apply that was answered with Yes.
    const int steps = stack->count();

    Type(screen->EditorPane()->WidthEdit(), "800");
    prompts.buttons = {QMessageBox::No};
    // No drops the edit but still lets the user leave, unlike the No to the large-project
    // question, which keeps the user on the screen. The field returns to 1024, the value applied
    // before.
    EXPECT_TRUE(screen->CanLeave());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.text, "The settings have been modified.");
    EXPECT_EQ(prompts.asked[0].box.informativeText, "Do you want to save your changes?");
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(screen->EditorPane()->WidthEdit()->text(), "1024");
    EXPECT_EQ(sequence->Settings().Width(), 1024);

    // Typed again because No has put the field back, and without a change there would be nothing
    // to ask about.
    Type(screen->EditorPane()->WidthEdit(), "800");
    prompts.buttons = {QMessageBox::Yes};
    EXPECT_TRUE(screen->CanLeave());
    EXPECT_EQ(sequence->Settings().Width(), 800);
    EXPECT_EQ(stack->count(), steps + 1);

    // A size emptied and never finished does not reach the sequence as 0.
    screen->EditorPane()->WidthEdit()->clear();
    prompts.buttons = {QMessageBox::Yes};
    EXPECT_TRUE(screen->CanLeave());
    // Leaving ends the editing first, and that turns the empty field into the smallest size, 1,
    // before the values are applied.
    EXPECT_EQ(sequence->Settings().Width(), 1);
}

} // namespace

// The document with the real render engine: the video memory check through the message seam, the
// undo limit it sets, and the main window handle.

#include "SettingsSandbox.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/Project.h>

#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel::ui::common;

namespace {

class OxelDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler takes the place of the message box and keeps what would have been shown. It
        // captures the fixture, so it must be removed in TearDown before the fixture is destroyed.
        SetApplicationMessageHandler([this](QMessageBox::Icon icon, QWidget*, const QString& text) {
            icons.push_back(icon);
            messages.push_back(text.toStdString());
        });
    }
    void TearDown() override { SetApplicationMessageHandler({}); }

    // Filled together, so an icon and its text share the same index.
    std::vector<QMessageBox::Icon> icons;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(OxelDocumentTest, TheVideoMemoryCheckAsksTheEngineAndWarnsThroughTheSeam) {
    const std::shared_ptr<OxelRenderContext> context =
        OxelApplication::Instance()->GetDocument()->GetRenderContext();
    // A document of the test's own that borrows the running application's render context, so the
    // application's document keeps its engine and project.
    OxelDocument document(context);
    auto project = oxel::project::Project::Create(nullptr);
    project->Settings().SetColorBitDepth(oxel::project::BPC_16BitFloat);
    // Making the engine needs OpenGL, whose calls work on the context current in this thread.
    context->MakeCurrent();
    document.SetGlaro(MakeEngine(context, project, document.GetFontCache(),
                                 GetGlobalOptionsRegistryKey().toStdWString(), false));
    document.SetProject(project);

    EXPECT_TRUE(document.CheckVideoMemory(1920, 1080, true));
    EXPECT_TRUE(messages.empty());
    // Far beyond any render buffer the driver takes.
    EXPECT_FALSE(document.CheckVideoMemory(65536, 65536, false));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(document.CheckVideoMemory(65536, 65536, true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(icons[0], QMessageBox::Warning);
    EXPECT_EQ(messages[0],
              "Your video card does not have enough memory to support a resolution of 65536 x 65536 "
              "with 16-bit color.\n\nPlease lower the resolution.\n\nYou will very likely experience "
              "visual problems if you continue to work with the project at this current resolution");

    // The depth is read from the project at each check, so the next warning names 8-bit color
    // without a new engine.
    project->Settings().SetColorBitDepth(oxel::project::BPC_8BitInteger);
    document.CheckVideoMemory(65536, 65536, true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("with 8-bit color"), std::string::npos);
}

TEST_F(OxelDocumentTest, ItSetsTheUndoLimitOnceAndKnowsNoWindowAtFirst) {
    apptest::SettingsSandbox sandbox;
    // Qt takes an undo limit only on an empty stack, so commands left by other tests would keep
    // the limit from becoming 7.
    CommandProcessor::Instance().GetUndoStack()->clear();
    // Stored before the document is made, because its constructor is what passes the setting on to
    // the stack.
    SetMaxUndo(7);
    {
        // A document can be made without a render context, and its controllers and font cache
        // exist all the same.
        OxelDocument document(nullptr);
        EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->undoLimit(), 7);
        EXPECT_EQ(document.GetMainWindowHandle(), 0u);
        EXPECT_EQ(document.GetMainWindow(), nullptr);
        EXPECT_NE(document.GetSignalSlotController(), nullptr);
        EXPECT_NE(document.GetShortcutsController(), nullptr);
        EXPECT_NE(document.GetFontCache(), nullptr);
        EXPECT_FALSE(document.IsLoadingProject());
        // The addresses are compared because the document must hand out the one shared processor,
        // not a copy.
        EXPECT_EQ(&document.GetCommandProcessor(), &CommandProcessor::Instance());
    }
    // The shared stack outlives the document, so its limit is put back to none.
    CommandProcessor::Instance().GetUndoStack()->setUndoLimit(0);
}

// The viewer as a person meets it in the running program: a new project, the edit and effects
// screen, and the viewer panel's pane drawing the editor sequence under the tool bar and above the
// transport strip. A picture of the panel is saved beside the test's output.

#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <MainAppWindow.h>
#include <ScreenManager.h>
#include <common/ScreenType.h>
#include <WindowSystemModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <QAction>
#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

class ViewerPanelWindow : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }
    MainAppWindow window;
};

TEST_F(ViewerPanelWindow, ANewProjectsEffectsScreenShowsTheSequenceInTheViewer) {
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SlotNewProject();
    window.Model()->SetCurrentScreen(ScreenTypeEffects);
    window.Model()->NotifyWindow(FieldShowCurrentScreen);

    viewer::ViewerPanelWidget* viewer = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            viewer = window.findChild<viewer::ViewerPanelWidget*>();
            return viewer != nullptr && viewer->isVisible() && viewer->Controller() != nullptr;
        },
        5000))
        << "the effects screen hosts the viewer panel, showing the editor sequence";
    EXPECT_EQ(viewer->Controller()->Kind(), 0);
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    EXPECT_TRUE(viewer->ToolBar()->isVisible());
    EXPECT_TRUE(viewer->Playback()->isVisible());
    // The sequence has the selection and hand tools only.
    int shown = 0;
    for (QAction* action : viewer->ToolBar()->ToolActions())
        shown += action->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);

    const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
    auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    // The pane settles after its last resize and draws the sequence's (empty, black) frame fitted
    // with grey beside it.
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            picture = viewport->grabFramebuffer();
            if (picture.isNull() || pane->Scene()->IsResizing())
                return false;
            const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            return qGray(centre.rgb()) < 10 && picture.width() > 200;
        },
        8000);
    EXPECT_TRUE(drawn);
    viewer->grab().save(QStringLiteral("viewer-panel.png"));
    std::printf("the viewer panel: viewer-panel.png\n");
}

} // namespace

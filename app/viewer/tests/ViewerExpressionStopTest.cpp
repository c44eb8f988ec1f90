// An expression that never ends, in the viewer with its pane on a lane: the program's thread, which
// builds its own scene for picking at every playhead move, waits out the time limit at most once
// and never again, nor does the lane, whose copy of the project is made afresh; the pane shows the
// layer at its keyed value at every frame it moves to.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "PanelShot.h"

#include <common/application/OxelApplication.h>
#include <common/document/ExpressionEngine.h>
#include <common/kit/ShortcutsController.h>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <ScriptedPrompts.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTest>

#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

class EndlessExpressionShot : public ::testing::Test, public viewertest::PanelShot {
protected:
    void SetUp() override {
        qputenv("LORVEX_VIEWER_LANE", "1");
        engine = std::make_shared<common::ExpressionEngine>(project);
        project->SetExpressionEngine(engine);
        redLayer->Animation().Expression(project::keys::kOpacity) = endless;
        window = std::make_unique<QWidget>();
        window->resize(700, 560);
        auto* layout = new QGridLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        // The person is told through the main window.
        common::OxelApplication::Instance()->SetMainWindow(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetComposition(model);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
    }
    void TearDown() override {
        common::OxelApplication::Instance()->SetMainWindow(nullptr);
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The red layer at its keyed opacity, at the frame.
    bool ShowsRedAt(int frame) {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                const QImage shown =
                    static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
                const QColor c = shown.pixelColor(shown.width() * 3 / 10, shown.height() * 7 / 10);
                return !pictures.empty() && pictures.back().frame == frame && pictures.back().drawn &&
                       c.red() >= 251 && c.green() <= 4 && c.blue() <= 4;
            },
            10000);
    }

    const std::string endless = "thisValue = 50;\nwhile (true) {}";
    apptest::ScriptedPrompts prompts;
    std::shared_ptr<common::ExpressionEngine> engine;
    std::unique_ptr<QWidget> window;
    ViewerPanelWidget* viewer = nullptr;
    ViewPtr pane;
};

TEST_F(EndlessExpressionShot, TheProgramsThreadWaitsOutTheTimeLimitOnceAndNotAtEveryPlayheadMove) {
    ASSERT_TRUE(ShowsRedAt(shot->CurrentTimeIndicator()));
    ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on a lane";
    EXPECT_TRUE(engine->IsStopped(endless));
    // The lane's copy may have met the text first: then the program's engine never ran it.
    const std::size_t stops = engine->StopCount();
    EXPECT_LE(stops, 1u);
    for (const int frame : {12, 30, 7, 44}) {
        SCOPED_TRACE(frame);
        // As the time bar moves the playhead.
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
        EXPECT_TRUE(ShowsRedAt(frame));
    }
    EXPECT_EQ(engine->StopCount(), stops) << "the stopped text was not run again on the program's thread";
    // The person was told once, though the program's engine and the lane's copies met the text.
    QTest::qWait(50);
    const std::vector<std::string> lines = prompts.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("warning|", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Line 1\nError: Interrupted"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(endless), std::string::npos) << lines[0];
}

} // namespace

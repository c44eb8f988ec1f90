// The viewer as a person meets it in the running program: a new project, the edit and effects
// screen, and the viewer panel's pane drawing the editor sequence under the tool bar and above the
// transport strip (a picture of the panel is saved beside the test's output); and a composite
// shot's layer selected there and dragged by its x arrow with the pointer.

#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <EffectsPanelManager.h>
#include <EffectsScreen.h>
#include <MainAppWindow.h>
#include <ScreenManager.h>
#include <common/ScreenType.h>
#include <WindowSystemModel.h>
#include <common/CommandProcessor.h>
#include <composition/CompositionModel.h>
#include <media/MediaModel.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/TransformControls.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/SolidAsset.h>

#include <QAction>
#include <QOpenGLWidget>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>

using namespace oxel;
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

TEST_F(ViewerPanelWindow, DraggingALayersXArrowMovesItInOneUndoStep) {
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SlotNewProject();
    window.Model()->SetCurrentScreen(ScreenTypeEffects);
    window.Model()->NotifyWindow(FieldShowCurrentScreen);
    auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    ASSERT_TRUE(effects);

    // A square-pixel shot with one solid layer, known to the media bin.
    const project::ProjectPtr project = app->GetDocument()->GetProject();
    ASSERT_TRUE(project);
    const auto shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    shot->Settings().SetPixelAspectRatio(project::PAR_Square);
    const auto solid = project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 200, 100, project::PAR_Square);
    project->Assets().All().Append(solid);
    project->Assets().All().Append(shot);
    const auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(shot);
    layer->SetEndFrame(250);
    layer->Animation().StaticValue("position") = kcore::matl::KtPoint3_32f(0, 0, 0);
    shot->Layers().Append(layer);
    effects->GetPanelManager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
    effects->SlotOpenCompositionPanel(shot->ID());

    viewer::ViewerPanelWidget* panel = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            panel = window.findChild<viewer::ViewerPanelWidget*>();
            return panel && panel->isVisible() && panel->Controller() && panel->Controller()->Kind() == 1 &&
                   !panel->Controller()->Panes().empty();
        },
        8000))
        << "the viewer shows the opened composite shot";
    const viewer::ViewPtr pane = panel->Controller()->Panes().front();
    ASSERT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->IsResizing(); }, 8000));

    const composition::CompositionModelPtr model =
        effects->GetPanelManager()->CompositionModel(shot->ID()).value<composition::CompositionModelPtr>();
    ASSERT_TRUE(model);
    model->Select({{common::DataTypeAssetLayer, {layer->ID()}}}, common::DataTypeAssetLayer, layer->ID());

    QWidget* viewport = pane->Widget()->viewport();
    viewer::ArrowControl* arrow = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            arrow = nullptr;
            for (const viewer::ControlPtr& control : pane->Scene()->ControlManager().ControlsOfType(viewer::ControlArrow))
                if (auto* found = dynamic_cast<viewer::ArrowControl*>(control.get()); found && found->Axis() == 0 &&
                                                                                     found->IsActive())
                    arrow = found;
            // The pane has settled at its widget's size.
            return arrow != nullptr && arrow->ViewWidth() == viewport->width() &&
                   arrow->ViewHeight() == viewport->height();
        },
        8000))
        << "the selected layer shows its arrows";
    const kcore::matl::KtPoint3_32f a = arrow->ArrowPoint(30), b = arrow->ArrowPoint(40);
    const kcore::matl::KtPoint2_32f head =
        arrow->WorldToWidget(kcore::matl::KtPoint3_32f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    const QPoint at(int(std::lround(head.x)), int(std::lround(head.y)));
    const auto start = boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position"));
    // The pane fits the shot, so 40 pixels are what the pane's zoom makes of them.
    const float expected =
        arrow->ViewAlignedLocalPan(float(at.x()), float(at.y()), float(at.x() + 40), float(at.y()), arrow->WorldPosition())
            .x;
    ASSERT_GT(expected, 5.0f);
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    const int steps = stack.count();

    ASSERT_TRUE(viewport->rect().contains(at)) << at.x() << "," << at.y();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QString pressed;
    for (const viewer::ControlPtr& control : pane->Scene()->ControlManager().Controls())
        if (control->IsPressed())
            pressed += QString::number(control->Type()) + QLatin1Char(' ');
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(viewport, at + QPoint(dx, dx / 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(40, 20));

    const auto now = boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position"));
    EXPECT_NEAR(now.x - start.x, expected, 0.05f * expected) << "along the arrow, by the step's part along it";
    EXPECT_FLOAT_EQ(now.y, start.y) << "pressed: " << pressed.toStdString() << " at " << at.x() << "," << at.y()
                                    << " viewport " << viewport->width() << "x" << viewport->height();
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Edit position"));
    stack.undo();
    EXPECT_EQ(boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position")), start);
    if (HasFailure())
        panel->grab().save(QStringLiteral("viewer-arrow-drag.png"));
}

} // namespace

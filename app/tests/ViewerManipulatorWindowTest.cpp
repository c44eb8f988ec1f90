// A layer moved by its x arrow as a person moves it in the running program: a composite shot with
// one solid layer opened on the edit and effects screen, the layer selected, and the pointer
// pressed on the arrow's head in the viewer's pane, dragged and released. The layer's position and
// the one undo step are checked; a failure saves a picture of the panel.

#include "MainWindowFixture.h"
#include "WidgetTestSupport.h"

#include <EffectsPanelManager.h>
#include <EffectsScreen.h>
#include <MainAppWindow.h>
#include <ScreenManager.h>
#include <WindowSystemModel.h>
#include <common/CommandProcessor.h>
#include <common/ScreenType.h>
#include <composition/CompositionModel.h>
#include <media/MediaModel.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/TransformControls.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/SolidAsset.h>

#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

// Drives a real main window with synthetic mouse events and checks what the drag leaves in the
// layer and on the undo stack. The test body puts its shot and layer straight into the new
// project, opens the shot, then waits in turn for a controller with a pane, for that pane to stop
// resizing, and for an active arrow at the viewport's size. Pixel positions are worked out only
// after those waits, because they depend on the pane's final size. The expected distance comes
// from the arrow before the press, so the check follows whatever zoom the pane has.
class ViewerManipulatorWindow : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }
    // As a member, the window is built before SetUp runs and destroyed after TearDown, so the
    // pointer given to SetMainWindow stays valid for the whole test.
    MainAppWindow window;
};

TEST_F(ViewerManipulatorWindow, DraggingALayersXArrowMovesItInOneUndoStep) {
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
    // Populate comes after both assets are in the project and before the shot is opened.
    effects->GetPanelManager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
    effects->SlotOpenCompositionPanel(shot->ID());

    viewer::ViewerPanelWidget* panel = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            panel = window.findChild<viewer::ViewerPanelWidget*>();
            // The order of these tests matters: each pointer is checked before it is followed, as
            // early polls may find no panel or no controller yet.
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
    model->Select({{DataTypeAssetLayer, {layer->ID()}}}, DataTypeAssetLayer, layer->ID());

    QWidget* viewport = pane->Widget()->viewport();
    viewer::ArrowControl* arrow = nullptr;
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            // Cleared on each poll, so that a pointer found in an earlier round is not kept once
            // its control is gone or inactive.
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
    // The press aims midway between two points on the arrow, averaged in world space and then
    // projected to the widget.
    const kcore::matl::KtPoint3_32f a = arrow->ArrowPoint(30), b = arrow->ArrowPoint(40);
    const kcore::matl::KtPoint2_32f head =
        arrow->WorldToWidget(kcore::matl::KtPoint3_32f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    const QPoint at(int(std::lround(head.x)), int(std::lround(head.y)));
    const auto start = boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position"));
    // The pane fits the shot, so 40 pixels are what the pane's zoom makes of them.
    const float expected =
        arrow->ViewAlignedLocalPan(float(at.x()), float(at.y()), float(at.x() + 40), float(at.y()), arrow->WorldPosition())
            .x;
    // Without this floor a tiny expected distance would let a layer that never moved pass the
    // tolerance below; at 5 the tolerance is 0.25.
    ASSERT_GT(expected, 5.0f);
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    // Counted after the set-up and the selection, so that only steps pushed by the drag are
    // compared.
    const int steps = stack.count();

    ASSERT_TRUE(viewport->rect().contains(at)) << at.x() << "," << at.y();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QString pressed;
    // Gathered while the button is still down; it serves only the failure message below.
    for (const viewer::ControlPtr& control : pane->Scene()->ControlManager().Controls())
        if (control->IsPressed())
            pressed += QString::number(control->Type()) + QLatin1Char(' ');
    // Eight moves, from (5, 2) to (40, 20) by integer halving; the last one is already at the
    // release point.
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(viewport, at + QPoint(dx, dx / 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(40, 20));

    const auto now = boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position"));
    // The expected value was computed for a purely horizontal 40 pixels, though the pointer also
    // went 20 down.
    EXPECT_NEAR(now.x - start.x, expected, 0.05f * expected) << "along the arrow, by the step's part along it";
    // The downward part of the drag must not leak into y.
    EXPECT_FLOAT_EQ(now.y, start.y) << "pressed: " << pressed.toStdString() << " at " << at.x() << "," << at.y()
                                    << " viewport " << viewport->width() << "x" << viewport->height();
    // All eight moves and the release together may add just one step.
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), QStringLiteral("Edit position"));
    stack.undo();
    // Compared exactly, since undo has to restore the stored value and not a recomputed one.
    EXPECT_EQ(boost::get<kcore::matl::KtPoint3_32f>(layer->Animation().StaticValue("position")), start);
    if (HasFailure())
        panel->grab().save(QStringLiteral("viewer-arrow-drag.png"));
}

} // namespace

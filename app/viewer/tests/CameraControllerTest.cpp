// The camera controllers of the 2D, orthographic and perspective views over a real composite-shot
// pane (its views made by the engine on the render context), and the dispatcher's signals.

#include <model/ValueMetaTypes.h>

#include <viewer/ActiveCameraController.h>
#include <viewer/CameraController.h>
#include <viewer/CompositionViewModel.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using PanelState = oxel::project::PanelRenderState;

TEST(ImageScaleSteps, MoveToTheNextTenthWithinTheLimits) {
    // A scale between two tenths goes to the neighbouring tenth in the wheel's direction: 1.05
    // becomes 1.0 or 1.1, not 0.95 or 1.15. The cases at 0.1 and 8.0 sit on the limits and must
    // stay there.
    const struct {
        double from;
        int delta;
        double to;
    } cases[] = {{1.0, -120, 0.9}, {1.05, -120, 1.0}, {1.05, 120, 1.1}, {0.1, -120, 0.1},
                 {7.95, 120, 8.0}, {8.0, 120, 8.0},   {1.0, 120, 1.1},  {0.25, 120, 0.3}};
    for (const auto& c : cases)
        EXPECT_NEAR(SteppedImageScale(c.from, c.delta), c.to, 1e-6) << c.from << " by " << c.delta;

    // Every step lands on a tenth, so none is lost on the way down.
    double scale = 1.0;
    // The result is fed back unrounded, so the rounding error of one step enters the next. A step
    // that merely snapped to the tenth it already stood on would show a difference near 0. Nine
    // steps lead from 1.0 to 0.1.
    for (int step = 1; step <= 9; ++step) {
        const double next = SteppedImageScale(scale, -120);
        EXPECT_NEAR(scale - next, 0.1, 1e-6) << "step " << step;
        scale = next;
    }
    EXPECT_NEAR(scale, 0.1, 1e-6);
}

// Fixture with one pane of a composite shot, 800x600 in size. No controller is made here, because
// each test first prepares the pane's state and then asks for the view type it needs.
class CameraControllerTest : public ::testing::Test, public ShotFixture {
protected:
    CameraControllerTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        viewModel->SetViewportSize(800, 600);
    }
    PanelState::State& State() { return viewModel->ViewState(); }
    // The type must be stored first, since CreateCameraController picks the class from the view
    // model's state. One test can call this repeatedly on the same view model.
    CameraControllerPtr Controller(PanelState::ViewType type) {
        State().type = type;
        return CreateCameraController(viewModel);
    }

    std::shared_ptr<CompositionViewModel> viewModel;
};

TEST_F(CameraControllerTest, TheViewTypeChoosesTheController) {
    for (int type = 0; type <= 8; ++type) {
        // Cleared on each round so that the flag found below was set by this round's controller.
        viewModel->RenderFlags().frameDirty = false;
        const CameraControllerPtr controller = Controller(PanelState::ViewType(type));
        const char* expected = type == 0   ? "oxel::ui::viewer::NoCameraController"
                               : type == 1 ? "oxel::ui::viewer::ActiveCameraController"
                               : type == 2 ? "oxel::ui::viewer::PerspectiveCameraController"
                                           : "oxel::ui::viewer::OrthoCameraController";
        // The meta object gives the name of the actual class behind the base pointer.
        EXPECT_STREQ(controller->metaObject()->className(), expected) << "view type " << type;
        EXPECT_TRUE(viewModel->RenderFlags().frameDirty);
        // The flat view and the active camera, types 0 and 1, must leave the view model without a
        // camera.
        EXPECT_EQ(bool(viewModel->Camera()), type >= 2) << "only the free views have a camera of their own";
    }
}

TEST_F(CameraControllerTest, EveryEventSignalsOnceAndOnlyTheReleaseIsFinal) {
    const CameraControllerPtr controller = Controller(PanelState::View2D);
    QSignalSpy spy(controller.get(), &CameraController::SignalCameraChanged);
    controller->BeginNavigation(0, 0, 0, NavigationHand);
    controller->Navigate(0, NavigationHand, 3, 4);
    // No navigation type has this number. It must change nothing in the view, yet it still counts
    // as an event and signals.
    controller->Navigate(0, 42, 3, 4);
    controller->WheelZoom(120, NavigationWheel);
    controller->EndNavigation(0, NavigationHand, 0, 0);
    // An orbit does nothing visible in the 2D view, but its release is still reported as final.
    controller->Orbit(0, 0, KtPoint3_32f(1, 2, 3), ChangeRelease);
    // The loop below indexes six entries, so a wrong count has to end the test here.
    ASSERT_EQ(spy.count(), 6);
    const int expected[] = {0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(spy[i][0].value<PanelState::ViewType>(), PanelState::View2D);
        EXPECT_EQ(spy[i][1].value<common::NotifyChangeType>(), expected[i]) << "event " << i;
    }
    // The 2D view moves and scales the image; the unknown type did nothing.
    EXPECT_EQ(State().texturePosition, (kcore::matl::KtPoint2_32f(3, -4)));
    EXPECT_NEAR(State().textureScale, 1.1, 1e-6);
}

TEST_F(CameraControllerTest, TheFlatViewIsRemadeAtTheShotsSize) {
    // Set before the controller is made, because making it builds the view with the downsampling
    // chosen here.
    State().options.quality = 1;
    const CameraControllerPtr controller = Controller(PanelState::View2D);
    ASSERT_TRUE(viewModel->View());
    EXPECT_EQ(viewModel->View()->Canvas()->AssetWidth(), unsigned(shot->Width()));
    EXPECT_EQ(viewModel->View()->DownsampleValue(), 1);
    // The view has just been made, so no further rebuild may be pending.
    EXPECT_FALSE(viewModel->RenderFlags().viewDirty);
}

TEST_F(CameraControllerTest, OrthographicViewsPanInTheirOwnPlanes) {
    // Expected camera shifts for a drag of (10, 5). The viewing axis stays 0 in each row. Opposite
    // views mirror the horizontal part: front gives x -10 and back gives x 10. Left and right take
    // their horizontal part on z, while top and bottom use z for the vertical part.
    const struct {
        PanelState::ViewType type;
        KtPoint3_32f moved;
    } cases[] = {{PanelState::ViewFront, {-10, 5, 0}}, {PanelState::ViewBack, {10, 5, 0}},
                 {PanelState::ViewLeft, {0, 5, -10}},  {PanelState::ViewRight, {0, 5, 10}},
                 {PanelState::ViewTop, {-10, 0, -5}},  {PanelState::ViewBottom, {10, 0, -5}}};
    for (const auto& c : cases) {
        // Reset for each case, because the previous one wrote its moved position back into the
        // state.
        State().cameraPosition = KtPoint3_32f(1, 2, 3);
        const CameraControllerPtr controller = Controller(c.type);
        // Sent without a press: unlike the active camera, these views move on a bare Navigate.
        controller->Navigate(0, NavigationMove, 10, 5);
        const KtPoint3_32f expected(1 + c.moved.x, 2 + c.moved.y, 3 + c.moved.z);
        EXPECT_EQ(viewModel->Camera()->Position(), expected) << "view " << c.type;
        EXPECT_EQ(State().cameraPosition, expected) << "stored, view " << c.type;
        // The start position keeps the value from before the move.
        EXPECT_EQ(State().cameraStartPosition, KtPoint3_32f(1, 2, 3));
    }
}

TEST_F(CameraControllerTest, OrthographicZoomHasAFloor) {
    const CameraControllerPtr controller = Controller(PanelState::ViewFront);
    // SetZoom belongs to the orthographic class. The cast holds because ViewFront gives that
    // controller, as the view type test checks.
    auto& ortho = static_cast<OrthoCameraController&>(*controller);
    // The controller never asks for less than 0.01; the engine's camera keeps its own floor of
    // near + 0.01 above that.
    ortho.SetZoom(0.5f);
    // A hundred pixels up ask for 0.5 - 1.0, which is below zero, so the floor applies: near 0.1
    // plus 0.01 gives 0.11.
    controller->Navigate(0, NavigationZoomDrag, 0, -100);
    EXPECT_NEAR(viewModel->Camera()->Zoom(), 0.11f, 1e-6);
    EXPECT_NEAR(State().cameraScale, 0.11, 1e-6);
    controller->Navigate(0, NavigationZoomDrag, 0, 20);
    // Counted from the floor and not from the refused value: 0.11 + 20 * 0.01 = 0.31.
    EXPECT_NEAR(viewModel->Camera()->Zoom(), 0.31f, 1e-6) << "a drag down zooms by a hundredth a pixel";
    ortho.SetZoom(1.0f);
    controller->WheelZoom(120, NavigationWheel);
    // A wheel delta of 120 takes 0.6 off the zoom of 1.0.
    EXPECT_NEAR(viewModel->Camera()->Zoom(), 0.4f, 1e-6);
    EXPECT_NEAR(State().cameraScale, 0.4, 1e-6);

    // The zoom survives a new camera.
    viewModel->RenderFlags() = {false, false, false, true};
    // The stored scale is 0.4 at this point, so the camera must come out of the resize with that
    // zoom and not with a default.
    controller->Resize(800, 600);
    EXPECT_NEAR(viewModel->Camera()->Zoom(), 0.4f, 1e-6);
    const auto& flags = viewModel->RenderFlags();
    EXPECT_FALSE(flags.viewDirty);
    EXPECT_TRUE(flags.frameDirty && flags.overlayDirty);
}

TEST_F(CameraControllerTest, FreeCamerasAreBuiltForThePane) {
    // At scale 1 the matrix shows the pane's plain extents, without a zoom factor in them.
    State().cameraScale = 1.0;
    Controller(PanelState::ViewFront)->Resize(800, 600);
    // A reference into the current camera, so it is read only before the perspective controller
    // below replaces that camera.
    const KtMatrix44_32f& ortho = viewModel->Camera()->ClipMatrix();
    // left -400, right 400 (times the pixel aspect), bottom -300, top 300, near 0.1, far 2e6
    EXPECT_NEAR(ortho[0], 2.0f / (800.0f * float(viewModel->PixelAspectRatio())), 1e-7);
    EXPECT_NEAR(ortho[5], 2.0f / 600.0f, 1e-7);
    // The expected value is about -0.000001, hence the much finer tolerance.
    EXPECT_NEAR(ortho[10], -2.0f / (2e6f - 0.1f), 1e-10);
    EXPECT_EQ(viewModel->ViewportSize()[2], 800);
    EXPECT_EQ(viewModel->ViewportSize()[3], 600);

    // A value other than 1, so that the last check can tell whether the perspective view touched
    // it.
    State().cameraScale = 0.4;
    const CameraControllerPtr perspectiveController = Controller(PanelState::ViewPerspective);
    perspectiveController->Resize(800, 600);
    const KtMatrix44_32f& perspective = viewModel->Camera()->ClipMatrix();
    // f is 1 / tan(30 degrees), about 1.732. The horizontal entry divides it by the pane's 4:3
    // shape, giving about 1.299 before the pixel aspect.
    const float f = 1.0f / std::tan(Radians(60.0f) / 2.0f);
    EXPECT_NEAR(perspective[5], f, 1e-5) << "vertical field of view 60 degrees";
    EXPECT_NEAR(perspective[0], f / (800.0f / 600.0f * float(viewModel->PixelAspectRatio())), 1e-5);
    const float n = 0.1f, fa = 100000.0f;
    EXPECT_NEAR(perspective[10], -(fa + n) / (fa - n), 1e-5);
    // The field of view survives moves and new cameras; the orthographic zoom is left alone.
    perspectiveController->Navigate(0, NavigationMove, 5, 5);
    perspectiveController->RecreateView();
    EXPECT_NEAR(viewModel->Camera()->ClipMatrix()[5], f, 1e-5);
    EXPECT_EQ(State().cameraScale, 0.4);
}

TEST_F(CameraControllerTest, PerspectiveCameraMovesAlongItsOwnAxes) {
    State().cameraPosition = KtPoint3_32f(0, 0, 500);
    const CameraControllerPtr controller = Controller(PanelState::ViewPerspective);
    const glaro::GlaroCameraPtr& camera = viewModel->Camera();
    const KtVector3_32f heading = NormalisedUnlessNull(camera->HeadingVector());

    // A copy, as the camera moves on the next line and the old position is needed for the
    // difference.
    const KtPoint3_32f start = camera->Position();
    controller->WheelZoom(120, NavigationWheel);
    const KtPoint3_32f forwards = camera->Position();
    // The wheel delta is used as a distance along the heading: 120 gives 120 units.
    EXPECT_NEAR(forwards.x - start.x, heading.x * 120, 1e-3);
    EXPECT_NEAR(forwards.z - start.z, heading.z * 120, 1e-3);
    controller->Navigate(0, NavigationDolly, 0, 10);
    EXPECT_NEAR(camera->Position().z - forwards.z, -heading.z * 10, 1e-3) << "a dolly down moves back";
    EXPECT_EQ(State().cameraPosition, camera->Position());

    const float yaw = camera->EulerAngles().y;
    controller->Navigate(0, NavigationRotate, 10, 0);
    // Ten pixels make one degree, here in radians, while the active camera's rotation properties
    // hold degrees.
    EXPECT_NEAR(camera->EulerAngles().y - yaw, 0.0174533f, 1e-5);
    EXPECT_EQ(State().cameraRotation, camera->EulerAngles());
}

TEST_F(CameraControllerTest, PerspectiveOrbitKeepsTheDistanceToThePivot) {
    State().cameraPosition = KtPoint3_32f(0, 0, 500);
    const CameraControllerPtr controller = Controller(PanelState::ViewPerspective);
    // With the pivot at the origin the distance to it is the length of the position, 500 at the
    // start.
    const KtPoint3_32f pivot(0, 0, 0);
    controller->Orbit(0, 0, pivot, ChangePress);
    controller->Orbit(30, 0, pivot, ChangeMove);
    // Read after the move without a release: the orbit writes the state while the drag is still
    // going on.
    const KtPoint3_32f& p = State().cameraPosition;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 500.0f, 1e-2);
    // The distance check alone would also pass for a camera that had not moved.
    EXPECT_GT(std::fabs(p.x), 1.0f) << "it went round";
    EXPECT_EQ(State().orbitCentre, pivot);
    EXPECT_EQ(viewModel->Camera()->Position(), p);
    // Still looking at the pivot: the heading points back at it.
    const KtVector3_32f heading = NormalisedUnlessNull(viewModel->Camera()->HeadingVector());
    // The direction from the camera to the pivot is -p because the pivot is the origin.
    const KtVector3_32f towards = NormalisedUnlessNull(KtVector3_32f(-p.x, -p.y, -p.z));
    // A dot product of two unit vectors above 0.999 means an angle of less than about 2.6 degrees.
    EXPECT_GT(heading.Dot(towards), 0.999f);
}

} // namespace

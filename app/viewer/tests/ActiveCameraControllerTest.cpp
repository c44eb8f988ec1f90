// Navigating the active-camera view edits the shot's camera layer: live while the mouse moves, one
// undo step at the release. Over the real composition model, its commands and the undo stack.

#include <viewer/ActiveCameraController.h>
#include <viewer/CompositionViewModel.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <gtest/gtest.h>

#include <cmath>

#include <project/PropertyKeys.h>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using PanelState = oxel::project::PanelRenderState;
using Orient = oxel::project::AutoOrient;

// Fixture with a shot whose single pane shows the active camera. The tests drive the controller
// directly with pixel offsets, then read the camera layer's properties and the undo stack.
class ActiveCameraControllerTest : public ::testing::Test, public ShotFixture {
protected:
    ActiveCameraControllerTest() {
        Start();
        apptest::UseEngine(document, project);
        camera->SetEndFrame(shot->Settings().FrameCount());
        // The pane has to exist and have its view type before the view model for pane 0 is made,
        // because the controller is chosen from that type.
        viewertest::AddSinglePane(shot->ViewerPanelState(), PanelState::ViewActiveCamera);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        controller = CreateCameraController(viewModel);
        undo = common::CommandProcessor::Instance().GetUndoStack();
    }
    project::PropertyManager& Camera() { return camera->Animation(); }
    // Reads the value at time 0, so it sees the static value or whatever the key frames give
    // there. boost::get throws if the property holds another type, which fails the test.
    KtPoint3_32f Point(const char* name) {
        std::shared_ptr<project::AbstractExpressionEngine> none;
        return boost::get<KtPoint3_32f>(Camera().ValueAtTime(name, 0, none, shot));
    }
    float Angle(const char* name) {
        std::shared_ptr<project::AbstractExpressionEngine> none;
        return boost::get<float>(Camera().ValueAtTime(name, 0, none, shot));
    }
    // One drag of the overlay button of that navigation type.
    void Drag(int type, int dx, int dy) {
        controller->BeginNavigation(0, 0, 0, type);
        // The movement is split in two so that one undo step also proves that several moves were
        // merged. The second half takes the remainder, so odd amounts are kept: 25 goes as 12 and
        // 13.
        controller->Navigate(0, type, dx / 2, dy / 2);
        controller->Navigate(0, type, dx - dx / 2, dy - dy / 2);
        controller->EndNavigation(0, type, 0, 0);
    }
    // Press and release carry no movement, so the whole turn comes from the single move between
    // them.
    void OrbitDrag(int dx, int dy, const KtPoint3_32f& pivot) {
        controller->Orbit(0, 0, pivot, ChangePress);
        controller->Orbit(dx, dy, pivot, ChangeMove);
        controller->Orbit(0, 0, pivot, ChangeRelease);
    }

    // Members are destroyed in reverse order, so the controller goes before this reference to its
    // view model.
    std::shared_ptr<CompositionViewModel> viewModel;
    CameraControllerPtr controller;
    QUndoStack* undo = nullptr;
};

TEST_F(ActiveCameraControllerTest, TheViewShowsTheLayerWithoutAPaneCamera) {
    ASSERT_TRUE(viewModel->HasActiveCamera());
    EXPECT_STREQ(controller->metaObject()->className(), "oxel::ui::viewer::ActiveCameraController");
    EXPECT_FALSE(viewModel->Camera());
    ASSERT_TRUE(viewModel->View());
    EXPECT_EQ(viewModel->View()->Canvas()->AssetWidth(), unsigned(shot->Width()));

    // The hand tool and the wheel work on the image, not on the camera.
    const KtPoint3_32f before = Point(project::keys::kPosition);
    // The image offset has y up while a drag has y down, so (6, 4) arrives as (6, -4).
    Drag(NavigationHand, 6, 4);
    controller->WheelZoom(-120, NavigationWheel);
    EXPECT_EQ(viewModel->ViewState().texturePosition, (kcore::matl::KtPoint2_32f(6, -4)));
    EXPECT_NEAR(viewModel->ViewState().textureScale, 0.9, 1e-6);
    // Compared exactly, as the camera's position must not have been written at all.
    EXPECT_EQ(Point(project::keys::kPosition), before);
    EXPECT_EQ(undo->count(), 0);
}

// Takes the position property through its three storage forms, undoing each drag before the next
// so that all start from the same value.
TEST_F(ActiveCameraControllerTest, APanEditsPositionAsItIsStored) {
    camera->SetAutoOrientation(Orient::None);
    const KtPoint3_32f start = Point(project::keys::kPosition);
    const KtPoint3_32f target = Point(project::keys::kTarget);

    // Static: the static value moves.
    Drag(NavigationMove, 10, 0);
    const KtPoint3_32f moved = Point(project::keys::kPosition);
    EXPECT_TRUE(Camera().IsStatic(project::keys::kPosition));
    // Only the amount is checked, not the sign: two moves of five pixels make ten units.
    EXPECT_NEAR(std::fabs(moved.x - start.x), 10.0f, 1e-3) << "ten pixels along the camera's right";
    EXPECT_EQ(Point(project::keys::kTarget), target) << "only the position moves without a target";
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Pan Active Camera"));
    undo->undo();
    EXPECT_EQ(Point(project::keys::kPosition), start);

    // A key frame at the current time: that key frame changes.
    const project::KeyFrameList& keys = Camera().KeyFrames(project::keys::kPosition);
    // Both key frames hold the same value. The drag happens at time 0, so it must change the first
    // in place and leave the count at 2.
    Camera().AddKeyFrame(project::keys::kPosition, project::KeyFrame(0, start));
    Camera().AddKeyFrame(project::keys::kPosition, project::KeyFrame(800, start));
    Drag(NavigationMove, 0, 10);
    EXPECT_EQ(keys.Count(), 2u);
    EXPECT_NEAR(std::fabs(boost::get<KtPoint3_32f>(keys.At(0).Value()).y - start.y), 10.0f, 1e-3);
    undo->undo();
    EXPECT_EQ(boost::get<KtPoint3_32f>(keys.At(0).Value()), start);

    // Animated without a key frame here: exactly one new key frame, undone in one step.
    Camera().RemoveKeyFramesAt(project::keys::kPosition, 0);
    // Key frames now stand at 400 and 800 and none at 0. The drag adds the third, and undo must
    // bring the count back to 2.
    Camera().AddKeyFrame(project::keys::kPosition, project::KeyFrame(400, start));
    Drag(NavigationMove, 0, 10);
    EXPECT_EQ(keys.Count(), 3u);
    ASSERT_TRUE(keys.Exists(0));
    // Drag sends two moves, so this would catch one key frame being added per move.
    EXPECT_EQ(keys.CountAt(0), 1u);
    undo->undo();
    EXPECT_FALSE(keys.Exists(0));
    EXPECT_EQ(keys.Count(), 2u);
}

TEST_F(ActiveCameraControllerTest, TowardsItsTargetACameraPansWithItsTarget) {
    camera->SetAutoOrientation(Orient::TowardsTarget);
    const KtPoint3_32f position = Point(project::keys::kPosition);
    const KtPoint3_32f target = Point(project::keys::kTarget);
    Drag(NavigationMove, 10, 0);
    const KtPoint3_32f p = Point(project::keys::kPosition);
    const KtPoint3_32f t = Point(project::keys::kTarget);
    // Equal shifts of position and target keep the camera's viewing direction and its distance to
    // the target.
    EXPECT_NEAR(p.x - position.x, t.x - target.x, 1e-3);
    EXPECT_NEAR(p.y - position.y, t.y - target.y, 1e-3);
    EXPECT_NEAR(p.z - position.z, t.z - target.z, 1e-3);
    // Without this the three comparisons above would also hold if nothing had moved.
    EXPECT_FALSE(p == position);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Pan Active Camera"));
    // Both properties were changed, so a single undo has to restore both.
    undo->undo();
    EXPECT_EQ(Point(project::keys::kPosition), position);
    EXPECT_EQ(Point(project::keys::kTarget), target);
}

TEST_F(ActiveCameraControllerTest, RotationTurnsAboutTheCamerasAxisInOneStep) {
    camera->SetAutoOrientation(Orient::None);
    Drag(NavigationRotate, 0, 10);
    // Ten pixels make one degree, a tenth of a degree per pixel. The sign is left open.
    EXPECT_NEAR(std::fabs(Angle(project::keys::kRotationX)), 1.0f, 1e-3);
    EXPECT_NEAR(Angle(project::keys::kRotationY), 0.0f, 1e-3);
    EXPECT_NEAR(Angle(project::keys::kRotationZ), 0.0f, 1e-3);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Active camera rotation"));
    undo->undo();
    for (const char* name : {project::keys::kRotationX, project::keys::kRotationY, project::keys::kRotationZ})
        EXPECT_EQ(Angle(name), 0.0f) << name;
}

TEST_F(ActiveCameraControllerTest, OrbitingTowardsATargetMakesThePivotTheTarget) {
    camera->SetAutoOrientation(Orient::TowardsTarget);
    const KtPoint3_32f position = Point(project::keys::kPosition);
    const KtPoint3_32f pivot(50, 20, 0);
    OrbitDrag(40, 0, pivot);
    // The pivot is written to the target property as it was given, together with the new position,
    // and both belong to the one step checked below.
    EXPECT_EQ(Point(project::keys::kTarget), pivot);
    EXPECT_FALSE(Point(project::keys::kPosition) == position);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->text(0), QStringLiteral("Camera Orbit"));
    undo->undo();
    EXPECT_EQ(Point(project::keys::kPosition), position);
}

TEST_F(ActiveCameraControllerTest, AlongItsMotionPathTheCameraStaysPut) {
    camera->SetAutoOrientation(Orient::AlongMotionPath);
    const KtPoint3_32f position = Point(project::keys::kPosition);
    // Rotation, dolly and orbit are each tried in full, from press to release. The undo count of 0
    // at the end means that not even an empty step may be left behind.
    Drag(NavigationRotate, 10, 10);
    Drag(NavigationDolly, 0, 25);
    OrbitDrag(30, 30, KtPoint3_32f(1, 2, 3));
    EXPECT_EQ(Point(project::keys::kPosition), position);
    for (const char* name : {project::keys::kRotationX, project::keys::kRotationY, project::keys::kRotationZ})
        EXPECT_EQ(Angle(name), 0.0f);
    EXPECT_EQ(undo->count(), 0);
}

TEST_F(ActiveCameraControllerTest, MovesAndReleasesWithoutTheirPressChangeNothing) {
    camera->SetAutoOrientation(Orient::None);
    const KtPoint3_32f position = Point(project::keys::kPosition);
    // No BeginNavigation came before, so the controller has no drag to continue and the release
    // has nothing to commit.
    controller->Navigate(0, NavigationMove, 10, 10);
    controller->EndNavigation(0, NavigationMove, 0, 0);
    EXPECT_EQ(Point(project::keys::kPosition), position);
    EXPECT_EQ(undo->count(), 0);

    // A dolly straight on along the camera's heading is one command, no transaction.
    Drag(NavigationDolly, 0, 10);
    // The heading lies along z here, so the ten pixels show up as ten units in z. It also shows
    // that the stray events above did not block a proper drag.
    EXPECT_NEAR(std::fabs(Point(project::keys::kPosition).z - position.z), 10.0f, 1e-3);
    EXPECT_EQ(undo->count(), 1);
}

} // namespace

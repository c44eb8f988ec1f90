// The controls' view geometry over a real composite-shot pane with its view, and the tracking
// outline built on it: round trips between the pane and a layer's plane under zoom, pan and pixel
// aspect, the singular placements' errors, gizmo axes, screen-sized points, pans at depth in a
// perspective pane, and the outline's hit test and drawing (read back from a real pane).

#include <GL/glew.h>

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/LayerViewModel.h>
#include <viewer/Tracking2DOutlineControl.h>

#include "CompositionTestKit.h"
#include "PaneHarness.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <glaro/GlaroCamera.h>
#include <project/PropertyKeys.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using apptest::PaneHarness;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using PanelState = oxel::project::PanelRenderState;

// An object placed by whatever matrices the test gives it.
class FixedAnimation : public AbstractObjectAnimation {
public:
    // The parameters share their names with the members; in the initialiser list the outer name is
    // the member and the inner one the parameter. The object passed here should be the one the
    // control gets, as Placed() does.
    FixedAnimation(const TimelineObjectPtr& object, const project::ProjectPtr& project,
                   const KtMatrix44_32f& world, const KtMatrix44_32f& parent, int dimensions)
        : AbstractObjectAnimation(object, project), world(world), parent(parent), dimensions(dimensions) {}
    bool IsActive() const override { return true; }
    // Decides whether the control sees a camera: objects with 0 dimensions are treated as flat and
    // get none, while the perspective test passes 1 to have Control::Camera() return the pane's.
    int Dimensions() const override { return dimensions; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    KtMatrix44_32f ParentTransformation() const override { return parent; }
    // Returns the same matrix as WorldTransformation, so changing the world member changes both.
    // The parent matrix is separate and can be singular or not on its own.
    KtMatrix44_32f Transformation() const override { return world; }
    KtMatrix44_32f WorldTransformation() const override { return world; }
    int Time() const override { return 0; }

    // Public and not const, so a test can replace the placement after the control was built, as
    // the axis test does.
    KtMatrix44_32f world;
    KtMatrix44_32f parent;
    int dimensions;
};

// Passes a ready-made animation on to Control. The controls from On() take the constructor without
// one and so follow their layer's real placement.
class PlacedControl : public Control {
public:
    PlacedControl(ControlManager* manager, const TimelineObjectPtr& object,
                  const AbstractObjectAnimationPtr& animation)
        : Control(manager, object, animation, ControlPlain, 6) {}
};

// Fixes the exception type to std::runtime_error, which the singular placements throw, unlike the
// std::domain_error of the view model's lookups.
std::string ErrorText(const std::function<void()>& call) {
    return ErrorOf<std::runtime_error>(call);
}

// The tolerance applies per axis, so the accepted region is a square around b and not a circle.
bool Close(const KtPoint2_32f& a, const KtPoint2_32f& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// A single pane at position 0 with a view of the shot's size, shown in a 400 x 300 widget. Widget
// and canvas pixels therefore need not agree, and the conversions between them have something to
// do.
class ControlGeometryTest : public ::testing::Test, public ShotFixture {
protected:
    ControlGeometryTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        // Square pixels make the starting point known; the round trip test changes the aspect per
        // view.
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        viewModel->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
        viewModel->SetViewportSize(400, 300);
        manager = std::make_unique<ControlManager>(viewModel);
    }
    std::shared_ptr<Control> On(const project::LayerPtr& layer) {
        return std::make_shared<Control>(manager.get(), TimelineObject::Create(layer), ControlPlain, 6);
    }
    // The grade layer only lends its identity to the timeline object. Where the control sits comes
    // entirely from the two matrices, so a test can give it placements that a layer would hardly
    // have.
    std::shared_ptr<Control> Placed(const KtMatrix44_32f& world, const KtMatrix44_32f& parent,
                                    int dimensions = 0) {
        const TimelineObjectPtr object = TimelineObject::Create(project::LayerPtr(grade));
        return std::make_shared<PlacedControl>(
            manager.get(), object,
            std::make_shared<FixedAnimation>(object, project, world, parent, dimensions));
    }
    // A local point of the control's object in widget pixels.
    static KtPoint2_32f LocalToWidget(const Control& control, const KtPoint2_32f& local) {
        // The forward direction of the round trip: the local point is put on the object's z = 0
        // plane, moved to the world and then projected to the widget. ViewToTimelineObject goes
        // the other way.
        return control.WorldToWidget(
            kcore::matl::TransformPoint3(control.WorldTransformation(), KtPoint3_32f(local.x, local.y, 0)));
    }

    std::shared_ptr<CompositionViewModel> viewModel;
    // Controls hold this manager as a raw pointer, so it must outlive them. Locals of a test and
    // members of a derived fixture are destroyed before it, and it goes before the view model,
    // which is declared above it.
    std::unique_ptr<ControlManager> manager;
};

TEST_F(ControlGeometryTest, PanePointsFindTheLayersPlaneAndComeBack) {
    // The turn mixes x and y, so a conversion that scales or pans along the wrong axis cannot
    // cancel itself out on the way back.
    grade->Animation().SetStaticValue(project::keys::kRotationZ, 30.0f);
    const auto control = On(grade);
    const struct {
        double zoom;
        KtPoint2_32f pan;
        project::PAR aspect;
    } views[] = {{1.0, {0, 0}, project::PAR_Square},
                 {0.5, {10, -20}, project::PAR_Square},
                 {2.0, {-30, 5}, project::PAR_Anamorphic2to1}};
    for (const auto& v : views) {
        viewModel->ViewState().textureScale = v.zoom;
        viewModel->ViewState().texturePosition = v.pan;
        shot->Settings().SetPixelAspectRatio(v.aspect);
        for (const KtPoint2_32f local :
             {KtPoint2_32f(40, 30), KtPoint2_32f(300, 170), KtPoint2_32f(160, 90)}) {
            const KtPoint2_32f widget = LocalToWidget(*control, local);
            // Starts outside the tested points, so a call that returned true without writing its
            // result would fail the comparison.
            KtPoint2_32f found(-1, -1);
            // The mouse delivers whole pixels, so the exact widget point is rounded before going
            // back. The allowed error grows as the zoom shrinks: 2.01 local units at zoom 0.5,
            // 1.01 at 1 and 0.51 at 2.
            ASSERT_TRUE(
                control->ViewToTimelineObject(int(std::lround(widget.x)), int(std::lround(widget.y)), found));
            // Within the pixel the widget point was rounded to, at the zoom.
            EXPECT_TRUE(Close(found, local, float(1.0 / v.zoom) + 0.01f))
                << v.zoom << ": " << found.x << ", " << found.y << " for " << local.x << ", " << local.y;
        }
        // Centred coordinates have their origin in the middle of the layer, at (160, 90) in local
        // ones, and do not depend on the view, which is why they are checked again under each
        // zoom, pan and aspect.
        EXPECT_EQ(control->ToCentred({160, 90}), KtPoint2_32f(0, 0)) << "the layer's centre";
        EXPECT_EQ(control->FromCentred({0, 0}), KtPoint2_32f(160, 90));
        // Mirrors y within the pane's height of 300, so 10 becomes 290, and leaves x alone. The
        // drawing test uses it to move between widget rows, counted from the top, and GL rows,
        // counted from the bottom.
        EXPECT_EQ(control->FlipY({5, 10}), KtPoint2_32f(5, 290));
    }
    // Widget to canvas: the pane's centre is the canvas's, pan aside.
    viewModel->ViewState().texturePosition = {0, 0};
    // Zoom 2 and the 2:1 aspect are still set from the last loop pass; only the pan was reset. The
    // centre maps to the centre regardless of both.
    const KtPoint2_32f middle = control->WidgetToCanvas(200, 150);
    EXPECT_NEAR(middle.x, shot->Width() / 2.0f, 0.5f);
    EXPECT_NEAR(middle.y, shot->Height() / 2.0f, 0.5f);
}

TEST_F(ControlGeometryTest, SingularPlacementsThrowTheirTextsAndAxesKeepTheLastGoodOne) {
    // A zero scale in x flattens the object onto a plane and makes the determinant 0, so there is
    // no inverse. It is used for both the world and the parent matrix.
    const auto flatX = KtMatrix44_32f::Scaling(0, 1, 1);
    const auto control = Placed(flatX, flatX);
    // Alignment 0 takes the axes from the object's own placement; the loop further down covers 1
    // and 2. No usable axis has been seen yet, so AxisX falls back to (1, 0, 0).
    viewModel->ViewState().options.alignment = 0;
    EXPECT_EQ(control->AxisX(), KtVector3_32f(1, 0, 0)) << "the first axis is the unit axis";
    // Flat in depth: the plane is still found, but there is no way back from it.
    const auto flatZ = Placed(KtMatrix44_32f::Scaling(1, 1, 0), KtMatrix44_32f());
    EXPECT_EQ(ErrorText([&] {
                  flatZ->WorldToLocal({0, 0, 0});
              }),
              "You are trying to invert a matrix that is not invertible, WorldToLocal.");
    // A marker value: the result argument must stay as it was when the call throws.
    KtPoint2_32f untouched(7, 7);
    EXPECT_EQ(ErrorText([&] { flatZ->ViewToTimelineObject(200, 150, untouched); }),
              "You are trying to invert a matrix that is not invertible, ViewToTimelineObject.");
    EXPECT_EQ(untouched, KtPoint2_32f(7, 7));
    // A drag from (10, 10) to (20, 20). The press has to come first, since the pan is measured
    // from it.
    MouseState state;
    state.Press(10, 10, Qt::LeftButton, Qt::NoModifier);
    state.Move(20, 20, Qt::NoModifier);
    EXPECT_EQ(ErrorText([&] {
                  control->ViewAlignedLocalPan(state, {0, 0, 0});
              }),
              "You are trying to invert a matrix that is not invertible, ViewAlignedLocalPan.");
    EXPECT_EQ(ErrorText([&] { control->ViewAlignedLocalPan2D(state); }),
              "You are trying to invert a matrix that is not invertible, ViewAlignedLocalPan2D.");

    // A good placement is remembered and outlives a degenerate one.
    const auto turned = Placed(KtMatrix44_32f().Rotate(0, 0, 1, float(M_PI / 2)), KtMatrix44_32f());
    // A quarter turn about z takes x onto the y axis. The absolute value leaves the sign open, so
    // the check does not depend on the rotation's direction.
    const KtVector3_32f y = turned->AxisX();
    EXPECT_NEAR(std::fabs(y.y), 1.0f, 1e-5f) << "x turned onto y";
    EXPECT_NEAR(y.x, 0.0f, 1e-5f);
    // The cast holds because Placed() gives the control a FixedAnimation. The placement turns
    // singular only after AxisX has returned a good axis, and the next call must give back exactly
    // that one, not the unit axis of a new control.
    static_cast<FixedAnimation&>(*turned->Animation()).world = flatX;
    EXPECT_EQ(turned->AxisX(), y);
    // World alignment ignores the placement; view alignment of a flat object is the unit axis.
    for (const int alignment : {1, 2}) {
        viewModel->ViewState().options.alignment = alignment;
        EXPECT_EQ(turned->AxisX(), KtVector3_32f(1, 0, 0)) << alignment;
        EXPECT_EQ(turned->AxisZ(), KtVector3_32f(0, 0, 1)) << alignment;
    }
    // Back to the object's own axes; under 1 or 2 the check on the grade layer would pass whatever
    // its placement.
    viewModel->ViewState().options.alignment = 0;
    EXPECT_EQ(On(grade)->AxisZ(), KtVector3_32f(0, 0, 1)) << "the normal of an unturned layer";
}

TEST_F(ControlGeometryTest, ScreenSizedPointsAndFlatPans) {
    const auto control = Placed(KtMatrix44_32f(), KtMatrix44_32f());
    viewModel->ViewState().textureScale = 1.0;
    // The arguments are a world point, a direction and a number of pixels. Ten pixels on both pane
    // axes have a diagonal of sqrt(10² + 10²), about 14.14, and at zoom 1 with an identity
    // placement that is also the length in world units.
    const KtPoint3_32f ahead = control->ScreenSizedPoint({0, 0, 0}, {1, 0, 0}, 10);
    const KtPoint3_32f behind = control->ScreenSizedPoint({0, 0, 0}, {1, 0, 0}, -10);
    EXPECT_NEAR(ahead.x, 10.0f * std::sqrt(2.0f), 0.01f) << "ten pixels along both pane axes";
    EXPECT_NEAR(behind.x, -ahead.x, 0.01f) << "a negative count points against the direction";
    viewModel->ViewState().textureScale = 0.5;
    // Expected is 2 x 14.14, about 28.28. This call points along y and the first along x, so the
    // length is also shown not to depend on the direction.
    EXPECT_NEAR(control->ScreenSizedPoint({0, 0, 0}, {0, 1, 0}, 10).y, 2.0f * ahead.x, 0.02f)
        << "the same pixels cover twice the world at half the zoom";

    // Back to one world unit per widget pixel, so the expected pans can be read straight from the
    // mouse positions: (110 - 100, 104 - 100) gives (10, -4).
    viewModel->ViewState().textureScale = 1.0;
    MouseState state;
    state.Press(100, 100, Qt::LeftButton, Qt::NoModifier);
    state.Move(110, 104, Qt::NoModifier);
    const KtVector3_32f pan = control->ViewAlignedLocalPan(state, {0, 0, 0});
    EXPECT_NEAR(pan.x, 10.0f, 1e-3f);
    EXPECT_NEAR(pan.y, -4.0f, 1e-3f) << "pane y grows downwards, world y upwards";
    // The variant without a reference point agrees with the other one here, because depth does not
    // change the pan in a flat view.
    const auto flat = control->ViewAlignedLocalPan2D(state);
    EXPECT_NEAR(flat.x, 10.0f, 1e-3f);
    EXPECT_NEAR(flat.y, -4.0f, 1e-3f);

    // No camera for flat objects, nor in a shot without a camera view: everything is in front.
    EXPECT_EQ(control->Camera(), nullptr);
    // The points lie far out on both sides of the z = 0 plane, so clipping against a camera by
    // mistake would move one of them or return false.
    KtPoint3_32f a(0, 0, 1000), b(0, 0, -1000);
    EXPECT_TRUE(control->ClipToNearPlane(a, b));
    EXPECT_EQ(a, KtPoint3_32f(0, 0, 1000));
    EXPECT_TRUE(control->IsInFrontOfCamera({0, 0, 5000}));
}

TEST_F(ControlGeometryTest, InAPerspectivePaneFarObjectsPanFurtherAndTheCameraClips) {
    viewModel->ViewState().type = PanelState::ViewPerspective;
    // The camera stands at z = 500 and looks at the origin, so larger z values lie behind it. The
    // depths below are chosen around that 500.
    viewModel->Camera() =
        glaro::GlaroCamera::Create(KtPoint3_32f(0, 0, 500), KtPoint3_32f(), KtPoint3_32f(), 1.0f, 10000.0f,
                                   float(shot->Width()) / float(shot->Height()), float(M_PI / 3),
                                   unsigned(shot->Width()), unsigned(shot->Height()), 1.0f);
    const auto control = Placed(KtMatrix44_32f(), KtMatrix44_32f(), 1);
    ASSERT_EQ(control->Camera(), viewModel->Camera());
    // The same ten pixel drag at two depths. The origin is 500 from the camera and z = -500 is
    // 1000 away, so the second pan must be twice as long.
    const KtVector3_32f near = control->ViewAlignedLocalPan(200, 150, 210, 150, {0, 0, 0});
    const KtVector3_32f far = control->ViewAlignedLocalPan(200, 150, 210, 150, {0, 0, -500});
    // A fatal check, because the ratio below divides by this value.
    ASSERT_GT(std::fabs(near.x), 0.01f);
    EXPECT_NEAR(far.x / near.x, 2.0f, 0.05f) << "twice as far from the camera";

    EXPECT_FALSE(control->IsInFrontOfCamera({0, 0, 800})) << "behind the camera";
    EXPECT_TRUE(control->IsInFrontOfCamera({0, 0, 0}));
    // The segment starts in front of the camera and ends 300 behind it. ClipToNearPlane changes
    // its arguments in place and returns whether some of the segment is left to draw.
    KtPoint3_32f a(0, 0, 0), b(0, 0, 800);
    EXPECT_TRUE(control->ClipToNearPlane(a, b));
    EXPECT_LT(b.z, 500.0f) << "the end behind the camera is pulled in front";
    KtPoint3_32f c(0, 0, 700), d(0, 0, 800);
    EXPECT_FALSE(control->ClipToNearPlane(c, d)) << "wholly behind";
}

// Adds a tracking outline on the asset layer. Positions are given from the layer's centre: the
// feature area covers -10 to 10 on both axes, and the search area covers x 20 to 60 and y -20 to
// 20, leaving a gap between them.
class TrackingOutlineTest : public ControlGeometryTest {
protected:
    TrackingOutlineTest() {
        primary = tracker->PrimaryTrackingPoint();
        primary->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(0, 0));
        primary->Animation().SetStaticValue(project::keys::kFeatureDimensions, KtPoint2_32f(20, 20));
        // Relative to the feature and not to the layer. With the feature at (0, 0) the two look
        // the same; the hit test tells them apart by moving the feature.
        primary->Animation().SetStaticValue(project::keys::kSearchPosition, KtPoint2_32f(40, 0));
        primary->Animation().SetStaticValue(project::keys::kSearchDimensions, KtPoint2_32f(40, 40));
        outline = std::make_shared<Tracking2DOutlineControl>(TimelineObject::Create(project::LayerPtr(asset)),
                                                             manager.get(), primary);
    }
    // A point given from the layer's centre, in widget pixels.
    KtPoint2_32f Widget(const KtPoint2_32f& centred) const {
        // Goes from centred to local to widget coordinates through the outline's own conversions,
        // so the expected points follow its layer's placement.
        return LocalToWidget(*outline, outline->FromCentred(centred));
    }
    bool InsideAt(const KtPoint2_32f& centred) {
        const KtPoint2_32f w = Widget(centred);
        // IsInside takes whole pixels, so the test points keep several units away from the edges,
        // where rounding could change the answer.
        return outline->IsInside(int(std::lround(w.x)), int(std::lround(w.y)));
    }

    project::TrackingPointPtr primary;
    std::shared_ptr<Tracking2DOutlineControl> outline;
};

TEST_F(TrackingOutlineTest, EitherAreaTakesTheClick) {
    EXPECT_EQ(outline->Type(), 40);
    EXPECT_EQ(outline->Order(), 6);
    EXPECT_EQ(outline->Settings().SelectViews, QSet<int>{0});
    EXPECT_EQ(outline->Settings().RenderViews, QSet<int>{0});
    EXPECT_TRUE(InsideAt({0, 0})) << "the feature, which the search area does not cover";
    EXPECT_TRUE(InsideAt({40, 10})) << "the search area alone";
    // x = 15 lies past the feature's edge at 10 and before the search area's at 20. A hit test
    // using one box around both areas would wrongly accept it.
    EXPECT_FALSE(InsideAt({15, 0})) << "between the two";
    EXPECT_FALSE(InsideAt({-20, 0}));
    EXPECT_FALSE(InsideAt({30, 30}));
    // Moving the feature takes the search area along.
    primary->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(-60, 0));
    // With the feature at -60, the search centre moves to -60 + 40 = -20, so the area covers x -40
    // to 0. The point (40, 10), a hit before the move, is now outside.
    EXPECT_TRUE(InsideAt({-20, 10}));
    EXPECT_TRUE(InsideAt({-60, 0}));
    EXPECT_FALSE(InsideAt({40, 10}));
}

TEST_F(TrackingOutlineTest, DrawsBothOutlinesOnlyWhileSelected) {
    // The outline's corners are where the hit test finds them.
    const LineBatch feature = outline->FeatureOutline();
    const LineBatch search = outline->SearchOutline();
    // Fatal, because the corner checks and the midpoints below index four vertices.
    ASSERT_EQ(feature.VertexCount(), 4);
    ASSERT_EQ(search.VertexCount(), 4);
    // The vertices are in GL coordinates with y growing upwards, so FlipY brings them to widget
    // coordinates first. Vertices 0 and 2 are opposite corners, which together fix an outline's
    // position and size.
    EXPECT_TRUE(Close(outline->FlipY(feature.Vertex(0)), Widget({-10, -10}), 0.01f));
    EXPECT_TRUE(Close(outline->FlipY(search.Vertex(2)), Widget({60, 20}), 0.01f));

    // The same size as the viewport set in the fixture, so a vertex position is also the position
    // of its pixel in the bytes read back.
    PaneHarness pane(400, 300);
    // Draws one frame with the outline selected or not and returns its pixels. The frame is
    // cleared to transparent black first, so a pixel nothing was drawn on reads as four zeros.
    // Four bytes per pixel also keep the rows aligned, and glReadPixels adds no padding.
    const auto drawn = [&](bool selected) {
        outline->Select(selected);
        std::vector<unsigned char> bytes(400 * 300 * 4);
        pane.Draw([&](unsigned) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            outline->HandleRender();
            glReadPixels(0, 0, 400, 300, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        });
        return bytes;
    };
    const auto at = [](const std::vector<unsigned char>& bytes, const KtPoint2_32f& gl) {
        // Rows run from the bottom up, as glReadPixels delivers them, so the point must be in GL
        // coordinates. For (200, 150) the offset is 4 * (150 * 400 + 200) = 240800.
        const unsigned char* p = &bytes[std::size_t(4 * (int(gl.y) * 400 + int(gl.x)))];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const auto midpoint = [](const LineBatch& lines, int i) {
        // The modulo closes the loop: edge 3 runs from vertex 3 back to vertex 0. Midpoints stay
        // clear of the corners, where two edges meet.
        const KtPoint2_32f a = lines.Vertex(i), b = lines.Vertex((i + 1) % 4);
        return KtPoint2_32f((a.x + b.x) / 2, (a.y + b.y) / 2);
    };
    const std::vector<unsigned char> shown = drawn(true);
    // On the line centres: green dominates on the search outline, red on the feature's.
    for (int i = 0; i < 4; ++i) {
        const std::vector<int> s = at(shown, midpoint(search, i));
        EXPECT_GT(s[1], 100) << "search edge " << i;
        EXPECT_GT(s[1], s[0]) << "search edge " << i;
        const std::vector<int> f = at(shown, midpoint(feature, i));
        EXPECT_GT(f[0], 100) << "feature edge " << i;
        EXPECT_GT(f[0], f[1]) << "feature edge " << i;
    }
    // The centre of the feature, flipped into GL rows. It must still have the clear colour, alpha
    // included, so a faint fill would be caught as well.
    const KtPoint2_32f inside = outline->FlipY(Widget({0, 0}));
    EXPECT_EQ(at(shown, inside), (std::vector<int>{0, 0, 0, 0})) << "outlines only";
    const std::vector<unsigned char> hidden = drawn(false);
    EXPECT_EQ(at(hidden, midpoint(search, 0)), (std::vector<int>{0, 0, 0, 0})) << "nothing while unselected";
    // Runs after the checks, so the image is written just when something failed. The QImage only
    // wraps the bytes of shown, which stay alive here; mirrored() makes a copy with the rows
    // turned top down.
    if (HasFailure())
        PaneHarness::Save(QImage(shown.data(), 400, 300, QImage::Format_RGBA8888).mirrored(),
                          "tracking-outline");
}

} // namespace

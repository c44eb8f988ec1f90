// Camera and light controls in a composite-shot pane that looks through its own perspective camera
// (and in the flat view), with the shot's active camera layer, a second camera and one light of each
// type: what each shows by view and type, the glyph's constant size and near-plane rules, and the
// reach and target drags checked by undoing.

#include "ManipulatorFixture.h"

#include <composition/ProjectToViewport.h>
#include <viewer/CameraLightControls.h>
#include <viewer/ControlFactory.h>
#include <viewer/QuaternionMath.h>
#include <viewer/TransformControls.h>

#include <glaro/GlaroCamera.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/PropertyKeys.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace viewertest;
using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using project::LightLayer;

// Builds camera and light controls over a small shot and checks their child handles, projected
// geometry, drawn pixels and drags. The fixture places the lights at the origin and the second
// camera beside them, with the eye on the z axis, so expected positions follow from simple
// coordinates. Tests set the view type and the selection before they make a control, or refresh it
// afterwards, because the children depend on both. Drag tests put their controls into the shared
// manager and read the results from the layers' static values and the undo stack.
QPoint Rounded(const KtPoint2_32f& p) {
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

class CameraLightTest : public ManipulatorFixture {
protected:
    CameraLightTest() {
        second = project::CameraLayer::Create(L"Second", 0.0f, 1000.0f, 1000.0f, 10.0f);
        AddLayer(second);
        for (const LightLayer::LightType type :
             {LightLayer::Ambient, LightLayer::Point, LightLayer::Spot, LightLayer::Directional}) {
            const project::LightLayerPtr light = LightLayer::Create(L"Light", type);
            // The reach test projects (0, 0, 0) for the depth and measures its distance from
            // there, so it needs the point light exactly here.
            light->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
            AddLayer(light);
            lights.push_back(light);
        }
        // This covers the layers present now; a layer that a test creates later has to set its own
        // end frame.
        for (const project::LayerPtr& each : shot->Layers())
            each->SetEndFrame(250);
        second->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(100, 0, 0));
        LookFrom(800);
    }
    // Puts the eye at (0, 0, z), looking down the negative z axis. From 800 a layer at the origin
    // is 800 units away, one at z = -1500 is 2300 away, and one at z = 800 coincides with the eye.
    void LookFrom(float z) {
        viewModel->ViewState().type = PanelState::ViewPerspective;
        viewModel->Camera() = glaro::GlaroCamera::Create(
            KtPoint3_32f(0, 0, z), KtPoint3_32f(), KtPoint3_32f(), 1.0f, 100000.0f,
            float(kWidth) / float(kHeight), float(M_PI / 3), unsigned(kWidth), unsigned(kHeight), 1.0f);
    }
    const project::LightLayerPtr& Light(LightLayer::LightType type) const {
        // Works as long as the enum runs from 1 in the order of the constructor's list: a value of
        // 2 reads lights[1], the second light made.
        return lights[std::size_t(type - 1)];
    }
    ControlPtr Make(int type, const project::LayerPtr& of) {
        return Add(CreateControlOfType(type, ObjectOf(of), manager.get()));
    }
    static std::vector<int> Types(const ControlPtr& control) { return Types(*control); }
    // Lists direct children only, in order, so the comparisons also fix the order of the handles.
    // Deeper levels are checked by calling it again on a child.
    static std::vector<int> Types(const Control& control) {
        std::vector<int> types;
        for (const ControlPtr& child : control.Children())
            types.push_back(child->Type());
        return types;
    }
    // The projected height of the camera glyph's body in pixels.
    static float BodyHeight(const CameraLayerControl& control) {
        const LineBatch body = control.BuildCameraBody();
        float low = 1e9f, high = -1e9f;
        // Vertices 0 to 23 are the ends of the twelve box edges; the lens rings are left out. The
        // batch must hold at least 24 vertices, so call this only while the glyph is in front of
        // the viewer: when it reaches behind, the body comes back empty.
        for (int i = 0; i < 24; ++i) {
            low = std::min(low, body.Vertex(i).y);
            high = std::max(high, body.Vertex(i).y);
        }
        return high - low;
    }

    project::CameraLayerPtr second;
    std::vector<project::LightLayerPtr> lights;
};

// --- cameras

using CameraLayerControlTest = CameraLightTest;

// The active camera's glyph is hidden in the 2D view and the active-camera view, and comes back in
// the perspective view, where the eye is elsewhere. Selecting it does not bring it back, as the
// first case shows. A shown camera has an origin; the arrows are added when it is selected.
TEST_F(CameraLayerControlTest, APaneNeverShowsTheCameraItLooksThrough) {
    ASSERT_EQ(viewModel->ActiveCamera(), project::LayerPtr(camera));
    const struct {
        PanelState::ViewType view;
        project::CameraLayerPtr layer;
        bool selected;
        bool shown;
        std::vector<int> children;
    } cases[] = {
        {PanelState::View2D, camera, true, false, {}},
        {PanelState::ViewActiveCamera, camera, false, false, {}},
        {PanelState::View2D, second, false, true, {}},
        {PanelState::View2D, second, true, true, {ControlOrigin, ControlArrowGroup}},
        {PanelState::ViewPerspective, camera, false, true, {ControlOrigin}},
        {PanelState::ViewTop, second, true, true, {ControlOrigin, ControlArrowGroup}},
    };
    for (const auto& c : cases) {
        viewModel->ViewState().type = c.view;
        Select(c.selected ? ui::viewer::AbstractViewModel::SelectionByType{{common::DataTypeCameraLayer,
                                                                            {c.layer->ID()}}}
                          : ui::viewer::AbstractViewModel::SelectionByType{});
        CameraLayerControl control(ObjectOf(c.layer), manager.get());
        EXPECT_EQ(control.IsShown(), c.shown) << c.view << " " << c.selected;
        EXPECT_EQ(Types(control), c.children) << c.view << " " << c.selected;
    }
    // The last case left the top view and a selected second camera in place, so this control has
    // handles, yet its own hit test still says no.
    CameraLayerControl control(ObjectOf(second), manager.get());
    EXPECT_EQ(control.Type(), 30);
    EXPECT_EQ(control.Settings().RenderViews, (QSet<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(control.IsInside(360, 288)) << "moved through its children only";
}

TEST_F(CameraLayerControlTest, WithoutAnActiveCameraNothingSpatialIsUsable) {
    // Both cameras have to start after the current frame; moving just the first would leave the
    // second free to become the active one.
    camera->SetStartFrame(100);
    second->SetStartFrame(100);
    ASSERT_FALSE(viewModel->ActiveCamera());
    // Selected, so that an inactive control or an empty picture cannot be put down to the
    // selection.
    Select({{common::DataTypeCameraLayer, {second->ID()}},
            {common::DataTypeLightLayer, {Light(LightLayer::Point)->ID()}}});
    const ControlPtr cameraControl = Make(ControlCameraLayer, second);
    const ControlPtr lightControl = Make(ControlLightLayer, Light(LightLayer::Point));
    EXPECT_FALSE(cameraControl->IsActive());
    EXPECT_FALSE(lightControl->IsActive());
    const Picture picture = Draw([&] { manager->Render(); });
    for (int y = 0; y < kHeight; y += 4)
        for (int x = 0; x < kWidth; x += 4)
            ASSERT_TRUE(Near(picture.At(float(x), float(y)), 0, 0, 0, 0)) << x << "," << y;
    EXPECT_FALSE(manager->ControlAt(360, 288));
}

TEST_F(CameraLayerControlTest, TheGlyphKeepsItsSizeAndGoesWhenItReachesBehindTheViewer) {
    second->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
    const auto control = std::make_shared<CameraLayerControl>(ObjectOf(second), manager.get());
    const LineBatch body = control->BuildCameraBody();
    // Two vertices for each line: 12 + 38 + 2 + 4 = 56 lines, so 112 vertices.
    EXPECT_EQ(body.VertexCount(), 2 * (12 + 19 * 2 + 2 + 4)) << "box, two lens rings and four joins";
    const float near = BodyHeight(*control);
    // Rules out a collapsed glyph, whose zero heights would pass the comparison below.
    EXPECT_GT(near, 5.0f);
    // The distance goes from 800 to 2300 units. A glyph of fixed world size would shrink to about
    // 35 percent of its height, well outside the one-pixel tolerance.
    second->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, -1500));
    EXPECT_NEAR(BodyHeight(*control), near, 1.0f) << "further away, the same size on screen";

    // Partly behind the viewer: no body, but the clipped frustum stays.
    second->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 800));
    EXPECT_EQ(control->BuildCameraBody().VertexCount(), 0);
    const LineBatch frustum = control->BuildFrustum();
    EXPECT_GT(frustum.VertexCount(), 0);
    // Clipping has to shorten or drop whole lines; an odd count would pair the end of one line
    // with the start of another.
    EXPECT_EQ(frustum.VertexCount() % 2, 0);
}

TEST_F(CameraLayerControlTest, SelectedInHighlightWithItsFrustumUnselectedTheBodyInWhite) {
    const auto control = Add(std::make_shared<CameraLayerControl>(ObjectOf(second), manager.get()));
    const LineBatch body = control->BuildCameraBody();
    const KtPoint2_32f a = body.Vertex(0), b = body.Vertex(1);
    const KtPoint2_32f mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const Picture unselected = Draw([&] { control->HandleRender(); });
    const std::vector<int> white = unselected.At(mid.x, mid.y);
    EXPECT_GT(white[0], 60);
    EXPECT_NEAR(white[0], white[2], 12) << "translucent white";
    const LineBatch frustum = control->BuildFrustum();
    ASSERT_GT(frustum.VertexCount(), 0);

    Select({{common::DataTypeCameraLayer, {second->ID()}}});
    // The control was made before the selection changed, so it is brought up to date first; the
    // assertion then separates a stale state from a wrong colour.
    control->Refresh();
    ASSERT_TRUE(control->IsSelected());
    const Picture selected = Draw([&] { control->HandleRender(); });
    const std::vector<int> lit = selected.At(mid.x, mid.y);
    EXPECT_GT(lit[2], lit[0] + 30) << "highlight blue";
    int frustumPixels = 0, unselectedPixels = 0;
    for (int i = 0; i + 1 < frustum.VertexCount(); i += 2) {
        const KtPoint2_32f p = frustum.Vertex(i), q = frustum.Vertex(i + 1);
        // Only the middle part of each line is sampled, from 0.3 up to about 0.8 of its length,
        // which keeps away from the corners where lines meet.
        for (float t = 0.3f; t < 0.8f; t += 0.1f) {
            const float x = p.x + (q.x - p.x) * t, y = p.y + (q.y - p.y) * t;
            frustumPixels += selected.At(x, y)[2] > 40;
            unselectedPixels += unselected.At(x, y)[2] > 40;
        }
    }
    EXPECT_GT(frustumPixels, 0) << "the frustum, selected only";
    // Less rather than zero, because the unselected body may cross some of the same sample points.
    EXPECT_LT(unselectedPixels, frustumPixels);
    if (HasFailure()) {
        unselected.SaveAs("camera-unselected");
        selected.SaveAs("camera-selected");
    }
}

// --- lights

using LightLayerControlTest = CameraLightTest;

TEST_F(LightLayerControlTest, EachTypeBuildsItsOwnHandles) {
    const project::LightLayerPtr spot = Light(LightLayer::Spot);
    QList<kcore::KtID> ids;
    for (const auto& l : lights)
        ids << l->ID();
    Select({{common::DataTypeLightLayer, ids}});
    EXPECT_TRUE(Types(Make(ControlLightLayer, Light(LightLayer::Ambient))).empty());

    const ControlPtr point = Make(ControlLightLayer, Light(LightLayer::Point));
    ASSERT_EQ(Types(point), std::vector<int>{ControlLightGroup});
    // The point light's handles sit one level down, inside a group, while the directional light
    // below holds its handles directly.
    EXPECT_EQ(Types(point->Children()[0]),
              (std::vector<int>{ControlOrigin, ControlPointLightReach, ControlArrowGroup}));
    EXPECT_EQ(static_cast<OriginControl&>(*point->Children()[0]->Children()[0]).Icon(), LightOmni);

    const ControlPtr directional = Make(ControlLightLayer, Light(LightLayer::Directional));
    EXPECT_EQ(Types(directional), (std::vector<int>{ControlOrigin, ControlArrowGroup}));
    EXPECT_EQ(static_cast<OriginControl&>(*directional->Children()[0]).Icon(), LightParallel);

    const ControlPtr spotControl = Make(ControlLightLayer, spot);
    ASSERT_EQ(Types(spotControl), std::vector<int>{ControlSpotLight});
    EXPECT_EQ(Types(spotControl->Children()[0]), (std::vector<int>{ControlOrigin, ControlArrowGroup}));
    spot->SetAutoOrientation(project::AutoOrient::TowardsTarget);
    spotControl->Update();
    EXPECT_EQ(Types(spotControl->Children()[0]),
              (std::vector<int>{ControlOrigin, ControlArrowGroup, ControlSpotLightTarget}));

    // A type change reaches the screen at the next update.
    Light(LightLayer::Point)->SetLightSourceType(LightLayer::Spot);
    point->NotifyDataChanged(common::DataFieldLightType);
    EXPECT_EQ(Types(point), std::vector<int>{ControlSpotLight});
}

// The full angle counts up to 179.9 degrees and no further: 90 gives a half angle of 45, while 180
// and 250 both give 89.95. At a half angle of 90 degrees the cone would open into a flat plane.
TEST_F(LightLayerControlTest, TheSpotConeIsDrawnAtMostNearlyAHalfTurnWide) {
    const project::LightLayerPtr spot = Light(LightLayer::Spot);
    SpotLightControl control(ObjectOf(spot), manager.get());
    const struct { float angle, half; } cases[] = {{90, 45}, {179.9f, 89.95f}, {180, 89.95f}, {250, 89.95f}};
    for (const auto& c : cases) {
        spot->Animation().SetStaticValue(project::keys::kSpotlightAngle, c.angle);
        EXPECT_NEAR(RadiansToDegrees(control.HalfAngle()), c.half, 1e-3f) << c.angle;
    }
    spot->Animation().SetStaticValue(project::keys::kSpotlightAngle, 60.0f);
    const KtPoint3_32f p = control.WorldPosition();
    EXPECT_EQ(control.BuildConeCircle(control.ScreenSizedPoint(p, control.Direction(), 40)).VertexCount(),
              150);
    EXPECT_EQ(control.BuildConeLines(control.ScreenSizedPoint(p, control.Direction(), 40)).VertexCount(), 8);
}

TEST_F(LightLayerControlTest, AReachDragMovesEveryPointLightByTheSameAmount) {
    const project::LightLayerPtr first = Light(LightLayer::Point);
    const project::LightLayerPtr other = LightLayer::Create(L"Other", LightLayer::Point);
    other->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(-200, 0, 0));
    other->SetEndFrame(250);
    AddLayer(other);
    first->Animation().SetStaticValue(project::keys::kReach, 150.0f);
    other->Animation().SetStaticValue(project::keys::kReach, 80.0f);
    // Both lights are selected before their controls are made, so both get a reach handle and take
    // part in the drag.
    Select({{common::DataTypeLightLayer, {first->ID(), other->ID()}}});
    Make(ControlLightLayer, first);
    Make(ControlLightLayer, other);
    std::vector<ControlPtr> reaches = manager->ControlsOfType(ControlPointLightReach);
    ASSERT_EQ(reaches.size(), 2u);
    auto& reach =
        static_cast<PointLightReachControl&>(reaches[0]->ID() == first->ID() ? *reaches[0] : *reaches[1]);
    EXPECT_FLOAT_EQ(reach.Reach(), 150.0f);
    const KtPoint2_32f handle = reach.HandlePosition();
    const KtPoint2_32f centre = reach.PositionToWidget();
    EXPECT_GT(handle.x, centre.x + 5) << "to the right of the light on screen";
    EXPECT_NEAR(handle.y, centre.y, 1.0f);

    // Dragged further right: the reach becomes the distance to the pointer at the light's depth.
    const QPoint to = Rounded(KtPoint2_32f(handle.x + 40, handle.y));
    ASSERT_TRUE(Drag({Rounded(handle), to}));
    // Works out the expected point separately: project the light's position to get its depth, then
    // take the pointer back to world space at that depth.
    const KtPoint3_32f under = reach.WidgetToWorld(float(to.x()), float(to.y()), [&] {
        const KtPoint3_32f p(0, 0, 0);
        return oxel::ui::composition::ProjectToViewport(unsigned(kWidth), unsigned(kHeight),
                                                        reach.ClipEyeMatrix(true), p)
            .z;
    }());
    const float expected = std::hypot(under.x, under.y, under.z);
    const float now = Static<float>(first, project::keys::kReach);
    EXPECT_NEAR(now, expected, 2.0f);
    EXPECT_GT(now, 150.0f);
    // The second light gets the difference, not the value: if the first goes from 150 to 190, this
    // one goes from 80 to 120.
    EXPECT_NEAR(Static<float>(other, project::keys::kReach) - 80.0f, now - 150.0f, 1e-2f)
        << "the same change";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit point light reach"));
    Stack().undo();
    EXPECT_FLOAT_EQ(Static<float>(first, project::keys::kReach), 150.0f);
    EXPECT_FLOAT_EQ(Static<float>(other, project::keys::kReach), 80.0f);

    // Onto the light itself: almost nothing.
    ASSERT_TRUE(Drag({Rounded(reach.HandlePosition()), Rounded(centre)}));
    EXPECT_LT(Static<float>(first, project::keys::kReach), 3.0f);
}

TEST_F(LightLayerControlTest, TheTargetFollowsThePointerAtItsOwnDepth) {
    const project::LightLayerPtr spot = Light(LightLayer::Spot);
    spot->SetAutoOrientation(project::AutoOrient::TowardsTarget);
    spot->Animation().SetStaticValue(project::keys::kTarget, KtPoint3_32f(50, 50, -200));
    const project::LightLayerPtr other = LightLayer::Create(L"Other spot", LightLayer::Spot);
    other->SetAutoOrientation(project::AutoOrient::TowardsTarget);
    other->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
    other->Animation().SetStaticValue(project::keys::kTarget, KtPoint3_32f(-100, 0, 0));
    other->SetEndFrame(250);
    AddLayer(other);
    Select({{common::DataTypeLightLayer, {spot->ID(), other->ID()}}});
    Make(ControlLightLayer, spot);
    Make(ControlLightLayer, other);
    std::vector<ControlPtr> targets = manager->ControlsOfType(ControlSpotLightTarget);
    ASSERT_EQ(targets.size(), 2u);
    auto& target =
        static_cast<SpotLightTargetControl&>(targets[0]->ID() == spot->ID() ? *targets[0] : *targets[1]);
    const KtPoint2_32f at = target.WorldToWidget(target.TargetPosition());
    // Taken before the drag, as the reference for the check that the target moved across the view
    // and not towards the eye or away from it.
    const float depth =
        oxel::ui::composition::ProjectToViewport(unsigned(kWidth), unsigned(kHeight),
                                                 target.ClipEyeMatrix(true), target.TargetPosition())
            .z;
    ASSERT_TRUE(Drag({Rounded(at), Rounded(at) + QPoint(30, -20)}));
    const KtPoint3_32f now = Static<KtPoint3_32f>(spot, project::keys::kTarget);
    const KtPoint2_32f seen = target.WorldToWidget(now);
    EXPECT_NEAR(seen.x, float(Rounded(at).x() + 30), 1.0f);
    EXPECT_NEAR(seen.y, float(Rounded(at).y() - 20), 1.0f);
    EXPECT_NEAR(oxel::ui::composition::ProjectToViewport(unsigned(kWidth), unsigned(kHeight),
                                                         target.ClipEyeMatrix(true), now)
                    .z,
                depth, 1e-4f)
        << "at its own depth";
    const KtPoint3_32f moved = Static<KtPoint3_32f>(other, project::keys::kTarget);
    // Both sides are displacements from the starting points, (50, 50, -200) and (-100, 0, 0). If
    // the first target goes to x = 70, the other must be at x = -80.
    EXPECT_NEAR(moved.x + 100, now.x - 50, 1e-2f) << "the other target moves by the same vector";
    EXPECT_NEAR(moved.y, now.y - 50, 1e-2f);
    EXPECT_NEAR(moved.z, now.z + 200, 1e-2f);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Spot Light Target"));
    Stack().undo();
    EXPECT_EQ(Static<KtPoint3_32f>(spot, project::keys::kTarget), KtPoint3_32f(50, 50, -200));
}

} // namespace

// The arrows, rotation handles and origin icons over a real composite-shot pane: drags through the
// pane's control manager checked by undoing, the screen-sized hit areas, the looks read back from
// a real pane, and the rotation arithmetic they share.

#include "ManipulatorFixture.h"

#include <viewer/ControlFactory.h>
#include <viewer/QuaternionMath.h>
#include <viewer/TransformControls.h>

#include <glaro/GlaroCamera.h>
#include <project/PropertyKeys.h>

#include <cmath>

namespace {

using namespace viewertest;
using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Puts the transform controls over a pane and compares their projected geometry, the layers'
// stored properties, the undo stack and rendered pixels with figures worked out by hand. The
// fixture constructors first set a position and a selection; a test may then call Spatial, which
// makes the layer 3D, swaps the camera and resets the position, before it creates its controls.
// Mouse points come from the controls' own projection, rounded to whole pixels, which is why
// results carry tolerances. Control lengths are counted in diagonal pixel steps, so kRoot2 turns
// them into pane pixels.
constexpr float kRoot2 = 1.41421356f;

// Mouse events carry whole pixels while projections are fractional. Rounding to the nearest keeps
// the error within half a pixel on each axis, where a plain int cast could lose almost a whole
// one.
QPoint Rounded(const KtPoint2_32f& p) {
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

float Distance(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A layer placed in 3D in front of the pane's own camera, which looks down -z from z = 1000
// (orthographic, the Front view) or z = 800 (perspective).
class SpatialPane : public ManipulatorFixture {
protected:
    // Call it before placing the layer anywhere else, because it moves the layer back to the world
    // origin and so discards a position set by a fixture's constructor.
    void Spatial(PanelState::ViewType view) {
        layer->SetDimensions(project::LayerDimensions::Plane3D);
        layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
        viewModel->ViewState().type = view;
        const float w = float(kWidth), h = float(kHeight);
        // The orthographic branch spans exactly the pane's width and height in world units, so one
        // pixel of drag is one unit of position. The perspective branch has no such fixed ratio,
        // and tests that use it check ranges and hits instead of distances.
        if (view == PanelState::ViewPerspective)
            viewModel->Camera() =
                glaro::GlaroCamera::Create(KtPoint3_32f(0, 0, 800), KtPoint3_32f(), KtPoint3_32f(), 1.0f,
                                           10000.0f, w / h, float(M_PI / 3), unsigned(w), unsigned(h), 1.0f);
        else
            viewModel->Camera() = glaro::GlaroCamera::Create(KtPoint3_32f(0, 0, 1000), KtPoint3_32f(),
                                                             KtPoint3_32f(), -w / 2, w / 2, -h / 2, h / 2,
                                                             1.0f, 10000.0f, unsigned(w), unsigned(h), 1.0f);
    }
};

// --- the rotation arithmetic

TEST(QuaternionMathTest, AnglesWrapAndVectorsTurn) {
    const struct {
        // The results lie in [0, 360): 725 loses two turns and gives 5, -370 gains two and gives
        // 350, and 360 itself becomes 0.
        float in, out;
    } wraps[] = {{-10, 350}, {725, 5}, {-370, 350}, {360, 0}, {0, 0}, {359.5f, 359.5f}};
    for (const auto& c : wraps)
        EXPECT_NEAR(WrapDegrees(c.in), c.out, 1e-3f) << c.in;
    // The range here is half open at the other end, above -pi and up to pi: 1.5 pi loses a turn
    // and becomes -0.5 pi, while -pi is moved up to pi.
    EXPECT_NEAR(WrapHalfTurn(1.5f * kPi), -0.5f * kPi, 1e-5f);
    EXPECT_NEAR(WrapHalfTurn(-1.5f * kPi), 0.5f * kPi, 1e-5f);
    EXPECT_NEAR(WrapHalfTurn(kPi), kPi, 1e-5f) << "the half turn itself stays";
    EXPECT_NEAR(WrapHalfTurn(-kPi), kPi, 1e-5f);
    EXPECT_FLOAT_EQ(RadiansToDegrees(DegreesToRadians(33.0f)), 33.0f);

    // A quarter turn about an unnormalised z axis takes x to y, by the product and by the matrix.
    const kcore::matl::Quaternion q = AxisAngle(KtVector3_32f(0, 0, 5), DegreesToRadians(90));
    // The axis has length 5, so this holds only if AxisAngle normalises it; otherwise the turned
    // vector would not keep length 1.
    const KtVector3_32f turned = Rotate(q, KtVector3_32f(1, 0, 0));
    EXPECT_NEAR(turned.x, 0, 1e-5f);
    EXPECT_NEAR(turned.y, 1, 1e-5f);
    EXPECT_NEAR(turned.z, 0, 1e-5f);
    const KtPoint3_32f byMatrix = kcore::matl::TransformPoint3(RotationMatrix(q), KtPoint3_32f(1, 0, 0));
    EXPECT_NEAR(byMatrix.y, 1, 1e-5f);
    // For a unit quaternion the conjugate is the inverse, so it must bring the turned vector back
    // to x.
    const KtVector3_32f back = Rotate(Conjugate(q), turned);
    EXPECT_NEAR(back.x, 1, 1e-5f);
    // Tiny components count as zero: 1e-6 does and 2e-5 does not, so the limit lies between them.
    EXPECT_TRUE(IsZeroVector(KtVector3_32f(1e-6f, -1e-6f, 0)));
    EXPECT_FALSE(IsZeroVector(KtVector3_32f(0, 2e-5f, 0)));
}

// --- arrows

class ArrowControlTest : public SpatialPane {
protected:
    ArrowControlTest() {
        layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(-100, 60, 0));
        // Both layers are selected so that a drag on one layer's arrow can be seen to move the
        // other as well.
        Select({{common::DataTypeAssetLayer, {layer->ID()}}, {common::DataTypeGradeLayer, {grade->ID()}}});
        // An arrow moves the "position" that the layers' other controls hold, as their containers do.
        for (const project::LayerPtr& each : {project::LayerPtr(layer), project::LayerPtr(grade)})
            Add(std::make_shared<OriginControl>(ObjectOf(each), manager.get(), CrossHair));
    }
    ControlPtr Group(int type) { return Add(CreateControlOfType(type, ObjectOf(layer), manager.get())); }
    // The cast is unchecked: the group must hold arrows and i must be below its child count. A
    // rotation group, or index 2 on a flat layer's group, would be undefined behaviour.
    static ArrowControl& ArrowOf(const ControlPtr& group, int i) {
        return static_cast<ArrowControl&>(*group->Children()[std::size_t(i)]);
    }
    // The middle of the arrow's head in pane pixels.
    static KtPoint2_32f Head(ArrowControl& arrow) {
        // The head runs from 30 to 40 along the arrow. Its ends are averaged in world space and
        // then projected, so the result follows the layer and must be asked for again after each
        // drag.
        const KtPoint3_32f a = arrow.ArrowPoint(30), b = arrow.ArrowPoint(40);
        return arrow.WorldToWidget(KtPoint3_32f((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    }
};

TEST_F(ArrowControlTest, DragsTheSelectedLayersAlongItsAxisInOneUndoStep) {
    const ControlPtr group = Group(ControlArrowGroup);
    ASSERT_EQ(group->Children().size(), 2u) << "a flat layer has no z arrow";
    ArrowControl& x = ArrowOf(group, 0);
    EXPECT_EQ(x.Type(), 6);
    EXPECT_EQ(x.Order(), 1);
    EXPECT_TRUE(x.Settings().HideWhileSiblingDragged);
    const KtPoint3_32f start = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    const KtPoint3_32f gradeStart = Static<KtPoint3_32f>(grade, project::keys::kPosition);
    // Taken before the drag, while the arrow still stands at its starting place.
    const QPoint head = Rounded(Head(x));

    // Only the part of the step along the arrow counts, in both directions.
    ASSERT_TRUE(Drag({head, head + QPoint(30, 30)}));
    KtPoint3_32f now = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    // The pointer goes 30 right and 30 down, yet only x changes: the 30 pixels across the arrow
    // are dropped, which the exact comparison of y confirms.
    EXPECT_NEAR(now.x - start.x, 30.0f, 0.5f);
    EXPECT_FLOAT_EQ(now.y, start.y);
    // Compared with the step the dragged layer really took, not with 30, so the pixel tolerance
    // does not enter and the two steps must agree closely.
    EXPECT_NEAR(Static<KtPoint3_32f>(grade, project::keys::kPosition).x - gradeStart.x, now.x - start.x,
                1e-3f)
        << "the other selected layer takes the same step";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit position"));

    // The arrow has travelled about 30 pixels with its layer, so the old head point would now miss
    // the hit area.
    const QPoint moved = Rounded(Head(x));
    // Two moves in one press still have to give a single undo step. The net way along the arrow is
    // -40, and the 5 pixels downwards count for nothing.
    ASSERT_TRUE(Drag({moved, moved + QPoint(-20, 5), moved + QPoint(-40, 5)}));
    EXPECT_NEAR(Static<KtPoint3_32f>(layer, project::keys::kPosition).x - now.x, -40.0f, 0.5f);
    ASSERT_EQ(Stack().count(), 2);

    ASSERT_TRUE(Drag({Rounded(Head(x))}));
    EXPECT_EQ(Stack().count(), 2) << "a click moves nothing and leaves no step";

    // Two undos suffice for two drags of two layers, so each step has to hold the change of both.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Static<KtPoint3_32f>(layer, project::keys::kPosition), start);
    EXPECT_EQ(Static<KtPoint3_32f>(grade, project::keys::kPosition), gradeStart);
}

TEST_F(ArrowControlTest, ScreenSizedShapeAndHitAroundTheHeadsMiddle) {
    const ControlPtr group = Group(ControlArrowGroup);
    ArrowControl& x = ArrowOf(group, 0);
    const KtPoint2_32f origin = x.PositionToWidget();
    // Lengths are diagonal pixel steps: 40 pixels span 40 root 2 along the axis at zoom 1.
    EXPECT_NEAR(Distance(origin, x.WorldToWidget(x.ArrowPoint(40))), 40 * kRoot2, 0.5f);
    const KtPoint2_32f head = Head(x);
    // The middle of the head is at 35 steps, and 35 root 2 is about 49.5 pixels right of the
    // origin.
    EXPECT_NEAR(head.x - origin.x, 35 * kRoot2, 0.5f);
    EXPECT_NEAR(head.y, origin.y, 1e-3f);
    const struct {
        float dx, dy;
        bool inside;
    } cases[] = {{0, 0, true},      {9, 0, true},      {0, -9, true}, {-9.5f, 0, true},
                 {10.5f, 0, false}, {0, 10.5f, false}, {8, 8, false}};
    // The cases describe a circle of about 10 pixels: 9 and 9.5 along an axis are inside and 10.5
    // is outside. The corner (8, 8) is outside too, since it lies about 11.3 pixels away, which a
    // square hit area would have accepted.
    for (const auto& c : cases)
        EXPECT_EQ(x.IsInside(int(std::lround(head.x + c.dx)), int(std::lround(head.y + c.dy))), c.inside)
            << c.dx << ", " << c.dy;
    EXPECT_FALSE(x.IsInside(int(origin.x), int(origin.y))) << "not the object's own position";

    // The y arrow points up the pane (world y grows upwards).
    ArrowControl& y = ArrowOf(group, 1);
    // Widget y grows downwards, so up means a smaller y. The tip is about 56.6 pixels away, which
    // clears the margin of 50.
    EXPECT_LT(y.WorldToWidget(y.ArrowPoint(40)).y, origin.y - 50);
}

TEST_F(ArrowControlTest, AnArrowSeenEndOnStillMovesOnAVerticalDrag) {
    // Done before the group is created: the layer is then 3D and the group has three arrows
    // instead of a flat layer's two.
    Spatial(PanelState::ViewFront);
    const ControlPtr group = Group(ControlArrowGroup);
    ASSERT_EQ(group->Children().size(), 3u);
    ArrowControl& z = ArrowOf(group, 2);
    ASSERT_TRUE(z.IsActive());
    // The camera looks along z, so the whole arrow projects onto one point and gives a drag no
    // screen direction to follow.
    EXPECT_LT(Distance(z.PositionToWidget(), z.WorldToWidget(z.ArrowPoint(40))), 1e-3f) << "end-on";
    const QPoint at = Rounded(Head(z));
    ASSERT_TRUE(Drag({at, at + QPoint(0, 20)}));
    const KtPoint3_32f now = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    // The absolute value leaves the sign of the step open; only a clear movement along z is
    // required.
    EXPECT_GT(std::fabs(now.z), 5.0f) << "the step went along z";
    // Zero, not the constructor's -100 and 60, because Spatial has put the layer back at the
    // origin.
    EXPECT_NEAR(now.x, 0, 1e-3f);
    EXPECT_NEAR(now.y, 0, 1e-3f);
}

TEST_F(ArrowControlTest, SiblingsGiveWayWhileOneIsDragged) {
    const ControlPtr group = Group(ControlMoveRotateGroup);
    ASSERT_EQ(group->Children().size(), 2u);
    const ControlPtr rings = group->Children()[0];
    const ControlPtr arrows = group->Children()[1];
    ASSERT_EQ(rings->Type(), ControlRotationGroup);
    ArrowControl& x = ArrowOf(arrows, 0);
    MouseState state;
    const QPoint head = Rounded(Head(x));
    // Press and release are sent by hand because the checks have to run between them, while the
    // button is still down.
    state.Press(head.x(), head.y(), Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(manager->MousePress(&state, kcore::KtID()));
    EXPECT_TRUE(x.IsPressed());
    // Giving way reaches beyond the arrow's own group: the other arrow and the neighbouring
    // rotation group are both disabled, while the pressed arrow stays enabled.
    EXPECT_FALSE(arrows->Children()[1]->IsEnabled()) << "the y arrow";
    EXPECT_FALSE(rings->IsEnabled()) << "the rings of the same group";
    EXPECT_TRUE(x.IsEnabled());
    state.Release(head.x(), head.y(), Qt::LeftButton, Qt::NoModifier);
    manager->MouseRelease(&state);
    EXPECT_TRUE(arrows->Children()[1]->IsEnabled());
    EXPECT_TRUE(rings->IsEnabled());
    // The handle inside the group is checked as well, so that enabling the group again without its
    // children would be noticed.
    EXPECT_TRUE(rings->Children()[0]->IsEnabled());
}

TEST_F(ArrowControlTest, RedAtRestLighterWithAFadingGuideWhenHovered) {
    // The last sample is 190 root 2, about 269 pixels, left of the layer. Moving the layer from x
    // = -100 to 0 leaves 100 pixels more room on that side.
    layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 60, 0));
    const ControlPtr group = Group(ControlArrowGroup);
    ArrowControl& x = ArrowOf(group, 0);
    // Pictures are read in GL coordinates, with y counted from the bottom, so widget positions
    // would pick the wrong row.
    const KtPoint2_32f origin = x.PositionToGL();
    const auto along = [&](float pixels) { return KtPoint2_32f(origin.x + pixels, origin.y); };

    const Picture rest = Draw([&] { manager->Render(); });
    // 20 pixels out is on the shaft, since the head begins only at 30 root 2, about 42 pixels.
    const std::vector<int> shaft = rest.At(along(20).x, along(20).y);
    EXPECT_GE(shaft[0], 150) << "shaft";
    EXPECT_LE(shaft[1], 60);
    EXPECT_LE(shaft[2], 60);
    const std::vector<int> cone = rest.At(along(35 * kRoot2).x, along(35 * kRoot2).y);
    EXPECT_GE(cone[0], 80) << "the head, half transparent";
    EXPECT_EQ(rest.At(along(-60).x, along(-60).y)[0], 0) << "no guide at rest";

    // The hover state is set directly, so this test depends on the look alone and not on hit
    // testing.
    x.SetHovered(true);
    const Picture hovered = Draw([&] { manager->Render(); });
    const std::vector<int> lit = hovered.At(along(10).x, along(10).y);
    EXPECT_GE(lit[0], 150);
    EXPECT_GE(lit[1], 40) << "(1, 0.5, 0.5)";
    EXPECT_NEAR(lit[1], lit[2], 10);
    // Both samples lie behind the object, where neither shaft nor head is drawn, so the red found
    // there belongs to the guide alone.
    const std::vector<int> near = hovered.At(along(-20).x, along(-20).y);
    const std::vector<int> far = hovered.At(along(-190 * kRoot2).x, along(-190 * kRoot2).y);
    EXPECT_GT(near[0], far[0] + 40) << "the guide fades out towards its ends";
    EXPECT_GT(near[0], 60) << "the guide runs behind the object too";
    if (HasFailure()) {
        rest.SaveAs("arrow-rest");
        hovered.SaveAs("arrow-hovered");
    }
}

// --- rotation handles

class RotationHandleControlTest : public SpatialPane {
protected:
    RotationHandleControlTest() {
        layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 60, 0));
        Select({{common::DataTypeAssetLayer, {layer->ID()}}, {common::DataTypeGradeLayer, {grade->ID()}}});
    }
    // The other selected layer's own handle holds its modifiers.
    ControlPtr Rings() {
        Add(CreateControlOfType(ControlRotationGroup, ObjectOf(grade), manager.get()));
        return Add(CreateControlOfType(ControlRotationGroup, ObjectOf(layer), manager.get()));
    }
    static RotationHandleControl& HandleOf(const ControlPtr& group, int i) {
        return static_cast<RotationHandleControl&>(*group->Children()[std::size_t(i)]);
    }
    // From the handle around the object's projected position by degrees (screen angles), in steps.
    std::vector<QPoint> Sweep(RotationHandleControl& handle, float degrees, int steps) {
        // All points are in widget pixels with y downwards, so positive degrees run clockwise on
        // screen. From a handle on the left, a0 is pi, and a sweep of 90 ends at 1.5 pi, straight
        // above the centre.
        const KtPoint2_32f c = handle.PositionToWidget();
        const KtPoint2_32f h = handle.WorldToWidget(handle.HandlePosition());
        const float r = Distance(c, h);
        const float a0 = std::atan2(h.y - c.y, h.x - c.x);
        std::vector<QPoint> path{Rounded(h)};
        // The path starts on the handle itself and gets one point per step, so 90 degrees in 9
        // steps is ten points, 10 degrees apart.
        for (int i = 1; i <= steps; ++i) {
            const float a = a0 + DegreesToRadians(degrees) * float(i) / float(steps);
            // Rounding shifts a point by at most 0.7 pixel, about 0.6 degrees at a radius of 50
            // root 2, so angle checks need a tolerance of that order.
            path.push_back(Rounded(KtPoint2_32f(c.x + r * std::cos(a), c.y + r * std::sin(a))));
        }
        return path;
    }
};

TEST_F(RotationHandleControlTest, AQuarterTurnOfAFlatLayerIsNinetyDegreesOfRotationZ) {
    const ControlPtr rings = Rings();
    ASSERT_EQ(rings->Children().size(), 1u);
    RotationHandleControl& z = HandleOf(rings, 0);
    EXPECT_EQ(z.Axis(), 2);
    EXPECT_EQ(z.Type(), 3);
    EXPECT_EQ(z.Order(), 1);
    // 50 diagonal pixels out, to the left (-x), with its 12-pixel hit square.
    const KtPoint2_32f c = z.PositionToWidget();
    const KtPoint2_32f h = z.WorldToWidget(z.HandlePosition());
    // 50 root 2 is about 70.7 pixels. The difference is taken as centre minus handle, so a handle
    // on the right would fail.
    EXPECT_NEAR(c.x - h.x, 50 * kRoot2, 1.0f);
    EXPECT_NEAR(h.y, c.y, 1e-3f);
    EXPECT_TRUE(z.IsInside(int(h.x + 5), int(h.y - 5)));
    // The square reaches 6 pixels to each side. The int cast can lose up to a pixel, so the point
    // tested is still more than 6 away, and the 5 above stays inside either way.
    EXPECT_FALSE(z.IsInside(int(h.x + 8), int(h.y)));
    const std::array<KtPoint2_32f, 4> corners = z.HandleCorners();
    EXPECT_NEAR(std::fabs(corners[2].x - corners[0].x), 8 * kRoot2, 1.0f) << "drawn 8 root 2 wide";

    ASSERT_TRUE(Drag({Rounded(h)}));
    EXPECT_EQ(Stack().count(), 0) << "a click turns nothing";

    ASSERT_TRUE(Drag(Sweep(z, 90, 9)));
    const float turned = Static<float>(layer, project::keys::kRotationZ);
    // The absolute value accepts either sense of rotation; the next check then ties the other
    // layer to the same sign.
    EXPECT_NEAR(std::fabs(turned), 90.0f, 1.0f);
    EXPECT_NEAR(Static<float>(grade, project::keys::kRotationZ), turned, 1e-3f)
        << "the other selected layer turns the same";
    // Nine moves of one drag, written to two layers, make a single step.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit rotation Z"));
    Stack().undo();
    EXPECT_FLOAT_EQ(Static<float>(layer, project::keys::kRotationZ), 0.0f);
    EXPECT_FLOAT_EQ(Static<float>(grade, project::keys::kRotationZ), 0.0f);
}

TEST_F(RotationHandleControlTest, TheDraggedLayerReadsTheEulerAnglesOfTheWholeTurn) {
    // Kept as the rule stands: 350 reads about -10 after a small step, and the other layer takes
    // that step unwrapped.
    layer->Animation().SetStaticValue(project::keys::kRotationZ, 350.0f);
    const ControlPtr rings = Rings();
    RotationHandleControl& z = HandleOf(rings, 0);
    ASSERT_TRUE(Drag(Sweep(z, 5, 1)));
    const float now = Static<float>(layer, project::keys::kRotationZ);
    // 350 is the same angle as -10, and a turn of 5 gives about -5 or -15 depending on its sense.
    // The tolerance of 6 covers both, with a degree left for rounding.
    EXPECT_NEAR(now, -10.0f, 6.0f);
    // The second layer started at 0 and gets the plain difference. If the dragged layer now reads
    // -5, the other one reads -355, not 5.
    EXPECT_NEAR(Static<float>(grade, project::keys::kRotationZ), now - 350.0f, 1e-2f);
}

TEST_F(RotationHandleControlTest, ASpatialLayerTurnsItsOrientationWithinAWholeTurn) {
    Spatial(PanelState::ViewPerspective);
    // Leaves the second layer out of the selection, so this test follows the orientation of the 3D
    // layer alone.
    Select({{common::DataTypeAssetLayer, {layer->ID()}}});
    const ControlPtr rings = Rings();
    ASSERT_EQ(rings->Children().size(), 3u);
    // The handles come in the order z, x, y, so a child's index is not its axis number.
    EXPECT_EQ(HandleOf(rings, 0).Axis(), 2);
    EXPECT_EQ(HandleOf(rings, 1).Axis(), 0);
    EXPECT_EQ(HandleOf(rings, 2).Axis(), 1);
    RotationHandleControl& z = HandleOf(rings, 0);
    ASSERT_TRUE(z.IsActive());
    // Turning both ways writes every component into [0, 360).
    for (const float degrees : {30.0f, -60.0f}) {
        // Sweep asks for the handle's current place each time, so the second drag goes on from the
        // first: 30 and then -60 leave a net turn of 30 the other way.
        ASSERT_TRUE(Drag(Sweep(z, degrees, 6)));
        const auto o = Static<project::Orientation3D>(layer, project::keys::kOrientation);
        for (const float component : {o.X, o.Y, o.Z}) {
            EXPECT_GE(component, 0.0f) << degrees;
            EXPECT_LT(component, 360.0f) << degrees;
        }
    }
    const auto o = Static<project::Orientation3D>(layer, project::keys::kOrientation);
    // The net angle reads about 30 or 330, and both are 150 away from 180. The check therefore
    // holds for either sense but fails if the layer has not turned within the expected range near
    // 0.
    EXPECT_GT(std::fabs(o.Z - 180.0f), 100.0f) << "about 30 degrees either side of 0: " << o.Z;
    ASSERT_EQ(Stack().count(), 2);
    EXPECT_EQ(Stack().text(1), QStringLiteral("Edit orientation"));
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(Static<project::Orientation3D>(layer, project::keys::kOrientation), project::Orientation3D{});
}

TEST_F(RotationHandleControlTest, TheBandShowsWhileHovered) {
    const ControlPtr rings = Rings();
    RotationHandleControl& z = HandleOf(rings, 0);
    const KtPoint2_32f c = z.PositionToGL();
    // Flipped to GL coordinates to match the centre above and the picture; the hover further down
    // needs the widget point unflipped.
    const KtPoint2_32f h = z.FlipY(z.WorldToWidget(z.HandlePosition()));
    // Opposite the handle on the ring.
    const KtPoint2_32f opposite(2 * c.x - h.x, 2 * c.y - h.y);
    EXPECT_EQ(z.RingBand().VertexCount(), 82);

    const Picture rest = Draw([&] { manager->Render(); });
    EXPECT_TRUE(Near(rest.At(h.x, h.y), 0, 0, 255, 3)) << "the square is blue at rest";
    EXPECT_TRUE(Near(rest.At(opposite.x, opposite.y), 0, 0, 0)) << "no band";
    // The hover goes through the mouse path, so it also shows that the handle's hit area answers
    // at its drawn place.
    Hover(int(std::lround(z.WorldToWidget(z.HandlePosition()).x)),
          int(std::lround(z.WorldToWidget(z.HandlePosition()).y)));
    ASSERT_TRUE(z.IsHovered());
    const Picture hovered = Draw([&] { manager->Render(); });
    // Half of full blue over the black background gives 128.
    EXPECT_TRUE(Near(hovered.At(opposite.x, opposite.y), 0, 0, 128, 6)) << "a half-transparent blue band";
    EXPECT_TRUE(Near(hovered.At(h.x, h.y), 64, 128, 255, 6)) << "the square lightens";
    if (HasFailure()) {
        rest.SaveAs("ring-rest");
        hovered.SaveAs("ring-hovered");
    }
}

// --- origin icons

class OriginControlTest : public SpatialPane {};

TEST_F(OriginControlTest, TheCrossHairAloneHasAHoverLook) {
    const struct {
        int icon;
        int hovered;
    } cases[] = {{CrossHair, CrossHairHover},
                 {LightOmni, LightOmni},
                 {LightSpot, LightSpot},
                 {LightParallel, LightParallel}};
    for (const auto& c : cases) {
        OriginControl origin(ObjectOf(layer), manager.get(), c.icon);
        EXPECT_EQ(origin.DrawnIcon(), c.icon);
        origin.SetHovered(true);
        EXPECT_EQ(origin.DrawnIcon(), c.hovered);
        // Hover is cleared first, so the next check sees the effect of pressing alone.
        origin.SetHovered(false);
        origin.SetPressed(true);
        EXPECT_EQ(origin.DrawnIcon(), c.hovered);
    }
    OriginControl origin(ObjectOf(layer), manager.get(), CrossHair);
    EXPECT_EQ(origin.Type(), 16);
    EXPECT_EQ(origin.Order(), 2);
    EXPECT_TRUE(origin.Settings().RubberBandSelectable);
    EXPECT_EQ(origin.Settings().RenderViews, (QSet<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(origin.Settings().SelectViews, origin.Settings().RenderViews);
}

TEST_F(OriginControlTest, ARubberBandTouchingTheIconSelectsIt) {
    Spatial(PanelState::ViewPerspective);
    const auto origin = Add(std::make_shared<OriginControl>(ObjectOf(layer), manager.get(), CrossHair));
    const KtPoint2_32f p = origin->PositionToWidget();
    // The icon covers 20 by 20 pixels around the projected position, so its last column is left +
    // 19 and its last row top + 19.
    const int left = int(p.x - 10), top = int(p.y - 10);
    const struct {
        QRect band;
        bool hits;
    } cases[] = {{QRect(left - 30, top, 30, 5), false},    {QRect(left - 30, top, 31, 5), true},
                 {QRect(left + 19, top + 19, 5, 5), true}, {QRect(left + 20, top, 5, 5), false},
                 {QRect(left, top - 6, 5, 6), false},      {QRect(left, top - 6, 5, 7), true}};
    // The cases come in pairs one pixel apart. A band 30 wide from left - 30 ends at left - 1 and
    // misses, while 31 wide reaches column left and hits; the top and right edges work alike.
    for (const auto& c : cases)
        EXPECT_EQ(origin->HitsRect(c.band), c.hits)
            << c.band.x() << "," << c.band.y() << " " << c.band.width() << "x" << c.band.height();
    EXPECT_EQ(manager->RubberBandControls().size(), 1u);
}

TEST_F(OriginControlTest, UnselectedOriginsShowInSpatialViewsForSpatialLayersOnly) {
    Spatial(PanelState::ViewPerspective);
    // With nothing selected, whatever is drawn has to come from the rule for unselected origins.
    Select({});
    const auto spatial = std::make_shared<OriginControl>(ObjectOf(layer), manager.get(), CrossHair);
    const auto flat = std::make_shared<OriginControl>(ObjectOf(asset), manager.get(), CrossHair);
    ASSERT_FALSE(spatial->IsSelected());
    const KtPoint2_32f s = spatial->PositionToGL();
    // The two controls are rendered directly and never added to the manager, so nothing else is
    // drawn into the picture.
    const Picture picture = Draw([&] {
        spatial->HandleRender();
        flat->HandleRender();
    });
    // Six pixels beside the centre is still within the icon's half width of 10, on its horizontal
    // arm.
    const std::vector<int> icon = picture.At(s.x + 6, s.y);
    EXPECT_GT(icon[0] + icon[1] + icon[2], 300) << "the cross-hair's white arm";
    EXPECT_FALSE(flat->IsActive()) << "a flat layer has no place in a spatial view";
    if (HasFailure())
        picture.SaveAs("origin-unselected");
}

TEST_F(OriginControlTest, DraggingInTheFrontViewKeepsTheDepth) {
    Spatial(PanelState::ViewFront);
    // Has to follow Spatial, which would otherwise reset it to the origin. The depth of -30
    // differs from 0, so a drag that lost it would show.
    layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(10, 20, -30));
    Select({{common::DataTypeAssetLayer, {layer->ID()}}});
    const auto origin = Add(std::make_shared<OriginControl>(ObjectOf(layer), manager.get(), CrossHair));
    ASSERT_TRUE(origin->IsActive());
    const QPoint at = Rounded(origin->PositionToWidget());
    ASSERT_TRUE(Drag({at, at + QPoint(15, -10), at + QPoint(25, -10)}));
    const KtPoint3_32f now = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    // The drag ends 25 right and 10 up of its start, at one unit per pixel: 10 + 25 = 35, and 20 +
    // 10 = 30 for y.
    EXPECT_NEAR(now.x, 35.0f, 0.5f);
    EXPECT_NEAR(now.y, 30.0f, 0.5f) << "up the pane is up the world";
    // The pointer says nothing about depth in this view, so z has to be carried over from the old
    // position.
    EXPECT_NEAR(now.z, -30.0f, 1e-3f);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit position"));
    Stack().undo();
    EXPECT_EQ(Static<KtPoint3_32f>(layer, project::keys::kPosition), KtPoint3_32f(10, 20, -30));
}

} // namespace

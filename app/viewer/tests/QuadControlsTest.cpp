// The quad, its corner handles and the outline over a real composite-shot pane: settings per class,
// the 2D and 3D hit tests, the move, scale and turn drags checked by undoing, and the looks read
// back from a real pane.

#include "ManipulatorFixture.h"

#include <viewer/ControlFactory.h>
#include <viewer/QuadControls.h>
#include <viewer/QuaternionMath.h>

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

// Mouse events carry whole pixels. Rounding to the nearest keeps the point within half a pixel of
// the corner on each axis, where truncation could lose almost a whole one.
QPoint Rounded(const KtPoint2_32f& p) {
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

// Sets up one selected layer at the origin and offers helpers to build its quad, find its centre
// on screen and switch the pane to a camera. The tests drag with scripted mouse points, read the
// layer's static values and undo to check that each drag is one step.
class QuadControlTest : public ManipulatorFixture {
protected:
    QuadControlTest() {
        layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
        // The selection comes before any quad is built: a quad takes its handles as children only
        // when its layer is selected.
        Select({{common::DataTypeAssetLayer, {layer->ID()}}});
    }
    std::shared_ptr<QuadControl> Quad(const project::LayerPtr& of) {
        // The factory returns the general control type and the cast is not checked at run time, so
        // it depends on ControlQuad being the type asked for.
        return std::static_pointer_cast<QuadControl>(
            Add(CreateControlOfType(ControlQuad, ObjectOf(of), manager.get())));
    }
    // Handles 0 and 2 are opposite corners, so their midpoint is the centre of a flat layer. In
    // perspective this holds when the layer faces the camera squarely.
    KtPoint2_32f Centre(const QuadControl& quad) const {
        const KtPoint2_32f a = quad.Handle(0)->ViewCorner(), b = quad.Handle(2)->ViewCorner();
        return KtPoint2_32f((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    // The view type and the camera change together, and the camera takes its aspect ratio and size
    // from the pane's dimensions.
    void LookThroughCamera(const KtPoint3_32f& from, const KtPoint3_32f& angles = KtPoint3_32f()) {
        viewModel->ViewState().type = PanelState::ViewPerspective;
        viewModel->Camera() = glaro::GlaroCamera::Create(from, angles, KtPoint3_32f(), 1.0f, 10000.0f,
                                                         float(kWidth) / float(kHeight), float(M_PI / 3),
                                                         unsigned(kWidth), unsigned(kHeight), 1.0f);
    }
};

TEST_F(QuadControlTest, SettingsPerClass) {
    const auto quad = Quad(layer);
    const auto outline = std::make_shared<OutlineControl>(ObjectOf(layer), manager.get());
    const QSet<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Views 0 and 1 are left out: a quad can be selected in all nine views but is rendered in 2 to
    // 8.
    const QSet<int> spatial{2, 3, 4, 5, 6, 7, 8};
    const struct {
        const Control* control;
        int type, order;
        QSet<int> select, render;
        bool pick;
        std::vector<std::string> modifiers;
    } cases[] = {
        {quad.get(), 4, 5, all, spatial, true, {project::keys::kPosition}},
        {quad->Handle(0).get(), 5, 3, {}, {}, false, {project::keys::kRotationZ, project::keys::kScale}},
        {outline.get(), 15, 6, {}, {}, false, {}}};
    for (const auto& c : cases) {
        // The table stores const pointers to controls that are not const themselves, so casting
        // the const away is allowed.
        Control& control = const_cast<Control&>(*c.control);
        EXPECT_EQ(control.Type(), c.type);
        EXPECT_EQ(control.Order(), c.order) << c.type;
        EXPECT_EQ(control.Settings().SelectViews, c.select) << c.type;
        EXPECT_EQ(control.Settings().RenderViews, c.render) << c.type;
        EXPECT_EQ(control.Settings().PickByRenderedObject, c.pick) << c.type;
        std::vector<std::string> names;
        // Collected as std::string so that the comparison below looks at the text and not at
        // pointers; the order of the modifiers counts too.
        for (const PropertyModifierPtr& modifier : control.PropertyModifiers())
            names.push_back(modifier->PropertyName());
        EXPECT_EQ(names, c.modifiers) << c.type;
    }
    ASSERT_EQ(quad->Children().size(), 4u);
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(quad->Children()[std::size_t(corner)], quad->Handle(corner));
    EXPECT_EQ(quad->Handle(2)->LocalCorner(), KtPoint3_32f(200, 100, 0));
    EXPECT_TRUE(Quad(grade)->Children().empty()) << "an unselected quad gets no handles";
}

TEST_F(QuadControlTest, TheBodyMovesTheLayerAndAFlatLayerTakesClicksInsideItsCorners) {
    const auto quad = Quad(layer);
    const QPoint inside = Rounded(Centre(*quad));
    const KtPoint2_32f c2 = quad->Handle(2)->ViewCorner();
    EXPECT_TRUE(quad->IsInside(inside.x(), inside.y()));
    const KtPoint2_32f c = Centre(*quad);
    // Gives the pixel at a set distance from corner 2 on the line to the centre. A positive
    // distance lies inside the quad and a negative one outside, so 3 and -3 straddle the corner
    // with some room for rounding.
    const auto towards = [&](float pixels) {
        const float d = std::hypot(c.x - c2.x, c.y - c2.y);
        return QPoint(int(std::lround(c2.x + (c.x - c2.x) * pixels / d)),
                      int(std::lround(c2.y + (c.y - c2.y) * pixels / d)));
    };
    EXPECT_TRUE(quad->IsInside(towards(3).x(), towards(3).y())) << "just inside the corner";
    EXPECT_FALSE(quad->IsInside(towards(-3).x(), towards(-3).y())) << "just outside it";

    const KtPoint3_32f start = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    // Two moves in one press: 12 pixels to the right, then 8 down.
    ASSERT_TRUE(Drag({inside, inside + QPoint(12, 0), inside + QPoint(12, 8)}));
    const KtPoint3_32f now = Static<KtPoint3_32f>(layer, project::keys::kPosition);
    EXPECT_NEAR(now.x - start.x, 12.0f, 1e-3f);
    // Pane coordinates grow downwards while the layer's y grows upwards, so 8 pixels down is -8.
    EXPECT_NEAR(now.y - start.y, -8.0f, 1e-3f);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit position"));
    Stack().undo();
    EXPECT_EQ(Static<KtPoint3_32f>(layer, project::keys::kPosition), start);

    // A layer scaled to nothing takes no click around where it was.
    layer->Animation().SetStaticValue(project::keys::kScale, project::Scale3D{0, 0, 100});
    for (const QPoint& offset : {QPoint(3, 0), QPoint(0, 3), QPoint(-20, -10), QPoint(40, 20)})
        EXPECT_FALSE(quad->IsInside(inside.x() + offset.x(), inside.y() + offset.y()))
            << offset.x() << "," << offset.y();
}

TEST_F(QuadControlTest, ASpatialQuadIsHitInItsPlaneAndSeenWhileACornerIsInFront) {
    layer->SetDimensions(project::LayerDimensions::Plane3D);
    layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 0));
    // The camera stands at z = 800 and looks towards the layer at z = 0. The depths used further
    // down, 1000 and 799, are behind it and just in front of it.
    LookThroughCamera(KtPoint3_32f(0, 0, 800));
    const auto quad = Quad(layer);
    ASSERT_TRUE(quad->IsActive());
    const QPoint centre = Rounded(Centre(*quad));
    KtPoint2_32f local;
    // These results serve the failure message, which then tells a miss of the layer's plane from a
    // hit at the wrong place on it.
    const bool onPlane = quad->ViewToTimelineObject(centre.x(), centre.y(), local);
    EXPECT_TRUE(quad->IsInside(centre.x(), centre.y()))
        << onPlane << " " << local.x << "," << local.y << " at " << centre.x() << "," << centre.y();

    // Edge-on: the projected outline has collapsed to a line and rays beside it miss the layer.
    layer->Animation().SetStaticValue(project::keys::kOrientation, project::Orientation3D{0, 90, 0});
    // A turn of 90 degrees about y puts the line of sight in the layer's own plane, leaving no
    // area to hit.
    EXPECT_FALSE(quad->IsInside(centre.x() + 1, centre.y() + 1));
    EXPECT_FALSE(quad->IsInside(centre.x() - 2, centre.y() - 5));
    // The orientation is reset so that the next case depends on the distance alone.
    layer->Animation().SetStaticValue(project::keys::kOrientation, project::Orientation3D{});

    // Behind the viewer, all four corners: not shown; one corner in front is enough.
    layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 1000));
    // At z = 1000 and facing the camera, the whole layer lies 200 units behind the viewer.
    EXPECT_FALSE(quad->IsVisible());
    EXPECT_FALSE(quad->IsActive());
    layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(0, 0, 800 - 1));
    layer->Animation().SetStaticValue(project::keys::kOrientation, project::Orientation3D{0, 45, 0});
    // The layer's centre is one unit in front of the camera. Turned by 45 degrees, corners 100
    // units from the axis move about 71 units in depth, to roughly 728 and 870, so one side is in
    // front of 800 and the other behind.
    EXPECT_TRUE(quad->IsVisible());
}

TEST_F(QuadControlTest, SelectedEdgesStopAtTheHandlesAndTheUnselectedLookIsWhite) {
    const auto quad = Quad(layer);
    // ViewCorner is in mouse coordinates, with y growing downwards. Drawn vertices and picture
    // samples have y the other way up, hence the flip.
    const KtPoint2_32f a = quad->FlipY(quad->Handle(0)->ViewCorner());
    const KtPoint2_32f b = quad->FlipY(quad->Handle(1)->ViewCorner());
    const KtPoint2_32f mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const LineBatch trimmed = quad->EdgeSegments(true);
    // Four edges of two vertices each, as separate segments and not as a loop, so that each end
    // can be trimmed.
    ASSERT_EQ(trimmed.VertexCount(), 8);
    // The (0, 1) edge is the third pair; its start stops at handle 0's 4-pixel square.
    EXPECT_NEAR(trimmed.Vertex(4).x, a.x + 2, 1.0f);

    const Picture selected = Draw([&] { manager->Render(); });
    const std::vector<int> edge = selected.At(mid.x, mid.y);
    EXPECT_GT(edge[2], 150) << "highlight blue";
    EXPECT_LT(edge[0], edge[2]);

    // Hovering changes the drawing, so a second picture is needed; the first remains as the idle
    // state to compare with.
    quad->Handle(0)->SetHovered(true);
    const Picture hovered = Draw([&] { manager->Render(); });
    const QRectF square = quad->Handle(0)->HandleRect();
    EXPECT_EQ(square.width(), 6.0);
    // The handle's rectangle is in mouse coordinates as well and is flipped before the picture is
    // sampled.
    const KtPoint2_32f inner =
        quad->FlipY(KtPoint2_32f(float(square.center().x()), float(square.center().y())));
    EXPECT_GT(hovered.At(inner.x, inner.y)[2], 150) << "the hovered handle is filled";
    EXPECT_TRUE(Near(selected.At(inner.x, inner.y), 0, 0, 0, 3)) << "the idle handle is hollow";
    quad->Handle(0)->SetHovered(false);

    // Unselected, in the flat view: not drawn at all.
    const auto other = Quad(grade);
    ASSERT_FALSE(other->IsSelected());
    const KtPoint2_32f g = other->FlipY(other->Handle(0)->ViewCorner());
    const KtPoint2_32f h = other->FlipY(other->Handle(1)->ViewCorner());
    // This control is drawn by itself. Rendering through the manager would draw the selected quad
    // too and could colour the sampled pixels.
    const Picture unselected = Draw([&] { other->HandleRender(); });
    EXPECT_TRUE(Near(unselected.At((g.x + h.x) / 2, (g.y + h.y) / 2 - 1), 0, 0, 0, 0));
    // The pictures are written out when a check has failed, to show what was really drawn.
    if (HasFailure()) {
        selected.SaveAs("quad-selected");
        hovered.SaveAs("quad-hovered");
    }
}

class QuadHandleControlTest : public QuadControlTest {
protected:
    // The base constructor has already selected the layer, so this quad comes with its four
    // handles. Holding it here keeps it for the whole test.
    QuadHandleControlTest() : quad(Quad(layer)) {}
    std::shared_ptr<QuadControl> quad;
};

TEST_F(QuadHandleControlTest, AFreeDragKeepsTheCornerUnderThePointerAndShiftScalesUniformly) {
    QuadHandleControl& corner = *quad->Handle(2);
    const QPoint at = Rounded(corner.ViewCorner());
    // The drag is level: the corner starts about 100 pixels from the centre, so 50 more bring X to
    // roughly 150 percent while Y stays at 100.
    ASSERT_TRUE(Drag({at, at + QPoint(20, 0), at + QPoint(50, 0)}));
    const auto free = Static<project::Scale3D>(layer, project::keys::kScale);
    EXPECT_GT(free.X, 100.0);
    EXPECT_NEAR(free.Y, 100.0, 1e-6) << "the pointer stayed level with the corner";
    EXPECT_NEAR(corner.ViewCorner().x, float(at.x() + 50), 1.0f) << "the corner follows the pointer";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit scale"));
    // Back at 100 percent the corner is again under the stored starting point, so the next drag
    // can use it.
    Stack().undo();
    EXPECT_EQ(Static<project::Scale3D>(layer, project::keys::kScale), project::Scale3D{});

    // The pointer moves sideways alone, yet with Shift held Y has to grow as much as X. Z keeps
    // its 100.
    ASSERT_TRUE(Drag({at, at + QPoint(30, 0)}, Qt::ShiftModifier));
    const auto uniform = Static<project::Scale3D>(layer, project::keys::kScale);
    EXPECT_GT(uniform.X, 100.0);
    EXPECT_NEAR(uniform.X, uniform.Y, 1e-6);
    EXPECT_DOUBLE_EQ(uniform.Z, 100.0);

    ASSERT_TRUE(Drag({at}));
    // The undone free drag gave way to the Shift drag when that was pushed, so the count was 1
    // before this click and stays so.
    EXPECT_EQ(Stack().count(), 1) << "a click scales nothing";
}

TEST_F(QuadHandleControlTest, AltTurnsTheLayerAndTheReleaseCommitsWhatChanged) {
    QuadHandleControl& corner = *quad->Handle(2);
    const KtPoint2_32f c = Centre(*quad);
    const QPoint at = Rounded(corner.ViewCorner());
    // A quarter turn about the layer's position on screen, Alt held throughout.
    std::vector<QPoint> turn{at};
    // Radius and angle of the press point about the centre; the loop below walks along this
    // circle.
    const float r = std::hypot(float(at.x()) - c.x, float(at.y()) - c.y);
    const float a0 = std::atan2(float(at.y()) - c.y, float(at.x()) - c.x);
    // Six steps of 15 degrees make the 90 degree turn.
    for (int i = 1; i <= 6; ++i) {
        const float a = a0 + DegreesToRadians(15.0f * float(i));
        turn.push_back(Rounded(KtPoint2_32f(c.x + r * std::cos(a), c.y + r * std::sin(a))));
    }
    ASSERT_TRUE(Drag(turn, Qt::AltModifier));
    const float turned = Static<float>(layer, project::keys::kRotationZ);
    // The sign depends on the direction in which y is counted, so the size alone is checked. The 2
    // degrees of tolerance cover points rounded to whole pixels.
    EXPECT_NEAR(std::fabs(turned), 90.0f, 2.0f);
    EXPECT_EQ(Static<project::Scale3D>(layer, project::keys::kScale), project::Scale3D{})
        << "no scale while turning";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit rotation Z"));
    Stack().undo();
    EXPECT_FLOAT_EQ(Static<float>(layer, project::keys::kRotationZ), 0.0f);

    // Turning first and scaling last: one step named by the last mode, undone whole.
    MouseState state;
    // The Drag calls above hold one modifier throughout. This case changes it halfway, so the
    // events are sent to the manager one by one.
    state.Press(at.x(), at.y(), Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(manager->MousePress(&state, kcore::KtID()));
    // The point at index 2 is 30 degrees round from the start, and Alt makes this move a turn.
    state.Move(turn[2].x(), turn[2].y(), Qt::AltModifier);
    manager->MouseMove(&state);
    // The turn has carried the corner along, so its position is read again. The scaling move then
    // starts from where the corner is now and not from the press point.
    const QPoint now = Rounded(corner.ViewCorner());
    state.Move(now.x() + 20, now.y() + 10, Qt::NoModifier);
    manager->MouseMove(&state);
    state.Release(now.x() + 20, now.y() + 10, Qt::LeftButton, Qt::NoModifier);
    manager->MouseRelease(&state);
    EXPECT_NE(Static<float>(layer, project::keys::kRotationZ), 0.0f);
    EXPECT_NE(Static<project::Scale3D>(layer, project::keys::kScale), project::Scale3D{});
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit scale"));
    // A single undo must restore both properties, although the step's text names just the scale.
    Stack().undo();
    EXPECT_FLOAT_EQ(Static<float>(layer, project::keys::kRotationZ), 0.0f);
    EXPECT_EQ(Static<project::Scale3D>(layer, project::keys::kScale), project::Scale3D{});
}

TEST_F(QuadHandleControlTest, CrossingTheLineBehindTheCentreAddsNoWholeTurn) {
    QuadHandleControl& corner = *quad->Handle(2);
    const KtPoint2_32f c = Centre(*quad);
    // Straight across the line opposite the start direction in one step: a small turn.
    const QPoint left(int(c.x) - 80, int(c.y) - 3);
    const QPoint across(int(c.x) - 80, int(c.y) + 3);
    // The press point is far from the corner, so the manager would not pick this handle. The test
    // calls the handle directly and sets the pressed state itself.
    corner.SetPressed(true);
    MouseState state;
    state.Press(left.x(), left.y(), Qt::LeftButton, Qt::AltModifier);
    corner.MousePress(state);
    state.Move(across.x(), across.y(), Qt::AltModifier);
    corner.MouseMove(state);
    EXPECT_LT(std::fabs(Static<float>(layer, project::keys::kRotationZ)), 10.0f);
    corner.MouseRelease(state);
    corner.SetPressed(false);
}

TEST_F(QuadHandleControlTest, DrawnSmallUntilHoveredButAlwaysHitInSix) {
    QuadHandleControl& corner = *quad->Handle(1);
    const KtPoint2_32f v = corner.ViewCorner();
    EXPECT_EQ(corner.HandleRect().width(), 4.0);
    // The centre is floored to whole pixels, so the square does not sit at fractions of a pixel.
    EXPECT_EQ(corner.HandleRect().center(), QPointF(std::floor(v.x), std::floor(v.y)));
    // The hit square is 6 wide even while 4 are drawn, so it reaches 3 pixels to each side: an
    // offset of 2 is inside and 4 is outside.
    EXPECT_TRUE(corner.IsInside(int(std::lround(v.x)) + 2, int(std::lround(v.y)) - 2));
    EXPECT_FALSE(corner.IsInside(int(std::lround(v.x)) + 4, int(std::lround(v.y))));
    corner.SetHovered(true);
    EXPECT_EQ(corner.HandleRect().width(), 6.0);
}

// Adds nothing to the setup; it gives the outline tests a suite name of their own.
class OutlineControlTest : public QuadControlTest {};

TEST_F(OutlineControlTest, HighlightedWhenSelectedAndNeverHit) {
    // Created directly and not added to the manager, so the test below has to call HandleRender
    // itself.
    const auto outline = std::make_shared<OutlineControl>(ObjectOf(layer), manager.get());
    const LineBatch loop = outline->Outline();
    // A closed loop shares its corners between edges, so four vertices are enough where separate
    // segments need eight.
    ASSERT_EQ(loop.VertexCount(), 4);
    const KtPoint2_32f a = loop.Vertex(1), b = loop.Vertex(2);
    // The middle of a drawn edge, flipped back into mouse coordinates, is where a hit would be
    // most likely. The outline still refuses it, leaving the click to other controls.
    EXPECT_FALSE(outline->IsInside(int((a.x + b.x) / 2), int(outline->FlipY({0, (a.y + b.y) / 2}).y)));
    const Picture picture = Draw([&] { outline->HandleRender(); });
    const std::vector<int> edge = picture.At((a.x + b.x) / 2, (a.y + b.y) / 2);
    EXPECT_GT(edge[2], 150);
    EXPECT_LT(edge[0], edge[2]);
    if (HasFailure())
        picture.SaveAs("outline");
}

} // namespace

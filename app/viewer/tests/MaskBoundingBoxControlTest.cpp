// The mask bounding box over a real composite-shot pane: its handles, the scale, rotation and
// translation drags of its path (checked by undoing) and the shape keys of a key-framed path.

#include <viewer/LayerControls.h>
#include <viewer/MaskBoundingBoxControl.h>
#include <viewer/MaskControls.h>

#include "ControlsFixture.h"

#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>

namespace {

using namespace viewertest;

class MaskBoundingBoxControlTest : public ::testing::Test, public PaneFixture {
protected:
    // Builds a closed rectangle of 80 by 40 around (0, 0), starting at the top left and going by
    // the top right. Because its centre is the origin, a scale or a turn about the centre is plain
    // arithmetic on the coordinates. The mask is complete and on the layer before the pane opens.
    MaskBoundingBoxControlTest() {
        box->EditPath([&](auto& path) { path.SetParentID(box->ID()); });
        for (const KtPoint2_32f& p :
             {KtPoint2_32f(-40, -20), KtPoint2_32f(40, -20), KtPoint2_32f(40, 20), KtPoint2_32f(-40, 20)})
            box->EditPath([&](auto& path) {
                path.Points().Append(project::PathPoint::Create(p.x, p.y, box->Path().ID()));
            });
        box->EditPath([&](auto& path) { path.SetClosed(true); });
        asset->AddMask(box);
        Open();
    }
    // Selects the mask and returns the control that this produces. A function that returns a value
    // cannot use ASSERT, so a failure comes back as null and each caller has to check it before
    // use.
    std::shared_ptr<MaskBoundingBoxControl> Box() {
        Select({{common::DataTypeMask, box->ID()}});
        const ControlPtr layer = Top(ControlLayer, asset);
        EXPECT_EQ(Types(layer), std::vector<int>{ControlMaskBoundingBox});
        return layer->Children().empty()
                   ? nullptr
                   : std::static_pointer_cast<MaskBoundingBoxControl>(layer->Children()[0]);
    }
    KtPoint2_32f Position(int i, int time = 0) const {
        return Point2(box->PathPoints()[std::size_t(i)]->Animation(), project::keys::kPosition, time);
    }
    QPoint At(float x, float y) const { return Pane(asset, KtPoint2_32f(x, y)); }

    project::MaskPtr box = project::Mask::Create(L"Box");
};

TEST_F(MaskBoundingBoxControlTest, EightHandlesOnTheBoxOfThePathsCurve) {
    const std::shared_ptr<MaskBoundingBoxControl> control = Box();
    ASSERT_TRUE(control);
    // The children do not come in index order: the fifth child has index 5 and the sixth has index
    // 4. A handle's place among the children is therefore no substitute for Index().
    std::vector<int> indices;
    for (const ControlPtr& child : control->Children()) {
        EXPECT_EQ(child->Type(), ControlMaskBoundingBoxHandle);
        EXPECT_EQ(child->Order(), 3);
        EXPECT_TRUE(child->IsSelected()) << "with the mask's layer";
        indices.push_back(std::static_pointer_cast<MaskBoundingBoxHandleControl>(child)->Index());
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 5, 4, 6, 7}));
    EXPECT_EQ(control->Corners().Corner(0), KtPoint2_32f(-40, -20));
    EXPECT_EQ(control->Corners().Corner(2), KtPoint2_32f(40, 20));
    // Side handles lie halfway between two corners: x is (-40 + 40) / 2 = 0 on the top side, and y
    // is (-20 + 20) / 2 = 0 on the right one.
    EXPECT_EQ(control->Handles()[4]->PathPosition(), KtPoint2_32f(0, -20));
    EXPECT_EQ(control->Handles()[7]->PathPosition(), KtPoint2_32f(40, 0));

    // The box bounds the curve, not its control points.
    box->PathPoints()[0]->Animation().SetStaticValue(project::keys::kRightHandle, KtVector2_32f(0, -40));
    box->PathPoints()[1]->Animation().SetStaticValue(project::keys::kLeftHandle, KtVector2_32f(0, -40));
    // The handles were written straight to the points' animation, so the corners are worked out
    // again by hand. The top side is now a cubic with y values -20, -60, -60 and -20, and its
    // middle is (-20 - 180 - 180 - 20) / 8 = -50.
    control->ComputeCorners();
    EXPECT_EQ(control->Corners().Corner(0).y, -50.0f)
        << "the cubic's peak, three quarters of the handles' reach";

    const project::MaskPtr lone = project::Mask::Create(L"Lone");
    lone->EditPath(
        [&](auto& path) { path.Points().Append(project::PathPoint::Create(30, 30, lone->Path().ID())); });
    // A single point makes no curve, so there is nothing to bound. The corners must then be zero,
    // not the point's own (30, 30).
    const MaskBoundingBoxControl degenerate(lone, TimelineObject::Create(project::LayerPtr(asset)),
                                            manager.get());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(degenerate.Corners().Corner(i), KtPoint2_32f(0, 0));
}

TEST_F(MaskBoundingBoxControlTest, HandlesScaleThePathAboutTheBoxCentre) {
    // Each factor is the distance from the centre after the drag over that before it. The top
    // handle gives -40 / -20 = 2 for the height and ignores the 5 sideways; the free corner gives
    // 60 / 40 = 1.5 and 40 / 20 = 2. In the last row the distance grows from 44.72 to 82.46, a
    // factor of 1.8439, so corner 0 goes to (-73.756, -36.878).
    const struct {
        KtPoint2_32f from, to;
        Qt::KeyboardModifiers modifiers;
        KtPoint2_32f corner0;
        const char* what;
    } cases[] = {
        {{0, -20},
         {5, -40},
         Qt::NoModifier,
         {-40, -40},
         "top middle: the height only, pressed at its centre"},
        {{-40, 0}, {-80, 5}, Qt::NoModifier, {-80, -20}, "left middle: the width only"},
        {{40, 20}, {60, 40}, Qt::NoModifier, {-60, -40}, "a corner: both axes on their own"},
        {{40, 20}, {80, 40}, Qt::ShiftModifier, {-80, -40}, "Shift: uniform"},
        {{40, 20},
         {80, 20},
         Qt::ShiftModifier,
         {-73.756f, -36.878f},
         "Shift: by the distance from the centre"},
    };
    const std::shared_ptr<MaskBoundingBoxControl> control = Box();
    ASSERT_TRUE(control);
    for (const auto& c : cases) {
        Drag(At(c.from.x, c.from.y), {At(c.to.x, c.to.y)}, c.modifiers);
        EXPECT_TRUE(Near(Position(0), c.corner0, 0.05f)) << c.what;
        // Exactly one step holds for every row only because the stack is cleared at the end of
        // each pass. The ASSERT also protects the read of text(0).
        ASSERT_EQ(Stack().count(), 1) << c.what;
        EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Path points"));
        Stack().undo();
        EXPECT_EQ(Position(0), KtPoint2_32f(-40, -20)) << c.what;
        Stack().clear();
        // The undo changes the path and not the control's stored box. Computing it again puts the
        // handles back where the next row presses.
        control->ComputeCorners();
    }
}

TEST_F(MaskBoundingBoxControlTest, AltTurnsEveryPointAndHandleAboutTheCentre) {
    box->PathPoints()[1]->SetLinear(false);
    // Along the box's side, so that the box stays as it is.
    box->PathPoints()[1]->Animation().SetStaticValue(project::keys::kRightHandle, KtVector2_32f(0, 10));
    const std::shared_ptr<MaskBoundingBoxControl> control = Box();
    ASSERT_TRUE(control);
    const QPoint from = At(40, -20);
    // The press, move and release are sent one by one, where Drag would run them all, so that the
    // box can be examined while the button is still down.
    state.Press(from.x(), from.y(), Qt::LeftButton, Qt::AltModifier);
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    const QPoint to = At(20, 40);
    state.Move(to.x(), to.y(), Qt::AltModifier);
    manager->MouseMove(&state);
    // The drag from (40, -20) to (20, 40) is a quarter turn about the centre, taking (x, y) to
    // (-y, x). Corner 0 thus goes from (-40, -20) to (20, -40): the corners turn with the path and
    // are not a new upright box around it.
    EXPECT_TRUE(Near(control->Corners().Corner(0), KtPoint2_32f(20, -40), 0.05f))
        << "the box turns with the drag";
    state.Release(to.x(), to.y(), Qt::LeftButton, Qt::AltModifier);
    manager->MouseRelease(&state);
    EXPECT_TRUE(Near(Position(0), KtPoint2_32f(20, -40), 0.05f));
    EXPECT_TRUE(Near(Position(1), KtPoint2_32f(20, 40), 0.05f));
    // A handle is an offset from its point, so it is only turned: (0, 10) becomes (-10, 0),
    // wherever the point itself goes.
    EXPECT_TRUE(Near(Vector2(box->PathPoints()[1]->Animation(), project::keys::kRightHandle),
                     KtVector2_32f(-10, 0), 0.05f));
    Stack().undo();
    EXPECT_EQ(Position(1), KtPoint2_32f(40, -20));
    EXPECT_EQ(Vector2(box->PathPoints()[1]->Animation(), project::keys::kRightHandle), KtVector2_32f(0, 10));
}

TEST_F(MaskBoundingBoxControlTest, ADragInsideMovesAKeyFramedPathAndKeysItsWholeShape) {
    // Every point gets keys for its position and both handles at time 0, and the mask gets its
    // shape key below. From then on an edit at another time has to write keys there instead of
    // static values.
    for (const project::PathPointPtr& point : box->PathPoints())
        for (const char* key :
             {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
            point->Animation().AddKeyFrame(key, project::KeyFrame(0, point->Animation().StaticValue(key)));
    box->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(0, true));
    viewModel->SetCurrentTimeIndicator(10);
    const std::shared_ptr<MaskBoundingBoxControl> control = Box();
    ASSERT_TRUE(control);
    // The time is read from the control, because that is the time its edits are keyed at; it is
    // not assumed to equal the indicator's 10.
    const int t = control->Animation()->Time();
    // The press is inside the box and away from its handles, so it moves the path. The offset is
    // measured from the press: (15, 8) - (10, 5) = (5, 3). Adding up the offsets of both moves
    // would give (7, 4).
    Drag(At(10, 5), {At(12, 6), At(15, 8)});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Position(i, t), Position(i, 0) + KtPoint2_32f(5, 3)) << i;
    const auto keyedAtT = [&] {
        int keyed = int(box->Animation().KeyFrames(project::keys::kMotionPath).Exists(t));
        for (const project::PathPointPtr& point : box->PathPoints())
            for (const char* key :
                 {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
                keyed += point->Animation().KeyFrames(key).Exists(t);
        return keyed;
    };
    // Four points with three properties each make 12 keys, and the mask's shape key makes 13. The
    // handles are keyed although a translation leaves them unchanged.
    EXPECT_EQ(keyedAtT(), 13);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Translate mask bounding box"));
    // Undo has to remove the new keys themselves, not only put the old values into them.
    Stack().undo();
    EXPECT_EQ(keyedAtT(), 0);
}

} // namespace

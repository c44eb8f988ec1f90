// The mask controls over a real composite-shot pane: which controls the masked layer and the mask
// make, selecting and dragging path points and Bezier handles (checked by undoing), the segment hit
// test and the point menu.

#include <model/MetadataKeys.h>
#include <viewer/MaskControls.h>

#include "ControlsFixture.h"

#include <model/PanelType.h>
#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>

namespace {

using namespace viewertest;

class MaskControlsTest : public ::testing::Test, public PaneFixture {
protected:
    MaskControlsTest() { Open(); }

    // Looks the point up by its place in the path at every call. After a deletion the same index
    // can name another point, so a test that needs a fixed point must keep the pointer.
    project::PathPointPtr P(int i) const { return mask0->PathPoints()[std::size_t(i)]; }
    KtPoint2_32f Position(int i, int time = 0) const {
        return Point2(P(i)->Animation(), project::keys::kPosition, time);
    }
    QPoint At(const KtPoint2_32f& centred) const { return Pane(asset, centred); }
    // The mask tool's control of layer A editing mask 0.
    std::shared_ptr<MaskControl> EditMask0() {
        // Selecting this one mask is what makes the masked layer create the editing control, so
        // most tests call this before they touch a point. It returns null on failure, since ASSERT
        // cannot be used in a function with a result, and the callers check for that.
        Select({{common::DataTypeMask, mask0->ID()}});
        const ControlPtr layer = Top(ControlMaskedLayer, asset);
        EXPECT_EQ(Types(layer), std::vector<int>{ControlMask});
        return layer->Children().empty() ? nullptr
                                         : std::static_pointer_cast<MaskControl>(layer->Children()[0]);
    }
    // The handles are offsets from the point, not positions. The point must stop being linear,
    // because a linear one has no handle controls to drag; the lock decides whether turning one
    // handle turns the other.
    void MakeCurved(int i, bool locked, const KtVector2_32f& left, const KtVector2_32f& right) {
        P(i)->SetLinear(false);
        P(i)->SetLocked(locked);
        P(i)->Animation().SetStaticValue(project::keys::kLeftHandle, left);
        P(i)->Animation().SetStaticValue(project::keys::kRightHandle, right);
    }
    // Searches by the point's ID through the manager, so no child index is needed and the controls
    // in place at the moment of the call are found. Null means that the point has no handle on
    // that side, as when it is linear.
    std::shared_ptr<MaskHandleControl> Handle(int point, int side) {
        for (const ControlPtr& c : manager->FindControls(P(point)->ID(), ControlMaskHandle))
            if (std::static_pointer_cast<MaskHandleControl>(c)->Side() == side)
                return std::static_pointer_cast<MaskHandleControl>(c);
        return nullptr;
    }
    // A reference to the view model's own list, so assigning to it sets the selection directly,
    // without the rules that SetSelected applies.
    QList<KtID>& PointSelection() { return viewModel->SelectedPathPoints(); }
};

TEST_F(MaskControlsTest, TheMaskedLayerEditsOneMaskOfTheOneSelectedLayerAndOutlinesOtherwise) {
    // Layer A alone gives no child, as no mask is selected to edit. With the grade layer added the
    // layer is no longer the only one selected, and it gets the outline control instead.
    const struct {
        Selected selection;
        std::vector<int> children;
    } cases[] = {
        // The outline control goes only to a selected layer, and draws selected masks only.
        {{}, {}},
        {{{common::DataTypeMask, mask0->ID()}}, {ControlMask}},
        {{{common::DataTypeMask, mask0->ID()}, {common::DataTypeMask, mask1->ID()}}, {ControlMaskOutline}},
        {{{common::DataTypeAssetLayer, asset->ID()}}, {}},
        {{{common::DataTypeGradeLayer, grade->ID()}}, {}},
        {{{common::DataTypeGradeLayer, grade->ID()}, {common::DataTypeAssetLayer, asset->ID()}},
         {ControlMaskOutline}},
    };
    const ControlPtr layer = Top(ControlMaskedLayer, asset);
    for (const auto& c : cases) {
        Select(c.selection);
        EXPECT_EQ(Types(layer), c.children) << c.selection.size();
    }

    // Several masks: the outline of each, one straight piece per segment of an open path.
    const MaskOutlineControl outline(TimelineObject::Create(project::LayerPtr(asset)), manager.get());
    // Three points on an open path make two segments, each a line with two ends, hence 4 vertices.
    // Closing the path adds a third segment and makes 6, and a mask without points gives 0.
    EXPECT_EQ(outline.OutlineVertices(mask0).VertexCount(), 4);
    EXPECT_EQ(outline.OutlineVertices(project::Mask::Create(L"Empty")).VertexCount(), 0);

    // The edited mask: its points, then its segments, the closing one last.
    const std::shared_ptr<MaskControl> mask = EditMask0();
    ASSERT_TRUE(mask);
    // Three point controls (25) come before the two segment controls (24). Other tests depend on
    // this order when they take child i as the control of point i.
    EXPECT_EQ(Types(mask), (std::vector<int>{25, 25, 25, 24, 24}));
    mask0->EditPath([&](auto& path) { path.SetClosed(true); });
    // The path was closed through the mask and not through this control, so Update is called to
    // bring its children in line before they are counted.
    mask->Update();
    EXPECT_EQ(Types(mask), (std::vector<int>{25, 25, 25, 24, 24, 24}));
    EXPECT_EQ(outline.OutlineVertices(mask0).VertexCount(), 6) << "and the closing segment";
    // The last child is the closing segment. It runs from the last point back to the first, so its
    // start has the higher index.
    const auto closing = std::static_pointer_cast<MaskBezierControl>(mask->Children().back());
    EXPECT_EQ(closing->StartPoint(), P(2));
    EXPECT_EQ(closing->EndPoint(), P(0));
}

TEST_F(MaskControlsTest, SelectingAPointReplacesTheSelectionUnlessShiftOrCtrlIsHeld) {
    const std::shared_ptr<MaskControl> mask = EditMask0();
    ASSERT_TRUE(mask);
    // The points come first among the children, so a point's index in the path is also its child
    // index. The static cast would be wrong for the segments that follow them.
    const auto point = [&](int i) {
        return std::static_pointer_cast<MaskPointControl>(mask->Children()[std::size_t(i)]);
    };
    Qt::KeyboardModifiers held = Qt::NoModifier;
    // The controls ask this function which keys are held. It reads the local variable by
    // reference, so changing that variable is enough to press or release a key.
    SetKeyboardModifiersSource([&] { return held; });
    point(0)->SetSelected(true);
    point(1)->SetSelected(true);
    EXPECT_EQ(PointSelection(), QList<KtID>{P(1)->ID()});
    for (Qt::KeyboardModifier add : {Qt::ShiftModifier, Qt::ControlModifier}) {
        // The list is reset for each key, and point 2 is then selected twice. The second call must
        // neither add the ID again nor take it out, so the list stays at two entries.
        PointSelection() = {P(1)->ID()};
        held = add;
        point(2)->SetSelected(true);
        point(2)->SetSelected(true);
        EXPECT_EQ(PointSelection(), (QList<KtID>{P(1)->ID(), P(2)->ID()}));
    }
    // Ctrl still counts as held here, left over from the last pass of the loop. Deselecting takes
    // out this point only, and point 2 stays.
    point(1)->SetSelected(false);
    EXPECT_EQ(PointSelection(), QList<KtID>{P(2)->ID()});
    EXPECT_TRUE(point(2)->IsSelected());
    EXPECT_FALSE(point(1)->IsSelected());
}

TEST_F(MaskControlsTest, ADragMovesEverySelectedPointAndOneUndoPutsThemAllBack) {
    // Called for its effect: it selects the mask and has the point controls made. The control
    // itself is not needed afterwards.
    ASSERT_TRUE(EditMask0());
    PointSelection() = {P(0)->ID(), P(1)->ID()};
    // The positions are copied before any drag, because the checks after the moves and after the
    // undo are made against these values.
    const KtPoint2_32f before[3] = {Position(0), Position(1), Position(2)};

    Drag(At(before[1]), {At(before[1] + KtPoint2_32f(10, 4))}, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Position(1), before[1]) << "the right button moves nothing";
    EXPECT_EQ(Stack().count(), 0);

    // Two moves in one drag. The offset is taken from the press, so the points end up (10, 4)
    // away; adding the steps together would give (14, 4). Both points and both moves must share
    // one undo step.
    Drag(At(before[1]), {At(before[1] + KtPoint2_32f(4, 0)), At(before[1] + KtPoint2_32f(10, 4))});
    // Compared with a tolerance because the mouse works in whole pixels. The check after the undo
    // is exact, since undo brings back stored values and nothing is converted.
    EXPECT_TRUE(Near(Position(0), before[0] + KtPoint2_32f(10, 4)));
    EXPECT_TRUE(Near(Position(1), before[1] + KtPoint2_32f(10, 4)));
    EXPECT_EQ(Position(2), before[2]) << "not selected";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit a mask handle control point."));
    Stack().undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Position(i), before[i]) << "every moved point goes back, not only the dragged one: " << i;
}

TEST_F(MaskControlsTest, ADragOnAKeyFramedPathKeysTheWholeShapeAtThatTime) {
    // Keys at time 0 for each point's three properties, and below for the mask's shape, make the
    // path an animated one, so that the drag at a later time has to add keys.
    for (const project::PathPointPtr& point : mask0->PathPoints())
        for (const char* key :
             {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
            point->Animation().AddKeyFrame(key, project::KeyFrame(0, point->Animation().StaticValue(key)));
    mask0->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(0, true));
    viewModel->SetCurrentTimeIndicator(10);
    const std::shared_ptr<MaskControl> mask = EditMask0();
    ASSERT_TRUE(mask);
    const int t = mask->Animation()->Time();
    // The new keys must be distinct from those set up at time 0. With t at 0, the count would find
    // ten keys before and after the undo, and the test would prove nothing.
    ASSERT_GT(t, 0);
    PointSelection() = {P(2)->ID()};

    // Nothing is keyed at t yet, so the point is picked up at the place it holds from time 0. Only
    // point 2 is selected, yet the other points must get keys as well.
    Drag(At(Position(2, t)), {At(Position(2, t) + KtPoint2_32f(0, 6))});
    EXPECT_TRUE(Near(Position(2, t), Position(2, 0) + KtPoint2_32f(0, 6)));
    const auto keyedAtT = [&] {
        int keyed = 0;
        for (const project::PathPointPtr& point : mask0->PathPoints())
            for (const char* key :
                 {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
                keyed += point->Animation().KeyFrames(key).Exists(t);
        return keyed + int(mask0->Animation().KeyFrames(project::keys::kMotionPath).Exists(t));
    };
    EXPECT_EQ(keyedAtT(), 10) << "three properties of three points and the shape";
    ASSERT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_EQ(keyedAtT(), 0);
    // With its key gone, the position at t comes from the key at time 0 again.
    EXPECT_EQ(Position(2, t), Position(2, 0));
}

TEST_F(MaskControlsTest, ALockedPointTurnsTheOppositeHandleKeepingItsLength) {
    MakeCurved(1, true, KtVector2_32f(-10, 0), KtVector2_32f(20, 0));
    ASSERT_TRUE(EditMask0());
    PointSelection() = {P(1)->ID()};
    manager->Refresh();
    const KtPoint2_32f p = Position(1);
    // The press is on the end of the right handle, the point's position plus (20, 0). Dragging it
    // to (0, 40) changes both its direction and its length.
    Drag(At(p + KtPoint2_32f(20, 0)), {At(p + KtPoint2_32f(0, 40))});
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(0, 40)));
    // The left handle turns to point opposite the right one, now (0, 40), but keeps its own length
    // of 10, so (-10, 0) becomes (0, -10). Taking over the dragged length would give (0, -40).
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kLeftHandle), KtVector2_32f(0, -10)));
    EXPECT_EQ(Position(1), p);
    ASSERT_EQ(Stack().count(), 1);
    // Both handles moved in a single step, so one undo must bring both back.
    Stack().undo();
    EXPECT_EQ(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(20, 0));
    EXPECT_EQ(Vector2(P(1)->Animation(), project::keys::kLeftHandle), KtVector2_32f(-10, 0));
}

TEST_F(MaskControlsTest, CtrlUnlocksThePointAsAStepOfItsOwnThenMovesOneHandle) {
    MakeCurved(1, true, KtVector2_32f(-10, 0), KtVector2_32f(20, 0));
    ASSERT_TRUE(EditMask0());
    PointSelection() = {P(1)->ID()};
    manager->Refresh();
    const KtPoint2_32f p = Position(1);
    // Ctrl at the press breaks the lock first, and only then does the handle move. The left handle
    // therefore keeps its exact value.
    Drag(At(p + KtPoint2_32f(20, 0)), {At(p + KtPoint2_32f(0, 40))}, Qt::ControlModifier);
    EXPECT_FALSE(P(1)->IsLocked());
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(0, 40)));
    EXPECT_EQ(Vector2(P(1)->Animation(), project::keys::kLeftHandle), KtVector2_32f(-10, 0));
    ASSERT_EQ(Stack().count(), 2);
    // Steps come off in reverse order. The first undo returns the handle and leaves the point
    // unlocked; the second restores the lock.
    Stack().undo();
    EXPECT_EQ(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(20, 0));
    EXPECT_FALSE(P(1)->IsLocked());
    Stack().undo();
    EXPECT_TRUE(P(1)->IsLocked());
}

TEST_F(MaskControlsTest, MovingBothHandlesMirrorsByTheDraggedLengthUntilTheRelease) {
    MakeCurved(1, false, KtVector2_32f(-10, 0), KtVector2_32f(20, 0));
    ASSERT_TRUE(EditMask0());
    PointSelection() = {P(1)->ID()};
    manager->Refresh();
    // Asks for mirroring on a point that is not locked, so the movement of the left handle below
    // can only come from this flag.
    Handle(1, 1)->SetMoveBothHandles(true);
    const KtPoint2_32f p = Position(1);
    Drag(At(p + KtPoint2_32f(20, 0)), {At(p + KtPoint2_32f(0, 40))});
    // The left handle points away from (0, 40) with length 20, which the right one had before the
    // drag. Neither its own old length of 10 nor the new 40 is used, unlike on a locked point,
    // where it would keep the 10.
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kLeftHandle), KtVector2_32f(0, -20)))
        << "the dragged handle's length before the move";
    // The release clears the request on both handles, so it serves for one drag only.
    EXPECT_FALSE(Handle(1, 0)->MovesBothHandles());
    EXPECT_FALSE(Handle(1, 1)->MovesBothHandles());

    // Unlocked and not mirrored: the other handle stays.
    Drag(At(p + KtPoint2_32f(0, 40)), {At(p + KtPoint2_32f(30, 0))});
    // The second drag starts where the first left the handle. Only the right handle follows, which
    // shows that the mirroring has really ended.
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(30, 0)));
    EXPECT_TRUE(Near(Vector2(P(1)->Animation(), project::keys::kLeftHandle), KtVector2_32f(0, -20)));
}

TEST_F(MaskControlsTest, HandlesExistForCurvedPointsAndTakeClicksOnlyWhileShown) {
    MakeCurved(1, false, KtVector2_32f(-10, 0), KtVector2_32f(20, 0));
    const std::shared_ptr<MaskControl> mask = EditMask0();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->Children()[0]->Children().empty()) << "a linear point has no handles";
    EXPECT_EQ(Types(mask->Children()[1]), (std::vector<int>{ControlMaskHandle, ControlMaskHandle}));
    const QPoint handle = At(Position(1) + KtPoint2_32f(20, 0));
    // With another point selected, the handle controls of point 1 still exist but are not shown.
    // They must not answer the hit test, and a drag begun on that spot must leave the handle's
    // value exactly as it was.
    PointSelection() = {P(0)->ID()};
    EXPECT_TRUE(manager->ControlsOfTypeAt(handle.x(), handle.y(), ControlMaskHandle).empty());
    Drag(handle, {handle + QPoint(5, 5)});
    EXPECT_EQ(Vector2(P(1)->Animation(), project::keys::kRightHandle), KtVector2_32f(20, 0));
    PointSelection() = {P(1)->ID()};
    EXPECT_EQ(manager->ControlsOfTypeAt(handle.x(), handle.y(), ControlMaskHandle).size(), 1u);
}

TEST_F(MaskControlsTest, ASegmentIsHitWhereItCrossesTheSquareAroundTheClick) {
    // These points carry the path's ID but are not appended to it, so each segment can be tried
    // out without changing the mask.
    const auto linear = [&](float x, float y) {
        return project::PathPoint::Create(x, y, mask0->Path().ID());
    };
    // The line from (0, 0) to (40, 20) passes through (20, 10), the first click, and misses (20,
    // 30) by 20 units in height. A segment one unit long fits inside the square without crossing
    // an edge, so it counts as not hit. The last row repeats the first with hit testing off.
    const struct {
        project::PathPointPtr start, end;
        bool hitTestable;
        KtPoint2_32f click;
        bool hit;
        const char* what;
    } cases[] = {
        {linear(0, 0), linear(40, 20), true, {20, 10}, true, "on the line"},
        {linear(0, 0), linear(40, 20), true, {20, 30}, false, "away from it"},
        {linear(0, 0), linear(1, 0), true, {0.5f, 0}, false, "wholly inside the square"},
        {linear(0, 0), linear(40, 20), false, {20, 10}, false, "hit tests off"},
    };
    for (const auto& c : cases) {
        MaskBezierControl segment(TimelineObject::Create(project::LayerPtr(asset)), manager.get(), c.start,
                                  c.end, mask0, c.hitTestable);
        EXPECT_EQ(segment.SegmentLines().VertexCount(), 2) << "two linear ends: one straight piece";
        // IsInside expects pane pixels, so the click is converted from the layer's centred
        // coordinates first.
        const QPoint click = At(c.click);
        EXPECT_EQ(segment.IsInside(click.x(), click.y()), c.hit) << c.what;
    }
    MakeCurved(0, false, KtVector2_32f(0, 0), KtVector2_32f(0, 30));
    // Only the start point is curved and the end stays linear. One curved end is enough for the
    // segment to be drawn as several pieces.
    MaskBezierControl curved(TimelineObject::Create(project::LayerPtr(asset)), manager.get(), P(0), P(1),
                             mask0, true);
    EXPECT_GT(curved.SegmentLines().VertexCount(), 2) << "a curved end flattens the cubic";
}

TEST_F(MaskControlsTest, ThePointMenuActsOnTheSelectedPointsOnly) {
    MakeCurved(1, false, KtVector2_32f(-10, 0), KtVector2_32f(20, 0));
    const std::shared_ptr<MaskControl> mask = EditMask0();
    ASSERT_TRUE(mask);
    const auto menu = std::static_pointer_cast<MaskPointContextMenu>(mask->Children()[1]->GetContextMenu());
    ASSERT_TRUE(menu);
    // The menu was taken from point 1, but it works on the selection. With nothing selected, Run
    // must return false, change nothing and leave no undo step.
    PointSelection().clear();
    EXPECT_FALSE(menu->Run(2));
    EXPECT_FALSE(P(1)->IsLinear());
    EXPECT_EQ(Stack().count(), 0);
    PointSelection() = {P(1)->ID()};
    EXPECT_FALSE(menu->Run(-1)) << "dismissed";
    EXPECT_TRUE(menu->Run(2));
    EXPECT_TRUE(P(1)->IsLinear());
    // The newest step is found from the count, so the check does not depend on how many steps came
    // before it.
    EXPECT_EQ(Stack().text(Stack().count() - 1), QStringLiteral("Set Path Point Type"));

    // "Delete" takes the selected points away as the Remove key does with the viewer active: one
    // step, and the others stay.
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyActivePanelType,
                                        common::PanelTypeViewer);
    // Holds the two surviving points themselves. After the deletion P(1) names what was the third
    // point, and comparing with these pointers shows that the right one went.
    const project::PathPointPtr kept[] = {P(0), P(2)};
    // Earlier commands have left steps on the stack, so the deletion is checked as one step more
    // than this number.
    const int steps = Stack().count();
    EXPECT_TRUE(menu->Run(3));
    // Stops the test if the count is wrong, since P(1) below would otherwise read past the end of
    // the path.
    ASSERT_EQ(mask0->PathPoints().Count(), 2u);
    EXPECT_EQ(P(0), kept[0]);
    EXPECT_EQ(P(1), kept[1]);
    ASSERT_EQ(Stack().count(), steps + 1);
    EXPECT_EQ(Stack().text(steps), QStringLiteral("Delete selected mask points"));
}

} // namespace

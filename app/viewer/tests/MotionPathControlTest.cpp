// The motion path of the grade layer's "position" over a real composite-shot pane: the key frames
// around the current time, the sampled path, a key frame's drag (checked by undoing), and a point
// that survives the notifications of its own drag.

#include <viewer/MotionPathControl.h>

#include "ControlsFixture.h"

#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>

namespace {

using namespace viewertest;

class MotionPathControlTest : public ::testing::Test, public PaneFixture {
protected:
    MotionPathControlTest() {
        // A reference to the live list: it is empty of these key frames now and fills up in the
        // loop.
        const project::KeyFrameList& keys = grade->Animation().KeyFrames(project::keys::kPosition);
        for (const auto& [time, value] :
             {std::pair{0, KtPoint3_32f(0, 0, 0)}, std::pair{1000, KtPoint3_32f(100, 0, 0)},
              std::pair{2000, KtPoint3_32f(100, 100, 0)}}) {
            grade->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(time, value));
            // The ID is read back from the list after adding, so ids[0], ids[1] and ids[2] stand
            // for the times 0, 1000 and 2000.
            ids.push_back(keys.At(time).ID());
        }
        Open();
        Select({{common::DataTypeGradeLayer, grade->ID()}});
    }
    // Keeps the order of the path's children, which the tests compare. The cast relies on each
    // child being a key frame point.
    std::vector<KtID> KeyFramesShown(const ControlPtr& path) const {
        std::vector<KtID> shown;
        for (const ControlPtr& child : path->Children())
            shown.push_back(std::static_pointer_cast<MotionPathPointControl>(child)->KeyFrameID());
        return shown;
    }
    // The index goes into ids, not into the list, so it means the same key frame even after others
    // are removed.
    KtPoint3_32f Value(int i) const {
        return boost::get<KtPoint3_32f>(
            grade->Animation().KeyFrames(project::keys::kPosition).GetByID(ids[std::size_t(i)]).Value());
    }
    std::vector<KtID> ids;
};

TEST_F(MotionPathControlTest, ThePathRunsThroughTheKeyFramesAroundTheNearestOne) {
    // Frame 22 is the time 880, 40 for each frame. The key frame at 1000 is nearest, so it comes
    // first, followed by the one before and the one after it.
    viewModel->SetCurrentTimeIndicator(22);
    const ControlPtr path = Top(ControlMotionPath, grade);
    ASSERT_EQ(path->Animation()->Time(), 880);
    EXPECT_TRUE(path->Settings().RefreshDuringDrag);
    EXPECT_EQ(KeyFramesShown(path), (std::vector<KtID>{ids[1], ids[0], ids[2]}));
    const LineBatch lines = std::static_pointer_cast<MotionPathControl>(path)->PathLines();
    ASSERT_EQ(lines.VertexCount(), 200);
    const auto widget = [&](const KtPoint3_32f& p) { return path->WorldToGL(p); };
    EXPECT_TRUE(Near(lines.Vertex(0), widget(KtPoint3_32f(0, 0, 0)), 0.01f));
    // The last of the 200 vertices need only lie close to the last key frame, hence the wider
    // tolerance than at the start.
    EXPECT_TRUE(Near(lines.Vertex(199), widget(KtPoint3_32f(100, 100, 0)), 0.5f));

    // Frame 5 is the time 200, nearest to the key frame at 0. That one has no predecessor, so the
    // path ends at the second key frame.
    viewModel->SetCurrentTimeIndicator(5);
    manager->Refresh();
    EXPECT_EQ(KeyFramesShown(path), (std::vector<KtID>{ids[0], ids[1]}))
        << "nearest the first: it and the next";
    const LineBatch shorter = std::static_pointer_cast<MotionPathControl>(path)->PathLines();
    EXPECT_TRUE(Near(shorter.Vertex(199), widget(KtPoint3_32f(100, 0, 0)), 0.5f));

    grade->Animation().RemoveKeyFrame(project::keys::kPosition, ids[1]);
    grade->Animation().RemoveKeyFrame(project::keys::kPosition, ids[2]);
    manager->Refresh();
    EXPECT_TRUE(path->Children().empty()) << "one key frame is no path";
    EXPECT_EQ(std::static_pointer_cast<MotionPathControl>(path)->PathLines().VertexCount(), 0);
}

TEST_F(MotionPathControlTest, DraggingAPointMovesOnlyItsKeyFrameAndSurvivesItsOwnDrag) {
    viewModel->SetCurrentTimeIndicator(22);
    const ControlPtr path = Top(ControlMotionPath, grade);
    // Child 0 is the nearest key frame, ids[1] at (100, 0), not the first in time.
    const auto point = std::static_pointer_cast<MotionPathPointControl>(path->Children()[0]);
    const KtPoint2_32f p = point->WidgetPosition();
    const QPoint from(int(std::lround(p.x)), int(std::lround(p.y)));
    state.Press(from.x(), from.y(), Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    ASSERT_TRUE(point->IsPressed());
    // The point moves by the mouse's offset, not to the mouse's position, so rounding the press to
    // whole pixels does not disturb the result: 100 + 10 = 110 and 0 - 5 = -5.
    state.Move(from.x() + 10, from.y() + 5, Qt::NoModifier);
    manager->MouseMove(&state);
    // These are notifications that a drag sets off by itself. A rebuild now would replace the
    // pressed control, and the rest of the drag would have lost its target.
    manager->NotifyChanged(grade->ID(), common::DataTypeGradeLayer);
    manager->NotifyDataChanged(grade->ID(), common::DataTypeGradeLayer, common::DataFieldCompositionCti);
    EXPECT_EQ(path->Children()[0], point) << "the grabbed point is not rebuilt under the mouse";
    state.Release(from.x() + 10, from.y() + 5, Qt::LeftButton, Qt::NoModifier);
    manager->MouseRelease(&state);

    const KtPoint3_32f moved = Value(1);
    EXPECT_NEAR(moved.x, 110.0f, 0.01f);
    EXPECT_NEAR(moved.y, -5.0f, 0.01f) << "the pane's y runs down, the shot's up";
    EXPECT_EQ(moved.z, 0.0f);
    EXPECT_EQ(Value(0), KtPoint3_32f(0, 0, 0));
    EXPECT_EQ(Value(2), KtPoint3_32f(100, 100, 0));
    EXPECT_EQ(grade->Animation().KeyFrames(project::keys::kPosition).GetByID(ids[1]).Time(), 1000);
    // The whole gesture is one step, so a single undo restores (100, 0, 0); that also proves the
    // value before the drag was kept.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Motion Path Control Point"));
    Stack().undo();
    EXPECT_EQ(Value(1), KtPoint3_32f(100, 0, 0));
}

TEST_F(MotionPathControlTest, WhileAnotherControlIsDraggedThePathStillFollowsTheModel) {
    viewModel->SetCurrentTimeIndicator(22);
    const ControlPtr path = Top(ControlMotionPath, grade);
    // A drag of something else: the grade layer's key frame moves meanwhile.
    Select({{common::DataTypeGradeLayer, grade->ID()}, {common::DataTypeMask, mask0->ID()}});
    const ControlPtr masked = Top(ControlLayer, asset);
    // With the mask selected too, the asset layer shows the mask's bounding box, which is what the
    // press inside it grabs.
    ASSERT_EQ(Types(masked), std::vector<int>{ControlMaskBoundingBox});
    const QPoint inside = Pane(asset, KtPoint2_32f(10, 5));
    state.Press(inside.x(), inside.y(), Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(manager->MousePress(&state, KtID()));
    // Holding on to the old control keeps its address in use, so the rebuilt one cannot pass for
    // it in the comparison below.
    const ControlPtr before = path->Children()[0];
    grade->Animation().RemoveKeyFrame(project::keys::kPosition, ids[0]);
    manager->NotifyChanged(grade->ID(), common::DataTypeGradeLayer);
    EXPECT_NE(path->Children()[0], before) << "rebuilt during the other drag";
    // At the time 880 the key frame at 1000 is still nearest. With the one at 0 gone, only its
    // successor is left beside it.
    EXPECT_EQ(KeyFramesShown(path), (std::vector<KtID>{ids[1], ids[2]}));
    state.Release(inside.x(), inside.y(), Qt::LeftButton, Qt::NoModifier);
    manager->MouseRelease(&state);
}

} // namespace

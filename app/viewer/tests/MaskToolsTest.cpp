// The mask tools and the path edits they make, over a real composite-shot pane (flat, zoom 1, so
// that pane pixels and the layer plane are one to one) with the real command processor: clicks
// and drags of the freehand tool, splitting and closing, point types and their shortcuts, the
// shape tools' drags, and the one undo step each gesture leaves.

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/MaskControls.h>
#include <viewer/MaskPathEditing.h>
#include <viewer/ToolMode.h>
#include <viewer/ViewModelCommands.h>

#include "CompositionTestKit.h"
#include "LayerPoint.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>

#include <QPainterPath>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <project/PropertyKeys.h>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;

// Reads the static value, not a key frame's. boost::get throws when the property holds another
// type, so a wrong type ends the test with an exception.
KtPoint2_32f PositionOf(const project::PathPointPtr& point) {
    return boost::get<KtPoint2_32f>(point->Animation().StaticValue(project::keys::kPosition));
}
// The side is a property key, kLeftHandle or kRightHandle. A handle is an offset from its point,
// not a place: the control point lies at position plus handle.
KtVector2_32f HandleOf(const project::PathPointPtr& point, const char* side) {
    return boost::get<KtVector2_32f>(point->Animation().StaticValue(side));
}
// Checks each axis by itself and includes the limit, so a point off by (0.5, 0.5) still passes
// with the default tolerance, though it lies about 0.7 away.
bool Near(const KtPoint2_32f& a, const KtPoint2_32f& b, float tolerance = 0.5f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

class MaskToolsTest : public ::testing::Test, public ShotFixture {
protected:
    MaskToolsTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        // Square pixels give both axes the same scale, which the tests need when they compare
        // widths and heights with pixel distances.
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        for (const project::LayerPtr& layer : shot->Layers())
            layer->SetEndFrame(250);
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        viewModel->CreateView(unsigned(shot->Width()), unsigned(shot->Height()), 2);
        // The viewport takes the shot's own size, so a drag of 40 pixels can be expected to give a
        // rectangle 40 units wide.
        viewModel->SetViewportSize(shot->Width(), shot->Height());
        scene = std::make_unique<GraphicsScene>(viewModel);
    }
    // The tool was made with a raw pointer to the scene and has to go before it; the scene in turn
    // goes before the view model it was built on.
    ~MaskToolsTest() override {
        tool.reset();
        scene.reset();
    }
    // The new tool is created before the assignment lets go of the old one, so for a moment both
    // exist and the old tool's clean-up runs last. Selecting does not happen here: call Select
    // afterwards if the tool must see a new selection.
    void Use(int id) { tool = CreateToolMode(scene.get(), viewModel, id); }
    // Replaces the whole selection; an empty list clears it. A tool that already exists is
    // refreshed by hand, so that its controls match the new selection before the next mouse event.
    // Before the first Use there is no tool and only the view model changes.
    void Select(std::initializer_list<std::pair<common::DataType, KtID>> objects) {
        ViewSelection::Hash selection;
        for (const auto& [type, id] : objects)
            selection[type].append(id);
        viewModel->SetSelection(selection);
        if (tool)
            tool->HandleRefresh();
    }
    // A point of the grade layer's mask coordinates in pane pixels.
    QPoint Pane(const KtPoint2_32f& m) const {
        return apptest::LayerPointInPane(viewModel, project::LayerPtr(grade), m);
    }
    // A click is a drag of no length, and Drag then sends no move event, only the press and the
    // release.
    void Click(const QPoint& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { Drag(p, p, modifiers); }
    // Needs a tool from Use. The move is a single jump to the end point, so tests that look at
    // steps in between send their events themselves.
    void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        state.Press(from.x(), from.y(), Qt::LeftButton, modifiers);
        tool->HandleMousePress(state);
        if (from != to) {
            state.Move(to.x(), to.y(), modifiers);
            tool->HandleMouseMove(state);
        }
        state.Release(to.x(), to.y(), Qt::LeftButton, modifiers);
        tool->HandleMouseRelease(state);
    }
    // Builds a mask outside any tool. The points go in before the mask reaches the layer, so they
    // make no history of their own. The mask is put behind those already there, and the history is
    // then cleared: the mask stays in the layer, while a test's step counts start at 0.
    project::MaskPtr MaskOnGrade(std::initializer_list<KtPoint2_32f> points) {
        const project::MaskPtr mask = project::Mask::Create(L"Drawn");
        for (const KtPoint2_32f& p : points)
            mask->EditPath([&](auto& path) {
                path.Points().Append(project::PathPoint::Create(p.x, p.y, mask->Path().ID()));
            });
        Processor().Push(new InsertMaskCmd(viewModel, grade, mask, int(grade->Masks().Count())));
        Stack().clear();
        return mask;
    }
    common::CommandProcessor& Processor() { return common::CommandProcessor::Instance(); }
    QUndoStack& Stack() { return *Processor().GetUndoStack(); }

    std::shared_ptr<CompositionViewModel> viewModel;
    std::unique_ptr<GraphicsScene> scene;
    std::shared_ptr<ToolMode> tool;
    // One state object carries a whole gesture from press to release. It is also handed straight
    // to the path functions in tests that go round the tool.
    MouseState state;
};

TEST_F(MaskToolsTest, MasksAreDrawnOnlyOnOneLayerThatCanHoldThem) {
    // A selected mask is as good as a selected layer. A camera layer blocks even when it is alone,
    // and the grade and asset layers, which pass one by one, block when selected together.
    const struct {
        std::vector<std::pair<common::DataType, KtID>> selection;
        bool blocked;
    } cases[] = {
        {{}, true},
        {{{common::DataTypeGradeLayer, grade->ID()}}, false},
        {{{common::DataTypeAssetLayer, asset->ID()}}, false},
        {{{common::DataTypeMask, mask0->ID()}}, false},
        {{{common::DataTypeCameraLayer, camera->ID()}}, true},
        {{{common::DataTypeGradeLayer, grade->ID()}, {common::DataTypeAssetLayer, asset->ID()}}, true}};
    for (const auto& c : cases) {
        ViewSelection::Hash selection;
        for (const auto& [type, id] : c.selection)
            selection[type].append(id);
        viewModel->SetSelection(selection);
        EXPECT_EQ(IsMaskEditingBlocked(viewModel), c.blocked) << c.selection.size();
    }

    // A blocked tool ignores the left button.
    Use(ToolFreehandMask);
    // Drops the two layers that the last case left selected. The selection then stays empty for
    // the rectangle tool below as well.
    Select({});
    Click(Pane({0, 0}));
    EXPECT_EQ(Stack().count(), 0);
    Use(ToolRectangleMask);
    // Forty pixels each way is far beyond the distance that starts a shape, so only the block can
    // explain that no mask appears.
    Drag(Pane({0, 0}), Pane({40, 40}));
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(grade->Masks().Count(), 0u);
}

// Follows one path from nothing to closed. The first click does two things, inserting a mask and
// placing its first corner; the later ones append corners in click order, and a click on the first
// corner closes the path instead of adding a point.
TEST_F(MaskToolsTest, FreehandClicksMakeAMaskThenCornersThenCloseIt) {
    Use(ToolFreehandMask);
    Select({{common::DataTypeGradeLayer, grade->ID()}});
    const KtPoint2_32f corners[3] = {{-50, -30}, {60, -30}, {0, 50}};
    Click(Pane(corners[0]));
    ASSERT_EQ(grade->Masks().Count(), 1u);
    const project::MaskPtr mask = grade->Masks()[0];
    EXPECT_EQ(mask->Name(), L"Mask");
    ASSERT_GE(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Insert Mask ('Mask')"));
    // The document model selects what a command inserted, so the click goes on to the first corner.
    EXPECT_EQ(viewModel->Selection().Masks(viewModel), std::vector<project::MaskPtr>{mask});
    for (const KtPoint2_32f& c : {corners[1], corners[2]})
        Click(Pane(c));
    ASSERT_EQ(mask->PathPoints().Count(), 3u);
    for (int i = 0; i < 3; ++i) {
        const project::PathPointPtr point = mask->PathPoints()[std::size_t(i)];
        // Clicks land on whole pixels, so a corner may be off by a fraction of a unit; the
        // tolerance of 1 covers that.
        EXPECT_TRUE(Near(PositionOf(point), corners[i], 1.0f)) << i;
        EXPECT_TRUE(point->IsLinear());
    }
    // 1 step for the mask and 3 for its points make 4, so the first click alone leaves two steps.
    EXPECT_EQ(Stack().count(), 4) << "the mask, then one step per point";

    // A drag of 9 pixels is still a click.
    Drag(Pane({-50, 50}), Pane({-50, 50}) + QPoint(5, 4));
    // The offset (5, 4) counts 5 + 4 = 9 along the axes, though the straight distance is only
    // about 6.4. The next test moves by (6, 4), which makes 10, and gets a curved point.
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    EXPECT_TRUE(mask->PathPoints()[3]->IsLinear());

    // A press on the first point and its release close the path; then clicks add nothing.
    Click(Pane(corners[0]));
    EXPECT_TRUE(mask->Path().IsClosed());
    EXPECT_EQ(Stack().text(Stack().count() - 1), QStringLiteral("Convert path closed type"));
    Click(Pane({100, 60}));
    EXPECT_EQ(mask->PathPoints().Count(), 4u);

    // The step undone here must be the closing one. Had the click at (100, 60) left a step of its
    // own, the path would still be closed after this undo.
    Stack().undo();
    EXPECT_FALSE(mask->Path().IsClosed());
}

// The press alone adds no point. The tool waits: a release nearby makes a corner, while a move of
// 10 or more, counted along the axes, makes a curved point and hands the rest of the drag to that
// point's right handle.
TEST_F(MaskToolsTest, AFreehandDragMakesACurvedPointHeldByItsRightHandle) {
    const project::MaskPtr mask = MaskOnGrade({{-50, 0}, {50, 0}});
    Use(ToolFreehandMask);
    Select({{common::DataTypeMask, mask->ID()}});
    const QPoint press = Pane({0, 60});
    state.Press(press.x(), press.y(), Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    // The cast holds because Use has just created a mask tool; with another kind of tool it would
    // be undefined behaviour.
    EXPECT_EQ(static_cast<MaskToolMode&>(*tool).State(), MaskToolMode::PendingPoint);
    // 6 + 4 = 10 is just enough to turn the waiting press into a drag.
    state.Move(press.x() + 6, press.y() + 4, Qt::NoModifier);
    tool->HandleMouseMove(state);
    ASSERT_EQ(mask->PathPoints().Count(), 3u);
    // The new point goes behind the two that the mask was made with, so its index is 2.
    const project::PathPointPtr point = mask->PathPoints()[2];
    EXPECT_FALSE(point->IsLinear());
    EXPECT_EQ(static_cast<MaskToolMode&>(*tool).State(), MaskToolMode::Dragging);
    const std::vector<ControlPtr> handles =
        tool->Selection().Controls().FindControls(point->ID(), ControlMaskHandle);
    ASSERT_EQ(handles.size(), 2u);
    // The handles come left first and right second, so index 1 is the right one; its side is
    // checked next.
    const auto right = std::static_pointer_cast<MaskHandleControl>(handles[1]);
    EXPECT_EQ(right->Side(), 1);
    EXPECT_TRUE(right->IsPressed()) << "the drag goes on with the new right handle";
    EXPECT_TRUE(right->MovesBothHandles());
    state.Release(press.x() + 6, press.y() + 4, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMouseRelease(state);
    EXPECT_FALSE(right->IsPressed());
    // Moving both handles together belongs to this one gesture. Once released, the right handle no
    // longer takes the left one along.
    EXPECT_FALSE(right->MovesBothHandles());
    EXPECT_EQ(static_cast<MaskToolMode&>(*tool).State(), MaskToolMode::Idle);
}

// A click on the line between two points inserts there instead of appending. The new point takes
// index 1, so the old point 1 at (100, 0) moves up to index 2 and keeps its position.
TEST_F(MaskToolsTest, AClickOnAStraightSegmentPutsACornerInTheMiddle) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}, {100, 0}, {100, 80}});
    Use(ToolFreehandMask);
    Select({{common::DataTypeMask, mask->ID()}});
    Click(Pane({50, 0}));
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    const project::PathPointPtr middle = mask->PathPoints()[1];
    EXPECT_TRUE(Near(PositionOf(middle), {50, 0}));
    EXPECT_TRUE(middle->IsLinear());
    // Zero handles on the new corner leave both new segments straight, so the outline does not
    // change.
    EXPECT_EQ(HandleOf(middle, project::keys::kLeftHandle), KtVector2_32f(0, 0));
    EXPECT_EQ(HandleOf(middle, project::keys::kRightHandle), KtVector2_32f(0, 0));
    EXPECT_EQ(PositionOf(mask->PathPoints()[2]), KtPoint2_32f(100, 0));
    // Point and handles together are one step, so the single undo below brings back the three
    // points.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Add Bezier point"));
    Stack().undo();
    EXPECT_EQ(mask->PathPoints().Count(), 3u);
}

TEST_F(MaskToolsTest, SplittingACurveKeepsItsShape) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}, {100, 0}});
    const project::PathPointPtr a = mask->PathPoints()[0];
    const project::PathPointPtr b = mask->PathPoints()[1];
    for (const auto& point : {a, b})
        point->SetLinear(false);
    // Handles are offsets: b at (100, 0) plus (-30, 60) gives (70, 60), the second control point
    // of the reference curve below. These direct edits bypass the history, so the split is the
    // only step counted later.
    a->Animation().SetStaticValue(project::keys::kRightHandle, KtVector2_32f(30, 60));
    b->Animation().SetStaticValue(project::keys::kLeftHandle, KtVector2_32f(-30, 60));
    QPainterPath before(QPointF(0, 0));
    before.cubicTo(QPointF(30, 60), QPointF(70, 60), QPointF(100, 0));

    Use(ToolFreehandMask);
    Select({{common::DataTypeMask, mask->ID()}});
    // The curve is symmetrical about x = 50. A split at 0.3 gives two unequal halves, so mixed-up
    // sides would show, which a split in the middle could hide.
    const QPointF onCurve = before.pointAtPercent(0.3);
    const QPoint click = Pane(KtPoint2_32f(float(onCurve.x()), float(onCurve.y())));
    // The tool never sees this press and release. They only put the click position into the state
    // that SplitPathSegment is given.
    state.Press(click.x(), click.y(), Qt::LeftButton, Qt::NoModifier);
    state.Release(click.x(), click.y(), Qt::LeftButton, Qt::NoModifier);
    SplitPathSegment(state, viewModel, tool->Selection().Controls());
    ASSERT_EQ(mask->PathPoints().Count(), 3u);
    const project::PathPointPtr n = mask->PathPoints()[1];
    EXPECT_FALSE(n->IsLinear());
    // Rebuilds one segment from the model: the right handle of its start and the left handle of
    // its end, each added to its own point, are the two inner control points.
    const auto half = [](const project::PathPointPtr& from, const project::PathPointPtr& to) {
        const KtPoint2_32f p0 = PositionOf(from), p3 = PositionOf(to);
        const KtVector2_32f h0 = HandleOf(from, project::keys::kRightHandle),
                            h1 = HandleOf(to, project::keys::kLeftHandle);
        QPainterPath path(QPointF(p0.x, p0.y));
        path.cubicTo(QPointF(p0.x + h0.x, p0.y + h0.y), QPointF(p3.x + h1.x, p3.y + h1.y),
                     QPointF(p3.x, p3.y));
        return path;
    };
    // Every sample of the two new halves lies on the old curve.
    for (const QPainterPath& piece : {half(a, n), half(n, b)}) {
        for (int i = 0; i <= 20; ++i) {
            const QPointF p = piece.pointAtPercent(i / 20.0);
            double nearest = 1e9;
            // The old curve is searched at 2001 places that lie about 0.1 apart at most, so the
            // sampling itself cannot use up the tolerance of 0.5. Taking the nearest place
            // compares shapes only, not how fast each curve is run through.
            for (int j = 0; j <= 2000; ++j)
                nearest = std::min(nearest, QLineF(p, before.pointAtPercent(j / 2000.0)).length());
            EXPECT_LT(nearest, 0.5) << i;
        }
    }
    EXPECT_EQ(Stack().count(), 1);
    // A target far beyond the end gives 0.999 and one far before the start gives 0. A fraction of
    // 1 would put the new point on top of the segment's end point and leave a second half of no
    // length.
    const float last = ClosestSegmentFraction(a, n, {5000, 0}, 0);
    EXPECT_LT(last, 1.0f) << "never the end itself";
    EXPECT_NEAR(last, 0.999f, 1e-6f);
    EXPECT_EQ(ClosestSegmentFraction(a, n, {-500, 0}, 0), 0.0f);
}

TEST_F(MaskToolsTest, NeighboursAndSmoothHandles) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}, {100, 0}, {100, 100}});
    // Looks the point up in the list on each call, so it follows the path as it is at that moment.
    const auto p = [&](int i) { return mask->PathPoints()[std::size_t(i)]; };
    // At the ends of an open path a missing neighbour is reported as null, so callers have to
    // check for it.
    EXPECT_EQ(PreviousPathPoint(mask, p(0)), nullptr);
    EXPECT_EQ(NextPathPoint(mask, p(2)), nullptr);
    EXPECT_EQ(PreviousPathPoint(mask, p(2)), p(1));
    mask->EditPath([&](auto& path) { path.SetClosed(true); });
    EXPECT_EQ(PreviousPathPoint(mask, p(0)), p(2)) << "a closed path wraps";
    EXPECT_EQ(NextPathPoint(mask, p(2)), p(0));
    // A point that is not in the path is an error and throws, unlike a missing neighbour, which is
    // null.
    EXPECT_EQ(
        ErrorOf<std::logic_error>([&] { NextPathPoint(mask, project::PathPoint::Create(0, 0, KtID())); }),
        "Index invalid");
    const project::MaskPtr lone = MaskOnGrade({{10, 10}});
    // A single point is not its own neighbour.
    EXPECT_EQ(NextPathPoint(lone, lone->PathPoints()[0]), nullptr);

    // A lone point's neighbours stand 150 to either side.
    const project::PathPointPtr single = lone->PathPoints()[0];
    single->SetLinear(false);
    SetCurvedHandles(lone, single, viewModel, 0);
    const KtVector2_32f left = HandleOf(single, project::keys::kLeftHandle),
                        right = HandleOf(single, project::keys::kRightHandle);
    EXPECT_LT(left.x, 0.0f);
    EXPECT_NEAR(left.x, -right.x, 1e-4f);
    EXPECT_NEAR(left.y, 0.0f, 1e-4f);
    EXPECT_NEAR(right.y, 0.0f, 1e-4f);

    // The last point of an open path mirrors its previous one: its handles lie along that line.
    mask->EditPath([&](auto& path) { path.SetClosed(false); });
    // The path was opened again first, as p(0) would otherwise be the last point's next neighbour.
    // The line from (100, 0) to (100, 100) is vertical, so the left handle has no x and points
    // towards smaller y.
    SetCurvedHandles(mask, p(2), viewModel, 0);
    const KtVector2_32f end = HandleOf(p(2), project::keys::kLeftHandle);
    EXPECT_NEAR(end.x, 0.0f, 1e-3f);
    EXPECT_LT(end.y, 0.0f) << "towards (100, 0)";
}

TEST_F(MaskToolsTest, PointTypesInOneStepAndTheirShortcuts) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}, {100, 0}, {100, 100}});
    const project::PathPointPtr point = mask->PathPoints()[1];
    Use(ToolFreehandMask);
    // The shortcuts work on the view model's point selection, filled here directly instead of by
    // clicking points.
    viewModel->SelectedPathPoints() = {point->ID()};

    tool->HandleShortcut(common::ShortcutMaskPointsCurved);
    EXPECT_FALSE(point->IsLinear());
    EXPECT_TRUE(point->IsLocked());
    EXPECT_NE(HandleOf(point, project::keys::kLeftHandle), KtVector2_32f(0, 0)) << "smooth handles";
    // The type, the lock and the handles change together in a single step, so one undo takes them
    // all back.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Set Path Point Type"));
    tool->HandleShortcut(common::ShortcutMaskPointsCurved);
    EXPECT_EQ(Stack().count(), 1) << "nothing to change: no step";

    tool->HandleShortcut(common::ShortcutMaskPointsLinear);
    EXPECT_TRUE(point->IsLinear());
    // Turning a point linear also sets its handles to zero; the undo below has to restore the
    // handles as well as the type.
    EXPECT_EQ(HandleOf(point, project::keys::kLeftHandle), KtVector2_32f(0, 0));
    EXPECT_EQ(HandleOf(point, project::keys::kRightHandle), KtVector2_32f(0, 0));
    EXPECT_EQ(Stack().count(), 2);
    Stack().undo();
    EXPECT_FALSE(point->IsLinear());
    EXPECT_NE(HandleOf(point, project::keys::kRightHandle), KtVector2_32f(0, 0));

    constexpr int kNoSuchShortcut = 4000;
    tool->HandleShortcut(kNoSuchShortcut);
    EXPECT_EQ(Stack().count(), 2) << "other shortcuts do nothing";
    // The test holds the only reference, so the reset destroys the tool, and its end clears the
    // point selection in the view model.
    tool.reset();
    EXPECT_TRUE(viewModel->SelectedPathPoints().isEmpty()) << "the point selection ends with the tool";
}

TEST_F(MaskToolsTest, HandlesAndPositionsGoIntoEveryKeyFrame) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}, {100, 0}});
    // The path gets its key frames directly, after its points were made, so the two existing
    // points still have static values only. The last part of this test depends on that.
    mask->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(0, true));
    mask->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(1000, true));
    // A new point of an animated path gets key frames at the path's times with its present values.
    Use(ToolFreehandMask);
    const project::PathPointPtr added = project::PathPoint::Create(7, 8, mask->Path().ID());
    InsertPathPoint(added, mask, 2, viewModel, tool->Selection().Controls());
    for (const char* key :
         {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
        EXPECT_EQ(added->Animation().KeyFrames(key).Locations(), (std::vector<int>{0, 1000})) << key;
    // Looks at the second key frame, the one at 1000: it too holds the position (7, 8) that the
    // point was created with.
    EXPECT_EQ(boost::get<KtPoint2_32f>(
                  added->Animation()
                      .KeyFrames(project::keys::kPosition)
                      .GetByID(added->Animation().KeyFrames(project::keys::kPosition).Identifiers()[1])
                      .Value()),
              KtPoint2_32f(7, 8));

    Stack().clear();
    const project::PathPointPtr point = mask->PathPoints()[0];
    // This is a reference to the live list, so the key frames added just below show up in it.
    const project::KeyFrameList& handles = point->Animation().KeyFrames(project::keys::kRightHandle);
    // The values (0, 0), (500, 0) and (1000, 0) all differ from the one set next, so a key frame
    // left out would be noticed.
    for (const int t : {0, 500, 1000})
        point->Animation().AddKeyFrame(project::keys::kRightHandle,
                                       project::KeyFrame(t, KtVector2_32f(float(t), 0)));
    // The time 500 matches only the middle key frame, yet all three take the new handle, each with
    // its own history step.
    SetPathPointHandle(KtVector2_32f(3, 4), point, project::keys::kRightHandle, viewModel, 500);
    ASSERT_EQ(Stack().count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Stack().text(i).startsWith(QStringLiteral("Set Path point key frame edited"))) << i;
    for (const KtID& id : handles.Identifiers())
        EXPECT_EQ(boost::get<KtVector2_32f>(handles.GetByID(id).Value()), KtVector2_32f(3, 4));

    Stack().clear();
    // This point has no position key frames, even though its path is animated, so the edit changes
    // its static value in one step.
    SetPathPointPosition(KtPoint2_32f(5, 6), mask->PathPoints()[1], viewModel, 0);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_TRUE(Stack().text(0).startsWith(QStringLiteral("Set PathPoint  ("))) << "a static value";
    EXPECT_EQ(PositionOf(mask->PathPoints()[1]), KtPoint2_32f(5, 6));
}

TEST_F(MaskToolsTest, TheFirstPointClosesOnlyOpenPathsOfTwoOrMore) {
    const project::MaskPtr mask = MaskOnGrade({{0, 0}});
    Use(ToolFreehandMask);
    Select({{common::DataTypeMask, mask->ID()}});
    const QPoint first = Pane({0, 0});
    state.Press(first.x(), first.y(), Qt::LeftButton, Qt::NoModifier);
    // The click is on the first point, but a path of one point has nothing to close.
    EXPECT_FALSE(IsOnFirstPathPoint(state, viewModel, tool->Selection().Controls())) << "one point";
    mask->EditPath(
        [&](auto& path) { path.Points().Append(project::PathPoint::Create(50, 0, mask->Path().ID())); });
    // The point was appended directly to the model. The refresh brings the tool's controls, which
    // are passed to the check, up to date with it.
    tool->HandleRefresh();
    EXPECT_TRUE(IsOnFirstPathPoint(state, viewModel, tool->Selection().Controls()));
    // Thirty pixels to the right is still on the segment to (50, 0), but no longer on the first
    // point.
    state.Press(first.x() + 30, first.y(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(IsOnFirstPathPoint(state, viewModel, tool->Selection().Controls())) << "elsewhere";
}

// Starts each test with the rectangle tool and only the grade layer selected. That layer has no
// mask yet, so its mask 0 is the one being drawn.
class MaskShapeTest : public MaskToolsTest {
protected:
    MaskShapeTest() {
        Use(ToolRectangleMask);
        Select({{common::DataTypeGradeLayer, grade->ID()}});
    }
    // The drawn mask's points.
    std::vector<KtPoint2_32f> Corners() const {
        // Needs a mask on the layer. The order is the path's own: index 0 is where the drag began
        // and index 2 is the opposite corner.
        std::vector<KtPoint2_32f> corners;
        for (const project::PathPointPtr& point : grade->Masks()[0]->PathPoints())
            corners.push_back(PositionOf(point));
        return corners;
    }
};

TEST_F(MaskShapeTest, ARectangleStartsAfterFivePixelsAndIsOneStep) {
    const QPoint start = Pane({0, 0});
    state.Press(start.x(), start.y(), Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    // (3, 4) is exactly 5 pixels in a straight line and starts nothing; (3, 5) below is about 5.8
    // and does. The freehand tool measures along the axes instead.
    state.Move(start.x() + 3, start.y() + 4, Qt::NoModifier);
    tool->HandleMouseMove(state);
    EXPECT_EQ(grade->Masks().Count(), 0u) << "five pixels are not yet a drag";
    state.Move(start.x() + 3, start.y() + 5, Qt::NoModifier);
    tool->HandleMouseMove(state);
    ASSERT_EQ(grade->Masks().Count(), 1u);
    // The mask is already in the layer and follows the mouse, but the command is pushed only at
    // the release. The moves in between thus leave no steps.
    EXPECT_EQ(Stack().count(), 0) << "outside the history while it is dragged";
    state.Move(start.x() + 40, start.y() + 30, Qt::NoModifier);
    tool->HandleMouseMove(state);
    const std::vector<KtPoint2_32f> c = Corners();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(Near(c[0], {0, 0}, 1));
    // Neighbouring corners share a coordinate exactly, whereas the size is only near 40 by 30.
    // With y upwards the order is (0, 0), (0, -30), (40, -30), (40, 0).
    EXPECT_EQ(c[1].x, c[0].x);
    EXPECT_EQ(c[1].y, c[2].y);
    EXPECT_EQ(c[3].x, c[2].x);
    EXPECT_EQ(c[3].y, c[0].y);
    EXPECT_NEAR(std::fabs(c[2].x - c[0].x), 40.0f, 1.0f);
    EXPECT_NEAR(std::fabs(c[2].y - c[0].y), 30.0f, 1.0f);
    EXPECT_TRUE(grade->Masks()[0]->Path().IsClosed());
    EXPECT_EQ(viewModel->Selection().IDs().value(common::DataTypeMask), QList<KtID>{grade->Masks()[0]->ID()});

    state.Release(start.x() + 40, start.y() + 30, Qt::LeftButton, Qt::NoModifier);
    tool->HandleMouseRelease(state);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Insert Mask ('Mask')"));
    const project::MaskPtr mask = grade->Masks()[0];
    Stack().undo();
    EXPECT_EQ(grade->Masks().Count(), 0u);
    Stack().redo();
    ASSERT_EQ(grade->Masks().Count(), 1u);
    // Redo puts back the very same object, not a copy, so pointers to the mask stay valid across
    // undo and redo.
    EXPECT_EQ(grade->Masks()[0], mask);
}

TEST_F(MaskShapeTest, ShiftSquaresAndAltCentres) {
    const QPoint start = Pane({0, 0});
    const struct {
        Qt::KeyboardModifiers modifiers;
        KtPoint2_32f first, opposite;
    } cases[] = {{Qt::ShiftModifier, {0, 0}, {20, 20}},
                 {Qt::AltModifier, {-50, -20}, {50, 20}},
                 {Qt::ShiftModifier | Qt::AltModifier, {-20, -20}, {20, 20}}};
    for (const auto& c : cases) {
        // Drawing left the new mask selected and the undo then removed it, so the layer has to be
        // selected again for each case.
        Select({{common::DataTypeGradeLayer, grade->ID()}});
        Drag(start, start + QPoint(50, 20), c.modifiers);
        ASSERT_EQ(grade->Masks().Count(), 1u);
        const std::vector<KtPoint2_32f> corners = Corners();
        // The pane's y grows downwards and the layer's upwards: compare extents.
        EXPECT_NEAR(corners[0].x, c.first.x, 1.0f);
        EXPECT_NEAR(corners[2].x, c.opposite.x, 1.0f);
        EXPECT_NEAR(std::fabs(corners[2].y - corners[0].y), c.opposite.y - c.first.y, 1.0f);
        // Empties the layer, so that the next case finds exactly one mask and Corners reads the
        // right one.
        Stack().undo();
    }
}

TEST_F(MaskShapeTest, AnEllipseHasFourCurvedPointsOnTheSidesMiddles) {
    Use(ToolEllipseMask);
    const QPoint start = Pane({0, 0});
    Drag(start, start + QPoint(100, 60));
    ASSERT_EQ(grade->Masks().Count(), 1u);
    const project::PathPointList& points = grade->Masks()[0]->PathPoints();
    ASSERT_EQ(points.Count(), 4u);
    const KtPoint2_32f p = PositionOf(points[0]);
    // The side middles have no corner to read, so one is put together from the right side's x and
    // the y of point 1.
    const KtPoint2_32f q(PositionOf(points[2]).x, PositionOf(points[1]).y);
    EXPECT_NEAR(p.x, 0.0f, 1.0f) << "the left side first";
    EXPECT_NEAR(std::fabs(q.x - p.x), 100.0f, 1.0f);
    // This is the usual factor, about 0.5523, for drawing a quarter of an ellipse with one cubic
    // curve. With a half width of 50 and a half height of 30 the handles are about 27.6 and 16.6
    // long.
    const float k = (std::sqrt(2.0f) - 1.0f) * 4.0f / 3.0f;
    const float kx = k * (p.x - q.x) / 2, ky = k * (PositionOf(points[3]).y - q.y) / 2;
    for (const project::PathPointPtr& point : points)
        EXPECT_FALSE(point->IsLinear());
    // The path is closed, so the left handle of point 0 faces point 3 and its right handle faces
    // point 1, with equal lengths and opposite signs.
    EXPECT_NEAR(HandleOf(points[0], project::keys::kLeftHandle).y, ky, 0.01f);
    EXPECT_NEAR(HandleOf(points[0], project::keys::kRightHandle).y, -ky, 0.01f);
    EXPECT_NEAR(HandleOf(points[1], project::keys::kLeftHandle).x, kx, 0.01f);
    EXPECT_NEAR(HandleOf(points[3], project::keys::kRightHandle).x, kx, 0.01f);
    EXPECT_LT(kx, 0.0f) << "dragged left to right: the handles' signs follow";
}

// No release is sent, so the mask is in the layer but not in the history. The tool that is being
// destroyed has to remove it itself, as no undo could.
TEST_F(MaskShapeTest, AToolReplacedDuringTheDragTakesItsMaskAlong) {
    const QPoint start = Pane({0, 0});
    state.Press(start.x(), start.y(), Qt::LeftButton, Qt::NoModifier);
    tool->HandleMousePress(state);
    state.Move(start.x() + 30, start.y() + 30, Qt::NoModifier);
    tool->HandleMouseMove(state);
    ASSERT_EQ(grade->Masks().Count(), 1u);
    // Drops what was recorded during the drag, so that only the removal is left to compare.
    recorder.Clear();
    Use(ToolSelection);
    EXPECT_EQ(grade->Masks().Count(), 0u);
    EXPECT_EQ(recorder.Lines(QStringLiteral("remove")), QStringList{"remove 1600"});
    EXPECT_EQ(Stack().count(), 0);
}

} // namespace

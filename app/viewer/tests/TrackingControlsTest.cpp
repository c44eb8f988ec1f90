// The tracking controls in a real layer pane over layer A's footage (320 x 180) and its tracker:
// which controls the layer makes for each selection, the area and handle drags under the tracking
// rules, the reset of a faulty point, the offset cross and the tracked path.

#include <viewer/LayerControls.h>
#include <viewer/Tracking2DOutlineControl.h>
#include <viewer/TrackingControls.h>

#include "ControlsFixture.h"

#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <project/Tracker.h>

namespace {

using namespace viewertest;

// Puts the primary point in a known state and gives the tests layer coordinates to press at. The
// origin is the footage's centre, so x runs from -160 to 160. The feature area is centred on its
// position, and the search area's position is counted from the feature's. Tests read results back
// through the point's animation and the undo stack, not from the controls.
class TrackingControlsTest : public ::testing::Test, public PaneFixture {
protected:
    TrackingControlsTest() {
        // With these values the feature area spans 0 to 20 on both axes and the search area -10 to
        // 30, which puts their far corner handles at (20, 20) and (30, 30). The drags below start
        // from those places. All values are set before the pane opens.
        primary()->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(10, 10));
        primary()->Animation().SetStaticValue(project::keys::kFeatureDimensions, KtPoint2_32f(20, 20));
        primary()->Animation().SetStaticValue(project::keys::kSearchPosition, KtPoint2_32f(0, 0));
        primary()->Animation().SetStaticValue(project::keys::kSearchDimensions, KtPoint2_32f(40, 40));
        primary()->Animation().SetStaticValue(project::keys::kFeatureOffset, KtPoint2_32f(0, 0));
        Open(true);
    }
    const project::TrackingPointPtr& primary() const { return tracker->PrimaryTrackingPoint(); }
    const project::TrackingPointPtr& secondary() const { return tracker->SecondaryTrackingPoint(); }
    KtPoint2_32f Value(const char* key) const { return Point2(primary()->Animation(), key); }
    // Turns layer coordinates into a whole pane pixel, so anything compared with the result needs
    // a tolerance of about one pixel.
    QPoint At(float x, float y) const { return Pane(asset, KtPoint2_32f(x, y)); }
    // The tracking controls of the selected primary point.
    ControlPtr EditPrimary() {
        Select({{common::DataTypeTrackingPoint, primary()->ID()}});
        const ControlPtr layer = Top(ControlLayer, asset);
        // An empty layer is a failure that lets the helper go on and return null, so callers wrap
        // it in ASSERT_TRUE to stop before they press on nothing.
        EXPECT_FALSE(layer->Children().empty());
        return layer->Children().empty() ? nullptr : layer->Children()[0];
    }
};

// Each visible point adds one control, and one more while paths are shown: two points with paths
// make four children, without paths two.
TEST_F(TrackingControlsTest, TheLayerPaneShowsTheTrackingControlsTheSelectionAsksFor) {
    const ControlPtr layer = Top(ControlLayer, asset);
    const struct {
        Selected selection;
        bool secondaryVisible, paths;
        std::vector<int> children;
        const char* what;
    } cases[] = {
        {{{common::DataTypeTracker, tracker->ID()}}, false, true, {40, 46}, "the tracker, one point shown"},
        {{{common::DataTypeTracker, tracker->ID()}}, true, true, {40, 46, 40, 46}, "the tracker, both shown"},
        {{{common::DataTypeTrackingPoint, primary()->ID()}}, false, true, {39, 46}, "the primary point"},
        {{{common::DataTypeTrackingPoint, primary()->ID()}}, true, true, {39, 46, 40, 46}, "and the other"},
        {{{common::DataTypeTrackingPoint, primary()->ID()}}, true, false, {39, 40}, "paths off"},
        {{{common::DataTypeVisualEffect, effect->ID()}}, true, true, {}, "an effect: the tracking road"},
    };
    // Visibility and the path option are set before the selection. Neighbouring cases share a
    // selection and differ only in these, so the children must follow them too.
    for (const auto& c : cases) {
        secondary()->SetVisible(c.secondaryVisible);
        viewModel->ViewState().options.showTrackingPaths = c.paths;
        Select(c.selection);
        EXPECT_EQ(Types(layer), c.children) << c.what;
    }
    // The last case left the second point visible, an effect selected and paths on. Hiding the
    // point and selecting the primary again makes the first child the control being edited.
    secondary()->SetVisible(false);
    Select({{common::DataTypeTrackingPoint, primary()->ID()}});
    ASSERT_EQ(layer->Children()[0]->Type(), ControlTracking2D);
    const ControlPtr control = layer->Children()[0];
    EXPECT_EQ(Types(control), (std::vector<int>{41, 42, 43}));
    EXPECT_EQ(Types(control->Children()[1]), (std::vector<int>{44, 44, 44, 44}));
    EXPECT_EQ(Types(control->Children()[2]), (std::vector<int>{45, 45, 45, 45}));
}

// A feature area of 400 x 400 cannot fit the 320 x 180 footage, which makes the point faulty.
TEST_F(TrackingControlsTest, APressOnAFaultyPointResetsItInOneStepAndDragsNothing) {
    primary()->Animation().SetStaticValue(project::keys::kFeatureDimensions, KtPoint2_32f(400, 400));
    ASSERT_TRUE(EditPrimary());
    // The press lands inside the oversized area. Had it also begun a drag, the move of 20 would
    // have carried the position away from the default checked below.
    Drag(At(60, 60), {At(80, 80)});
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Reset Tracking Point"));
    // The reset is one undo step made of four child commands, so a single undo takes all of it
    // back.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 4);
    EXPECT_EQ(Value(project::keys::kFeaturePosition), KtPoint2_32f(0, 0))
        << "the default, and the drag moved nothing";
    EXPECT_EQ(Value(project::keys::kFeatureDimensions), KtPoint2_32f(30, 30));

    // On a handle the reset also lets go of the mouse.
    primary()->Animation().SetStaticValue(project::keys::kFeatureDimensions, KtPoint2_32f(400, 400));
    // The size was changed behind the controls, so they are refreshed before the handle is asked
    // where it stands.
    manager->Refresh();
    const ControlPtr handle = manager->FindControls(asset->ID(), ControlTrackingFeatureAreaHandle)[2];
    const KtPoint2_32f corner = std::static_pointer_cast<TrackingAreaHandleControl>(handle)->WidgetPosition();
    // Pressed through the manager and not with Drag, so that the pressed state can be looked at
    // before any release.
    state.Press(int(corner.x), int(corner.y), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(manager->MousePress(&state, KtID()));
    EXPECT_FALSE(handle->IsPressed());
    EXPECT_FALSE(manager->IsAnyControlPressed());
    EXPECT_EQ(Stack().count(), 2);
}

// The press is 7 right of the centre, which takes hold of the area and not of the offset cross.
// The mouse asks for x = 10 - 317 = -307, but the area's left edge stops at the footage's edge,
// while y moves freely by 2.
TEST_F(TrackingControlsTest, TheFeatureAreaMovesUnderTheRulesAndCarriesTheSearchArea) {
    ASSERT_TRUE(EditPrimary());
    Drag(At(17, 10), {At(-300, 12)});
    EXPECT_EQ(Value(project::keys::kFeaturePosition), KtPoint2_32f(-150, 12)) << "stops at ceil(-160 + 10)";
    EXPECT_EQ(Value(project::keys::kSearchPosition), KtPoint2_32f(0, 0))
        << "the search area is relative to it";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Feature Area"));
    Stack().undo();
    EXPECT_EQ(Value(project::keys::kFeaturePosition), KtPoint2_32f(10, 10));
}

TEST_F(TrackingControlsTest, AFeatureHandleResizesAboutTheCentreAndGrowsTheSearchArea) {
    ASSERT_TRUE(EditPrimary());
    // The half size is the mouse's distance from the centre (10, 10). At (40, 40) the feature is
    // 60 wide and pushes the search area out to 60; back at (25, 25) it is 30, and the search area
    // keeps 60.
    Drag(At(20, 20), {At(40, 40), At(25, 25)});
    EXPECT_EQ(Value(project::keys::kFeatureDimensions), KtPoint2_32f(30, 30));
    EXPECT_EQ(Value(project::keys::kSearchDimensions), KtPoint2_32f(60, 60))
        << "as large as it became, not smaller";
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Feature Area"));
    // One undo must bring back both sizes, since the search area grew within the same step. It
    // also returns the search handle to (30, 30) for the next drag.
    Stack().undo();
    EXPECT_EQ(Value(project::keys::kFeatureDimensions), KtPoint2_32f(20, 20));
    EXPECT_EQ(Value(project::keys::kSearchDimensions), KtPoint2_32f(40, 40));

    // A search handle sizes the search area alone.
    Drag(At(30, 30), {At(40, 40)});
    EXPECT_EQ(Value(project::keys::kSearchDimensions), KtPoint2_32f(60, 60));
    EXPECT_EQ(Value(project::keys::kFeatureDimensions), KtPoint2_32f(20, 20));
    EXPECT_EQ(Stack().text(Stack().count() - 1), QStringLiteral("Edit Search Area"));
}

// The offset is the mouse's place less the feature centre: (17, 7) - (10, 10) = (7, -3).
TEST_F(TrackingControlsTest, TheOffsetCrossFollowsTheMouseFromTheFeatureCentre) {
    ASSERT_TRUE(EditPrimary());
    Drag(At(10, 10), {});
    EXPECT_EQ(Stack().count(), 0) << "a click changes nothing";
    Drag(At(10, 10), {At(17, 7)});
    EXPECT_EQ(Value(project::keys::kFeatureOffset), KtPoint2_32f(7, -3));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit Feature Offset"));
}

TEST_F(TrackingControlsTest, AFeatureAreaSmallerThanTheCrossTakesThePressesInsideIt) {
    // At zoom 1 a feature area shows at its size: 20 pixels is as wide as the cross-hair, 8 and 6
    // lie under it and under their own corner handles.
    struct Case {
        float feature;
        KtPoint2_32f press;
        const char* step;
        KtPoint2_32f position, offset;
    };
    // Every drag ends 6 right and 2 up of its press. An area moves by that distance wherever it
    // was taken, so both presses at size 8 end at (16, 8). The offset takes the mouse's place
    // instead: pressed at 14, it ends at 20 - 10 = 10.
    const Case cases[] = {
        {20, {10, 10}, "Edit Feature Offset", {10, 10}, {6, -2}},
        {8, {10, 10}, "Edit Feature Area", {16, 8}, {0, 0}},
        {8, {11, 9}, "Edit Feature Area", {16, 8}, {0, 0}},
        // Beside a small area, still on the cross.
        {6, {14, 10}, "Edit Feature Offset", {10, 10}, {10, -2}},
    };
    for (const Case& c : cases) {
        // Earlier cases moved the area or the offset, so each starts from the same values again.
        // The undo steps pile up, hence the count taken before each drag.
        primary()->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(10, 10));
        primary()->Animation().SetStaticValue(project::keys::kFeatureOffset, KtPoint2_32f(0, 0));
        primary()->Animation().SetStaticValue(project::keys::kFeatureDimensions,
                                              KtPoint2_32f(c.feature, c.feature));
        ASSERT_TRUE(EditPrimary());
        const int steps = Stack().count();
        Drag(At(c.press.x, c.press.y), {At(c.press.x + 3, c.press.y - 1), At(c.press.x + 6, c.press.y - 2)});
        ASSERT_EQ(Stack().count(), steps + 1) << c.feature << " at " << c.press.x;
        EXPECT_EQ(Stack().text(steps), QString::fromLatin1(c.step)) << c.feature << " at " << c.press.x;
        EXPECT_EQ(Value(project::keys::kFeaturePosition), c.position) << c.feature << " at " << c.press.x;
        EXPECT_EQ(Value(project::keys::kFeatureOffset), c.offset) << c.feature << " at " << c.press.x;
    }
}

TEST_F(TrackingControlsTest, ThePathJoinsTheTrackedPositionsWithACrossOnEach) {
    // The control is built directly, without a selection, and asked again after each key frame
    // with no refresh between. A static position alone gives no path.
    TrackingPathControl path(TimelineObject::Create(project::LayerPtr(asset)), manager.get(), primary());
    EXPECT_EQ(path.PathLines().VertexCount(), 0);
    EXPECT_TRUE(path.Crosses().empty());
    // A single key frame has nothing to be joined to, so it gets its cross but no line.
    primary()->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                       project::KeyFrame(0, KtPoint2_32f(0, 0)));
    EXPECT_EQ(path.PathLines().VertexCount(), 0);
    EXPECT_EQ(path.Crosses().size(), 1u);
    // The key frame at 80 goes in before the one at 40, so that the order of adding differs from
    // the order in time.
    primary()->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                       project::KeyFrame(80, KtPoint2_32f(40, 0)));
    primary()->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                       project::KeyFrame(40, KtPoint2_32f(20, 10)));
    const LineBatch lines = path.PathLines();
    // Three positions make two separate segments of two vertices each, the middle one being stored
    // twice.
    ASSERT_EQ(lines.VertexCount(), 4);
    EXPECT_EQ(lines.Vertex(1), lines.Vertex(2)) << "in time order: through the key frame at 40";
    const QPoint middle = At(20, 10);
    // This shows which key frame lies in the middle; joined in the order of adding, it would be
    // (40, 0). The vertices are flipped vertically against pane pixels, so they are turned back
    // first.
    EXPECT_TRUE(Near(path.FlipY(lines.Vertex(1)), KtPoint2_32f(float(middle.x()), float(middle.y())), 1.0f));
    const std::vector<LineBatch> crosses = path.Crosses();
    ASSERT_EQ(crosses.size(), 3u);
    for (const LineBatch& cross : crosses) {
        ASSERT_EQ(cross.VertexCount(), 4);
        EXPECT_NEAR(std::fabs(cross.Vertex(1).x - cross.Vertex(0).x), 6.0f, 0.01f) << "3 pixels either side";
    }
}

} // namespace

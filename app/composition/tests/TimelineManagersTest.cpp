// The layer timeline's drag managers over the small shot (25 fps, 100 frames), driven as the
// timeline's items drive them, with a stand-in view whose observer they block; and the key-frame
// helpers they use.

#include "CompositionTestKit.h"
#include "TimelineTestKit.h"

#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineHost.h>

#include <common/timeline/KeyFrameTimes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KeyFrameUtilities.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyKeys.h>
#include <project/testing/LayerTestSupport.h>

#include <QAction>
#include <QUndoStack>

namespace comptest {
namespace {

using common::CommandProcessor;
using common::KeyFrameUtilities;
using project::KeyFrame;

// At 25 fps a frame lasts 40 ms. Key-frame times are milliseconds from the start of their layer,
// while the managers are given frames of the shot, so a key at 400 ms in a layer starting at frame
// 10 sits at shot frame 20.
class TimelineManagersTest : public ::testing::Test {
protected:
    TimelineManagersTest() { f.shot->Settings().SetFrameCount(100); }
    void SetUp() override {
        f.Start();
        view = std::make_unique<FakeTimeline>(f.model);
        // The managers ask this function for the keyboard's modifiers, so a test sets the member
        // to act as if Alt were held down.
        view->keyFrames.SetModifierQuery([this] { return modifiers; });
    }
    void TearDown() override { view.reset(); }

    QUndoStack* Stack() const { return CommandProcessor::Instance().GetUndoStack(); }
    // index() is one past the last step done, so this names the step that an undo would revert
    // next, or gives an empty string if there is none.
    QString Step() const { return Stack()->index() > 0 ? Stack()->text(Stack()->index() - 1) : QString(); }
    const project::KeyFrameList& Opacity(const project::LayerPtr& layer) {
        return layer->Animation().KeyFrames(project::keys::kOpacity);
    }
    // Tests fetch the ID before they drag, since a moved key frame keeps its ID but no longer
    // answers to its old time.
    KtID KeyAt(const project::LayerPtr& layer, int time) { return Opacity(layer).At(time).ID(); }
    KtID OpacityRow(const project::LayerPtr& layer) {
        return f.model->PropertyItem(layer->ID(), project::keys::kOpacity)->ObjectID();
    }
    // Selects the property rows together with the key frames, because the two are separate kinds
    // of selection and the managers work with both.
    void SelectKeys(const QList<KtID>& rows, const QList<KtID>& keys) {
        f.model->Select({{common::DataTypePropertyRow, rows}, {common::DataTypeKeyFrame, keys}},
                        common::DataTypeNone, KtID());
    }
    // Sorts a copy, so that a test compares times without depending on the order in which the list
    // holds them.
    std::vector<int> Times(const project::LayerPtr& layer) {
        std::vector<int> times = Opacity(layer).Locations();
        std::sort(times.begin(), times.end());
        return times;
    }

    ShotFixture f;
    std::unique_ptr<FakeTimeline> view;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(TimelineManagersTest, APlainMoveCarriesEverySelectedKeyFrameAcrossLayers) {
    // The grade layer's key at 600 ms is 15 frames into a layer that starts at frame 10, so it
    // lies at shot frame 25. The asset's key at 400 ms lies at frame 10.
    f.grade->MoveLayer(10);
    f.AddKeyFrame(f.grade, project::keys::kOpacity, KeyFrame(600, 20.0f));
    const KtID clicked = KeyAt(f.asset, 400);
    const KtID other = KeyAt(f.grade, 600);
    SelectKeys({OpacityRow(f.asset), OpacityRow(f.grade)}, {clicked, other});

    KeyFrameManager& keys = view->keyFrames;
    keys.BeginDrag(clicked, nullptr);
    // As these tests use the mode values, 1000 is idle, 1001 a move and 1002 a scaling.
    EXPECT_EQ(keys.EditModeValue(), 1001);
    // The room is 10 frames back to frame 0 and 90 on to frame 100. It is counted from the key at
    // frame 10; the later one at frame 25 would leave 75, so it does not limit the move.
    EXPECT_EQ((std::pair{keys.FramesBefore(), keys.FramesAfter()}), (std::pair{10, 90}));
    view->observer.Clear();
    keys.Drag(clicked, nullptr, 11, 10, 0);
    // The shift is counted from the press frame: 12 - 10 is 2 frames, or 80 ms, which takes 400 to
    // 480 and 600 to 680. Adding this step to the one before would give 3 frames.
    keys.Drag(clicked, nullptr, 12, 10, 0);
    EXPECT_EQ(Times(f.asset), (std::vector<int>{0, 480}));
    EXPECT_EQ(Times(f.grade), (std::vector<int>{680}));
    // Two key frames in two live steps make four notices.
    EXPECT_EQ(view->observer.Lines("property").size(), 4);
    view->observer.Clear();
    keys.CommitDrag(clicked, nullptr, 12, 10);
    EXPECT_EQ(Step(), "Move KeyFrame(s) (+2)");
    EXPECT_EQ(keys.EditModeValue(), 1000);
    EXPECT_TRUE(view->observer.Lines("property").isEmpty()); // the view already shows the move
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Times(f.asset), (std::vector<int>{0, 400}));
    EXPECT_EQ(Times(f.grade), (std::vector<int>{600}));
    CommandProcessor::Instance().Redo();
    // Redo moves the same key frame again, found by its ID, and does not put a new one in its
    // place.
    EXPECT_EQ(Opacity(f.grade).GetByID(other).Time(), 680);

    // With Alt but only two distinct times the drag still moves.
    modifiers = Qt::AltModifier;
    keys.BeginDrag(clicked, nullptr);
    EXPECT_EQ(keys.EditModeValue(), 1001);
}

TEST_F(TimelineManagersTest, AKeyFrameDroppedOnAnotherRemovesItInTheSameStep) {
    const KtID clicked = KeyAt(f.asset, 400);
    const KtID covered = KeyAt(f.asset, 0);
    SelectKeys({OpacityRow(f.asset)}, {clicked});
    KeyFrameManager& keys = view->keyFrames;
    keys.BeginDrag(clicked, nullptr);
    // Frame 0 already holds a key frame of the same property, and a time can hold one. The dragged
    // one stays and the covered one is removed, yet a single undo brings back both.
    keys.Drag(clicked, nullptr, 0, 10, 0);
    keys.CommitDrag(clicked, nullptr, 0, 10);
    EXPECT_EQ(Step(), "Move KeyFrame(s) (-10)");
    EXPECT_EQ(Opacity(f.asset).Identifiers(), std::vector<KtID>{clicked});
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Opacity(f.asset).GetByID(covered).Time(), 0);
    EXPECT_EQ(Opacity(f.asset).GetByID(clicked).Time(), 400);
}

TEST_F(TimelineManagersTest, AltScalesAroundTheFarEndAndKeepsTheFractions) {
    f.AddKeyFrame(f.asset, project::keys::kOpacity, KeyFrame(800, 1.0f));
    f.AddKeyFrame(f.asset, project::keys::kOpacity, KeyFrame(1200, 2.0f));
    const KtID clicked = KeyAt(f.asset, 0);
    const std::vector<KtID> all = Opacity(f.asset).Identifiers();
    SelectKeys({OpacityRow(f.asset)}, QList<KtID>(all.begin(), all.end()));
    modifiers = Qt::AltModifier;
    KeyFrameManager& keys = view->keyFrames;
    keys.BeginDrag(clicked, nullptr);
    EXPECT_EQ(keys.EditModeValue(), 1002);
    EXPECT_EQ(keys.ScaleSideValue(), 1002);
    // The clicked key at frame 0 can go no further back, and forward it can go as far as the
    // pivot, the key at 1200 ms, which is frame 30.
    EXPECT_EQ((std::pair{keys.FramesBefore(), keys.FramesAfter()}), (std::pair{0, 30}));
    keys.Drag(clicked, nullptr, 15, 0, 0);
    // The clicked key goes from 0 to 600 ms, which halves the distance to the pivot at 1200. The
    // others follow: 400 was 800 away and is now 400 away, at 800, and 800 ends up at 1000.
    EXPECT_EQ(Times(f.asset), (std::vector<int>{600, 800, 1000, 1200}));
    keys.CommitDrag(clicked, nullptr, 15, 0);
    EXPECT_EQ(Step(), "Scale KeyFrame(s) (+15)");

    // Gathered onto the pivot: one key frame per time survives, the clicked one.
    keys.BeginDrag(clicked, nullptr);
    // The clicked key now sits at frame 15, so that is the press frame. Dragging it onto the pivot
    // at frame 30 brings the distances down to nothing, and the four keys meet at 1200 ms.
    keys.Drag(clicked, nullptr, 30, 15, 0);
    keys.CommitDrag(clicked, nullptr, 30, 15);
    EXPECT_EQ(Opacity(f.asset).Identifiers(), std::vector<KtID>{clicked});
    CommandProcessor::Instance().Undo();
    // Undoes the second drag only: the times are those the first one left, and the three removed
    // keys are back.
    EXPECT_EQ(Times(f.asset), (std::vector<int>{600, 800, 1000, 1200}));
}

TEST_F(TimelineManagersTest, PressesThatStartNoDragAndReleasesAtThePressFrameChangeNothing) {
    KeyFrameManager& keys = view->keyFrames;
    const int steps = Stack()->count();
    // Not among the selected key frames: the manager stays idle.
    SelectKeys({OpacityRow(f.asset)}, {KeyAt(f.asset, 0)});
    // The clicked key at 400 ms is not the selected one, so no drag starts. The Drag and
    // CommitDrag calls that follow must then do nothing, even with a real distance of 10 frames.
    keys.BeginDrag(KeyAt(f.asset, 400), nullptr);
    EXPECT_EQ(keys.EditModeValue(), 1000);
    keys.Drag(KeyAt(f.asset, 400), nullptr, 20, 10, 0);
    keys.CommitDrag(KeyAt(f.asset, 400), nullptr, 20, 10);
    EXPECT_EQ(Times(f.asset), (std::vector<int>{0, 400}));

    // Away and back: the key frame returns to its exact time, off the frame grid.
    f.AddKeyFrame(f.asset, project::keys::kOpacity, KeyFrame(1234, 3.0f));
    const KtID odd = KeyAt(f.asset, 1234);
    SelectKeys({OpacityRow(f.asset)}, {odd});
    // 1234 ms is 30.85 frames, which rounds to 31.
    const int press = common::KeyFrameTimeToFrame(1234, 0, 25.0);
    keys.BeginDrag(odd, nullptr);
    keys.Drag(odd, nullptr, press + 5, press, 0);
    keys.Drag(odd, nullptr, press, press, 0);
    // During the drag the key snaps to the grid, and frame 31 is 1240 ms.
    EXPECT_EQ(Opacity(f.asset).GetByID(odd).Time(), 1240);
    keys.CommitDrag(odd, nullptr, press, press);
    // A release at the press frame gives back the stored 1234 ms and not the nearby grid time, and
    // it leaves no undo step. Otherwise a mere click and wiggle would shift a key by 6 ms.
    EXPECT_EQ(Opacity(f.asset).GetByID(odd).Time(), 1234);
    EXPECT_EQ(Stack()->count(), steps);
}

TEST_F(TimelineManagersTest, TheTypeComesOnlyFromTheInterpolationActionsOwnType) {
    SelectKeys({OpacityRow(f.asset)}, {KeyAt(f.asset, 0), KeyAt(f.asset, 400)});
    const int steps = Stack()->count();
    QAction plain;
    // A plain number in the action's data is not taken for an interpolation type, even if its
    // value could stand for one. The direct call with 7 is turned down too, and neither leaves a
    // step.
    plain.setData(3);
    view->keyFrames.SlotSetKeyFrameType(&plain);
    view->keyFrames.SetKeyFrameType(7);
    EXPECT_EQ(Stack()->count(), steps);
    QAction smooth;
    // fromValue() stores the enum under its own type, by which the slot recognises the action.
    smooth.setData(QVariant::fromValue(KeyFrame::Smooth));
    view->keyFrames.SlotSetKeyFrameType(&smooth);
    EXPECT_EQ(Step(), "Set KeyFrame Type");
    Opacity(f.asset).ForEach([](const KeyFrame& k) { EXPECT_EQ(k.Type(), KeyFrame::Smooth); });
    CommandProcessor::Instance().Undo();
    Opacity(f.asset).ForEach([](const KeyFrame& k) { EXPECT_EQ(k.Type(), KeyFrame::Linear); });
}

TEST_F(TimelineManagersTest, NavigationSelectsTheNearestKeyFrameTheLaterRowWinningTies) {
    KeyFrameManager& keys = view->keyFrames;
    // Without a selected row there are no key frames to go to, and the playhead stays. The same
    // holds below for a row whose property has no key frames.
    keys.Navigate(true); // no selected row: nothing
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 0);
    SelectKeys({f.model->PropertyItem(f.asset->ID(), project::keys::kRotationZ)->ObjectID()}, {});
    keys.Navigate(true); // only a static property: nothing
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 0);

    f.grade->MoveLayer(10);
    f.AddKeyFrame(f.grade, project::keys::kOpacity,
                  KeyFrame(0, 20.0f)); // frame 10, as the asset's key at 400 ms
    SelectKeys({OpacityRow(f.asset), OpacityRow(f.grade)}, {});
    f.recorder.Clear();
    // Both rows have a key at shot frame 10: the asset's at 400 ms, and the grade's at 0 ms in a
    // layer starting there. The grade's row comes later in the selection, so its key is the one
    // selected.
    keys.SlotNavigateNextKeyFrame();
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 10);
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeKeyFrame), QList<KtID>{KeyAt(f.grade, 0)});
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1404 f2609"));
    // Jumping to a key frame also stops the model from following the playhead.
    EXPECT_FALSE(f.model->FollowsPlayhead());
    // From frame 10 the nearest earlier key is the asset's at 0; the grade layer has none before
    // its start.
    keys.SlotNavigatePrevKeyFrame();
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 0);
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeKeyFrame), QList<KtID>{KeyAt(f.asset, 0)});
}

TEST_F(TimelineManagersTest, ToggleRunsTheActionsOnceInsideItsTransaction) {
    // Frame 5 is 200 ms, where the asset has no key frame, so the toggle adds one between 0 and
    // 400.
    f.shot->SetCurrentTimeIndicator(5);
    SelectKeys({OpacityRow(f.asset)}, {});
    const int steps = Stack()->index();
    view->keyFrames.SlotToggleKeyFrames();
    // Exactly one more step: if the actions ran a second time, the key would be taken away again
    // or another step would appear.
    EXPECT_EQ(Stack()->index(), steps + 1);
    EXPECT_EQ(Step(), QStringLiteral("Toggle KeyFrame(s) On/Off"));
    EXPECT_EQ(Times(f.asset), (std::vector<int>{0, 200, 400}));
}

TEST_F(TimelineManagersTest, ALayerShiftMovesEveryKeyWithARowAndBringsThePathAlong) {
    // Gives each point of the mask a position and both handles at 200 ms, and the mask its motion
    // path at the same time, so that the parts of the animated path have to move together.
    for (const project::PathPointPtr& point : f.mask0->PathPoints()) {
        f.AddKeyFrame(common::DataTypePathPoint, Hold(point), project::keys::kPosition,
                      KeyFrame(200, kcore::matl::KtPoint2_32f(1, 1)));
        for (const char* handle : {project::keys::kLeftHandle, project::keys::kRightHandle})
            f.AddKeyFrame(common::DataTypePathPoint, Hold(point), handle,
                          KeyFrame(200, kcore::matl::KtVector2_32f(0, 1)));
    }
    f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kMotionPath, KeyFrame(200, true));
    KeyFrameManager& keys = view->keyFrames;
    keys.ShiftLayerKeyFrames(f.asset, 60);
    // The shift is the whole distance since the drag began and replaces the 60 before it: 400
    // becomes 520, not 580.
    keys.ShiftLayerKeyFrames(f.asset, 120);
    EXPECT_EQ(Times(f.asset), (std::vector<int>{120, 520}));
    EXPECT_TRUE(f.mask0->PathPoints().Front()->Animation().KeyFrames(project::keys::kPosition).Exists(320));
    {
        // The commit joins the transaction around it, so the moves of the layer, the mask and its
        // points are undone in one step. The keys are already at the shifted times, and committing
        // the same 120 must not move them again.
        common::ScopedTransaction transaction(QStringLiteral("Shift"));
        keys.CommitLayerKeyFrameShift(f.asset, 120);
    }
    EXPECT_EQ(Times(f.asset), (std::vector<int>{120, 520}));
    EXPECT_TRUE(f.mask0->Animation().KeyFrames(project::keys::kMotionPath).Exists(320));
    for (const project::PathPointPtr& point : f.mask0->PathPoints())
        EXPECT_TRUE(point->Animation().KeyFrames(project::keys::kPosition).Exists(320));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Times(f.asset), (std::vector<int>{0, 400}));
    for (const project::PathPointPtr& point : f.mask0->PathPoints())
        EXPECT_TRUE(point->Animation().KeyFrames(project::keys::kPosition).Exists(200));
}

// Layers: S over a 50-frame composite shot (10 to 40, source from frame 5) and the grade layer B
// (20 to 90).
class LayerDragTest : public TimelineManagersTest {
protected:
    LayerDragTest() {
        f.project->Assets().AddAsset(nested);
        source->SetParentComposition(f.shot);
        f.shot->AddLayer(source);
        // The layer covers frames 10 to 40 of the shot and starts 5 frames into its source, so the
        // start edge has 5 unused source frames ahead of it.
        source->SetStartFrame(10);
        source->SetEndFrame(40);
        source->SetAssetInstanceStart(5);
        f.grade->SetStartFrame(20);
        f.grade->SetEndFrame(90);
    }
    void SelectBoth() {
        f.model->Select(
            {{common::DataTypeAssetLayer, {source->ID()}}, {common::DataTypeGradeLayer, {f.grade->ID()}}},
            common::DataTypeNone, KtID());
    }
    std::pair<int, int> Range() const { return {view->layers.FramesBefore(), view->layers.FramesAfter()}; }

    project::CompositionAssetPtr nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 50);
    project::AssetLayerPtr source = project::AssetLayer::Create(nested);
};

TEST_F(LayerDragTest, RangesKeepLayersInsideTheShotAndTheirSources) {
    SelectBoth();
    LayerManager& layers = view->layers;
    // Read from the layer and not written as a number, because the room after the end edge depends
    // on where the source is at frame 40.
    const int sourceEnd = source->AssetInstanceEnd();
    struct Case {
        int handle;
        int mode;
        std::pair<int, int> range;
    };
    // The smaller room of the two layers counts. The start edge has 5 source frames before it, and
    // 40 - 10 - 1 = 29 ahead leave the shorter layer one frame. A move may go 40 - 1 = 39 back, or
    // 100 - 20 - 1 = 79 on, where the grade layer starts in the last frame. The end edge is also
    // held by the shot: 100 - 90 = 10.
    for (const Case& c : std::vector<Case>{{1000, 1001, {5, 29}},
                                           {1003, 1002, {29, std::min(10, 50 - sourceEnd - 1)}},
                                           {1002, 1003, {39, 79}}}) {
        SCOPED_TRACE(c.handle);
        layers.BeginDrag(source, c.handle);
        EXPECT_EQ(layers.EditModeValue(), c.mode);
        EXPECT_EQ(Range(), c.range);
        EXPECT_EQ(layers.SelectionSpan(), (std::pair{10, 90}));
    }
    // A source start beyond the source's length locks both edges; a move is not limited by it.
    source->SetAssetInstanceStart(50);
    layers.BeginDrag(source, 1000);
    EXPECT_EQ(Range(), (std::pair{0, 0}));
    layers.BeginDrag(source, 1003);
    EXPECT_EQ(Range(), (std::pair{0, 0}));
    layers.BeginDrag(source, 1002);
    EXPECT_EQ(Range(), (std::pair{39, 79}));
}

TEST_F(LayerDragTest, OfflineMediaLimitsTheStartEdgeByItsSourceStartOnly) {
    const auto missing = std::make_shared<layertest::FakeAsset>(project::AssetType::MediaAsset, 8, 8);
    missing->offline_ = true;
    f.project->Assets().AddAsset(missing);
    const auto layer = project::AssetLayer::Create(missing);
    layer->SetParentComposition(f.shot);
    f.shot->AddLayer(layer);
    // The layer joins the shot after the model was started, so the model is told of it here.
    f.model->NotifyInserted(common::DataTypeAssetLayer, layer->ID(), Hold(project::LayerPtr(layer)));
    layer->SetStartFrame(10);
    layer->SetEndFrame(40);
    layer->SetAssetInstanceStart(5);
    f.model->Select({{common::DataTypeAssetLayer, {layer->ID()}}}, common::DataTypeNone, KtID());
    view->layers.BeginDrag(layer, 1000);
    EXPECT_EQ(Range(), (std::pair{5, 29}));
    // Without the media the source's end does not count, and the end edge can go to the end of the
    // shot: 100 - 40 = 60. The start edge is still held by the 5 source frames before it.
    view->layers.BeginDrag(layer, 1003);
    EXPECT_EQ(Range(), (std::pair{29, 60}));
}

TEST_F(LayerDragTest, EdgeAndBodyDragsRecordOneStepThatTheViewDoesNotHear) {
    SelectBoth();
    LayerManager& layers = view->layers;
    layers.BeginDrag(source, 1003);
    // The dragged layer ends at 45, which is 5 frames more than before, and the other selected
    // layer gets the same 5: 90 becomes 95.
    layers.ResizeEnd(source, 45, 0);
    EXPECT_EQ(f.grade->EndFrame(), 95);
    // Both logs are emptied after the live steps, so what follows shows who hears the commit:
    // other observers of the model do, the timeline's own observer is blocked.
    view->observer.Clear();
    f.recorder.Clear();
    layers.CommitResizeEnd(source, 45, 40);
    layers.EndDrag(source, 1003);
    EXPECT_EQ(Step(), "Resize Layer End(s) (+5)");
    EXPECT_TRUE(view->observer.log.isEmpty());
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1500 f3006"));
    EXPECT_TRUE(f.recorder.Lines("data").contains("data 1504 f3006"));
    EXPECT_EQ(view->snaps, QStringList({"start 0 0", "end 0 0"}));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{source->EndFrame(), f.grade->EndFrame()}), (std::pair{40, 90}));

    layers.BeginDrag(source, 1002);
    // Frame 6 is where the dragged layer is to start, 4 frames before its present 10, so the grade
    // layer goes from 20 to 16.
    layers.Move(source, 6, 0);
    layers.CommitMove(source, 6, 10);
    layers.EndDrag(source, 1002);
    EXPECT_EQ(Step(), "Move Layer(s) (-4)");
    // One command for each of the two layers, inside a single undo step.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack()->command(Stack()->index() - 1)), 2);
    EXPECT_EQ((std::pair{source->StartFrame(), f.grade->StartFrame()}), (std::pair{6, 16}));
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{source->StartFrame(), f.grade->StartFrame()}), (std::pair{10, 20}));
    EXPECT_EQ(layers.EditModeValue(), 1000);
}

// Throws once, from the first end-frame notice of the layer it watches.
class FailingObserver : public CommonModel::Observer {
public:
    explicit FailingObserver(const KtID& layer) : m_layer(layer) {}
    ~FailingObserver() override { SetModel(nullptr); }
    void OnDataChanged(const CommonModel::Notification& n) override {
        if (armed && n.id == m_layer && n.field == common::DataFieldLayerEnd) {
            // Disarmed before the throw, because putting the layers back changes the same field
            // again and must not fail as well.
            armed = false;
            throw std::runtime_error("observer failed");
        }
    }
    bool armed = true;

private:
    KtID m_layer;
};

TEST_F(LayerDragTest, AFailedLiveStepPutsTheLayersBackAsTheDragFoundThem) {
    SelectBoth();
    // It watches the selected layer that is not being dragged, so the failure falls into the
    // middle of a change to two layers and both have to be put back.
    FailingObserver failing(f.grade->ID());
    failing.SetModel(f.model);
    LayerManager& layers = view->layers;
    layers.BeginDrag(source, 1003);
    layers.ResizeEnd(source, 45, 0);
    // Shows that the exception was in fact thrown. ResizeEnd() has caught it, or the test would
    // have ended there.
    EXPECT_FALSE(failing.armed);
    EXPECT_EQ((std::pair{source->EndFrame(), f.grade->EndFrame()}), (std::pair{40, 90}));
    EXPECT_EQ(layers.EditModeValue(), 1000);
    // The abandoned gesture records nothing.
    const int steps = Stack()->count();
    layers.CommitResizeEnd(source, 45, 40);
    EXPECT_EQ(Stack()->count(), steps);
}

TEST_F(LayerDragTest, AStartDragMovesTheSourceAndKeepsKeyFramesInShotTime) {
    f.AddKeyFrame(f.grade, project::keys::kOpacity, KeyFrame(400, 1.0f)); // frame 30 of the shot
    SelectBoth();
    LayerManager& layers = view->layers;
    layers.BeginDrag(source, 1000);
    layers.ResizeStart(source, 13, 10, 0);
    // The start edge takes the source along: 5 frames to the right make the layer start at 15 and
    // its source at 10, so the pictures stay at their places in the shot.
    layers.ResizeStart(source, 15, 10, 0);
    EXPECT_EQ((std::pair{source->StartFrame(), source->AssetInstanceStart()}), (std::pair{15, 10}));
    EXPECT_EQ(f.grade->StartFrame(), 25);
    // The grade layer now starts at 25, and its key went from 400 to 200 ms: 25 + 5 is still shot
    // frame 30, as 20 + 10 was before.
    EXPECT_EQ(Times(f.grade), (std::vector<int>{200}));
    layers.CommitResizeStart(source, 15, 10, 5);
    layers.EndDrag(source, 1000);
    EXPECT_EQ(Step(), "Resize Layer Start(s) (+5)");
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{source->StartFrame(), source->AssetInstanceStart()}), (std::pair{10, 5}));
    EXPECT_EQ(f.grade->StartFrame(), 20);
    EXPECT_EQ(Times(f.grade), (std::vector<int>{400}));
    CommandProcessor::Instance().Redo();
    EXPECT_EQ(Times(f.grade), (std::vector<int>{200}));
}

TEST_F(LayerDragTest, ADragThatRecordedNothingLeavesNoShiftBehind) {
    f.AddKeyFrame(f.grade, project::keys::kOpacity, KeyFrame(400, 1.0f));
    f.model->Select({{common::DataTypeGradeLayer, {f.grade->ID()}}}, common::DataTypeNone, KtID());
    LayerManager& layers = view->layers;
    layers.BeginDrag(f.grade, 1000);
    layers.ResizeStart(f.grade, 25, 20, 0);
    layers.ResizeStart(f.grade, 20, 20, 0); // back at the press frame: the kit records nothing
    // The drag ends without a commit, so EndDrag() has to clear what the live steps had remembered
    // of the key frames.
    layers.EndDrag(f.grade, 1000);
    EXPECT_EQ(layers.EditModeValue(), 1000);
    EXPECT_EQ(Times(f.grade), (std::vector<int>{400}));

    // Changes the key between two drags. A second drag that still used the first one's times would
    // start from 400 and arrive at 200.
    f.grade->Animation().MoveKeyFrame(project::keys::kOpacity, KeyAt(f.grade, 400), 600);
    layers.BeginDrag(f.grade, 1000);
    layers.ResizeStart(f.grade, 25, 20, 0);
    EXPECT_EQ(Times(f.grade), (std::vector<int>{400})); // 600 less five frames, not the stale 400 less five
    layers.CommitResizeStart(f.grade, 25, 20, 0);
    layers.EndDrag(f.grade, 1000);
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Times(f.grade), (std::vector<int>{600}));
}

class ParticleShiftTest : public TimelineManagersTest {
protected:
    // Built on the inherited shot, which exists by then because base classes are constructed
    // first, and before SetUp() starts the model.
    ParticleShot p{f};
};

TEST_F(ParticleShiftTest, OverLifeCurvesHaveNoRowAndStayInParticleLife) {
    const QVariant system = Hold(p.system);
    f.AddKeyFrame(common::DataTypeParticleSystem, system, "alpha", KeyFrame(500, 1.0f));
    // Both curves have a key at 500 ms, so the difference after the shift comes from the property
    // alone: "alpha" has a row in the timeline and moves to 620, this one has none and stays.
    p.system->Animation().AddKeyFrame("scaleOverlife", KeyFrame(500, 1.0f));
    view->keyFrames.ShiftLayerKeyFrames(p.Layer(), 120);
    const auto& keys = [&](const char* key) -> const project::KeyFrameList& {
        return common::DataUtilities::GetKeyFrames(common::DataTypeParticleSystem, system, key);
    };
    EXPECT_TRUE(keys("alpha").Exists(620));
    EXPECT_TRUE(keys("scaleOverlife").Exists(500));
}

TEST(KeyFrameUtilitiesTest, SmoothHandlesFollowTheNeighbours) {
    project::KeyFrameList list;
    for (int t : {400, 1000, 2000})
        list.Add(KeyFrame(t, 1.0f));
    KeyFrame& middle = list.At(1000);
    middle.SetType(KeyFrame::Smooth);
    KeyFrameUtilities::RecalculateControlPointsAround(middle, list);
    // The handles reach 0.33 of the way to the neighbours: 600 ms back to the key at 400 gives
    // -198, and 1000 ms on to the one at 2000 gives 330.
    EXPECT_FLOAT_EQ(list.At(1000).IncomingPoint().x, -198.0f);
    EXPECT_FLOAT_EQ(list.At(1000).OutgoingPoint().x, 330.0f);
    // The first key frame, smooth, has nothing before it; linear ones never change.
    list.At(400).SetType(KeyFrame::Smooth);
    // These two points are set to values that a recalculation would not produce. The first key's
    // must be reset to zero, as nothing comes before it; the last key is linear, so its point must
    // survive.
    list.At(400).SetIncomingPoint({5, 5});
    list.At(2000).SetOutgoingPoint({7, 7});
    KeyFrameUtilities::RecalculateAutoControlPoints(list);
    EXPECT_EQ(list.At(400).IncomingPoint(), kcore::matl::KtPoint2_32f(0, 0));
    EXPECT_FLOAT_EQ(list.At(400).OutgoingPoint().x, 198.0f);
    EXPECT_EQ(list.At(2000).OutgoingPoint(), kcore::matl::KtPoint2_32f(7, 7));
    // Smooth In keeps its outgoing point, Smooth Out its incoming one.
    list.At(1000).SetType(KeyFrame::SmoothIn);
    // A point set by hand shows which side is recalculated: Smooth In works out the incoming side
    // and leaves this one, and Smooth Out below does the reverse.
    list.At(1000).SetOutgoingPoint({1, 1});
    KeyFrameUtilities::RecalculateControlPoints(list.At(1000), list);
    EXPECT_EQ(list.At(1000).OutgoingPoint(), kcore::matl::KtPoint2_32f(1, 1));
    list.At(1000).SetType(KeyFrame::SmoothOut);
    list.At(1000).SetIncomingPoint({2, 2});
    KeyFrameUtilities::RecalculateControlPoints(list.At(1000), list);
    EXPECT_EQ(list.At(1000).IncomingPoint(), kcore::matl::KtPoint2_32f(2, 2));
}

TEST(KeyFrameUtilitiesTest, TheFrameGridAndTheTimeConversions) {
    struct Case {
        int time;
        double rate;
        bool off;
    };
    // At 25 fps 80 ms is frame 2, while 90 lies between two frames. At 29.97 fps frame 1 falls at
    // 33.37 ms, so a key stored as 33 has to count as on the grid although it is not exact.
    for (const Case& c :
         std::vector<Case>{{80, 25.0, false}, {90, 25.0, true}, {33, 29.97, false}, {50, 29.97, true}})
        EXPECT_EQ(KeyFrameUtilities::KeyFrameOffFrameGrid(KeyFrame(c.time, 0.0f), c.rate), c.off) << c.time;
    project::KeyFrameList list;
    for (int t : {40, 90, 120})
        list.Add(KeyFrame(t, 0.0f));
    // The key at 90 ms is off the grid and is stepped over in both directions. Past the last key
    // the answer is a null pointer.
    EXPECT_EQ(KeyFrameUtilities::NextKeyFrameOnGrid(list, 40, 25.0)->Time(), 120);
    EXPECT_EQ(KeyFrameUtilities::PreviousKeyFrameOnGrid(list, 120, 25.0)->Time(), 40);
    EXPECT_EQ(KeyFrameUtilities::NextKeyFrameOnGrid(list, 120, 25.0), nullptr);

    // 29.97 fps: the layer start's milliseconds are truncated before they are added.
    EXPECT_EQ(common::ToCompositionMs(100, 3, 29.97), 200);
    EXPECT_EQ(common::ToLayerMs(200, 3, 29.97), 100);
    // Times go to the nearest frame: 1234 ms is 30.85 and gives 31, 1210 is 30.25 and gives 30.
    // The layer's start is then added as whole frames, as the last case shows with 7.
    EXPECT_EQ(common::KeyFrameTimeToFrame(1234, 0, 25.0), 31);
    EXPECT_EQ(common::KeyFrameTimeToFrame(1210, 0, 25.0), 30);
    EXPECT_EQ(common::KeyFrameTimeToFrame(0, 7, 25.0), 7);
}

} // namespace
} // namespace comptest

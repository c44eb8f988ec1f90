// The transport strip under a viewer's picture over a real composite shot: the displays, the steps
// and their limits, the In and Out points as undo steps, and the layer's reduced strip.

#include <viewer/PlaybackControllers.h>
#include <viewer/PlaybackWidget.h>

#include "PanelShot.h"

#include <kit/Button.h>
#include <kit/FrameTimeEdit.h>
#include <kit/ToolButton.h>
#include <kit/TrimmerWidget.h>
#include <model/CommandProcessor.h>

#include <gtest/gtest.h>

#include <QTest>
#include <QUndoStack>

namespace {

using namespace oxel::ui::viewer;

// Puts a real strip over the shot that PanelShot supplies; the tests click its buttons and then
// read the shot, the displays and the undo stack. PanelShot is a base class, so the shot and the
// model exist before the strip member is built and are still there when it is destroyed.
class Transport : public ::testing::Test, public viewertest::PanelShot {
protected:
    Transport() {
        // The stack belongs to the shared CommandProcessor, so steps left by another test could
        // still be in it.
        Stack().clear();
        strip.resize(800, 30);
        strip.show();
    }
    QUndoStack& Stack() { return *oxel::ui::common::CommandProcessor::Instance().GetUndoStack(); }
    // The indicator moved elsewhere (a timeline), as the strip hears of it.
    void MoveTo(int frame) {
        // The shot takes the new frame before the notification goes out, so that a listener
        // reading the shot finds the new value.
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(oxel::ui::common::DataTypeCompositionAsset, shot->ID(),
                                 oxel::ui::common::DataFieldCompositionCti, 1, QVariant());
    }

    PlaybackWidget strip;
};

TEST_F(Transport, StepsStayBetweenTheFirstFrameAndTheCount) {
    strip.SetComposition(model, ViewModelType::Composition);
    const int count = shot->Settings().FrameCount();
    ASSERT_EQ(count, 50);
    EXPECT_EQ(strip.LengthDisplay()->Frame(), count);
    EXPECT_EQ(strip.Trimmer()->Maximum(), count);
    EXPECT_FALSE(strip.BackwardButton()->isEnabled()) << "nothing before frame 0";
    EXPECT_TRUE(strip.ForwardButton()->isEnabled());

    // Each row goes with the button at the same index below. The first one steps from 49 to 50:
    // the indicator may stand on the count itself, one past the last frame index.
    const struct { int from, to; } steps[] = {{count - 1, count}, {10, 11}, {10, 9}, {25, 0}};
    oxel::ui::common::ToolButton* const buttons[] = {strip.ForwardButton(), strip.ForwardButton(),
                                                     strip.BackwardButton(), strip.StartButton()};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Every row sets its own starting frame, so a failed step does not carry over into the
        // next row.
        MoveTo(steps[i].from);
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        EXPECT_EQ(shot->CurrentTimeIndicator(), steps[i].to) << i;
        EXPECT_EQ(strip.CurrentDisplay()->Frame(), steps[i].to) << i;
        EXPECT_EQ(strip.Trimmer()->Position(), steps[i].to) << i;
    }
    MoveTo(count);
    EXPECT_FALSE(strip.ForwardButton()->isEnabled()) << "the step forward ends at the count itself";
    EXPECT_TRUE(strip.BackwardButton()->isEnabled());
}

TEST_F(Transport, InAndOutAreOneUndoStepEachAndNoneWhenNothingChanges) {
    strip.SetComposition(model, ViewModelType::Composition);
    MoveTo(10);
    const int before = Stack().count();
    QTest::mouseClick(strip.InButton(), Qt::LeftButton);
    EXPECT_EQ(shot->InPoint(), 10);
    EXPECT_EQ(Stack().count(), before + 1);
    QTest::mouseClick(strip.InButton(), Qt::LeftButton);
    EXPECT_EQ(Stack().count(), before + 1) << "the same in point again is no step";

    MoveTo(30);
    QTest::mouseClick(strip.OutButton(), Qt::LeftButton);
    EXPECT_EQ(shot->OutPoint(), 30);
    EXPECT_EQ(shot->InPoint(), 10);
    EXPECT_EQ(Stack().count(), before + 2);
    // The undo takes back the out point alone; the in point at 10 came from an earlier step.
    Stack().undo();
    EXPECT_NE(shot->OutPoint(), 30);
    EXPECT_EQ(shot->InPoint(), 10);

    // An out point at or before the in point moves the in point to the frame before it.
    MoveTo(5);
    // The in point is still 10 here, so an out point of 5 pushes it to 5 - 1 = 4.
    QTest::mouseClick(strip.OutButton(), Qt::LeftButton);
    EXPECT_EQ(shot->OutPoint(), 5);
    EXPECT_EQ(shot->InPoint(), 4);
}

TEST_F(Transport, TheLayerStripCountsFromTheLayersStartAndHasNoPointsOrPlay) {
    redLayer->SetStartFrame(10);
    redLayer->SetEndFrame(31);
    strip.SetComposition(model, ViewModelType::Layer);
    strip.SetLayer(redLayer);
    EXPECT_TRUE(strip.InButton()->isHidden());
    EXPECT_TRUE(strip.OutButton()->isHidden());
    EXPECT_TRUE(strip.PlayButton()->isHidden());
    // A layer from 10 to 31 counts 31 - 10 - 1 = 20 frames, and the length display shows the same
    // number.
    EXPECT_EQ(strip.Controller()->FrameCount(), 20);
    EXPECT_EQ(strip.LengthDisplay()->Frame(), 20);
    // The controller takes frames of the layer while the shot keeps its own: 3 in the layer is 10
    // + 3 = 13 in the shot.
    strip.Controller()->SetCurrentTimeIndicator(3, 1);
    EXPECT_EQ(shot->CurrentTimeIndicator(), 13);
    QTest::mouseClick(strip.StartButton(), Qt::LeftButton);
    EXPECT_EQ(shot->CurrentTimeIndicator(), 10) << "the start is the layer's first frame";
}

} // namespace

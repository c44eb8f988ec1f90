/*
 * Puts the time field, the ruler and the preview control of a sequence on one panel and checks
 * that they act on the same sequence and hear of changes through the model's notices. A test
 * prepares the sequence first, then calls Attach, then types, triggers or calls a widget. What
 * follows is read in three places: the sequence's values, the notices the kit's spy wrote down as
 * text, and the undo history. Announce plays the part of a change made elsewhere.
 */
#include "SequenceTestKit.h"

#include <WidgetTestSupport.h>

#include <sequence/SequenceScaleControlWidget.h>
#include <sequence/SequenceTimeWidgets.h>

#include <common/timeline/PlayheadOverlayWidget.h>
#include <kit/Button.h>
#include <kit/ShortcutsController.h>
#include <model/SignalSlotController.h>

#include <QAction>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace seqtest {
namespace {

class TimeWidgetsTest : public SequenceFixture {
protected:
    TimeWidgetsTest() {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(field);
        layout->addWidget(ruler);
        layout->addWidget(zoom);
        ruler->setFixedSize(700, 29);
        panel.move(300, 300);
    }
    ~TimeWidgetsTest() override {
        // The widgets belong to the panel, which is destroyed after this body and before the
        // fixture's own parts. Taking them off the model here ends the observing while both sides
        // still exist.
        field->SetModel(nullptr);
        ruler->SetModel(nullptr);
        zoom->SetModel(nullptr);
    }
    void Attach() {
        // The element type is spelled out because the three pointers have different classes and a
        // plain braced list would deduce no common one.
        for (SequenceModelObserver* observer :
             std::initializer_list<SequenceModelObserver*>{field, ruler, zoom})
            observer->SetModel(model, {common::DataTypeSequence});
        Start();
        ASSERT_TRUE(kittest::ShowExposed(panel));
    }
    // The notice carries an empty value, so a test sets the sequence first and a widget has to
    // look the new value up there.
    void Announce(common::DataField field) {
        model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), field, 1, QVariant());
    }

    common::ShortcutsController shortcuts;
    // Declared before the widgets, which take it as their parent while the members are
    // initialised. The shortcuts stand above it, so they outlive the ruler that holds their
    // address.
    QWidget panel;
    SequenceFrameTimeEdit* field = new SequenceFrameTimeEdit(&panel);
    SequenceTimebarGpxView* ruler = new SequenceTimebarGpxView(&shortcuts, KtID(), nullptr, &panel);
    SequenceScaleControlWidget* zoom = new SequenceScaleControlWidget(&panel);
};

TEST_F(TimeWidgetsTest, ATypedTimeMovesThePlayheadAndStopsAtTheSequencesEnd) {
    sequence->SetTimelineTimeFormat(project::TimeFormat_Frames);
    Attach();
    for (const auto& [typed, expected] : std::vector<std::pair<QString, int>>{{"120", 120}, {"9999", 250}}) {
        SCOPED_TRACE(typed.toStdString());
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(sequence->CurrentTimeIndicator(), expected);
        EXPECT_EQ(field->Frame(), expected);
        // The ruler hears it; the field does not hear itself.
        EXPECT_EQ(ruler->PlayheadFrame(), expected);
        // Exactly one notice a round: a widget that answered the notice with one of its own would
        // add a second entry.
        EXPECT_EQ(spy.TakeChanges(), (std::vector<std::string>{"changed 1200 Sequence field 1203"}));
    }
    EXPECT_EQ(Stack().count(), 0);

    // A time set elsewhere shows in both.
    sequence->SetCurrentTimeIndicator(30);
    Announce(common::DataFieldSequenceViewerCti);
    EXPECT_EQ(field->Frame(), 30);
    EXPECT_EQ(ruler->PlayheadFrame(), 30);
}

TEST_F(TimeWidgetsTest, TheChosenDisplayFormatIsStoredAnnouncedAndShownByTheRuler) {
    sequence->SetTimelineTimeFormat(project::TimeFormat_TimeCode);
    Attach();
    field->FramesAction()->trigger();
    EXPECT_EQ(sequence->TimelineTimeFormat(), project::TimeFormat_Frames);
    EXPECT_EQ(spy.TakeChanges(), (std::vector<std::string>{"changed 1200 Sequence field 1210"}));
    EXPECT_EQ(field->DisplayFormat(), project::TimeFormat_Frames);
    EXPECT_EQ(ruler->DisplayTimeFormat(), project::TimeFormat_Frames);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(TimeWidgetsTest, InAndOutPointsAreLiveWhileDraggedAndOneUndoStepWhenCommitted) {
    Attach();
    ruler->ApplyInOut(10, 20, false);
    EXPECT_EQ(sequence->InPoint(), 10);
    EXPECT_EQ(sequence->OutPoint(), 20);
    EXPECT_EQ(spy.TakeChanges(),
              (std::vector<std::string>{"changed 1200 Sequence field 1201 (intermediate)",
                                        "changed 1200 Sequence field 1202 (intermediate)"}));
    EXPECT_EQ(Stack().count(), 0);
    // The live call has already put 10 and 20 into the sequence, so the values from before the
    // drag, 0 and 250, are handed in for the undo to return to.
    ruler->CommitInOut(10, 20, 0, 250);
    EXPECT_EQ(History(), QStringList{"Set In/Out Points (10/20) *"});
    Processor().Undo();
    EXPECT_EQ(sequence->InPoint(), 0);
    EXPECT_EQ(sequence->OutPoint(), 250);
    EXPECT_EQ(ruler->InFrame(), 0);
    EXPECT_EQ(ruler->OutFrame(), 250);
}

TEST_F(TimeWidgetsTest, SettingInAndOutToTheContentsIsAStepOnlyWhenTheyChange) {
    Attach();
    ruler->SetInOutToContents();
    EXPECT_EQ(History(), QStringList{"Set In/Out Points To Contents *"});
    EXPECT_EQ(sequence->InPoint(), 0);
    EXPECT_EQ(sequence->OutPoint(), 100);
    // The points already are 0 and 100, so the second call has nothing to change and the history
    // keeps its one step.
    ruler->SetInOutToContents();
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(TimeWidgetsTest, PlayPauseAsksTheViewerOnceAndTheRulerHasItsBorderLines) {
    Attach();
    QSignalSpy play(document->GetSignalSlotController().get(),
                    &common::SignalSlotController::SignalSequencePlayForwardsPauseViewer);
    ruler->PlayForwardsPause();
    EXPECT_EQ(play.size(), 1);

    const QImage image = kittest::Grab(*ruler);
    for (const QPoint& point :
         {QPoint(0, 3), QPoint(0, 20), QPoint(200, image.height() - 1), QPoint(650, image.height() - 1)})
        EXPECT_TRUE(kittest::PixelIs(image, point, QColor(64, 64, 64), 0, "timewidgets-ruler"));
}

TEST_F(TimeWidgetsTest, PreviewChoicesAreStoredWithoutAnUndoStepAndChecksFollowTheSequence) {
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_None);
    sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
    Attach();
    const QList<QAction*> sizes = zoom->SizeActions();
    const QList<QAction*> modes = zoom->ModeActions();
    // The size None has no entry of its own, so it shows as both sizes unchecked.
    EXPECT_FALSE(sizes[0]->isChecked());
    EXPECT_FALSE(sizes[1]->isChecked());
    EXPECT_TRUE(modes[1]->isChecked());
    EXPECT_EQ(zoom->PreviewButton()->width(), 50);
    EXPECT_EQ(zoom->PreviewButton()->focusPolicy(), Qt::NoFocus);

    // A change from elsewhere checks the entry without triggering it.
    QSignalSpy triggered(sizes[1], &QAction::triggered);
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Large);
    Announce(common::DataFieldSequencePreviewSize);
    EXPECT_TRUE(sizes[1]->isChecked());
    EXPECT_EQ(triggered.size(), 0);
    // Empties the spy, so that the list below holds just what the two triggers announce.
    spy.Take();

    sizes[0]->trigger();
    modes[2]->trigger();
    EXPECT_EQ(sequence->SequenceTrackPreviewSize(), project::SequencePreviewSize_Medium);
    EXPECT_EQ(sequence->SequenceTrackPreviewMode(), project::SequencePreviewMode_Continuous);
    EXPECT_EQ(spy.TakeChanges(), (std::vector<std::string>{"changed 1200 Sequence field 1212",
                                                           "changed 1200 Sequence field 1213"}));
    EXPECT_FALSE(sizes[1]->isChecked());
    EXPECT_EQ(Stack().count(), 0);
    // The entry carries the enumeration itself, not a plain number.
    EXPECT_EQ(sizes[0]->data().metaType().name(), QByteArray("oxel::project::SequencePreviewSize"));
}

} // namespace
} // namespace seqtest

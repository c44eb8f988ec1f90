// The composite shot's time ruler and current-time field in a real window over the small shot:
// what they write, what they announce, and how they follow the shot's notices.

#include "CompositionTestKit.h"

#include <composition/CompositionTimeWidgets.h>

#include <kit/ShortcutsController.h>
#include <model/AssetQueries.h>
#include <model/SignalSlotController.h>

#include <WidgetTestSupport.h>

#include <QAction>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace comptest {
namespace {

using common::CommandProcessor;

// GoogleTest builds a new fixture for each test, so every test starts from its own shot and
// widgets. The field and the ruler are attached to one model, so a change made through one of them
// reaches the other by the model's notices.
class CompositionTimeWidgetsTest : public ::testing::Test {
protected:
    CompositionTimeWidgetsTest() {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(field);
        layout->addWidget(ruler);
        layout->addWidget(zoom);
        // The scrolling tests depend on this width: frame 240 has to lie outside the visible part
        // while the scroll bar stands at 0.
        ruler->setFixedSize(700, 29);
        panel.move(300, 300);
    }
    // The body runs before the members are destroyed, so both widgets let go of the model while it
    // still exists. After that the panel deletes its child widgets, and the shot fixture goes
    // last.
    ~CompositionTimeWidgetsTest() override {
        field->SetModel(nullptr);
        ruler->SetModel(nullptr);
    }
    void SetUp() override {
        f.Start();
        field->SetModel(f.model);
        ruler->SetModel(f.model);
        ruler->SetLength(f.shot->Settings().FrameCount());
        ruler->UpdateSceneRect();
        ruler->SetFrameRate(f.shot->Settings().FrameRate());
        field->SetFrameRate(f.shot->Settings().FrameRate());
        // Dropping what setting up has caused lets a test expect an exact list of notices from its
        // own actions.
        f.recorder.Clear();
        ASSERT_TRUE(kittest::ShowExposed(panel));
    }
    void TearDown() override {
        if (HasFailure())
            panel.grab().save(QStringLiteral("CompositionTimeWidgetsTest-failure.png"));
    }
    // The notice carries an empty value, so a widget that shows the right time afterwards has read
    // it from the shot.
    void Announce(common::DataField field) {
        f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(), field, 1, QVariant());
    }
    // The shot's data notices heard since the last call, with their values.
    QStringList Notices() {
        QStringList lines;
        for (const Delivery& d : f.recorder.Of("data"))
            lines << d.Line() + QStringLiteral(" = ") + d.value.toString();
        f.recorder.Clear();
        return lines;
    }
    // On an undo stack the index counts the steps now applied, so the step last done is at index -
    // 1; with nothing applied the text is empty.
    QString Step() const { return Stack().index() > 0 ? Stack().text(Stack().index() - 1) : QString(); }

    // Declared first and so destroyed last: the model has to outlive the panel and the widgets
    // attached to it.
    ShotFixture f;
    common::ShortcutsController shortcuts;
    QWidget panel;
    // The three widgets are children of the panel, which deletes them; the panel and the shortcuts
    // must therefore stay declared above them.
    CompositionFrameTimeEdit* field = new CompositionFrameTimeEdit(&panel);
    CompositionTimebarGpxView* ruler = new CompositionTimebarGpxView(&shortcuts, KtID(), nullptr, &panel);
    CompositionScaleControlWidget* zoom = new CompositionScaleControlWidget(&panel);
};

TEST_F(CompositionTimeWidgetsTest, ATypedTimeMovesThePlayheadAndStopsAtTheShotsFrameCount) {
    field->SetDisplayFormat(project::TimeFormat_Frames);
    // 120 lies within the shot and is taken as typed, while 9999 is cut to the frame count, 250.
    // The field's text must then show 250 as well, not what was typed.
    for (const auto& [typed, expected] : std::vector<std::pair<QString, int>>{{"120", 120}, {"9999", 250}}) {
        SCOPED_TRACE(typed.toStdString());
        field->setFocus();
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(f.shot->CurrentTimeIndicator(), expected);
        EXPECT_EQ(field->Frame(), expected);
        EXPECT_EQ(field->text(), QString::number(expected));
        EXPECT_EQ(ruler->PlayheadFrame(), expected);
        // Comparing the whole list also proves that one typed time sends one notice, even when the
        // value had to be cut.
        EXPECT_EQ(Notices(), QStringList{QStringLiteral("data 1404 f2609 = %1").arg(expected)});
    }
    // Moving the playhead is no edit of the shot and must leave nothing to undo.
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(CompositionTimeWidgetsTest, ViewerTimesMoveBothLikeTheShotsOwnAndTheRulerFollowsWhenAsked) {
    // Each notice gets a time of its own, 30 and then 31, so the second pass can't succeed on what
    // the first one left behind.
    for (const common::DataField notice : {common::DataFieldViewerCti, common::DataFieldCompositionCti}) {
        f.shot->SetCurrentTimeIndicator(notice == common::DataFieldViewerCti ? 30 : 31);
        Announce(notice);
        EXPECT_EQ(field->Frame(), f.shot->CurrentTimeIndicator()) << notice;
        EXPECT_EQ(ruler->PlayheadFrame(), f.shot->CurrentTimeIndicator()) << notice;
    }
    // Far beyond the visible part: only a time moved while following the playhead scrolls.
    f.shot->SetCurrentTimeIndicator(240);
    Announce(common::DataFieldViewerCti);
    // The same notice is sent twice for frame 240. Without the guard the view must stay where it
    // is, which shows that the scrolling below comes from the guard and not from the time.
    EXPECT_EQ(ruler->horizontalScrollBar()->value(), 0);
    {
        FollowPlayheadGuard following(*f.model);
        Announce(common::DataFieldViewerCti);
    }
    EXPECT_GT(ruler->horizontalScrollBar()->value(), 0);
}

TEST_F(CompositionTimeWidgetsTest, TheChosenDisplayFormatIsStoredAnnouncedAndShownByTheRuler) {
    // Starting from another format makes the trigger below a real change to frames.
    f.shot->SetTimelineTimeFormat(project::TimeFormat_TimeCode);
    field->FramesAction()->trigger();
    EXPECT_EQ(f.shot->TimelineTimeFormat(), project::TimeFormat_Frames);
    const QList<Delivery> notices = f.recorder.Of("data");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().field, 2618);
    // The value must travel as the enum type itself; a plain int holding the same number would
    // fail here.
    EXPECT_EQ(notices.front().value.metaType(), QMetaType::fromType<project::TimeFormat>());
    EXPECT_EQ(notices.front().value.value<project::TimeFormat>(), project::TimeFormat_Frames);
    EXPECT_EQ(field->DisplayFormat(), project::TimeFormat_Frames);
    EXPECT_EQ(ruler->DisplayTimeFormat(), project::TimeFormat_Frames);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(CompositionTimeWidgetsTest, InAndOutPointsAreLiveWhileDraggedAndOneUndoStepWhenCommitted) {
    const int oldIn = f.shot->InPoint();
    const int oldOut = f.shot->OutPoint();
    // The live form writes to the shot and sends a notice for each point, the in point first, but
    // pushes no command.
    ruler->ApplyInOut(10, 20, false);
    EXPECT_EQ((std::pair{f.shot->InPoint(), f.shot->OutPoint()}), (std::pair{10, 20}));
    EXPECT_EQ(Notices(), (QStringList{"data 1404 f2607 = 10", "data 1404 f2608 = 20"}));
    EXPECT_EQ(Stack().count(), 0);
    // The shot already holds 10 and 20 by now, so the points from before the drag are passed in;
    // they are what undo goes back to.
    ruler->CommitInOut(10, 20, oldIn, oldOut);
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Step(), "Set In/Out Points (10/20)");
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{f.shot->InPoint(), f.shot->OutPoint()}), (std::pair{oldIn, oldOut}));
    // The ruler is checked beside the shot because undo changes the shot from outside the ruler,
    // which has to follow.
    EXPECT_EQ((std::pair{ruler->InFrame(), ruler->OutFrame()}), (std::pair{oldIn, oldOut}));
    CommandProcessor::Instance().Redo();
    EXPECT_EQ((std::pair{ruler->InFrame(), ruler->OutFrame()}), (std::pair{10, 20}));
}

TEST_F(CompositionTimeWidgetsTest, InAndOutGoToTheContentsOrToWhatTheRulerShows) {
    f.grade->SetStartFrame(12);
    f.grade->SetEndFrame(40);
    int start = 0;
    int end = 0;
    // The expected range comes from the model's own query, so the test checks that the ruler uses
    // that range and not which layers make it up.
    common::GetCompositionContentRange(*f.shot, start, end);
    ruler->SetInOutToContents();
    EXPECT_EQ(Step(), "Set In/Out Points To Contents");
    EXPECT_EQ((std::pair{f.shot->InPoint(), f.shot->OutPoint()}), (std::pair{start, end}));

    // Scrolled to the end, the out point is the shot's end.
    ruler->horizontalScrollBar()->setValue(ruler->horizontalScrollBar()->maximum());
    const QPair<int, int> visible = ruler->VisibleFrameRange();
    // If the whole shot fitted into the ruler, the view would start at 0 and the check of the in
    // point below would prove little.
    ASSERT_GT(visible.first, 0);
    ruler->SetInOutToView();
    EXPECT_EQ(Step(), "Set In/Out Points To View");
    EXPECT_EQ((std::pair{f.shot->InPoint(), f.shot->OutPoint()}), (std::pair{visible.first, 250}));
    // Undo goes back to the contents range, the state just before this step, and not to the points
    // the shot began with.
    CommandProcessor::Instance().Undo();
    EXPECT_EQ((std::pair{f.shot->InPoint(), f.shot->OutPoint()}), (std::pair{start, end}));
}

TEST_F(CompositionTimeWidgetsTest, PlayPauseAsksTheViewerOnceAndTheRulerHasItsBottomLine) {
    // The spy listens on the document's signal hub, so the request is counted where other parts of
    // the program would hear it.
    QSignalSpy play(f.document->GetSignalSlotController().get(),
                    &common::SignalSlotController::SignalCompositionPlayForwardsPauseViewer);
    ruler->PlayForwardsPause();
    EXPECT_EQ(play.size(), 1);

    const QImage image = kittest::Grab(*ruler->viewport());
    // Three places spread over the 700 pixel width show that the line runs across the ruler and
    // not just under one part of it.
    for (const int x : {5, 200, 650})
        EXPECT_TRUE(kittest::PixelIs(image, QPoint(x, image.height() - 1), QColor(64, 64, 64), 2,
                                     "composition-ruler"));
}

} // namespace
} // namespace comptest

// The timeline panel base on a real window: the eased zoom, the timeline's keyboard actions with
// their default keys, Ctrl + wheel, the scale control, the action helpers, the shortcut table
// they register with and the placard the scale control sits on.

#include "TimelineTestItems.h"
#include "WidgetTestSupport.h"

#include <common/timeline/AbstractTimelinePanel.h>
#include <common/timeline/PlayheadOverlayWidget.h>
#include <kit/ActionHelpers.h>
#include <kit/Placard.h>
#include <kit/ScaleControlWidget.h>
#include <kit/ShortcutsController.h>
#include <kit/Slider.h>
#include <kit/ToolButton.h>

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>

#include <cmath>

using namespace oxel::ui::common;
using namespace timelinetest;

namespace {

class RecordingPanel : public AbstractTimelinePanel {
public:
    // The overlay is declared before the time bar because the time bar's constructor takes its
    // address. Both are members as well as child widgets; they are destroyed before the QWidget
    // base and so have left the panel by the time it deletes its children. The scale control is on
    // the heap and is deleted by the panel as its parent.
    explicit RecordingPanel(ShortcutsController* shortcuts) : overlay(this), timebar(shortcuts, &overlay) {
        timebar.setParent(this);
        timebar.setGeometry(0, 0, 400, 29);
        scale = new ScaleControlWidget(this);
        scale->setGeometry(0, 40, 300, 30);
        SetTimebar(&timebar);
        SetScaleControl(scale);
        CreateTimelineActions(shortcuts, kcore::KtID());
        // These two connections close the chain the tests rely on: a slider change goes to the
        // panel as a position, the panel turns it into a zoom, and SignalScaled carries that zoom
        // to the time bar.
        connect(scale, &ScaleControlWidget::SignalScaleWasChanged, this,
                &AbstractTimelinePanel::SlotSetScale);
        connect(this, &AbstractTimelinePanel::SignalScaled, &timebar, &AbstractTimelineGpxView::SlotSetScale);
    }
    // Moving between edit points is left to the derived panel, so the overrides only record that
    // the action arrived.
    void GoToNextEditPoint() override { calls << "GoToNextEditPoint"; }
    void GoToPreviousEditPoint() override { calls << "GoToPreviousEditPoint"; }
    PlayheadOverlayWidget overlay;
    RecordingTimebar timebar;
    ScaleControlWidget* scale = nullptr;
    QStringList calls;
};

} // namespace

TEST(TimelinePanel, ZoomEasesFromFitToFortyPixelsPerFrame) {
    ShortcutsController shortcuts;
    RecordingPanel panel(&shortcuts);
    panel.SetViewWidth(1020);
    panel.SetTimelineWidth(10000);
    // Position 0 fits the timeline: (1020 - 20) / 10000 = 0.1, with 20 pixels kept as margins.
    // From there the zoom follows fit + (1 - fit) * (1 - cos(pi * position)) / 2, so 0.5 gives
    // 0.55 and 0.25 only about 0.23. The curve is flat at both ends and steepest in the middle.
    const struct {
        double position;
        double scale;
    } cases[] = {{0.0, 0.1}, {0.5, 0.55}, {1.0, 1.0}, {0.25, 0.1 + 0.9 * (1 - std::cos(M_PI / 4)) / 2}};
    for (const auto& c : cases) {
        panel.SlotSetScale(c.position);
        EXPECT_NEAR(panel.Scale(), c.scale, 1e-12) << c.position;
    }
    // A short timeline may fit at more than 40 pixels per frame.
    panel.SetTimelineWidth(500);
    // The fit is 1000 / 500 = 2, above the zoom of 1 that position 1 normally gives, and it is not
    // cut down to 1.
    panel.SlotSetScale(0.0);
    EXPECT_DOUBLE_EQ(panel.Scale(), 2.0);

    // An empty timeline or a view too narrow for its margins still gives a finite, positive zoom.
    const struct {
        // An empty timeline fits at 1 whatever the view width, which avoids a division by zero.
        // Widths of 20, 0 and -50 leave no room inside the margins, and all of them give 1/40 for
        // this timeline instead of zero or a negative zoom.
        int view, timeline;
        double fit;
    } degenerate[] = {
        {1020, 0, 1.0}, {20, 4000, 1.0 / 40}, {0, 4000, 1.0 / 40}, {-50, 4000, 1.0 / 40}, {0, 0, 1.0}};
    for (const auto& d : degenerate) {
        panel.SetViewWidth(d.view);
        panel.SetTimelineWidth(d.timeline);
        panel.SlotSetScale(0.0);
        EXPECT_DOUBLE_EQ(panel.Scale(), d.fit) << d.view << " " << d.timeline;
        // The middle position is checked too, because a bad fit value would spread through the
        // easing formula to every other zoom.
        panel.SlotSetScale(0.5);
        EXPECT_TRUE(std::isfinite(panel.Scale()));
        EXPECT_GT(panel.Scale(), 0.0);
    }
}

TEST(TimelinePanel, WidthsRecomputeTheScaleAndRecentreOnThePlayhead) {
    ShortcutsController shortcuts;
    RecordingPanel panel(&shortcuts);
    panel.resize(400, 200);
    panel.move(300, 620);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    panel.timebar.SetPlayheadFrame(80);
    QSignalSpy scaled(&panel, &AbstractTimelinePanel::SignalScaled);
    panel.SetViewWidth(1020);
    panel.SetTimelineWidth(4000);
    // Each of the two width setters recomputes and signals once, so setting both gives two
    // signals, the first with only one of the widths in place.
    EXPECT_EQ(scaled.count(), 2);
    panel.SetViewWidth(1020);
    EXPECT_EQ(scaled.count(), 2) << "an unchanged view width does nothing";
    panel.SetTimelineWidth(4000);
    EXPECT_EQ(scaled.count(), 3) << "the timeline width always recomputes";
    EXPECT_DOUBLE_EQ(scaled.last().at(0).toDouble(), panel.Scale());

    // Every zoom change centres the time bar on the playhead.
    panel.SlotSetScale(1.0);
    QScrollBar* bar = panel.timebar.horizontalScrollBar();
    // The scroll value plus half the viewport is the content position at the middle of the view.
    // Frame 80 at zoom 1 lies at 10 + 80 * 40 = 3210; the tolerance of 2 allows for rounding.
    const int centre = bar->value() + panel.timebar.viewport()->width() / 2;
    EXPECT_NEAR(centre, 10 + 80 * 40, 2);
    // Scrolling away first makes the last check meaningful: the bar can only leave 0 again if the
    // zoom change made through the slider recentres it.
    bar->setValue(0);
    panel.scale->ScaleSlider()->setValue(90);
    EXPECT_DOUBLE_EQ(panel.ZoomPosition(), 0.9);
    EXPECT_GT(bar->value(), 0);
}

TEST(TimelinePanel, ActionsCarryTheTimelineKeysAndReachTheirTargets) {
    ShortcutsController shortcuts;
    RecordingPanel panel(&shortcuts);
    const QList<QAction*> actions = panel.Actions();
    ASSERT_EQ(actions.size(), 16);
    const struct {
        QStringList keys;
        const char* effect;
    } rows[] = {
        {{"Ctrl++"}, "scale up"},
        {{"Ctrl+-"}, "scale down"},
        {{"I"}, "CommitInOut 5 20 10 20"},
        {{"O"}, "CommitInOut 5 6 5 20"},
        {{"Home"}, "ApplyPlayheadFrame 0 1"},
        {{"End"}, "ApplyPlayheadFrame 100 1"},
        {{",", "Ctrl+Left"}, "ApplyPlayheadFrame 99 0"},
        {{"Shift+,", "Ctrl+Shift+Left"}, "ApplyPlayheadFrame 89 0"},
        {{".", "Ctrl+Right"}, "ApplyPlayheadFrame 90 0"},
        {{"Shift+.", "Ctrl+Shift+Right"}, "ApplyPlayheadFrame 100 0"},
        {{"PgUp"}, "GoToPreviousEditPoint"},
        {{"PgDown"}, "GoToNextEditPoint"},
        {{"Space"}, "PlayForwardsPause"},
        {{"J"}, "ViewerTransport 5003"},
        {{"K"}, "ViewerTransport 5004"},
        {{"L"}, "ViewerTransport 5005"},
    };
    panel.timebar.SetInOutFrames(10, 20);
    panel.timebar.SetPlayheadFrame(5);
    // Starting at 50 leaves room for a step of 10 both ways; at an end of the slider one of the
    // two scale actions would show no change.
    panel.scale->ScaleSlider()->setValue(50);
    for (int i = 0; i < 16; ++i) {
        QAction* action = actions[i];
        EXPECT_TRUE(action->text().isEmpty()) << i;
        EXPECT_EQ(action->parent(), &panel);
        // Having the panel as parent only settles ownership. Qt listens for an action's keys once
        // the action has also been added to a widget, so both are checked.
        EXPECT_TRUE(panel.actions().contains(action));
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::PortableText);
        EXPECT_EQ(keys, rows[i].keys) << i;

        // Clearing both lists ties the recorded effect to this one action. The check then accepts
        // it from either list, as edit points are recorded by the panel and everything else by the
        // time bar.
        panel.calls.clear();
        panel.timebar.calls.clear();
        const int scaleBefore = panel.scale->ScaleSlider()->value();
        action->trigger();
        const QString effect = QString::fromLatin1(rows[i].effect);
        if (effect == "scale up")
            EXPECT_EQ(panel.scale->ScaleSlider()->value(), scaleBefore + 10);
        else if (effect == "scale down")
            EXPECT_EQ(panel.scale->ScaleSlider()->value(), scaleBefore - 10);
        else
            EXPECT_TRUE(panel.calls.contains(effect) || panel.timebar.calls.contains(effect))
                << i << ": " << effect.toStdString();
    }
}

TEST(TimelinePanel, CtrlWheelZoomsByATenthOfTheSlider) {
    ShortcutsController shortcuts;
    RecordingPanel panel(&shortcuts);
    panel.resize(400, 200);
    panel.move(300, 620);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    panel.scale->ScaleSlider()->setValue(50);
    QSignalSpy finished(panel.scale, &ScaleControlWidget::SignalScaleEditingFinished);
    Wheel(&panel, QPoint(200, 150), -120, Qt::ControlModifier);
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 40);
    // A delta of 240 moves the slider by 10, just like 120 would: one wheel event is one step, and
    // its delta gives only the direction.
    Wheel(&panel, QPoint(200, 150), 240, Qt::ControlModifier);
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 50);
    Wheel(&panel, QPoint(200, 150), 120, Qt::NoModifier);
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 50) << "a plain wheel does not zoom";
    // Each zooming wheel event also finishes an edit, so there are two; the plain wheel adds none.
    EXPECT_EQ(finished.count(), 2);
}

TEST(ScaleControl, SliderStepsAndTruncatedScale) {
    kittest::BackgroundWindow background(QSize(300, 60));
    auto* control = background.Add(new ScaleControlWidget, QPoint(0, 10));
    control->resize(280, 30);
    ASSERT_TRUE(kittest::ShowExposed(background.window));
    Slider* slider = control->ScaleSlider();
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(slider->toolTip(), "Timeline Scale");
    EXPECT_EQ(control->DecrementButton()->toolTip(), "Decrement Scale");
    EXPECT_EQ(control->IncrementButton()->toolTip(), "Increment Scale");
    EXPECT_EQ(control->DecrementButton()->size(), QSize(16, 16));
    EXPECT_EQ(control->IncrementButton()->size(), QSize(24, 24));
    EXPECT_EQ(control->ControlsLayout()->count(), 3);
    EXPECT_EQ(control->ControlsLayout()->spacing(), 5);
    EXPECT_EQ(control->ControlsLayout()->contentsMargins(), QMargins(10, 0, 5, 0));

    QSignalSpy changed(control, &ScaleControlWidget::SignalScaleWasChanged);
    QSignalSpy finished(control, &ScaleControlWidget::SignalScaleEditingFinished);
    // The value is cut and not rounded: 0.456 becomes 45, where rounding would give 46. The
    // control then reports 0.45, the slider's own value and not the one passed in, so a caller
    // can't expect to get its exact scale back.
    control->SlotSetScale(0.456);
    EXPECT_EQ(slider->value(), 45);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 0.45);
    EXPECT_DOUBLE_EQ(control->ScaleFactor(), 0.45);
    control->SlotSetScale(0.459);
    EXPECT_EQ(changed.count(), 1) << "the same slider value reports nothing";

    slider->setValue(100);
    changed.clear();
    control->SlotIncScale();
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(changed.count(), 0);
    // The count of 1 also shows that SlotSetScale() and a direct setValue() did not finish an
    // edit; only the step did, although the slider could not move.
    EXPECT_EQ(finished.count(), 1) << "the edit still finishes at the end of the range";
    QTest::mouseClick(control->DecrementButton(), Qt::LeftButton);
    EXPECT_EQ(slider->value(), 90);
    QTest::mouseClick(control->IncrementButton(), Qt::LeftButton);
    EXPECT_EQ(slider->value(), 100);
    // One from the step held at 100 and one from each button click.
    EXPECT_EQ(finished.count(), 3);
}

TEST(ScaleControl, PlacardDrawsItsTopEdgeAndInnerLine) {
    kittest::BackgroundWindow background(QSize(120, 60));
    auto* placard = background.Add(new Placard(4), QPoint(10, 10));
    placard->resize(60, 20);
    placard->SetInnerColor(QColor(255, 255, 255, 38));
    ASSERT_TRUE(kittest::ShowExposed(background.window));
    const QImage picture = background.Picture(placard);
    // The expected background runs from grey 89 at the top to 76 over the placard's 20 rows, so
    // this height has to match the resize above.
    const auto gradient = [](int y) { return kittest::Grey(kittest::GreyGradientAt(89, 76, y, 20)); };
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(30, 0), QColor(64, 64, 64), 0, "placard-top-edge"));
    // The inner colour is translucent, so the expected pixel is that colour blended over the
    // gradient of its own row.
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(30, 1),
                                 kittest::Over(gradient(1), QColor(255, 255, 255, 38)), 2,
                                 "placard-inner-line"));
    // Finding the bare gradient in the first column and the last row proves that no border is
    // drawn there.
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(0, 10), gradient(10), 2, "placard-no-left-edge"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(30, 19), gradient(19), 2, "placard-no-bottom-edge"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(30, 10), gradient(10), 2, "placard-gradient"));
}

TEST(ActionHelpers, CreateRegistersAndFindsByValue) {
    ShortcutsController shortcuts;
    QWidget receiver;
    int triggered = 0;
    QObject counter;
    QAction* action = CreateAction(QStringLiteral("Move Back"), &receiver, QIcon(), &shortcuts,
                                   ShortcutPreviousFrame, kcore::KtID(), &QWidget::close);
    EXPECT_EQ(action->parent(), &receiver);
    EXPECT_EQ(action->shortcuts().size(), 2);
    // The action has two key sequences, but the tooltip names only the first, so the order in the
    // shortcut table decides what the user reads.
    EXPECT_EQ(action->toolTip(), "Move Back (,)");
    QObject::connect(action, &QAction::triggered, &counter, [&] { ++triggered; });
    action->trigger();
    EXPECT_EQ(triggered, 1);

    // This overload takes no controller or identifier, so nothing is registered and the action
    // stays without keys.
    QAction* plain = CreateAction(QStringLiteral("Plain"), &receiver, &QWidget::close);
    EXPECT_TRUE(plain->shortcuts().isEmpty()) << "no controller, no keys";
    EXPECT_EQ(plain->parent(), &receiver);

    // An action without data stands first in the list, so the search has to step over an invalid
    // value before it reaches a match.
    QAction* none = new QAction(&receiver);
    QAction* first = new QAction(&receiver);
    first->setData(1.5);
    QAction* second = new QAction(&receiver);
    second->setData(2.0);
    const QList<QAction*> list{none, first, second};
    EXPECT_EQ(FindActionByData(list, TreeItem::ControlFloat, QVariant(2.0)), second);
    EXPECT_EQ(FindActionByData(list, TreeItem::ControlFloat, QVariant(1.5)), first);
    EXPECT_EQ(FindActionByData(list, TreeItem::ControlFloat, QVariant(7.0)), nullptr);
    // Both a value that no action carries and an empty list give a null pointer, so callers have
    // to check the result.
    EXPECT_EQ(FindActionByData({}, TreeItem::ControlFloat, QVariant(2.0)), nullptr);
}

TEST(Shortcuts, TheBuiltInTableAndRegistration) {
    ShortcutsController shortcuts;
    const auto keys = [&](int id) {
        QStringList texts;
        for (const QKeySequence& key : shortcuts.Sequences(id))
            texts << key.toString(QKeySequence::PortableText);
        return texts;
    };
    EXPECT_EQ(keys(1), QStringList{"Ctrl+Z"});
    EXPECT_EQ(keys(6000), QStringList{"Ctrl+1"});
    EXPECT_EQ(keys(1100), (QStringList{",", "Ctrl+Left"}));
    EXPECT_EQ(keys(1108), QStringList{"Ctrl++"});
    EXPECT_EQ(keys(5024), QStringList{"Ctrl+Alt+Shift+L"});
    EXPECT_TRUE(keys(1107).isEmpty());
    EXPECT_TRUE(keys(8).isEmpty()) << "not in the table";
    // Entries of the table without a key: in and out to view, the key-frame toggle, align to
    // the playhead.
    const QSet<int> withoutKeys{1107, 3013, 3014};
    // Sequences() returns an empty list both for an entry without a key and for an unknown
    // identifier, so the entries without keys are added by name. That makes 89 identifiers with
    // keys and 3 without, 92 in all; the 93 sequences come from entries such as 1100 that have
    // two. A new table entry needs these totals updated.
    int ids = 0;
    int sequences = 0;
    for (int id = 0; id < 7000; ++id) {
        ids += !shortcuts.Sequences(id).isEmpty() || withoutKeys.contains(id);
        sequences += shortcuts.Sequences(id).size();
    }
    EXPECT_EQ(ids, 92);
    EXPECT_EQ(sequences, 93);

    // Registering again under the same owner and identifier replaces the earlier action, which
    // keeps its keys.
    const kcore::KtID panel = kcore::KtID::Generate();
    QAction first(QStringLiteral("Fit"));
    QAction second(QStringLiteral("Fit Again"));
    shortcuts.RegisterAction(ShortcutInOutToContents, &first, panel);
    shortcuts.RegisterAction(ShortcutInOutToContents, &second, panel);
    EXPECT_EQ(second.toolTip(), "Fit Again (P)");
    shortcuts.EnableShortcut(&first, false, panel);
    shortcuts.EnableShortcut(&first, true, panel);
    EXPECT_TRUE(first.shortcuts().isEmpty()) << "no longer registered";
    // Switching the registered action off and on again brings its single key back from the table,
    // which shows that disabling doesn't end the registration.
    shortcuts.EnableShortcut(&second, false, panel);
    shortcuts.EnableShortcut(&second, true, panel);
    EXPECT_EQ(second.shortcuts().size(), 1);
}

// The time bar on a real window over a recording owner: its actions and menu, the playhead's
// jumps, steps and drags, the in/out rules and drags, the ruler's levels, ticks and labels, and
// the playhead overlay above the views.

#include "TimelineTestItems.h"
#include "WidgetTestSupport.h"

#include <common/timeline/PlayheadOverlayWidget.h>
#include <common/timeline/TimebarItems.h>
#include <kit/ShortcutsController.h>

#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPaintEngine>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>

using namespace oxel::ui::common;
using namespace timelinetest;
using oxel::project::TimeFormat_Frames;
using oxel::project::TimeFormat_TimeCode;

namespace {

// A time bar of 100 frames at zoom 0.5 (frame f at viewport x 10 + 20 f) under its overlay.
struct TimebarFixture {
    // Scale and playhead reach the overlay by two routes. The scale is set on both objects by
    // hand, because no scale connection is made here, while the playhead follows through the
    // signal. A test that rescales only the time bar leaves the overlay at zoom 0.5.
    TimebarFixture() : timebar(&shortcuts, &overlay) {
        window.resize(700, 120);
        window.move(300, 620);
        timebar.setParent(&window);
        timebar.setGeometry(0, 0, 700, 29);
        overlay.setParent(&window);
        overlay.setGeometry(0, 0, 700, 120);
        timebar.SlotSetScale(0.5);
        overlay.SlotSetScale(0.5);
        QObject::connect(&timebar, &AbstractTimebarGpxView::SignalPlayheadTimeChanged, &overlay,
                         &PlayheadOverlayWidget::SlotSetPlayheadTime);
        timebar.SetInOutFrames(10, 20);
    }
    // Override cursors belong to the application and not to a widget, so one left behind by an
    // interrupted drag would carry over into the next test.
    ~TimebarFixture() { ClearOverrideCursors(); }
    // The default y of 5 hits the ruler and the playhead's handle; the tests pass 20 or 22 to
    // reach the in and out handles and the range body. In a window 700 wide, frame 34 at x 690 is
    // the last one inside, and negative frames give points left of the viewport.
    QPoint At(int frame, int y = 5) const { return QPoint(10 + 20 * frame, y); }
    QWidget* Viewport() { return timebar.viewport(); }

    // The order of these members matters. The time bar is built from pointers to the controller
    // and the overlay, so both come before it. Members are destroyed in reverse, so the time bar
    // and the overlay leave their parent window before it goes; declared after them, the window
    // would try to delete children that are not on the heap.
    ShortcutsController shortcuts;
    QWidget window;
    PlayheadOverlayWidget overlay;
    RecordingTimebar timebar;
};

// A paint device that keeps the lines and texts drawn on it, the texts with the rectangle they
// are centred in.
class RecordingEngine : public QPaintEngine {
public:
    // With every feature claimed, QPainter has nothing to emulate, so it passes lines on as lines
    // instead of turning them into paths, which drawPath would drop. They arrive in the
    // coordinates the item painted with, so the tests can compare tick ends with fixed heights at
    // any zoom.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter only becomes active on the device when this returns true.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i)
            this->lines.append(lines[i]);
    }
    // Integer lines join the same list as the floating-point ones, so a count of lines holds
    // whichever overload the painted item used.
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i)
            this->lines.append(QLineF(lines[i]));
    }
    // The texts are kept in drawing order, and the ruler tests compare the whole list, so they
    // check the order of the labels as well as their wording.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    Type type() const override { return User; }
    QList<QLineF> lines;
    QStringList texts;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // QPainter asks the device for its size, resolution and pixel ratio. A ratio of 1 and a fixed
    // 96 dpi keep the recorded drawing independent of the screen the tests run on.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 4000;
        case PdmHeight:
            return 29;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this metric as the ratio multiplied by its fixed-point scale, since
            // metric() can return only whole numbers.
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return 24;
        }
    }
    // paintEngine() is const but has to hand out a pointer the painter can write through, hence
    // mutable.
    mutable RecordingEngine engine;
};

struct Painted {
    QList<QLineF> lines;
    QStringList texts;
};

// The ruler of a time bar painted over the exposed unscaled rectangle at its current zoom.
Painted PaintRuler(RecordingTimebar& timebar, const QRectF& exposed) {
    RecordingDevice device;
    {
        // The inner scope ends the painter before the device is read and destroyed; a QPainter
        // must not outlive the device it paints on.
        QPainter painter(&device);
        // The item's scene transform carries the zoom into the painter. The exposed rectangle
        // stays unscaled, at 40 units a frame, so 40 * 12 covers frames 0 to 12 whatever the zoom.
        painter.setTransform(timebar.Ruler()->sceneTransform());
        QStyleOptionGraphicsItem option;
        option.exposedRect = exposed;
        timebar.Ruler()->paint(&painter, &option, nullptr);
    }
    return {device.engine.lines, device.engine.texts};
}

} // namespace

TEST(Timebar, ActionsAndContextMenu) {
    TimebarFixture f;
    const QList<QAction*> actions = f.timebar.actions();
    ASSERT_EQ(actions.size(), 3);
    const struct {
        const char* text;
        const char* keys;
        const char* tooltip;
    } expected[] = {
        {"Scroll To Playhead", "Ctrl+Home", "Scroll To Playhead (Ctrl+Home)"},
        {"Set To Timeline Contents", "P", "Set To Timeline Contents (P)"},
        {"Set To Timeline View", "", "Set To Timeline View"},
    };
    // The tooltip is the text with the key in brackets, and the brackets disappear for the action
    // that has no key.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->text(), expected[i].text);
        EXPECT_EQ(actions[i]->shortcut().toString(QKeySequence::PortableText), expected[i].keys);
        EXPECT_EQ(actions[i]->toolTip(), expected[i].tooltip);
    }
    // The menu holds the same QAction objects as the widget, compared here by pointer, so a change
    // to an action's text, key or state shows in both places.
    const QList<QAction*> menu = f.timebar.ContextMenu()->actions();
    ASSERT_EQ(menu.size(), 4);
    EXPECT_EQ(menu[0], actions[0]);
    EXPECT_TRUE(menu[1]->isSeparator());
    EXPECT_EQ(menu[2], actions[1]);
    EXPECT_EQ(menu[3], actions[2]);

    actions[1]->trigger();
    actions[2]->trigger();
    f.timebar.SlotPlayForwardsPause();
    EXPECT_EQ(f.timebar.calls, (QStringList{"SetInOutToContents", "SetInOutToView", "PlayForwardsPause"}));
    EXPECT_EQ(f.timebar.height(), 29);
    EXPECT_EQ(f.timebar.ViewType(), 105);
    EXPECT_EQ(f.timebar.Flags(), 1 | 4);
}

TEST(Timebar, InAndOutPointsFollowThePlayhead) {
    // Setting the in point takes the playhead's frame, at most 99 of 100, and pushes the out point
    // to one frame after it if needed: playhead 25 turns 10-20 into 25-26. Setting the out point
    // includes the playhead's frame, so 15 gives 16, limited to the frame count, and pulls the in
    // point back if needed: playhead 5 gives 5-6. A range therefore never has fewer than one
    // frame.
    const struct {
        int in, out, playhead;
        bool setIn;
        int newIn, newOut;
    } cases[] = {
        {10, 20, 100, true, 99, 100}, // the playhead past the last frame
        {10, 20, 15, true, 15, 20},   {10, 20, 25, true, 25, 26},  {10, 20, 5, false, 5, 6},
        {10, 20, 0, false, 0, 1},     {10, 20, 15, false, 10, 16}, {10, 20, 100, false, 10, 100},
    };
    for (const auto& c : cases) {
        TimebarFixture f;
        f.timebar.SetInOutFrames(c.in, c.out);
        f.timebar.SetPlayheadFrame(c.playhead);
        if (c.setIn)
            f.timebar.SlotSetInTimeToPlayhead();
        else
            f.timebar.SlotSetOutTimeToPlayhead();
        EXPECT_EQ(f.timebar.InFrame(), c.newIn) << c.playhead << " " << c.setIn;
        EXPECT_EQ(f.timebar.OutFrame(), c.newOut) << c.playhead << " " << c.setIn;
        // One commit is expected for each change, with the new range first and the earlier one
        // after it. Moving the playhead beforehand must add nothing to the calls.
        EXPECT_EQ(
            f.timebar.calls,
            QStringList{
                QStringLiteral("CommitInOut %1 %2 %3 %4").arg(c.newIn).arg(c.newOut).arg(c.in).arg(c.out)});
    }
    TimebarFixture same;
    same.timebar.SetPlayheadFrame(10);
    same.timebar.SlotSetInTimeToPlayhead();
    EXPECT_TRUE(same.timebar.calls.isEmpty()) << "an unchanged range commits nothing";
}

TEST(Timebar, PlayheadStepsStayWithinTheTimeline) {
    TimebarFixture f;
    QSignalSpy changed(&f.timebar, &AbstractTimebarGpxView::SignalPlayheadTimeChanged);
    // The rows are a sequence, each starting at the frame the row before left: 100, held at 100,
    // 90, 89, 99, 0, held at 0. Reordering them changes the expected frames. The last column is
    // the flag passed on with the frame, true for the jumps to either end and false for the steps.
    const struct {
        void (AbstractTimebarGpxView::*slot)();
        int frame;
        bool final;
    } steps[] = {
        {&AbstractTimebarGpxView::SlotSetPlayheadTimeToEnd, 100, true},
        {qOverload<>(&AbstractTimebarGpxView::SlotIncPlayheadTime), 100, false},
        {&AbstractTimebarGpxView::SlotDecPlayheadTen, 90, false},
        {qOverload<>(&AbstractTimebarGpxView::SlotDecPlayheadTime), 89, false},
        {&AbstractTimebarGpxView::SlotIncPlayheadTen, 99, false},
        {&AbstractTimebarGpxView::SlotSetPlayheadTimeToStart, 0, true},
        {qOverload<>(&AbstractTimebarGpxView::SlotDecPlayheadTime), 0, false},
    };
    for (const auto& s : steps) {
        f.timebar.calls.clear();
        changed.clear();
        (f.timebar.*s.slot)();
        EXPECT_EQ(f.timebar.PlayheadFrame(), s.frame);
        EXPECT_EQ(f.timebar.calls,
                  QStringList{QStringLiteral("ApplyPlayheadFrame %1 %2").arg(s.frame).arg(s.final)});
        // Even a step held at either end reports twice and applies its unchanged frame, so
        // listeners can't take a signal as proof that the frame differs.
        ASSERT_EQ(changed.count(), 2) << "once set, once applied";
        EXPECT_EQ(changed.at(1).at(0).toInt(), s.frame);
        EXPECT_EQ(f.overlay.Playhead()->Frame(), s.frame);
    }
    f.timebar.SlotIncPlayheadTime(7);
    EXPECT_EQ(f.timebar.PlayheadFrame(), 7);
    f.timebar.SlotDecPlayheadTime(3);
    EXPECT_EQ(f.timebar.PlayheadFrame(), 4);
}

TEST(Timebar, PressesOnTheRulerAndTheRangeJumpThePlayhead) {
    TimebarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    QSignalSpy changed(&f.timebar, &AbstractTimebarGpxView::SignalPlayheadTimeChanged);
    Press(f.Viewport(), f.At(30));
    Release(f.Viewport(), f.At(30));
    EXPECT_EQ(f.timebar.PlayheadFrame(), 30);
    EXPECT_EQ(changed.count(), 2);
    // A jump is applied at once with the flag set, and the release adds no CommitPlayheadFrame,
    // since the pointer never left the pressed frame.
    EXPECT_EQ(f.timebar.calls, QStringList{"ApplyPlayheadFrame 30 1"});

    // The range body without Alt: the playhead jumps there and, now under the pointer, follows
    // the drag; the range stays.
    f.timebar.calls.clear();
    Press(f.Viewport(), f.At(15, 22));
    MoveTo(f.Viewport(), f.At(18, 22));
    Release(f.Viewport(), f.At(18, 22));
    EXPECT_EQ(f.timebar.PlayheadFrame(), 18);
    EXPECT_EQ(f.timebar.InFrame(), 10);
    EXPECT_EQ(f.timebar.OutFrame(), 20);
    EXPECT_EQ(f.timebar.calls,
              (QStringList{"ApplyPlayheadFrame 15 1", "ApplyPlayheadFrame 18 0", "CommitPlayheadFrame 18"}));

    // With Alt the body drags the range, keeping its length, and commits at the release.
    f.timebar.calls.clear();
    // The range moves by the pointer's distance from the press: 18 - 15 = 3 turns 10-20 into
    // 13-23. The commit carries the range from before the drag, which no intermediate ApplyInOut
    // call does.
    Press(f.Viewport(), f.At(15, 22), Qt::AltModifier);
    MoveTo(f.Viewport(), f.At(18, 22), Qt::AltModifier);
    Release(f.Viewport(), f.At(18, 22), Qt::AltModifier);
    EXPECT_EQ(f.timebar.PlayheadFrame(), 18);
    EXPECT_EQ(f.timebar.InFrame(), 13);
    EXPECT_EQ(f.timebar.OutFrame(), 23);
    EXPECT_EQ(f.timebar.calls, (QStringList{"ApplyInOut 13 23 0", "CommitInOut 13 23 10 20"}));

    // A range that would leave the timeline stays where it is.
    f.timebar.calls.clear();
    Press(f.Viewport(), f.At(15, 22), Qt::AltModifier);
    MoveTo(f.Viewport(), f.At(-5, 22), Qt::AltModifier);
    EXPECT_EQ(f.timebar.InFrame(), 0) << "a start below 0 becomes 0";
    // The distance still counts from the press at 15 and not from the start held at 0: 13 + (30 -
    // 15) = 28. Adding each move to the clamped position would give 35 instead.
    MoveTo(f.Viewport(), f.At(30, 22), Qt::AltModifier);
    EXPECT_EQ(f.timebar.InFrame(), 28);
    Release(f.Viewport(), f.At(30, 22), Qt::AltModifier);
    // With the count cut to 30, a move of two frames would put the ten-frame range at 30-40, so
    // the drag leaves it alone. The length is not shortened to make it fit.
    f.timebar.frameCount = 30;
    f.timebar.calls.clear();
    Press(f.Viewport(), f.At(30, 22), Qt::AltModifier);
    MoveTo(f.Viewport(), f.At(32, 22), Qt::AltModifier);
    Release(f.Viewport(), f.At(32, 22), Qt::AltModifier);
    EXPECT_EQ(f.timebar.InFrame(), 28) << "the end may not pass the frame count";
}

TEST(Timebar, InAndOutHandlesClampAndCommitOnce) {
    TimebarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    // StartHandle() and EndHandle() are cast without a check at run time, so this depends on the
    // marker of a time bar holding TimebarInOutMarkerHandle objects.
    auto* in = static_cast<TimebarInOutMarkerHandle*>(f.timebar.Marker()->StartHandle());
    auto* out = static_cast<TimebarInOutMarkerHandle*>(f.timebar.Marker()->EndHandle());
    // The handles lie outside the range, in to the left of its point and out to the right, each 8
    // wide and reaching from y 10 to the bar's bottom at 29. That is why the presses below are 4
    // pixels left of frame 10 and 4 pixels right of frame 20.
    EXPECT_EQ(in->boundingRect(), QRectF(-8, 10, 8, 19));
    EXPECT_EQ(out->boundingRect(), QRectF(0, 10, 8, 19));
    EXPECT_EQ(in->Label()->text(), "In");
    EXPECT_EQ(out->Label()->text(), "Out");
    // Both labels keep 4 pixels from the outer edge of their handle: In ends at -12 and Out begins
    // at 12, which is 8 + 4.
    EXPECT_DOUBLE_EQ(in->Label()->x(), -(in->Label()->boundingRect().width() + 8 + 4));
    EXPECT_DOUBLE_EQ(out->Label()->x(), 12);
    EXPECT_DOUBLE_EQ(in->Label()->y() + in->Label()->boundingRect().height(), 29);

    // The in handle dragged past the out point stops one frame before it.
    Press(f.Viewport(), f.At(10, 20) + QPoint(-4, 0));
    ASSERT_EQ(f.timebar.ScrollItem()->Target(), in);
    // Each move repeats the -4 of the press, so the grab point within the handle stays the same
    // and the in point lands exactly on the named frame.
    MoveTo(f.Viewport(), f.At(15, 20) + QPoint(-4, 0));
    MoveTo(f.Viewport(), f.At(26, 20) + QPoint(-4, 0));
    Release(f.Viewport(), f.At(26, 20) + QPoint(-4, 0));
    EXPECT_EQ(f.timebar.InFrame(), 19);
    // Two moves give two applies but a single commit at the release, and that commit names 10-20,
    // the range at the press, not the 15-20 in between.
    EXPECT_EQ(f.timebar.calls,
              (QStringList{"ApplyInOut 15 20 0", "ApplyInOut 19 20 0", "CommitInOut 19 20 10 20"}));

    // The out handle below the in point stays one frame after it, and never passes the end.
    f.timebar.calls.clear();
    Press(f.Viewport(), f.At(20, 20) + QPoint(4, 0));
    ASSERT_EQ(f.timebar.ScrollItem()->Target(), out);
    // The in point is at 19, so the lowest allowed out point is 20, where it already is. The
    // clamped result equals the current value, and so there is neither an apply nor a commit.
    MoveTo(f.Viewport(), f.At(2, 20) + QPoint(4, 0));
    EXPECT_EQ(f.timebar.OutFrame(), 20);
    Release(f.Viewport(), f.At(2, 20) + QPoint(4, 0));
    EXPECT_TRUE(f.timebar.calls.isEmpty()) << "the out point never moved";
    f.timebar.frameCount = 25;
    Press(f.Viewport(), f.At(20, 20) + QPoint(4, 0));
    MoveTo(f.Viewport(), f.At(30, 20) + QPoint(4, 0));
    Release(f.Viewport(), f.At(30, 20) + QPoint(4, 0));
    EXPECT_EQ(f.timebar.OutFrame(), 25);
    EXPECT_EQ(f.timebar.calls.last(), "CommitInOut 19 25 19 20");
}

TEST(Timebar, PlayheadDragAppliesEachMoveAndCommitsOnANewFrame) {
    TimebarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    f.timebar.SetPlayheadFrame(5);
    const QPoint head = f.At(5, 5);
    Press(f.Viewport(), head);
    ASSERT_EQ(f.timebar.ScrollItem()->Target(), f.timebar.PlayheadHandle());
    EXPECT_TRUE(f.timebar.calls.isEmpty()) << "a press on the playhead does not jump";
    MoveTo(f.Viewport(), f.At(8, 5));
    // Frame -4 lies at x -70, outside the viewport. The drag still gets the move and holds the
    // playhead at 0, which is applied like any other frame.
    MoveTo(f.Viewport(), f.At(-4, 5));
    Release(f.Viewport(), f.At(-4, 5));
    EXPECT_EQ(f.timebar.PlayheadFrame(), 0);
    EXPECT_EQ(f.timebar.calls,
              (QStringList{"ApplyPlayheadFrame 8 0", "ApplyPlayheadFrame 0 0", "CommitPlayheadFrame 0"}));
    EXPECT_EQ(f.overlay.Playhead()->Frame(), 0);

    f.timebar.calls.clear();
    Press(f.Viewport(), f.At(0, 5));
    MoveTo(f.Viewport(), f.At(3, 5));
    MoveTo(f.Viewport(), f.At(0, 5));
    Release(f.Viewport(), f.At(0, 5));
    // The moves are applied as they happen, but the commit compares the frame at the release with
    // the one at the press: 0 against 0 here, 0 against 5 in the drag before.
    EXPECT_EQ(f.timebar.calls, (QStringList{"ApplyPlayheadFrame 3 0", "ApplyPlayheadFrame 0 0"}))
        << "back on the pressed frame: nothing to commit";
}

TEST(Timebar, HoveringThePlayheadLightsTheHead) {
    TimebarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    f.timebar.SetPlayheadFrame(20);
    // The pointer is over the time bar's viewport, yet the head that lights up belongs to the
    // overlay, so the hover state has to be passed from one widget to the other.
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(20, 5)));
    EXPECT_TRUE(f.overlay.Playhead()->IsHover());
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(28, 5)));
    EXPECT_FALSE(f.overlay.Playhead()->IsHover());

    auto* in = static_cast<TimebarInOutMarkerHandle*>(f.timebar.Marker()->StartHandle());
    // The pictures are compared as images, pixel by pixel, so the test needs no knowledge of which
    // pixmap the handle uses for which state.
    const QImage normal = in->Pixmap().toImage();
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(10, 20) + QPoint(-4, 0)));
    EXPECT_NE(in->Pixmap().toImage(), normal) << "the over picture";
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(28, 5)));
    EXPECT_EQ(in->Pixmap().toImage(), normal);
}

TEST(TimebarRuler, LevelsFollowThePixelsPerSecond) {
    // Each level includes its upper limit: 0.5 is still 1000 and 0.51 is 1001, 700 is 1005 and
    // 700.5 is 1006. A scale of 0 gets the lowest level instead of failing.
    const struct {
        float s;
        int level;
    } levels[] = {{0.5f, 1000},  {0.51f, 1001}, {1.0f, 1001},   {6.0f, 1002},   {25.0f, 1003},
                  {25.5f, 1004}, {80.0f, 1004}, {700.0f, 1005}, {700.5f, 1006}, {0.0f, 1000}};
    for (const auto& c : levels)
        EXPECT_EQ(TimebarRulerItem::LevelFor(c.s), c.level) << c.s;
    // A frame is 40 pixels wide at zoom 1, so 30 frames a second give 1200. At 60 the 2400 is
    // halved to 1200, while 50 still gives its full 2000, so the limit itself is not halved.
    EXPECT_FLOAT_EQ(TimebarRulerItem::PixelsPerSecond(30, 1.0), 1200.0f);
    EXPECT_FLOAT_EQ(TimebarRulerItem::PixelsPerSecond(60, 1.0), 1200.0f)
        << "halved above 50 frames per second";
    EXPECT_FLOAT_EQ(TimebarRulerItem::PixelsPerSecond(50, 1.0), 2000.0f);
    // Steps are in unscaled pixels. 144000 is 40 * 3600, so the coarsest level has one major tick
    // an hour; at 30 frames a second, 1200 is one second and 40 is one frame.
    EXPECT_EQ(TimebarRulerItem::MajorStep(1000, 25), 25 * 144000);
    EXPECT_EQ(TimebarRulerItem::MajorStep(1005, 30), 1200);
    EXPECT_EQ(TimebarRulerItem::MajorStep(1006, 30), 40);
    EXPECT_FALSE(TimebarRulerItem::HasMinorTicks(1006));
}

TEST(TimebarRuler, LabelsMarkSecondsAndEveryFifthOrFourthFrame) {
    // Scans a span of frames, both ends included, and keeps those that get a label. The rate goes
    // in twice, as LabelText takes it both as the whole-number base and as the actual rate.
    const auto labelled = [](int fps, oxel::project::TimeFormat format, int from, int to) {
        QList<int> frames;
        for (int frame = from; frame <= to; ++frame)
            if (!TimebarRulerItem::LabelText(frame, fps, fps, format).isEmpty())
                frames.append(frame);
        return frames;
    };
    EXPECT_EQ(labelled(30, TimeFormat_TimeCode, 0, 60),
              (QList<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60}));
    EXPECT_EQ(labelled(24, TimeFormat_TimeCode, 0, 48),
              (QList<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48}));
    EXPECT_EQ(labelled(25, TimeFormat_TimeCode, 0, 25), (QList<int>{0, 5, 10, 15, 20, 25}));
    EXPECT_EQ(labelled(30, TimeFormat_Frames, 1, 12), (QList<int>{5, 10}));
    EXPECT_EQ(labelled(24, TimeFormat_Frames, 1, 12), (QList<int>{4, 8, 12}));
    // Frame 45 at 30 frames a second is one second and 15 frames.
    EXPECT_EQ(TimebarRulerItem::LabelText(45, 30, 30.0, TimeFormat_TimeCode), "00:00:01:15");
    EXPECT_EQ(TimebarRulerItem::LabelText(30, 30, 30.0, TimeFormat_TimeCode), "00:00:01:00");
    EXPECT_EQ(TimebarRulerItem::LabelText(45, 30, 30.0, TimeFormat_Frames), "45");
    EXPECT_EQ(TimebarRulerItem::LabelText(0, 30, 30.0, TimeFormat_Frames), "0");
    // Frame 45 has a label in both known formats, so the empty text here comes from the unknown
    // format value alone.
    EXPECT_TRUE(TimebarRulerItem::LabelText(45, 30, 30.0, oxel::project::TimeFormat(1002)).isEmpty());
    // 28 is four frames from a whole second at 24 frames per second, and not a multiple of 5.
    EXPECT_FALSE(TimebarRulerItem::LabelText(28, 24, 24.0, TimeFormat_TimeCode).isEmpty());
    EXPECT_TRUE(TimebarRulerItem::LabelText(28, 30, 30.0, TimeFormat_TimeCode).isEmpty());
}

TEST(TimebarRuler, PaintsTicksAndLabelsOverTheExposedPart) {
    TimebarFixture f;
    f.timebar.SetFrameRate(30);
    f.timebar.SetLength(3000);
    f.timebar.SlotSetScale(1.0);
    f.timebar.SetDisplayTimeFormat(TimeFormat_Frames);
    // Zoom 1 at 30 frames per second: a major tick at every frame, no minor ticks, a label on every
    // fifth frame.
    Painted frames = PaintRuler(f.timebar, QRectF(0, 0, 40 * 12, 29));
    // Major ticks are told apart from other lines by their lower end at y 17. Thirteen are
    // expected over twelve frames, because the ticks at both edges, 0 and 12, are drawn.
    int major = 0;
    for (const QLineF& line : frames.lines)
        major += line.y2() == 17;
    EXPECT_EQ(major, 13);
    EXPECT_EQ(frames.lines.size(), 13 + 1) << "and the shadow along the top";
    EXPECT_EQ(frames.texts, (QStringList{"0", "5", "10"}));

    // Zoom 0.05: 60 pixels per second, five-second majors with nine minor ticks each.
    f.timebar.SlotSetScale(0.05);
    f.timebar.SetDisplayTimeFormat(TimeFormat_TimeCode);
    // One second is 30 * 40 = 1200 unscaled units, so the rectangle spans eleven seconds. At 60
    // pixels a second the level is 1004, whose major step here is five seconds.
    Painted seconds = PaintRuler(f.timebar, QRectF(0, 0, 30 * 40 * 11, 29));
    int minor = 0;
    major = 0;
    for (const QLineF& line : seconds.lines) {
        minor += line.y2() == 9 || line.y2() == 12;
        major += line.y2() == 17;
    }
    EXPECT_EQ(major, 4); // 0, 5, 10 and 15 seconds cover the 11 exposed seconds
    // Nine minor ticks split each five-second stretch into ten parts of half a second. Four majors
    // enclose three such stretches, so 27 are drawn.
    EXPECT_EQ(minor, 3 * 9);
    // Frame 0 reads plain 0 even in the time-code format, and the tick at 15 seconds keeps its
    // label although it lies past the exposed part.
    EXPECT_EQ(seconds.texts, (QStringList{"0", "00:00:05:00", "00:00:10:00", "00:00:15:00"}));
}

TEST(TimebarRuler, LabelsSitCentredOnTheirTicksOnScreen) {
    TimebarFixture f;
    f.timebar.SetDisplayTimeFormat(TimeFormat_Frames);
    f.timebar.SlotSetScale(1.0);
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    const QImage picture = kittest::Grab(*f.Viewport());
    // Frames 5 and 6 lie at x 10 + 40 f, each with its tick; only 5 has a label, drawn around its
    // tick on screen.
    const auto brightestBeside = [&](int x) {
        // Looks at six columns on either side and leaves out column x itself, so that the bright
        // tick can't be mistaken for label text.
        return std::max(kittest::Brightest(picture.copy(x - 6, 6, 6, 10)),
                        kittest::Brightest(picture.copy(x + 1, 6, 6, 10)));
    };
    for (int frame : {5, 6})
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(10 + 40 * frame, 1), QColor(156, 156, 156), 12,
                                     "ruler-tick-" + std::to_string(frame)));
    EXPECT_GT(brightestBeside(210), 110) << "the label of frame 5";
    EXPECT_LT(brightestBeside(250), 90) << "no label at frame 6";
    // The picture is written to the working directory only when a check in this test has failed,
    // to show what was really drawn.
    if (HasFailure())
        picture.save("ruler-labels.png");
}

TEST(PlayheadOverlay, PlacesTheHeadByFrameZoomAndScroll) {
    kittest::BackgroundWindow background(QSize(820, 220));
    auto* overlay = background.Add(new PlayheadOverlayWidget, QPoint(0, 0));
    overlay->resize(800, 200);
    ASSERT_TRUE(kittest::ShowExposed(background.window));
    EXPECT_EQ(overlay->Playhead()->size(), QSize(10, 200));
    overlay->SetPlayheadFrame(0);
    EXPECT_EQ(overlay->Playhead()->x(), 7);
    overlay->SlotSetScale(0.5);
    overlay->SlotScrollX(500);
    overlay->SlotSetPlayheadTime(100);
    // The position is 7 + 40 * zoom * frame - scroll: 7 + 2000 - 500 = 1507. It isn't limited to
    // the overlay's width of 800, so a playhead scrolled out of view simply lies outside.
    EXPECT_EQ(overlay->Playhead()->x(), 1507);
    overlay->SlotScrollX(0);
    EXPECT_EQ(overlay->Playhead()->x(), 2007);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(PlayheadOverlay, SnappingOutranksHoverAndPressesPassThrough) {
    TimebarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    f.overlay.raise();
    f.timebar.SetPlayheadFrame(20);
    PlayheadWidget* head = f.overlay.Playhead();
    // Grabs the head anew at each call, so the colour reflects the state at that moment and not an
    // earlier picture.
    const auto headColour = [&] { return kittest::Grab(*head).pixelColor(4, 23 + 3); };
    const QColor normal = headColour();
    head->SetHover(true);
    const QColor hover = headColour();
    head->SetSnapping(true);
    const QColor snapping = headColour();
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, snapping);
    head->SetHover(false);
    // Hover and snapping are kept as separate states: dropping hover leaves the snapping colour,
    // and the normal one returns only when both are off.
    EXPECT_EQ(headColour(), snapping);
    head->SetSnapping(false);
    EXPECT_EQ(headColour(), normal);
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*head), QPoint(4, 80), Qt::white, 0, "playhead-line"));

    // A press over the overlay reaches the time bar below it.
    const QPoint at = f.timebar.viewport()->mapTo(&f.window, f.At(30));
    // The events go to the native window and not to a widget, so Qt itself has to find the
    // receiver beneath the overlay. Sending them straight to the viewport would pass even if the
    // overlay swallowed the mouse.
    QTest::mousePress(f.window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(f.timebar.PlayheadFrame(), 30);
    EXPECT_EQ(head->Frame(), 30);
}

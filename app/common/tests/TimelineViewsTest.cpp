// The timeline views and their items on real windows: the frame, pixel and millisecond
// conversions, zoom, stacking and scroll relays, selection by click and rubber band with the
// auto-scroll towards the pointer, and the drag protocol of track-object handles.

#include "TimelineTestItems.h"
#include "WidgetTestSupport.h"

#include <common/timeline/AbstractTimelinePanel.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/ScaleControlWidget.h>
#include <kit/Slider.h>

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

using namespace oxel::ui::common;
using namespace timelinetest;

namespace {

// A view on a window of its own, with a root as tall as the objects and one object of a known
// range at zoom 0.5 (20 pixels per frame; frame f lies at viewport x 10 + 20 f).
struct ViewFixture {
    // The defaults give object [10, 20), which covers viewport x 210 to 410 and leaves empty root
    // on both sides for presses that should miss it. The end frame is exclusive.
    explicit ViewFixture(int flags = AutoScrollingGpxView::Margins |
                                     AutoScrollingGpxView::RubberBandSelection,
                         int objectFlags = 0, int start = 10, int end = 20)
        : view(AbstractTimelineGpxView::ViewLayerTimeline, flags) {
        // Without a frame the viewport starts at the view's own corner, and the left and top
        // alignment keeps a small scene there too. The fixed numbers in At() depend on both.
        view.setFrameShape(QFrame::NoFrame);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(600, 120);
        view.move(300, 620);
        view.SetLength(100);
        view.Root()->setRect(0, 0, FramesToPixels(100, kPixelsPerFrame), 40);
        object = new RecordingObject(&view, objectFlags, view.Root(), id);
        // Handles exist from this call on. The tests that need a bare object build a second one
        // and leave the call out.
        object->CreateHandles();
        object->SetStartFrame(start);
        object->SetEndFrame(end);
        view.SlotSetScale(0.5);
    }
    // Override cursors belong to the application and not to the view, so one left by a hover or a
    // drag would still be set when the next test starts.
    ~ViewFixture() { ClearOverrideCursors(); }
    QPoint At(int frame, int y = 10) const { return QPoint(10 + 20 * frame, y); }
    QWidget* Viewport() { return view.viewport(); }

    // The id is declared before the view and the object because members are built in this order.
    // The object hangs under the view's root item, so the pointer below does not own it.
    kcore::KtID id = kcore::KtID::Generate();
    RecordingView view;
    RecordingObject* object = nullptr;
};

} // namespace

// Pixels round to the nearest frame: at 40 pixels per frame 59 is 1.475 and gives 1, while 61 is
// 1.525 and gives 2. Negative values mirror this, so -19 gives 0 and -21 gives -1.
TEST(TimelineConversions, FramesPixelsAndMilliseconds) {
    EXPECT_EQ(FramesToPixels(3, 40), 120);
    EXPECT_EQ(FramesToPixels(-2, 40), -80);
    const struct {
        int pixels;
        int frames;
    } rounding[] = {{0, 0}, {19, 0}, {20, 1}, {59, 1}, {61, 2}, {-19, 0}, {-21, -1}, {400, 10}};
    for (const auto& c : rounding)
        EXPECT_EQ(PixelsToFrames(c.pixels, 40), c.frames) << c.pixels;

    // At 10 frames per second a frame lasts 100 ms, so an origin of 460 ms is frame 4.6.
    const struct {
        int originMs;
        int offset;
        int ppf;
        int pixels;
    } offsets[] = {
        {460, 0, 40, 200},  // within a twentieth below frame 5: snaps up to it
        {530, 0, 40, 212},  // 5.3 keeps its fraction
        {503, 0, 40, 200},  // 5.03 rounds to frame 5
        {525, 0, 100, 225}, // the fraction at 100 pixels per frame
        {30, 5, 40, 212},   // 30 ms plus five frames is 5.3 again
    };
    for (const auto& c : offsets)
        EXPECT_EQ(MsOffsetToPixels(c.originMs, c.offset, 10.0, c.ppf), c.pixels)
            << c.originMs << " " << c.ppf;
    EXPECT_EQ(MsOffsetToFrames(460, 0, 10.0), 5);
    EXPECT_EQ(MsOffsetToFrames(530, 0, 10.0), 5);
    EXPECT_EQ(MsOffsetToPixels(460, 0, 0.0, 40), 0) << "no frame rate, no position";

    EXPECT_EQ(FrameOffsetToMs(3, 1, 30.0), 66); // 66.67 truncated
    // Truncation goes towards zero, so -66.67 becomes -66 and not -67. Swapping the two frames
    // changes nothing but the sign.
    EXPECT_EQ(FrameOffsetToMs(1, 3, 30.0), -66);
    EXPECT_EQ(AddFramesToMs(1000, 2, 30.0), 1066);
    // The duration is truncated before it is subtracted: 1000 - 66 = 934. Truncating the exact
    // result, 933.33, would give 933 and break the symmetry with AddFramesToMs.
    EXPECT_EQ(SubtractFramesFromMs(1000, 2, 30.0), 934);
}

TEST(TimelineConversions, ItemsToIdsAndFindItemAt) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    auto* plain = f.view.scene()->addRect(0, 0, 5, 5);
    // The rectangle carries no id and the last entry is null. Both are skipped, so the result can
    // be shorter than the input.
    EXPECT_EQ(ItemsToIds({plain, f.object, nullptr}), QList<kcore::KtID>{f.id});

    // FindItemAt takes kinds as offsets from QGraphicsItem::UserType, the same form as
    // kTrackObjectHandleKind, so the base is taken off the type here.
    const int objectKind = f.object->type() - QGraphicsItem::UserType;
    // The end handle lies right of frame 20 (at viewport x 410); only the owner-of-handle flag finds
    // the object through it.
    const QPoint onEndHandle = f.At(20) + QPoint(-2, 0);
    EXPECT_EQ(FindItemAt(onEndHandle, &f.view, {objectKind}, FindOwnerOfHandle), f.object);
    EXPECT_EQ(FindItemAt(onEndHandle, &f.view, {kTrackObjectHandleKind}, FindTopmostOnly),
              f.object->EndHandle());
    // The body handle covers the object at frame 15. Its kind is not in the list, so the search
    // goes on to the object beneath it even with flags 0.
    EXPECT_EQ(FindItemAt(f.At(15), &f.view, {objectKind}, 0), f.object);
    EXPECT_EQ(FindItemAt(f.At(27), &f.view, {objectKind}, FindOwnerOfHandle), nullptr);
}

TEST(TimelineView, ZoomMarginsAndVisibleRange) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    EXPECT_DOUBLE_EQ(f.view.RootItem()->sceneTransform().m11(), 0.5);
    // 100 frames at 20 pixels make 2000, and the two margins add 10 each. The height is the
    // root's, which the horizontal zoom leaves alone.
    EXPECT_EQ(f.view.sceneRect(), QRectF(0, 0, 2000 + 20, 40));
    EXPECT_EQ(f.view.RootItem()->x(), 10);
    EXPECT_TRUE(f.view.IsInLeftMargin(QPointF(9, 0)));
    EXPECT_FALSE(f.view.IsInLeftMargin(QPointF(10, 0))) << "frame 0 begins at the margin's inner edge";
    // The right margin begins where frame 100 ends, at 10 + 2000 = 2010.
    EXPECT_TRUE(f.view.IsInRightMargin(QPointF(2015, 0)));
    // The object keeps its coordinates and draws 20 pixels per frame.
    EXPECT_EQ(f.object->x(), 400);
    // The position is in unzoomed root coordinates, 10 * 40 = 400, but the bounding rectangle is
    // already in zoomed pixels, 10 * 20 = 200. Code that mixes the two must convert one of them.
    EXPECT_DOUBLE_EQ(f.object->boundingRect().width(), 200);

    const QPair<int, int> start = f.view.VisibleFrameRange();
    // Viewport column 0 lies in the margin, half a frame before frame 0, so the range is clamped
    // at its lower end.
    EXPECT_EQ(start.first, 0);
    EXPECT_EQ(start.second, 29); // the viewport's last column, 599, is frame 29.45
    f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum());
    // Scrolled fully right, the last column shows the right margin, and the end is clamped to the
    // length.
    EXPECT_EQ(f.view.VisibleFrameRange().second, 100);
    // At 0.4 pixels per frame the whole timeline is 40 pixels wide, so both ends of the range are
    // clamped.
    f.view.SlotSetScale(0.01);
    EXPECT_EQ(f.view.VisibleFrameRange(), qMakePair(0, 100));
}

TEST(TimelineView, StackItemsUpwardsAndDownwards) {
    // The rows are 20, 30 and 40 high, 90 in all. The layer timeline gets a root of the full 90,
    // while both stack views get 70. In the upward stack the rows end at 70, 50 and 20, so the
    // last one starts at -20, above the root. Stacking upwards also puts the root item at y 1.
    const struct {
        int viewType;
        int direction;
        QList<int> ys;
        QRectF root;
        int rootY;
    } cases[] = {
        {AbstractTimelineGpxView::ViewStackDown,
         AbstractTimelineGpxView::StackDownwards,
         {0, 20, 50},
         {0, 0, 400, 70},
         0},
        {AbstractTimelineGpxView::ViewLayerTimeline,
         AbstractTimelineGpxView::StackDownwards,
         {0, 20, 50},
         {0, 0, 400, 90},
         0},
        {AbstractTimelineGpxView::ViewStackUp,
         AbstractTimelineGpxView::StackUpwards,
         {50, 20, -20},
         {0, 0, 400, 70},
         1},
        {AbstractTimelineGpxView::ViewLayerTimeline,
         AbstractTimelineGpxView::StackUpwards,
         {70, 40, 0},
         {0, 0, 400, 90},
         1},
    };
    for (const auto& c : cases) {
        RecordingView view(c.viewType, 0);
        // Ten frames at 40 pixels give the root width of 400 that each case expects.
        view.SetLength(10);
        QList<QGraphicsItem*> rows;
        for (int h : {20, 30, 40}) {
            auto* row = new QGraphicsRectItem(0, 0, 100, h, view.RootItem());
            // A rectangle item's bounding rectangle includes its pen, so the default outline would
            // make each row one pixel taller and shift the sums.
            row->setPen(Qt::NoPen);
            rows.append(row);
        }
        view.StackItems(rows, c.direction);
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->y(), c.ys[i]) << c.viewType << " row " << i;
        EXPECT_EQ(view.Root()->rect(), c.root) << c.viewType;
        EXPECT_EQ(view.RootItem()->y(), c.rootY) << c.viewType;
        // Another direction leaves everything as it is.
        view.StackItems(rows, 999);
        EXPECT_EQ(rows[0]->y(), c.ys[0]);
    }
}

TEST(TimelineView, ScrollRelaysEchoOnlyUserScrolling) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    // A position set through the slot comes from another part of the panel and must not be sent
    // back, or two linked views would keep answering each other. A change made on the scroll bar
    // itself counts as the user's and is reported.
    QSignalSpy scrolledX(&f.view, &AbstractTimelineGpxView::SignalScrolledX);
    f.view.SlotScrollX(120);
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(scrolledX.count(), 0);
    // Signals left blocked after the slot would also swallow the next scroll by the user, which
    // the lines below rely on.
    EXPECT_FALSE(f.view.signalsBlocked());
    f.view.horizontalScrollBar()->setValue(300);
    ASSERT_EQ(scrolledX.count(), 1);
    EXPECT_EQ(scrolledX.at(0).at(0).toInt(), 300);
}

namespace {

// A small concrete panel: the edit point commands do nothing, and a real scale control is
// registered so that a Ctrl wheel over the view has a slider to move. The control is a child of
// the panel, which deletes it.
class ZoomPanel : public AbstractTimelinePanel {
public:
    ZoomPanel() {
        scale = new ScaleControlWidget(this);
        SetScaleControl(scale);
    }
    void GoToNextEditPoint() override {}
    void GoToPreviousEditPoint() override {}
    ScaleControlWidget* scale;
};

} // namespace

TEST(TimelineView, CtrlWheelReachesThePanelAndNeverScrolls) {
    ZoomPanel panel;
    panel.resize(600, 200);
    panel.move(300, 620);
    auto* view =
        new RecordingView(AbstractTimelineGpxView::ViewLayerTimeline, AbstractTimelineGpxView::Margins);
    // From here the panel owns the view and deletes it as its child.
    view->setParent(&panel);
    view->setGeometry(0, 40, 600, 120);
    view->SetLength(100);
    // The root is taller than the 120-pixel view, so there is something to scroll. Otherwise the
    // check that a Ctrl wheel leaves the bar at 0 would prove nothing.
    view->Root()->setRect(0, 0, 4000, 400);
    view->UpdateSceneRect();
    ASSERT_TRUE(kittest::ShowExposed(panel));
    panel.scale->ScaleSlider()->setValue(50);
    // The spy is attached after the slider has its starting value, so it counts the wheel turns
    // alone.
    QSignalSpy finished(panel.scale, &ScaleControlWidget::SignalScaleEditingFinished);

    // One wheel notch moves the slider by 10, from 50 to 40 and back, and each notch counts as a
    // finished edit. That is why two signals are expected below.
    Wheel(view->viewport(), QPoint(100, 50), -120, Qt::ControlModifier);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 40);
    Wheel(view->viewport(), QPoint(100, 50), 120, Qt::ControlModifier);
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 50);
    EXPECT_EQ(finished.count(), 2);

    Wheel(view->viewport(), QPoint(100, 50), -120, Qt::NoModifier);
    EXPECT_GT(view->verticalScrollBar()->value(), 0) << "a plain wheel scrolls";
    EXPECT_EQ(panel.scale->ScaleSlider()->value(), 50);
}

TEST(TimelineView, ShadingDarkensOutsideTheRange) {
    ViewFixture f(AutoScrollingGpxView::Margins);
    // The object covers frames 10 to 20 and would hide the background that is sampled at frame 10.
    f.object->hide();
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    f.view.SetShadedRange(20, 5); // given in either order
    EXPECT_EQ(f.view.viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    const QImage picture = kittest::Grab(*f.Viewport());
    const QColor panel(77, 77, 77);
    // Black with alpha 12 over grey 77 is 77 * 243 / 255, about 73. The tolerance of 1 below
    // allows for rounding in the blend.
    const QColor shaded = kittest::Over(panel, QColor(0, 0, 0, 12));
    EXPECT_TRUE(kittest::PixelIs(picture, f.At(2, 20), shaded, 1, "timeline-shade-left"));
    EXPECT_TRUE(kittest::PixelIs(picture, f.At(10, 20), panel, 1, "timeline-shade-inside"));
    EXPECT_TRUE(kittest::PixelIs(picture, f.At(25, 20), shaded, 1, "timeline-shade-right"));
}

TEST(TimelineView, ClickSelectionReportsPressAndRelease) {
    // An object without handles, so that presses reach the object itself.
    ViewFixture f;
    const kcore::KtID id = kcore::KtID::Generate();
    auto* plain = new RecordingObject(&f.view, 0, f.view.Root(), id);
    // Frames 22 to 26 keep clear of the fixture's object, which ends at 20, and leave frame 28
    // empty for the last press of this kind.
    plain->SetStartFrame(22);
    plain->SetEndFrame(26);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    const QList<kcore::KtID> one{id};
    // Each report holds the selected ids and a flag value. In the values expected here and in the
    // next tests, 1 is in every report, 2 is added for the rubber band, 4 for a release and 8 for
    // a press on a handle. A release reports nothing after a Ctrl click or once the pointer has
    // moved.
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool move;
        QList<Selection> expected;
    } cases[] = {
        {"click", Qt::NoModifier, false, {{one, 1}, {one, 1 | 4}}},
        {"ctrl click", Qt::ControlModifier, false, {{one, 1}}},
        {"drag", Qt::NoModifier, true, {{one, 1}}},
    };
    for (const auto& c : cases) {
        f.view.selections.clear();
        Press(f.Viewport(), f.At(24), c.modifiers);
        // Three pixels stay within the same 20-pixel frame, yet they are enough to turn the click
        // into a drag and suppress the release report.
        if (c.move)
            MoveTo(f.Viewport(), f.At(24) + QPoint(3, 0), c.modifiers);
        Release(f.Viewport(), f.At(24) + (c.move ? QPoint(3, 0) : QPoint()), c.modifiers);
        EXPECT_EQ(f.view.selections, c.expected) << c.name;
        EXPECT_FALSE(f.view.RubberBand()->isVisible()) << "a press on an object starts no band";
    }

    f.view.selections.clear();
    Press(f.Viewport(), f.At(24), Qt::NoModifier, Qt::RightButton);
    Release(f.Viewport(), f.At(24), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(f.view.selections, (QList<Selection>{{one, 1}})) << "the right button selects what is under it";

    f.view.selections.clear();
    // Frame 28 is on the root but past the object's end at viewport x 530. The press clears the
    // selection and starts the band, and a release without movement adds no second report.
    Press(f.Viewport(), f.At(28));
    EXPECT_TRUE(f.view.RubberBand()->isVisible());
    Release(f.Viewport(), f.At(28));
    EXPECT_EQ(f.view.selections, (QList<Selection>{{{}, 1}})) << "empty space clears the selection";

    // A press on an object's body is a press on its body handle.
    f.view.selections.clear();
    Press(f.Viewport(), f.At(15));
    Release(f.Viewport(), f.At(15));
    EXPECT_EQ(f.view.selections, (QList<Selection>{{{f.id}, 1 | 8}, {{f.id}, 1 | 4}}));
}

TEST(TimelineView, RubberBandSelectsWhatItTouchesOncePerChange) {
    ViewFixture f;
    auto* second = new RecordingObject(&f.view, 0, f.view.Root(), kcore::KtID::Generate());
    second->SetStartFrame(24);
    second->SetEndFrame(26);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    // The id was generated inside the constructor call, so it is read back from the item's data.
    const kcore::KtID secondId = second->data(kItemIdDataKey).value<kcore::KtID>();

    // The press lands at x 50, left of the first object. The first object starts at x 210 and the
    // second at x 490, so the moves to x 250, 270 and 510 touch one, the same one, then both.
    Press(f.Viewport(), f.At(2, 30));
    ASSERT_TRUE(f.view.RubberBand()->isVisible());
    EXPECT_EQ(f.view.RubberBand()->geometry().topLeft(), f.At(2, 30));
    EXPECT_EQ(f.view.RubberBand()->geometry().size(), QSize(0, 0));
    // This drops the report of the press, so that the list holds the band's own reports.
    f.view.selections.clear();
    MoveTo(f.Viewport(), f.At(12, 35));
    MoveTo(f.Viewport(), f.At(13, 35)); // the same object: nothing new to report
    MoveTo(f.Viewport(), f.At(25, 35));
    EXPECT_TRUE(f.view.IsAutoScrolling());
    EXPECT_EQ(f.view.AutoScrollMode(), AutoScrollingGpxView::ScrollModeRubberBand);
    // A QRect built from two points includes both of them, so the band reaches from the pressed
    // pixel to the pixel under the pointer.
    EXPECT_EQ(f.view.RubberBand()->geometry(), QRect(f.At(2, 30), f.At(25, 35)));
    const QList<Selection> expected{{{f.id}, 1 | 2}, {{f.id, secondId}, 1 | 2}};
    ASSERT_EQ(f.view.selections.size(), 2);
    EXPECT_EQ(f.view.selections[0], expected[0]);
    // The ids are compared as a set because the order in which the band finds the items is not
    // part of what is tested.
    EXPECT_EQ(QSet<kcore::KtID>(f.view.selections[1].ids.begin(), f.view.selections[1].ids.end()),
              (QSet<kcore::KtID>{f.id, secondId}));
    EXPECT_EQ(f.view.selections[1].flags, 1 | 2);
    Release(f.Viewport(), f.At(25, 35));
    EXPECT_FALSE(f.view.RubberBand()->isVisible());
    EXPECT_FALSE(f.view.IsAutoScrolling());
    EXPECT_EQ(f.view.AutoScrollMode(), AutoScrollingGpxView::ScrollModeNone);
}

TEST(TimelineView, HoldingThePointerBelowTheViewScrollsDownAndTheBandKeepsItsAnchor) {
    // A tall root that scrolls vertically, the view where no other test window lies, and the
    // server's pointer held 30 pixels below the view's bottom edge.
    ViewFixture f;
    f.view.Root()->setRect(0, 0, 4000, 2000);
    f.view.UpdateSceneRect();
    f.view.move(1250, 900);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    // The moves sent below stay inside the viewport, so the scrolling can come from nothing but
    // the real pointer position. This is why the server's pointer has to be placed as well.
    const QPoint pointer = f.view.mapToGlobal(QPoint(100, f.view.height() + 30));
    QScrollBar* vertical = f.view.verticalScrollBar();
    const int horizontalBar =
        f.view.horizontalScrollBar()->isVisible() ? f.view.horizontalScrollBar()->height() : 0;
    ASSERT_GT(horizontalBar, 0);
    const double ratio = static_cast<double>(f.view.viewport()->height()) / f.view.height();
    // The pointer is 30 pixels plus the scroll bar below the viewport. The step is 0.3 of that
    // distance plus 10, scaled by the viewport's share of the view height and truncated. With a
    // 15-pixel bar, for example, it is 0.3 * 0.875 * 55 = 14.4, so 14.
    const int step = static_cast<int>(0.3 * ratio * (40 + horizontalBar));
    ASSERT_GT(step, 0);

    vertical->setValue(0);
    QCursor::setPos(pointer);
    // The window system may move the pointer with a delay, and a period run before that would
    // scroll by another distance.
    ASSERT_TRUE(kittest::WaitFor([&] { return QCursor::pos() == pointer; }));
    Press(f.Viewport(), QPoint(100, 50));
    ASSERT_TRUE(f.view.RubberBand()->isVisible());
    MoveTo(f.Viewport(), QPoint(100, 60));
    // The periods are called directly, so the number of steps is known without waiting for a
    // timer.
    f.view.SlotOnAutoScrollPeriod();
    f.view.SlotOnAutoScrollPeriod();
    // Position and band are read while the drag is still on, because the release hides the band.
    // The checks come after the release, so a failed one leaves no button pressed.
    const int after = vertical->value();
    const QRect band = f.view.RubberBand()->geometry();
    Release(f.Viewport(), QPoint(100, 60));
    EXPECT_EQ(after, 2 * step);
    // Scrolling down moves the content up, and the band's origin goes with it: two steps of 14
    // would put the top at 50 - 28 = 22.
    EXPECT_EQ(band.top(), 50 - after) << "the anchor stays on the same content";
    EXPECT_EQ(f.view.horizontalScrollBar()->value(), 0) << "the pointer is inside horizontally";
}

TEST(TrackObjectHandles, GeometryFollowsZoomAndNarrowOwners) {
    ViewFixture f;
    TrackObjectHandleItem* start = f.object->StartHandle();
    TrackObjectHandleItem* end = f.object->EndHandle();
    start->SetSize(QSizeF(40, 20));
    f.view.SlotSetScale(0.1);
    // The height of 20 is not zoomed. The object is still 40 pixels wide here, enough for two
    // handles of 10, so the handle stays centred on its edge.
    EXPECT_EQ(start->boundingRect(), QRectF(-5, 0, 10, 20));
    // At zoom 0.1 the 40-pixel handle would be 4 pixels wide: it keeps 10. Four frames are 16
    // pixels, narrower than two handles, so the edges lie outside the object.
    f.object->SetEndFrame(14);
    EXPECT_EQ(start->boundingRect(), QRectF(-10, 0, 10, 20));
    EXPECT_EQ(end->boundingRect(), QRectF(0, 0, 10, 20));
    start->SetFlags(start->Flags() & ~TrackObjectHandleItem::FollowZoom);
    EXPECT_EQ(start->boundingRect().width(), 40) << "without the zoom flag the size stands";

    f.object->SetEndFrame(20);
    f.view.SlotSetScale(1.0);
    // The flags are set again in full because the zoom flag was taken away above. At zoom 1.0 the
    // object is 400 pixels wide, so the rule for narrow owners plays no part in the anchor cases.
    start->SetFlags(TrackObjectHandleItem::FollowZoom | TrackObjectHandleItem::OutsideWhenNarrow);
    start->SetOffset(QPoint(3, 2));
    // The left anchor puts the handle's right side on the edge, the right anchor its left side,
    // each moved by the offset of 3. The vertical offset applies in all four cases. An unknown
    // anchor such as 7 is centred too, but does use the x offset: 3 - 20 = -17.
    const struct {
        int anchor;
        QRectF rect;
    } anchors[] = {
        {TrackObjectHandleItem::AnchorLeft, {3 - 40, 2, 40, 20}},
        {TrackObjectHandleItem::AnchorCentre, {-20, 2, 40, 20}}, // the x offset is not used
        {TrackObjectHandleItem::AnchorRight, {3, 2, 40, 20}},
        {7, {3 - 20, 2, 40, 20}},
    };
    for (const auto& a : anchors) {
        start->SetAnchor(a.anchor);
        EXPECT_EQ(start->boundingRect(), a.rect) << a.anchor;
    }
    TrackObjectHandleItem* body = f.object->BodyHandle();
    EXPECT_EQ(body->boundingRect(), QRectF(0, 0, 400, 40)) << "the body covers its owner";
    // A handle may have no owner. This one lives on the stack and is destroyed before the fixture,
    // so it leaves the root item before the view deletes that item's children.
    TrackObjectHandleItem lone(&f.view, TrackObjectHandleItem::KindPosition, nullptr, f.view.RootItem());
    lone.SetSize(QSizeF(8, 28));
    // The minimum width of 10 applies at zoom 1.0 too: a width of 8 grows to 10, centred on the
    // handle's position.
    EXPECT_EQ(lone.boundingRect(), QRectF(-5, 0, 10, 28));
    EXPECT_EQ(lone.type(), QGraphicsItem::UserType + 1301);
    EXPECT_EQ(f.view.ScrollItem()->type(), QGraphicsItem::UserType + 1302);
}

TEST(TrackObjectHandles, DragsClampAgainstTheOtherEdgeAndCommitAtTheRelease) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    const QList<kcore::KtID> one{f.id};

    // The start handle of [10, 20) dragged to frame 25 stops at 19.
    Press(f.Viewport(), f.At(10));
    EXPECT_EQ(f.view.selections.last(), (Selection{one, 1 | 8}));
    EXPECT_EQ(f.view.ScrollItem()->Target(), f.object->StartHandle());
    EXPECT_EQ(f.view.AutoScrollMode(), AutoScrollingGpxView::ScrollModeHandle);
    // The state is 0 while the drag lasts and 1 once it has been committed, which the check after
    // the release shows.
    EXPECT_EQ(f.object->StartHandle()->State(), 0);
    MoveTo(f.Viewport(), f.At(25));
    // The start may come no closer to the end than one frame, 20 - 1 = 19. The handle already
    // stands there while the object still keeps frame 10.
    EXPECT_EQ(ItemFramePosition(f.object->StartHandle()), 19);
    EXPECT_EQ(f.object->StartFrame(), 10) << "without live updates the object waits for the release";
    Release(f.Viewport(), f.At(25));
    EXPECT_EQ(f.object->StartFrame(), 19);
    // The order is part of the protocol: the handle's start and finish enclose the object's, and
    // the general commit comes before the one that names the edge and its frame. 1000 stands for
    // the start handle here, and 1003 for the end handle further down.
    EXPECT_EQ(f.object->calls, (QStringList{"HandleDragStarted 1000", "DragStarted", "Committed",
                                            "StartCommitted 19", "DragFinished", "HandleDragFinished 1000"}));
    EXPECT_EQ(f.object->StartHandle()->State(), 1);
    EXPECT_FALSE(f.object->StartHandle()->IsDragging());
    EXPECT_EQ(f.view.ScrollItem()->Target(), nullptr);
    EXPECT_FALSE(f.view.ScrollItem()->isVisible());
    EXPECT_FALSE(f.view.IsAutoScrolling());
    EXPECT_EQ(f.view.selections, (QList<Selection>{{one, 1 | 8}})) << "a drag ends in no release selection";

    // The end handle of [19, 20) dragged back to frame 5 stays one frame after the start.
    f.object->SetStartFrame(10);
    f.object->calls.clear();
    // The press is three pixels right of the edge, on the end handle.
    Press(f.Viewport(), f.At(20) + QPoint(3, 0));
    ASSERT_EQ(f.view.ScrollItem()->Target(), f.object->EndHandle());
    MoveTo(f.Viewport(), f.At(5));
    Release(f.Viewport(), f.At(5));
    EXPECT_EQ(f.object->EndFrame(), 11);
    EXPECT_TRUE(f.object->calls.contains("EndCommitted 11"));

    // Released where it was pressed: nothing is committed, but the drag still finishes.
    f.object->calls.clear();
    Press(f.Viewport(), f.At(11) + QPoint(3, 0));
    // Moving away and back makes this a real drag whose net change is zero, which is a different
    // case from a click without movement.
    MoveTo(f.Viewport(), f.At(14));
    MoveTo(f.Viewport(), f.At(11) + QPoint(3, 0));
    Release(f.Viewport(), f.At(11) + QPoint(3, 0));
    EXPECT_EQ(f.object->EndFrame(), 11);
    EXPECT_EQ(f.object->calls, (QStringList{"HandleDragStarted 1003", "DragStarted", "DragFinished",
                                            "HandleDragFinished 1003"}));
}

TEST(TrackObjectHandles, LiveObjectsFollowEveryMoveAndBodiesMoveWhole) {
    // This view has no rubber band flag, so handle drags must work without it.
    ViewFixture f(AutoScrollingGpxView::Margins, AbstractTrackObject::LiveUpdates);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    Press(f.Viewport(), f.At(10));
    MoveTo(f.Viewport(), f.At(12));
    EXPECT_EQ(f.object->StartFrame(), 12);
    MoveTo(f.Viewport(), f.At(14));
    EXPECT_EQ(f.object->StartFrame(), 14);
    Release(f.Viewport(), f.At(14));
    // The state is 0 all through the drag.
    EXPECT_EQ(f.object->calls,
              (QStringList{"HandleDragStarted 1000", "DragStarted", "StartChanged 0", "StartChanged 0",
                           "Committed", "StartCommitted 14", "DragFinished", "HandleDragFinished 1000"}));

    // The body keeps the length: [14, 20) moved by four frames.
    f.object->calls.clear();
    Press(f.Viewport(), f.At(16, 20));
    ASSERT_EQ(f.view.ScrollItem()->Target(), f.object->BodyHandle());
    MoveTo(f.Viewport(), f.At(20, 20));
    Release(f.Viewport(), f.At(20, 20));
    // Both edges move by the same four frames, 14 to 18 and 20 to 24, and the commit names the new
    // start.
    EXPECT_EQ(f.object->StartFrame(), 18);
    EXPECT_EQ(f.object->EndFrame(), 24);
    EXPECT_TRUE(f.object->calls.contains("Moved 0"));
    EXPECT_TRUE(f.object->calls.contains("MoveCommitted 18"));
}

TEST(TrackObjectHandles, DragTooltipShowsTheChangeAndTheNewDuration) {
    ViewFixture f;
    f.view.SetDisplayTimeFormat(oxel::project::TimeFormat_Frames);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    Press(f.Viewport(), f.At(10));
    MoveTo(f.Viewport(), f.At(7));
    // The first number is the change of the dragged edge, 7 - 10 = -3, and the second the
    // resulting length, 20 - 7 = 13. The tooltip is read before the release, while the drag is
    // still showing it.
    EXPECT_EQ(QToolTip::text(), "-3 New Duration: 13");
    Release(f.Viewport(), f.At(7));

    // Time codes at 25 frames per second for the end handle: 30 frames later is one second and
    // five frames, and the new duration two seconds.
    f.view.SetDisplayTimeFormat(oxel::project::TimeFormat_TimeCode);
    f.view.SetFrameRate(25);
    f.object->SetStartFrame(0);
    f.object->SetEndFrame(20);
    Press(f.Viewport(), f.At(20) + QPoint(3, 0));
    // The move keeps the three-pixel offset of the press, so the change is exactly five frames.
    MoveTo(f.Viewport(), f.At(25) + QPoint(3, 0));
    // The last field of a time code counts frames. The object now covers 0 to 25, and 25 frames at
    // 25 per second are one full second.
    EXPECT_EQ(QToolTip::text(), "+00:00:00:05 New Duration: 00:00:01:00");
    Release(f.Viewport(), f.At(25));
    // The tooltip is shared by the whole application, so it is hidden before the next test.
    QToolTip::hideText();
}

TEST(TrackObjectHandles, HoverSetsTheSizeCursor) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    // The test starts from no override cursor, which the fixture's destructor provides after the
    // tests before it.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(15)));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the body has no size cursor";
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(10)));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    // Leaving the handle must take its override away again, or the size cursor would stay over the
    // whole application.
    ASSERT_TRUE(kittest::HoverOver(*f.Viewport(), f.At(27)));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TrackObjectHandles, ModelSelectionAndLeavingTheScene) {
    ViewFixture f;
    f.object->SetSelectedInModel(true);
    // Objects and handles register with the view separately when selected, and ClearModelSelection
    // has to reset the flag on both.
    f.object->StartHandle()->SetSelectedInModel(true);
    EXPECT_TRUE(f.object->IsSelectedInModel());
    f.view.ClearModelSelection();
    EXPECT_FALSE(f.object->IsSelectedInModel());
    EXPECT_FALSE(f.object->StartHandle()->IsSelectedInModel());
    // The return value tells whether the object was still registered. False shows that clearing
    // emptied the view's list as well as the flags.
    EXPECT_FALSE(f.view.RemoveSelectedTrackObject(f.object)) << "the view forgot it";

    f.object->SetSelectedInModel(true);
    const int before = f.view.scene()->items().size();
    // Leaving the scene destroys the three handles and sets the object's pointers to them to null.
    // The object itself then belongs to the caller, hence the delete below.
    f.view.scene()->removeItem(f.object);
    EXPECT_EQ(f.object->StartHandle(), nullptr);
    EXPECT_EQ(f.object->BodyHandle(), nullptr);
    EXPECT_EQ(f.object->EndHandle(), nullptr);
    EXPECT_EQ(f.view.scene()->items().size(), before - 4) << "the object and its three handles";
    // The object was selected when it left. The view must drop its pointer at that moment, since
    // the object is deleted next.
    EXPECT_FALSE(f.view.RemoveSelectedTrackObject(f.object));
    delete f.object;

    // An object deleted while in its scene takes its handles with it.
    auto* other = new RecordingObject(&f.view, 0, f.view.Root(), kcore::KtID::Generate());
    other->CreateHandles();
    delete other;
    // The second object added four items and its deletion removed four, so the count is back where
    // it was.
    EXPECT_EQ(f.view.scene()->items().size(), before - 4);
}

TEST(TimelineView, SnapSignalsCarryTheViewTypeAndTheFramesGlobalPoint) {
    ViewFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    QSignalSpy start(&f.view, &AbstractTimelineGpxView::SignalObjectStartSnap);
    QSignalSpy end(&f.view, &AbstractTimelineGpxView::SignalObjectEndSnap);
    // The caller fills in the frame and the ids before it shows the snap. Non-zero flags keep
    // them, and zero flags clear the whole record, whatever frame is passed along.
    f.view.StartSnapFlags().frame = 10;
    f.view.StartSnapFlags().ids.append(f.id);
    f.view.ShowStartSnap(16, 10);
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start.at(0).at(0).toInt(), AbstractTimelineGpxView::ViewLayerTimeline);
    // The signal carries the frame's point at the top of the view in global coordinates, so the
    // receiver needs no knowledge of this view's scroll or zoom.
    EXPECT_EQ(start.at(0).at(1).toPoint(), f.view.mapToGlobal(f.At(10, 0)));
    EXPECT_EQ(f.view.StartSnapFlags().flags, 16);
    EXPECT_EQ(f.view.StartSnapFlags().ids.size(), 1);
    f.view.ShowStartSnap(0, 12);
    EXPECT_EQ(start.count(), 2) << "no flags still tell the panel, which hides the indicator";
    EXPECT_EQ(f.view.StartSnapFlags().flags, 0);
    EXPECT_EQ(f.view.StartSnapFlags().frame, 0);
    EXPECT_TRUE(f.view.StartSnapFlags().ids.isEmpty());
    // The end snap has a record and a signal of its own, which clearing the start snap does not
    // touch.
    f.view.ShowEndSnap(4, 20);
    ASSERT_EQ(end.count(), 1);
    EXPECT_EQ(end.at(0).at(1).toPoint(), f.view.mapToGlobal(f.At(20, 0)));
    EXPECT_EQ(f.view.EndSnapFlags().flags, 4);
}

TEST(TimelineView, MarginsArePaintedFlatOrWithTheGradient) {
    const int flags[] = {AutoScrollingGpxView::Margins,
                         AutoScrollingGpxView::Margins | AutoScrollingGpxView::GradientMargins};
    for (int flag : flags) {
        ViewFixture f(flag);
        // The hidden object leaves the margins and the bare content as the things to sample.
        f.object->hide();
        ASSERT_TRUE(kittest::ShowExposed(f.view));
        const QImage picture = kittest::Grab(*f.Viewport());
        const std::string name = "timeline-margin-" + std::to_string(flag);
        if (flag & AutoScrollingGpxView::GradientMargins) {
            // The gradient is measured over the height of the view, not of the viewport, which a
            // horizontal scroll bar makes shorter.
            const int h = f.view.height();
            const auto sunken = [h](int y) { return kittest::Grey(kittest::GreyGradientAt(57, 68, y, h)); };
            EXPECT_TRUE(kittest::PixelIs(picture, QPoint(5, 40), sunken(40), 2, name));
            // Column 9 is the last of the margin. With the gradient it looks like the rest of the
            // margin, while the flat style draws it darker, 67 against 70.
            EXPECT_TRUE(kittest::PixelIs(picture, QPoint(9, 40), sunken(40), 2, name + "-edge"));
            EXPECT_TRUE(kittest::PixelIs(picture, QPoint(5, 0), kittest::Over(sunken(0), QColor(0, 0, 0, 63)),
                                         2, name + "-shadow"));
        } else {
            // Flat colours must match exactly. The gradient checks above allow 2 for rounding.
            EXPECT_TRUE(kittest::PixelIs(picture, QPoint(5, 40), kittest::Grey(70), 0, name));
            EXPECT_TRUE(kittest::PixelIs(picture, QPoint(9, 40), kittest::Grey(67), 0, name + "-edge"));
        }
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(12, 40), kittest::Grey(77), 0, name + "-content"));
    }
}

TEST(TimelineView, InactiveViewsDrawTheInactivePictureAndEmptyPlaces) {
    ViewFixture f;
    // Two plain colours let a single pixel tell which picture the handle has drawn.
    QPixmap red(10, 20);
    red.fill(Qt::red);
    QPixmap blue(10, 20);
    blue.fill(Qt::blue);
    TrackObjectHandleItem* start = f.object->StartHandle();
    start->SetPixmap(red);
    start->SetInactivePixmap(blue);
    ASSERT_TRUE(kittest::ShowExposed(f.view));
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*f.Viewport()), f.At(10, 5), Qt::red, 0, "handle-active"));
    f.view.SetActive(false);
    EXPECT_FALSE(f.view.IsActive());
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*f.Viewport()), f.At(10, 5), Qt::blue, 0, "handle-inactive"));
    f.view.SetActive(true);

    // IsEmptyAt takes a mouse event, so the helper builds a left press at a viewport point without
    // sending it to the view.
    const auto emptyAt = [&](const QPoint& at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(f.Viewport()->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return f.view.IsEmptyAt(&event);
    };
    EXPECT_FALSE(emptyAt(f.At(10))) << "a handle";
    EXPECT_TRUE(emptyAt(f.At(27))) << "the root is no selectable object";
    EXPECT_TRUE(emptyAt(f.At(15, 100))) << "below the root";
}

TEST(TimelinePictures, LoadAtTheSizesTheItemsUse) {
    // The normal, hover and snapping pictures of one item share one size, so swapping them does
    // not shift or resize what is drawn.
    const struct {
        const char* path;
        QSize size;
    } pictures[] = {
        {":/Icons/Special/special_slider_scale_small.png", {16, 16}},
        {":/Icons/Special/special_slider_scale_large.png", {24, 24}},
        {":/Icons/Special/special_timeline_in_handle.png", {8, 19}},
        {":/Icons/Special/special_timeline_in_handle_over.png", {8, 19}},
        {":/Icons/Special/special_timeline_out_handle.png", {8, 19}},
        {":/Icons/Special/special_timeline_out_handle_over.png", {8, 19}},
        {":/Icons/Special/special_timeline_playhead.png", {9, 35}},
        {":/Icons/Special/special_timeline_playhead_over.png", {9, 35}},
        {":/Icons/Special/special_timeline_playhead_snapping.png", {9, 35}},
    };
    for (const auto& p : pictures) {
        const QImage image(QString::fromLatin1(p.path));
        // A path missing from the resources gives a null image and not an error, so it is checked
        // by itself, and the message names the path.
        EXPECT_FALSE(image.isNull()) << p.path;
        EXPECT_EQ(image.size(), p.size) << p.path;
    }
}

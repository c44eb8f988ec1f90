/*
 * Drives a video timeline view with mouse events and compares what the clips do with the model,
 * the undo history and the painted pixels. The fixture cuts clip X on frames 10 to 15; Attach
 * connects view and model, and a test calls it before it looks up items. A press on a clip's edge
 * reaches the view's resize methods, which the recording view logs and passes on. The release
 * turns the preview into a command, and the item follows the model. At scale 1 a frame is 40
 * pixels wide, which the pixel offsets in the tests build on.
 */
#include "TimelineTestKit.h"

#include <ScriptedRunner.h>

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceMimeTypes.h>
#include <sequence/SequenceTools.h>

#include <common/timeline/DropIndicatorGpxItem.h>
#include <kit/Theme.h>
#include <model/DragMimeType.h>

#include <QApplication>
#include <QDataStream>

#include <QSignalSpy>
#include <QTest>

namespace seqtest {
namespace {

// A video view that writes down every trim step the clip items hand it, then does what the view
// does.
class RecordingTimelineView : public TimelineGpxView {
public:
    using TimelineGpxView::TimelineGpxView;
    void SetResizeBounds(SequenceTrackObjGpxItem* item, int kind) override {
        // Logged before the call is passed on, so the list keeps the order in which the steps
        // arrive even if the view's own method calls another override.
        calls << QStringLiteral("SetResizeBounds %1").arg(kind);
        TimelineGpxView::SetResizeBounds(item, kind);
    }
    void BeginResize() override {
        calls << QStringLiteral("BeginResize");
        TimelineGpxView::BeginResize();
    }
    void MoveResizeStart(int delta) override {
        calls << QStringLiteral("MoveResizeStart %1").arg(delta);
        // Read before the view handles the move, and the ghost after it, so one step yields both
        // the item's untouched start and the preview's new place. With no pressed item the start
        // is -1 and the ghost keeps its last text.
        startDuringDrag = pressed ? pressed->StartFrame() : -1;
        TimelineGpxView::MoveResizeStart(delta);
        if (const common::DropIndicatorGpxItem* bar =
                pressed ? ObjectIndicator(pressed->Object()->ID()) : nullptr)
            ghost = QStringLiteral("%1+%2").arg(bar->StartFrame()).arg(bar->Length());
    }
    void MoveResizeEnd(int delta) override {
        calls << QStringLiteral("MoveResizeEnd %1").arg(delta);
        TimelineGpxView::MoveResizeEnd(delta);
    }
    void ApplyStartResize() override {
        calls << QStringLiteral("ApplyStartResize");
        TimelineGpxView::ApplyStartResize();
    }
    void ApplyEndResize() override {
        calls << QStringLiteral("ApplyEndResize");
        TimelineGpxView::ApplyEndResize();
    }
    void EndResize() override {
        calls << QStringLiteral("EndResize");
        TimelineGpxView::EndResize();
    }
    QStringList calls;
    // Set by a test that wants startDuringDrag and ghost; the others leave it null.
    SequenceTrackObjGpxItem* pressed = nullptr;
    int startDuringDrag = -1;
    QString ghost; // the trimmed clip's ghost after the last move
};

class ClipItemsTest : public SequenceFixture {
protected:
    ClipItemsTest() {
        // Cut before the view is given a model, so the clip is already there when Attach connects
        // the two.
        x = Cut<project::VisualObject>(Video(1), plane, "X", 10, 15);
        // At 40 pixels a frame X lies 400 to 600 pixels from frame 0, which fits a width of 800.
        view.setFixedSize(800, 300);
    }
    // The view lets go of the model while the model still exists: this body runs before the
    // members and the base fixture are destroyed.
    ~ClipItemsTest() override { view.SetModel(nullptr); }
    void Attach() {
        view.SetModel(model,
                      {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                       common::DataTypeVisualEffect, common::DataTypeTransition});
        Start();
        view.SlotSetScale(1.0);
        ASSERT_TRUE(kittest::ShowExposed(view));
    }
    // The type is compared as well because transitions carry an id under the same key. The result
    // is null once the item has left the scene, which the removal test waits for.
    VisualObjGpxItem* Item(const KtID& id) const {
        for (QGraphicsItem* item : view.scene()->items())
            if (item->type() == VisualObjGpxItem::ItemType &&
                item->data(common::kItemIdDataKey).value<KtID>() == id)
                return dynamic_cast<VisualObjGpxItem*>(item);
        return nullptr;
    }
    // A viewport point at an item's x, halfway down its row.
    QPoint At(const QGraphicsItem& item, double itemX) const {
        const QRectF r = item.sceneBoundingRect();
        return view.mapFromScene(QPointF(r.left() + itemX, r.center().y()));
    }
    QPointF SceneAt(const QGraphicsItem& item, double itemX) const {
        const QRectF r = item.sceneBoundingRect();
        return QPointF(r.left() + itemX, r.center().y());
    }

    RecordingTimelineView view{TimelineGpxView::VideoView, document};
    project::VisualObjectPtr x;
};

// For a clip 200 wide the seams are the outer 10 pixels, [0, 10) and [190, 200), and the zones the
// outer 20, [0, 20) and [180, 200). A seam therefore lies inside its zone, and from 20 up to 180
// nothing is hit.
TEST_F(ClipItemsTest, SeamsAndZonesAreHalfOpenBandsAtTheClipsEnds) {
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    ASSERT_DOUBLE_EQ(item->boundingRect().width(), 200.0);
    struct Case {
        double x;
        bool startSeam, endSeam, startZone, endZone;
    };
    for (const Case& c : {Case{0, true, false, true, false}, Case{9, true, false, true, false},
                          Case{10, false, false, true, false}, Case{19, false, false, true, false},
                          Case{20, false, false, false, false}, Case{179, false, false, false, false},
                          Case{180, false, false, false, true}, Case{189, false, false, false, true},
                          Case{190, false, true, false, true}, Case{199, false, true, false, true}}) {
        SCOPED_TRACE(c.x);
        // Half a pixel in keeps the probe off a band's exact edge: case 9 asks at 9.5, case 10 at
        // 10.5.
        const QPointF p = SceneAt(*item, c.x + 0.5);
        EXPECT_EQ(item->HitsStartSeam(p), c.startSeam);
        EXPECT_EQ(item->HitsEndSeam(p), c.endSeam);
        EXPECT_EQ(item->HitsStartZone(p), c.startZone);
        EXPECT_EQ(item->HitsEndZone(p), c.endZone);
    }
}

// Needs no view, as the layout is worked out from a width and two flags. The expected values read
// icon, link, effects, text. The icon is there at 31 but not at 30, and each further part asks for
// about 20 more: with one mark the text shows at 71, with both marks it is missing at 89 and shows
// at 91.
TEST_F(ClipItemsTest, TheTitleRowShowsWhatFitsItsWidth) {
    using Layout = SequenceTrackObjGpxItem::TitleLayout;
    struct Case {
        double width;
        bool linked, effects;
        Layout expected;
    };
    for (const Case& c :
         {Case{30, false, false, {false, false, false, false}},
          Case{31, false, false, {true, false, false, false}},
          Case{51, true, false, {true, true, false, false}},
          Case{51, false, true, {true, false, true, false}}, Case{71, false, true, {true, false, true, true}},
          Case{89, true, true, {true, true, true, false}}, Case{91, true, true, {true, true, true, true}},
          Case{50, true, false, {true, false, false, false}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " linked " << c.linked << " effects " << c.effects);
        const Layout layout = SequenceTrackObjGpxItem::LayoutTitle(c.width, c.linked, c.effects);
        EXPECT_EQ(layout.icon, c.expected.icon);
        EXPECT_EQ(layout.link, c.expected.link);
        EXPECT_EQ(layout.effects, c.expected.effects);
        EXPECT_EQ(layout.text, c.expected.text);
    }
}

TEST_F(ClipItemsTest, ATrimIsPreviewedStepByStepAndCommittedAsOneStepOnlyWhenTheEdgeMoved) {
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    view.pressed = item;
    // Pixel 2 is in the start seam, so the press takes hold of the edge.
    const QPoint press = At(*item, 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(view.viewport(), press + QPoint(40, 0));
    QTest::mouseMove(view.viewport(), press + QPoint(120, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, press + QPoint(120, 0));
    // Offsets of 40 and 120 pixels are 1 and 3 frames. Both count from the press, not from the
    // previous move, so the second step says 3 and not 2.
    EXPECT_EQ(view.calls, (QStringList{"SetResizeBounds 1000", "BeginResize", "MoveResizeStart 1",
                                       "MoveResizeStart 3", "ApplyStartResize", "EndResize"}));
    // The item waited for the model while the handle moved.
    EXPECT_EQ(view.startDuringDrag, 10);
    // The ghost starts at 10 + 3 while the end stays at 15, which leaves a length of 2.
    EXPECT_EQ(view.ghost, "13+2");
    EXPECT_EQ(view.ObjectIndicator(x->ID()), nullptr);
    EXPECT_EQ(x->StartFrame(), 13);
    EXPECT_EQ(item->StartFrame(), 13);
    EXPECT_EQ(History(), QStringList{"Resize Visual Object Start *"});
    Processor().Undo();
    EXPECT_EQ(item->StartFrame(), 10);

    // Back where it was pressed: nothing to commit, but the preview still ends.
    view.calls.clear();
    const QPoint end = At(*item, 199);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, end);
    QTest::mouseMove(view.viewport(), end + QPoint(80, 0));
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(view.calls.first(), "SetResizeBounds 1003");
    EXPECT_EQ(view.calls.last(), "EndResize");
    EXPECT_FALSE(view.calls.contains("ApplyEndResize"));
    EXPECT_EQ(x->EndFrame(), 15);
    // The undone trim left the index at 0; a commit here would have raised it to 1.
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(ClipItemsTest, AClipRemovedWhileItsEdgeIsHeldLetsGoOfTheEdgeAndCommitsNothing) {
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    const QPoint press = At(*item, 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(view.viewport(), press + QPoint(40, 0));
    // Confirms that the edge is really held, without which the null checks further down would
    // prove nothing.
    ASSERT_NE(view.ScrollItem()->Target(), nullptr);
    // An undo by shortcut takes the clip away while the button is still down.
    Processor().Push(new RemoveObjectCmd(model, x->ID()));
    EXPECT_TRUE(kittest::WaitFor([&] { return Item(x->ID()) == nullptr; }));
    // The scroll item has to drop both its target and its parent, or it would stay tied to an item
    // that is gone.
    EXPECT_EQ(view.ScrollItem()->Target(), nullptr);
    EXPECT_EQ(view.ScrollItem()->parentItem(), nullptr);
    EXPECT_EQ(view.ObjectIndicator(x->ID()), nullptr);
    // The rest of the gesture arrives with nothing held: neither the move nor the release may add
    // a command to the removal.
    QTest::mouseMove(view.viewport(), press + QPoint(120, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, press + QPoint(120, 0));
    EXPECT_EQ(History(), QStringList{"Remove Object ('X') *"});
    EXPECT_FALSE(view.calls.contains("ApplyStartResize"));
}

TEST_F(ClipItemsTest, ADoubleClickOnAClipNamesItAndOnTheEmptyRowNothing) {
    Attach();
    QSignalSpy clicked(&view, &TimelineGpxView::SignalObjectDoubleClicked);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, At(*Item(x->ID()), 100));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0].at(0).value<KtID>(), x->ID());
    // 60 pixels above the clip's middle is off the clip, so the count stays at 1.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, At(*Item(x->ID()), 100) - QPoint(0, 60));
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(ClipItemsTest, TheSliceToolCutsTheClipUnderThePointerAsOneStep) {
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    // 80 pixels are 2 frames, so the cut falls at 10 + 2 = 12: X keeps 10 to 12 and the new clip
    // starts at 12.
    const QPoint at = At(*item, 80);
    // The hand tool leaves the clip alone.
    model->SetToolMode(common::SequenceToolHand);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Video(1).Objects().Count(), 1u);
    model->SetToolMode(common::SequenceToolSlice);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(Video(1).Objects().Count(), 2u);
    EXPECT_EQ(x->EndFrame(), 12);
    EXPECT_EQ(Video(1).Objects()[1]->StartFrame(), 12);
    EXPECT_EQ(History(), QStringList{"Slice Object *"});
    // Empty space cuts nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at - QPoint(0, 60));
    EXPECT_EQ(Stack().count(), 1);
    Processor().Undo();
    EXPECT_EQ(Video(1).Objects().Count(), 1u);
    EXPECT_EQ(x->EndFrame(), 15);

    // Zoomed out, the clip under the pointer is found where it shows: V at frame 30.
    view.SlotSetScale(0.1);
    VisualObjGpxItem* movieClip = Item(v->ID());
    ASSERT_NE(movieClip, nullptr);
    // At a tenth of the scale a frame takes 4 pixels instead of 40, so an offset of 120 means 30
    // frames.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, At(*movieClip, 120));
    EXPECT_EQ(v->EndFrame(), 30);
    EXPECT_EQ(History().back(), "Slice Object *");
}

TEST_F(ClipItemsTest, DraggingAClipOrATransitionOutCarriesItsReference) {
    apptest::ScriptedRunner runner;
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    // Pixel 100 is clear of both edge zones, so the gesture carries the clip instead of trimming
    // it.
    const QPoint at = At(*item, 100);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(view.viewport(), at + QPoint(30, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
    ASSERT_EQ(runner.drags.size(), 1u);
    EXPECT_EQ(runner.drags[0].supported, Qt::MoveAction | Qt::CopyAction);
    ASSERT_EQ(runner.drags[0].data.count(SequenceObjectMimeType()), 1u);
    {
        QDataStream stream(runner.drags[0].data[SequenceObjectMimeType()]);
        // The encoding of a QDataStream depends on its version, so the reader is set to the shared
        // transfer version before the first read.
        stream.setVersion(SequenceTools::kTransferStreamVersion);
        SequenceTools::Clips clips;
        QList<int> tracks;
        QList<KtID> ids, linked;
        EXPECT_EQ(SequenceTools::ReadSequenceObjects(model, stream, clips, tracks, ids, linked),
                  SequenceTools::TransferOk);
        // The payload leads back to the clip in the model: what is read equals x itself, not a new
        // clip with the same content.
        EXPECT_EQ(clips, SequenceTools::Clips{x});
    }
    // The clip stays where it was: nobody took the drop.
    EXPECT_EQ(x->StartFrame(), 10);

    view.SlotSetScale(0.1);
    TransitionGpxItem* bar = nullptr;
    for (QGraphicsItem* candidate : view.scene()->items())
        if (candidate->type() == TransitionGpxItem::ItemType)
            bar = dynamic_cast<TransitionGpxItem*>(candidate);
    ASSERT_NE(bar, nullptr);
    // Track objects ignore the zoom: their rectangles are in view pixels from their position.
    const QPoint middle = view.mapFromScene(bar->scenePos()) + bar->boundingRect().center().toPoint();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, middle);
    // 30 pixels up leaves the bar, which is 20 high and was pressed in its middle.
    QTest::mouseMove(view.viewport(), middle + QPoint(0, -30));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, middle + QPoint(0, -30));
    ASSERT_EQ(runner.drags.size(), 2u);
    const QString format = common::DragMimeType(common::DragKind::VisualTransitionObject);
    ASSERT_EQ(runner.drags[1].data.count(format), 1u);
    EXPECT_EQ(runner.drags[1].supported, Qt::MoveAction);
    QDataStream stream(runner.drags[1].data[format]);
    stream.setVersion(SequenceTools::kTransferStreamVersion);
    project::TransitionPtr read;
    EXPECT_EQ(SequenceTools::ReadTransitionReference(model, stream, read), SequenceTools::TransferOk);
    EXPECT_EQ(read, t);
}

TEST_F(ClipItemsTest, AClipScrolledIntoViewIsPaintedWhereItLiesOverTheViewsGround) {
    // A clip far along the track, beyond the first screen, and one left behind by the scroll.
    const auto far = Cut<project::VisualObject>(Video(1), plane, "Far", 200, 205);
    x->SetName(L"");
    Attach();
    VisualObjGpxItem* item = Item(far->ID());
    ASSERT_NE(item, nullptr);
    const QRectF r = item->sceneBoundingRect();
    // Centres 300 pixels past the clip's left edge. The title sample then lies 200 left of the
    // centre and the sample beyond the clip, at 200 + 100, right on it, so both fit a view 800
    // wide. The vertical centre is kept, so the view scrolls sideways only.
    view.centerOn(QPointF(r.left() + 300, view.mapToScene(view.viewport()->rect().center()).y()));
    QApplication::processEvents();
    const QImage picture = view.viewport()->grab().toImage();
    const QPoint title = view.mapFromScene(QPointF(r.left() + 100, r.top() + 12));
    const QPoint beyond = view.mapFromScene(QPointF(r.right() + 100, r.top() + 12));
    ASSERT_TRUE(picture.rect().contains(title) && picture.rect().contains(beyond))
        << title.x() << "," << title.y() << " " << beyond.x() << "," << beyond.y();
    // The title bar's gradient runs from (81, 100, 82) to (77, 95, 78).
    EXPECT_TRUE(kittest::PixelIs(picture, title, QColor(79, 97, 80), 4, "clipitems-scrolled"));
    EXPECT_FALSE(kittest::CloseTo(picture.pixelColor(beyond), QColor(79, 97, 80), 4));
    // Below the rows the scene's ground shows, with nothing of the viewport's own fill.
    const QPoint ground(picture.width() / 2, picture.height() - 3);
    EXPECT_TRUE(kittest::PixelIs(picture, ground, QColor(77, 77, 77), 0, "clipitems-ground"));
}

// An inactive view matters to a selected clip alone: both plain cases expect the same colours. The
// border colours of the two selected cases are those the transition bar paints as well.
TEST_F(ClipItemsTest, APlainASelectedAndASelectedInAnInactiveViewClipEachHaveTheirColours) {
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_None);
    x->SetName(L"");
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* name;
        bool selected, active;
        QColor title, border;
    };
    for (const Case& c : {Case{"plain", false, true, QColor(79, 97, 80), QColor(99, 116, 100)},
                          Case{"selected", true, true, common::HighlightBlueColor(), QColor(109, 154, 246)},
                          Case{"inactive", true, false, common::MidGreyColor(), QColor(157, 157, 157)},
                          Case{"plain-inactive", false, false, QColor(79, 97, 80), QColor(99, 116, 100)}}) {
        SCOPED_TRACE(c.name);
        item->SetSelectedInModel(c.selected);
        view.SetActive(c.active);
        const QImage picture = Painted(*item);
        EXPECT_TRUE(
            kittest::PixelIs(picture, {150, 12}, c.title, 4, std::string("clipitems-look-") + c.name));
        EXPECT_TRUE(kittest::PixelIs(picture, {1, 12}, c.border, 0, std::string("clipitems-edge-") + c.name));
    }
}

TEST_F(ClipItemsTest, WithoutPreviewsOnlyTheTitleBarIsDrawnAndOfflineClipsKeepTheirGrey) {
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_None);
    x->SetName(L"");
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    const QImage bare = Painted(*item);
    // 24 is the height of the title bar alone. The row height set further down makes it 48, which
    // leaves 24 for the preview, sampled at 36, its middle.
    ASSERT_EQ(bare.height(), 24);
    // The title bar is painted across, beyond the icon.
    EXPECT_NE(bare.pixelColor(150, 12).alpha(), 0);

    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Medium);
    item->SetRowHeight(48);
    const QImage medium = Painted(*item);
    ASSERT_EQ(medium.height(), 48);
    // Under the title bar the plane shows its own colour (half grey).
    EXPECT_TRUE(kittest::PixelIs(medium, {100, 36}, QColor(128, 128, 128), 1, "clipitems-plane"));

    // A movie clip draws its start thumbnail under the title bar in the Start/End mode, but not
    // while its media is offline.
    sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
    VisualObjGpxItem* movieClip = Item(v->ID());
    ASSERT_NE(movieClip, nullptr);
    movieClip->SetRowHeight(48);
    // Scaled to 25 high this becomes 98 * 25 / 55 = 44.5 wide, so the sample at x 10 hits the red
    // and the one at x 60 falls to the right of it, on the clip's grey.
    QPixmap red(98, 55);
    red.fill(Qt::red);
    movieClip->SetStartThumbnail(red);
    const QImage online = Painted(*movieClip);
    EXPECT_TRUE(kittest::PixelIs(online, {10, 36}, QColor(255, 0, 0), 0, "clipitems-online"));
    // The Medium size draws the thumbnail 25 pixels high: 45 wide.
    EXPECT_TRUE(kittest::PixelIs(online, {60, 36}, QColor(97, 97, 97), 0, "clipitems-online"));
    movieClip->SetOnline(false);
    // The thumbnail was not taken away, so the grey at the same point comes from the offline state
    // alone.
    const QImage offline = Painted(*movieClip);
    EXPECT_TRUE(kittest::PixelIs(offline, {10, 36}, QColor(97, 97, 97), 0, "clipitems-offline"));
}

} // namespace
} // namespace seqtest

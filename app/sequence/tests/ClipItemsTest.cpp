#include "TimelineTestKit.h"

#include <QTest>

namespace seqtest {
namespace {

// A video view that writes down every trim step the clip items hand it, then does what the view
// does.
class RecordingTimelineView : public TimelineGpxView {
public:
    using TimelineGpxView::TimelineGpxView;
    void BeginResize(SequenceTrackObjGpxItem* item, int kind) override {
        calls << QStringLiteral("BeginResize %1").arg(kind);
        TimelineGpxView::BeginResize(item, kind);
    }
    void BeginTrimPreview() override {
        calls << QStringLiteral("BeginTrimPreview");
        TimelineGpxView::BeginTrimPreview();
    }
    void PreviewStartTrim(int delta) override {
        calls << QStringLiteral("PreviewStartTrim %1").arg(delta);
        startDuringDrag = pressed ? pressed->StartFrame() : -1;
        TimelineGpxView::PreviewStartTrim(delta);
    }
    void PreviewEndTrim(int delta) override {
        calls << QStringLiteral("PreviewEndTrim %1").arg(delta);
        TimelineGpxView::PreviewEndTrim(delta);
    }
    void CommitResizeStart() override {
        calls << QStringLiteral("CommitResizeStart");
        TimelineGpxView::CommitResizeStart();
    }
    void CommitResizeEnd() override {
        calls << QStringLiteral("CommitResizeEnd");
        TimelineGpxView::CommitResizeEnd();
    }
    void EndResizePreview() override {
        calls << QStringLiteral("EndResizePreview");
        TimelineGpxView::EndResizePreview();
    }
    QStringList calls;
    SequenceTrackObjGpxItem* pressed = nullptr;
    int startDuringDrag = -1;
};

class ClipItemsTest : public SequenceFixture {
protected:
    ClipItemsTest() {
        x = Cut<project::VisualObject>(Video(1), plane, "X", 10, 15);
        view.setFixedSize(800, 300);
    }
    ~ClipItemsTest() override { view.SetModel(nullptr); }
    void Attach() {
        view.SetModel(model,
                      {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                       common::DataTypeVisualEffect, common::DataTypeTransition});
        Start();
        view.SlotSetScale(1.0);
        ASSERT_TRUE(kittest::ShowExposed(view));
    }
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
        const QPointF p = SceneAt(*item, c.x + 0.5);
        EXPECT_EQ(item->HitsStartSeam(p), c.startSeam);
        EXPECT_EQ(item->HitsEndSeam(p), c.endSeam);
        EXPECT_EQ(item->HitsStartZone(p), c.startZone);
        EXPECT_EQ(item->HitsEndZone(p), c.endZone);
    }
}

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
    const QPoint press = At(*item, 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(view.viewport(), press + QPoint(40, 0));
    QTest::mouseMove(view.viewport(), press + QPoint(120, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, press + QPoint(120, 0));
    EXPECT_EQ(view.calls, (QStringList{"BeginResize 1000", "BeginTrimPreview", "PreviewStartTrim 1",
                                       "PreviewStartTrim 3", "CommitResizeStart", "EndResizePreview"}));
    // The item waited for the model while the handle moved.
    EXPECT_EQ(view.startDuringDrag, 10);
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
    EXPECT_EQ(view.calls.first(), "BeginResize 1003");
    EXPECT_EQ(view.calls.last(), "EndResizePreview");
    EXPECT_FALSE(view.calls.contains("CommitResizeEnd"));
    EXPECT_EQ(x->EndFrame(), 15);
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(ClipItemsTest, WithoutPreviewsOnlyTheTitleBarIsDrawnAndOfflineClipsKeepTheirGrey) {
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_None);
    x->SetName(L"");
    Attach();
    VisualObjGpxItem* item = Item(x->ID());
    ASSERT_NE(item, nullptr);
    const QImage bare = Painted(*item);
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
    QPixmap red(98, 55);
    red.fill(Qt::red);
    movieClip->SetStartThumbnail(red);
    const QImage online = Painted(*movieClip);
    EXPECT_TRUE(kittest::PixelIs(online, {10, 36}, QColor(255, 0, 0), 0, "clipitems-online"));
    // The Medium size draws the thumbnail 25 pixels high: 45 wide.
    EXPECT_TRUE(kittest::PixelIs(online, {60, 36}, QColor(97, 97, 97), 0, "clipitems-online"));
    movieClip->SetOnline(false);
    const QImage offline = Painted(*movieClip);
    EXPECT_TRUE(kittest::PixelIs(offline, {10, 36}, QColor(97, 97, 97), 0, "clipitems-offline"));
}

} // namespace
} // namespace seqtest

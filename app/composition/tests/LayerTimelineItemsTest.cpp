// The layer timeline's rows, bars and key-frame icons in a real view over the small shot: what they
// are, how they paint at two zooms, and the drags of bars and icons through the real managers, each
// one undo step. The rows are built here as the view's layout builds them.

#include "CompositionTestKit.h"

#include <composition/KeyFrameIcons.h>
#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>

#include <common/timeline/KeyFrameTimes.h>
#include <common/timeline/Snapping.h>
#include <common/timeline/SnappingOverlayWidget.h>
#include <common/timeline/TimelineConversions.h>

#include <project/KeyFrame.h>
#include <project/PropertyKeys.h>

#include <WidgetTestSupport.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QTest>

#include <utility>

namespace comptest {
namespace {

using common::CommandProcessor;
using project::KeyFrame;

constexpr int kGradeStart = 4;
constexpr int kGradeEnd = 24;

class LayerTimelineItemsTest : public ::testing::Test {
protected:
    LayerTimelineItemsTest() {
        f.grade->SetStartFrame(kGradeStart);
        f.grade->SetEndFrame(kGradeEnd);
    }
    void SetUp() override {
        f.Start();
        view = std::make_unique<LayerTimelineGpxView>();
        view->SetModel(f.model);
        view->SetLength(f.shot->Settings().FrameCount());
        view->SetFrameRate(f.shot->Settings().FrameRate());
        view->SetActive(true);
        view->resize(1400, 160);
        ASSERT_TRUE(kittest::ShowExposed(*view));
    }
    void TearDown() override {
        if (HasFailure())
            view->grab().save(QStringLiteral("LayerTimelineItemsTest-failure.png"));
        view.reset();
    }

    LayerTrackGpxItem* AddLayerRow(const project::LayerPtr& layer) {
        auto* track = new LayerTrackGpxItem(f.model->FindObjectInfo(layer->ID()), view.get());
        Place(track, layer->ID());
        LayerBarGpxItem* bar = track->Bar();
        bar->CreateHandles();
        bar->StartHandle()->setZValue(8000);
        bar->BodyHandle()->setZValue(7000);
        bar->EndHandle()->setZValue(9000);
        bar->RefreshAll();
        return track;
    }
    TrackGpxItem* AddPropertyRow(const project::LayerPtr& layer, const std::string& key) {
        const common::TreeItemPtr row = f.model->PropertyItem(layer->ID(), key);
        auto* track = new TrackGpxItem(row, f.model);
        Place(track, row->ObjectID());
        return track;
    }
    KeyFrameGpxItem* AddKeyFrame(TrackGpxItem* track, const project::LayerPtr& layer, const KeyFrame& key) {
        auto* item = new KeyFrameGpxItem(key.ID(), track, view.get());
        view->KeyFrameItems().insert(key.ID(), item);
        UpdateKeyFrameFlyweightFunctor(view->KeyFrameItems(), layer->StartFrame(), Rate())(key);
        return item;
    }
    void Place(TrackGpxItem* track, const KtID& id) {
        track->setParentItem(view->RootItem());
        track->setPos(0, nextRow);
        nextRow += kTrackRowHeight;
        view->TrackItems().insert(id, track);
        view->UpdateSceneRect();
    }
    double Rate() const { return f.shot->Settings().FrameRate(); }
    // The viewport point of a frame on the row at y (scene), a few pixels below its top.
    QPoint At(double frame, double rowY, int down = 10) const {
        return view->mapFromScene(
            view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame, rowY + down)));
    }
    QImage Picture() {
        view->viewport()->update();
        QApplication::processEvents();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    const project::KeyFrameList& Opacity() { return f.asset->Animation().KeyFrames(project::keys::kOpacity); }

    ShotFixture f;
    std::unique_ptr<LayerTimelineGpxView> view;
    int nextRow = 0;
};

TEST_F(LayerTimelineItemsTest, ItemsAnswerTheirKindIdentifierAndStacking) {
    LayerTrackGpxItem* asset = AddLayerRow(f.asset);
    LayerTrackGpxItem* camera = AddLayerRow(f.camera);
    TrackGpxItem* opacity = AddPropertyRow(f.asset, project::keys::kOpacity);
    KeyFrameGpxItem* key = AddKeyFrame(opacity, f.asset, Opacity().At(400));

    struct Case {
        QGraphicsItem* item;
        int type;
        double z;
    };
    for (const Case& c :
         {Case{asset, 66536, 2000}, Case{asset->Bar(), 67036, 6000}, Case{camera->Bar(), 67038, 6000},
          Case{opacity, 67647, 2000}, Case{key, 67836, 10000}}) {
        EXPECT_EQ(c.item->type(), c.type);
        EXPECT_EQ(c.item->zValue(), c.z) << c.type;
    }
    EXPECT_EQ(asset->Bar()->data(common::kItemIdDataKey).value<KtID>(), f.asset->ID());
    EXPECT_EQ(key->KeyFrameId(), Opacity().At(400).ID());
    EXPECT_EQ(key->TrackItem(), opacity);
    EXPECT_EQ(asset->boundingRect(), QRectF(0, 0, 250 * 40, 20));
    EXPECT_EQ(camera->Bar()->StartHandle()->Size(), QSizeF(20, 20));
    EXPECT_EQ(key->boundingRect(), QRectF(-6, 4, 12, 12));
    // The icon sits on the key frame's time: 400 ms at 25 fps is frame 10.
    EXPECT_EQ(key->x(), 10 * 40);
    EXPECT_EQ(key->IconNumber(), 1000);

    // Selected: the selected picture, raised above its neighbours, once however often it is marked.
    key->SetSelectedInModel(true);
    key->SetSelectedInModel(true);
    EXPECT_EQ(key->IconNumber(), 1002);
    EXPECT_EQ(key->zValue(), 10020);
    EXPECT_FALSE(key->InactivePixmap().isNull());
    key->SetSelectedInModel(false);
    EXPECT_EQ(key->zValue(), 10000);
    EXPECT_TRUE(key->InactivePixmap().isNull());
}

TEST_F(LayerTimelineItemsTest, IconsFollowTheInterpolationAndNeverFailOnAnUnknownType) {
    KeyFrameGpxItem* key =
        AddKeyFrame(AddPropertyRow(f.asset, project::keys::kOpacity), f.asset, Opacity().At(0));
    // Type 6 (free handles) looks smooth; anything else unknown looks linear.
    for (const auto& [type, number] : std::vector<std::pair<int, int>>{
             {1, 1000}, {2, 1004}, {3, 1008}, {4, 1012}, {5, 1016}, {6, 1008}, {7, 1000}, {-1, 1000}}) {
        key->SetInterpolation(type);
        EXPECT_EQ(key->IconNumber(), number) << type;
        EXPECT_EQ(key->Pixmap().toImage(), KeyFrameIcon(number).toImage()) << type;
    }
    // Hover shows the hover picture only while unselected.
    key->SetInterpolation(2);
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverEnter);
    view->scene()->sendEvent(key, &hover);
    EXPECT_EQ(key->IconNumber(), 1005);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    view->scene()->sendEvent(key, &leave);
    EXPECT_EQ(key->IconNumber(), 1004);
    key->SetSelectedInModel(true);
    view->scene()->sendEvent(key, &hover);
    EXPECT_EQ(key->IconNumber(), 1006);
    view->scene()->sendEvent(key, &leave);
    EXPECT_EQ(key->IconNumber(), 1006);
}

TEST_F(LayerTimelineItemsTest, TheFunctorPassesOverKeyFramesWithoutAnIcon) {
    KeyFrameGpxItem* key =
        AddKeyFrame(AddPropertyRow(f.asset, project::keys::kOpacity), f.asset, Opacity().At(0));
    f.asset->Animation().AddKeyFrame(project::keys::kOpacity, KeyFrame(1000, 1.0f)); // unannounced: no icon
    f.asset->Animation().EditKeyFrame(project::keys::kOpacity, Opacity().At(0).ID(),
                                      [](KeyFrame& k) { k.SetType(KeyFrame::Constant); });
    // With the layer starting at frame 4 every icon moves by four frames.
    std::as_const(Opacity()).ForEach(UpdateKeyFrameFlyweightFunctor(view->KeyFrameItems(), 4, Rate()));
    EXPECT_EQ(key->x(), 4 * 40);
    EXPECT_EQ(key->IconNumber(), 1004);
    EXPECT_EQ(view->KeyFrameItems().size(), 1);
}

TEST_F(LayerTimelineItemsTest, StrictLookUpsOfUnknownIdentifiersThrowLenientOnesAnswerNothing) {
    LayerTrackGpxItem* asset = AddLayerRow(f.asset);
    const KtID unknown = KtID::Generate();
    EXPECT_EQ(LayerTimelineGpxView::FindItem(view->TrackItems(), f.asset->ID(), true), asset);
    EXPECT_EQ(ErrorOf<std::domain_error>(
                  [&] { LayerTimelineGpxView::FindItem(view->TrackItems(), unknown, true); }),
              "item id not cached");
    EXPECT_EQ(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), unknown, false), nullptr);
    EXPECT_EQ(view->FindTrackItem(unknown), nullptr);
    // A row whose layer the model does not hold cannot be built.
    const project::LayerPtr stranger = project::GradeLayer::Create(L"Stranger", 10, 10);
    const common::TreeItemPtr row = common::TreeItem::CreateObjectItem(
        common::DataTypeGradeLayer, QStringLiteral("Stranger"), 1, stranger->ID(), KtID());
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { LayerTrackGpxItem track(row, view.get()); }),
              "item id not cached");
}

TEST_F(LayerTimelineItemsTest, CoveredLengthCountsTheFramesThatHaveSourceMaterial) {
    LayerTrackGpxItem* assetRow = AddLayerRow(f.asset);
    LayerBarGpxItem* bar = assetRow->Bar();
    const int length = bar->SourceLength();
    ASSERT_GT(length, 0); // the footage's frames at the shot's rate
    struct Case {
        int sourceStart;
        int layerLength;
        int covered;
    };
    for (const Case& c :
         {Case{0, length, length}, Case{0, length + 7, length}, Case{1, length + 7, length - 1},
          Case{length, length + 7, 0}, Case{length + 2, 5, 0}}) {
        f.asset->SetAssetInstanceStart(c.sourceStart);
        f.asset->SetEndFrame(f.asset->StartFrame() + c.layerLength);
        EXPECT_EQ(bar->CoveredLength(), c.covered) << c.sourceStart << " " << c.layerLength;
    }
    // Layers without a timed source have none, and so paint their whole bar filled.
    LayerTrackGpxItem* gradeRow = AddLayerRow(f.grade);
    EXPECT_EQ(gradeRow->Bar()->SourceLength(), 0);
    EXPECT_EQ(gradeRow->Bar()->CoveredLength(), 0);
}

TEST_F(LayerTimelineItemsTest, BarsPaintFilledHatchedAndSelectedAtTwoZooms) {
    // Layer A: twenty frames over footage that covers only its first few.
    f.asset->SetEndFrame(20);
    LayerTrackGpxItem* assetRow = AddLayerRow(f.asset);
    LayerTrackGpxItem* gradeRow = AddLayerRow(f.grade);
    LayerBarGpxItem* bar = assetRow->Bar();
    bar->RefreshField(common::DataFieldLayerEnd);
    const int covered = bar->CoveredLength();
    ASSERT_GT(covered, 2);
    ASSERT_LT(covered, 18);

    for (double zoom : {1.0, 0.5}) {
        view->SlotSetScale(zoom);
        bar->UpdateGeometry();
        gradeRow->Bar()->UpdateGeometry();
        const std::string at = "zoom " + std::to_string(zoom);
        QImage picture = Picture();
        // Inside the covered part, the green gradient; beyond it the green hatch over the row's grey.
        const QColor inside = picture.pixelColor(At(covered / 2.0, 0));
        EXPECT_TRUE(inside.red() >= 73 && inside.red() <= 83 && inside.green() >= 90 && inside.green() <= 102)
            << at << " " << kittest::Describe(inside);
        int hatch = 0;
        int row = 0;
        const QPoint from = At(covered + 2, 0, 3);
        for (int dx = 0; dx < 12; ++dx)
            for (int dy = 0; dy < 12; ++dy) {
                const QColor c = picture.pixelColor(from + QPoint(dx, dy));
                hatch += kittest::CloseTo(c, QColor(81, 100, 82), 2);
                row += kittest::CloseTo(c, QColor(70, 70, 70), 2);
            }
        EXPECT_GT(hatch, 10) << at;
        EXPECT_GT(row, 10) << at;
        // The grade layer has no timed source: filled end to end; its row is the layer row's grey.
        EXPECT_TRUE(kittest::PixelIs(picture, At(kGradeEnd - 1, 20) + QPoint(-4, 0), QColor(78, 96, 78), 4,
                                     "BarFilled"))
            << at;
        EXPECT_TRUE(kittest::PixelIs(picture, At(kGradeEnd + 3, 20), QColor(70, 70, 70), 2, "LayerRow"))
            << at;
        // The bar's outer columns are dark.
        EXPECT_TRUE(kittest::PixelIs(picture, At(kGradeStart, 20), QColor(58, 58, 58), 2, "BarEdge")) << at;

        // Selected: blue in the active panel, grey in an inactive one; the row lightens.
        gradeRow->Bar()->SetSelectedInModel(true);
        picture = Picture();
        EXPECT_TRUE(kittest::PixelIs(picture, At(14, 20), QColor(64, 128, 255), 2, "BarSelected")) << at;
        EXPECT_TRUE(kittest::PixelIs(picture, At(kGradeEnd + 3, 20), QColor(90, 90, 90), 2, "RowSelected"))
            << at;
        view->SetActive(false);
        picture = Picture();
        EXPECT_TRUE(kittest::PixelIs(picture, At(14, 20), QColor(122, 122, 122), 2, "BarInactive")) << at;
        view->SetActive(true);
        gradeRow->Bar()->SetSelectedInModel(false);
    }

    // A bar narrower than three pixels is one dark block.
    view->SlotSetScale(0.05);
    f.grade->SetEndFrame(kGradeStart + 1);
    gradeRow->Bar()->RefreshField(common::DataFieldLayerEnd);
    const QImage picture = Picture();
    EXPECT_TRUE(
        kittest::PixelIs(picture, At(kGradeStart, 20) + QPoint(1, 0), QColor(58, 58, 58), 2, "NarrowBar"));
}

TEST_F(LayerTimelineItemsTest, DraggingABarMovesTheLayerInOneUndoStep) {
    LayerTrackGpxItem* row = AddLayerRow(f.grade);
    LayerBarGpxItem* bar = row->Bar();
    const int before = Stack().count();
    kittest::Drag(view->viewport(), At(14, 0), QPoint(5 * 40, 0));
    EXPECT_EQ(f.grade->StartFrame(), kGradeStart + 5);
    EXPECT_EQ(f.grade->EndFrame(), kGradeEnd + 5);
    EXPECT_EQ(bar->StartFrame(), kGradeStart + 5);
    EXPECT_EQ(Stack().count(), before + 1);
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Move Layer(s) (+5)");
    EXPECT_EQ(f.grade->StartFrame(), kGradeStart + 5);

    // The end edge: dragged past the end of the shot it stops there.
    kittest::Drag(view->viewport(), At(kGradeEnd + 5, 0), QPoint(400 * 40, 0));
    EXPECT_EQ(f.grade->EndFrame(), 250);
    EXPECT_EQ(Stack().count(), before + 2);

    CommandProcessor::Instance().Undo();
    EXPECT_EQ(f.grade->EndFrame(), kGradeEnd + 5);
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(f.grade->StartFrame(), kGradeStart);
    EXPECT_EQ(f.grade->EndFrame(), kGradeEnd);
    bar->RefreshAll();
    EXPECT_EQ(bar->x(), kGradeStart * 40);
    CommandProcessor::Instance().Redo();
    EXPECT_EQ(f.grade->StartFrame(), kGradeStart + 5);
}

TEST_F(LayerTimelineItemsTest, ABarEdgeSnapsToAnotherLayersEdge) {
    view->SlotSetScale(0.125); // ten pixels are two frames
    LayerBarGpxItem* bar = AddLayerRow(f.grade)->Bar();
    const project::LayerPtr other = f.AddLayer(project::GradeLayer::Create(L"Other", 10, 10));
    other->SetStartFrame(60);
    other->SetEndFrame(90);
    AddLayerRow(other);
    // Selected layers move with the dragged one and are no targets: only the dragged one is.
    Select(f.model, {{common::DataTypeGradeLayer, {f.grade->ID()}}});
    // Let go one frame short of the other layer's start, the end lands on it.
    kittest::Drag(view->viewport(), At(kGradeEnd, 0), At(59, 0) - At(kGradeEnd, 0));
    EXPECT_EQ(f.grade->EndFrame(), 60);
    EXPECT_EQ((std::pair{other->StartFrame(), other->EndFrame()}), (std::pair{60, 90}));
    // With snapping off the same drag stops where it was let go.
    CommandProcessor::Instance().Undo();
    bar->RefreshAll();
    f.shot->SetTimelineSnapMode(project::SnapMode_Off);
    kittest::Drag(view->viewport(), At(kGradeEnd, 0), At(59, 0) - At(kGradeEnd, 0));
    EXPECT_EQ(f.grade->EndFrame(), 59);
}

TEST_F(LayerTimelineItemsTest, SnapsToTheInPointDrawABlueLineAndThePlayheadAloneDrawsNone) {
    view->SlotSetScale(0.125);
    AddLayerRow(f.grade);
    f.shot->SetInPoint(30);
    f.shot->SetCurrentTimeIndicator(60);
    common::SnappingOverlayWidget* overlay = view->SnapOverlay();
    const auto blueAt = [&](int frame) {
        const QImage picture = overlay->grab().toImage();
        const int x = overlay->mapFromGlobal(view->viewport()->mapToGlobal(At(frame, 0))).x();
        int blue = 0;
        for (int dx = -1; dx <= 1; ++dx)
            blue += kittest::CloseTo(picture.pixelColor(x + dx, picture.height() / 2), QColor(0, 0, 255), 2);
        return blue > 0;
    };

    int snapped = 0;
    EXPECT_EQ(view->SnapEnd(29, kGradeStart, kGradeEnd, snapped, true), common::SnapInPoint);
    EXPECT_EQ(snapped, 30);
    EXPECT_TRUE(blueAt(30));
    const QSize marker = overlay->IndicatorSize();
    const QList<common::SnapIndicator> markers = view->SnapMarkers(view->EndSnapFlags());
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers.front().type, 1);
    const int inX = view->viewport()->mapTo(view.get(), At(30, 0)).x();
    EXPECT_NEAR(markers.front().position.x(), inX - marker.width() / 2.0, 1);
    EXPECT_EQ(markers.front().position.y(), 0);

    EXPECT_EQ(view->SnapEnd(61, kGradeStart, kGradeEnd, snapped, true), common::SnapCurrentTime);
    EXPECT_EQ(snapped, 60);
    EXPECT_FALSE(blueAt(60));
    EXPECT_FALSE(blueAt(30));
}

TEST_F(LayerTimelineItemsTest, DraggingAKeyFrameIconMovesItWithinTheManagersRange) {
    TrackGpxItem* opacity = AddPropertyRow(f.asset, project::keys::kOpacity);
    const KtID id = Opacity().At(400).ID();
    KeyFrameGpxItem* key = AddKeyFrame(opacity, f.asset, Opacity().At(400));
    Select(f.model, {{common::DataTypePropertyRow, {opacity->TreeItem()->ObjectID()}},
                     {common::DataTypeKeyFrame, {id}}});
    const int before = Stack().count();
    kittest::Drag(view->viewport(), At(10, 0), QPoint(5 * 40, 0));
    EXPECT_EQ(Opacity().GetByID(id).Time(), 600);
    EXPECT_EQ(Stack().count(), before + 1);
    EXPECT_EQ(Stack().text(Stack().index() - 1), "Move KeyFrame(s) (+5)");

    // Far beyond the end the icon stops at the shot's frame count.
    kittest::Drag(view->viewport(), At(15, 0), QPoint(1000 * 40, 0));
    EXPECT_EQ(common::KeyFrameTimeToFrame(Opacity().GetByID(id).Time(), 0, Rate()), 250);
    EXPECT_EQ(key->x(), 250 * 40);

    // A press and release in place records nothing.
    const int steps = Stack().count();
    kittest::Drag(view->viewport(), At(250, 0) + QPoint(-1, 0), QPoint(0, 0));
    EXPECT_EQ(Stack().count(), steps);

    CommandProcessor::Instance().Undo();
    CommandProcessor::Instance().Undo();
    EXPECT_EQ(Opacity().GetByID(id).Time(), 400);
}

} // namespace
} // namespace comptest

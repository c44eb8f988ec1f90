// The layer timeline view built from the model's own notices over the small shot, in a real
// window: which rows it shows and where, how it follows expansion, key frames (also inside a
// transaction), selections both ways, and what lies under a point.

#include "LayerTimelineViewKit.h"

#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>

#include <project/KeyFrame.h>
#include <project/PropertyKeys.h>

namespace comptest {
namespace {

using common::CommandProcessor;
using project::KeyFrame;

class LayerTimelineViewTest : public LayerTimelineViewFixture {
protected:
    // The shown rows from the top, by the DataType each stands for.
    QList<int> ShownTypes() const {
        QMap<double, int> byY;
        for (TrackGpxItem* item : std::as_const(view->TrackItems()))
            if (item->isVisible())
                byY.insert(item->y(), item->TreeItem()->ObjectType());
        return byY.values();
    }
};

TEST_F(LayerTimelineViewTest, LayerRowsStackAndExpandedRowsOpenBelowTheirLayer) {
    const QList<common::TreeItemPtr> layers = f.model->RootItem()->Children();
    ASSERT_EQ(layers.size(), 3);
    for (int i = 0; i < layers.size(); ++i)
        EXPECT_EQ(Row(layers[i]->ObjectID())->y(), 20 * i);
    EXPECT_EQ(view->RootItem()->boundingRect(), QRectF(0, 0, 250 * 40, 60));
    EXPECT_EQ(ShownTypes().size(), 3);

    // Rows without a timeline row: the property group, field rows, rows not shown in the list tree.
    int checked = 0;
    const std::function<void(const common::TreeItemPtr&)> walk = [&](const common::TreeItemPtr& row) {
        const int type = row->ObjectType();
        if (type == common::DataTypeLayerPropertiesGroup || type == common::DataTypeFieldRow ||
            (row->RowOptions() & common::TreeItem::ShownInListTree) == 0) {
            EXPECT_EQ(Row(row->ObjectID()), nullptr) << type;
            ++checked;
        }
        for (const common::TreeItemPtr& child : row->Children())
            walk(child);
    };
    for (const common::TreeItemPtr& layer : layers)
        walk(layer);
    EXPECT_GT(checked, 0);

    const common::TreeItemPtr a = f.model->FindObjectInfo(f.asset->ID());
    const int below = Row(layers.last()->ObjectID())->y();
    Expand(f.asset, true, common::DataFieldIgnored);
    const int opened = ShownTypes().size() - 3;
    EXPECT_GT(opened, 0);
    EXPECT_EQ(Row(layers.last()->ObjectID())->y(), below + 20 * opened);
    EXPECT_TRUE(Row(f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID())->isVisible());
    Expand(f.asset, false, common::DataFieldRowExpanded);
    EXPECT_EQ(Row(layers.last()->ObjectID())->y(), below);
    EXPECT_FALSE(Row(f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID())->isVisible());
    // A row revealed through its ancestors is laid out as well.
    Expand(f.asset, true, common::DataFieldRowExpanded);
    EXPECT_EQ(ShownTypes().size(), 3 + opened);

    // A removed layer takes its rows and icons along; the rows below close up.
    const KtID key = f.AddKeyFrame(f.grade, project::keys::kOpacity, KeyFrame(0, 1.0f));
    ASSERT_NE(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), key, false), nullptr);
    const double height = view->RootItem()->boundingRect().height();
    int gradeRows = 0; // the new key frame unfolded the layer down to it
    for (TrackGpxItem* item : std::as_const(view->TrackItems()))
        gradeRows += item->isVisible() && item->TreeItem()->TopLevelItem().lock() == LayerRow(f.grade);
    ASSERT_GT(gradeRows, 1);
    f.model->NotifyRemoved(common::DataTypeGradeLayer, f.grade->ID(), Hold(project::LayerPtr(f.grade)));
    EXPECT_EQ(Row(f.grade->ID()), nullptr);
    EXPECT_EQ(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), key, false), nullptr);
    EXPECT_EQ(view->RootItem()->boundingRect().height(), height - 20 * gradeRows);
}

TEST_F(LayerTimelineViewTest, KeyFrameIconsArePlacedAtOnceOrAtTheEndOfATransaction) {
    const KtID opacityRow = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID();
    ASSERT_EQ(view->KeyFrameItems().size(), 2); // the two the shot started with
    KeyFrameGpxItem* second =
        LayerTimelineGpxView::FindItem(view->KeyFrameItems(), f.opacity().At(400).ID(), true);
    EXPECT_EQ(second->x(), 10 * 40);
    EXPECT_EQ(second->TrackItem(), Row(opacityRow));

    const KtID now = f.AddKeyFrame(f.asset, project::keys::kOpacity, KeyFrame(800, 1.0f));
    EXPECT_EQ(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), now, true)->x(), 20 * 40);

    // Inside a transaction: created at once, placed at its end; a value change alone places nothing.
    CommandProcessor& processor = CommandProcessor::Instance();
    processor.NotifyTransactionBegin();
    const KtID later = f.AddKeyFrame(f.asset, project::keys::kOpacity, KeyFrame(1200, 2.0f));
    KeyFrameGpxItem* item = LayerTimelineGpxView::FindItem(view->KeyFrameItems(), later, true);
    EXPECT_EQ(item->x(), 0);
    f.model->PostPropertyChanged({common::DataTypeAssetLayer, f.asset->ID(), QVariant(),
                                  common::DataFieldKeyFrameData, project::keys::kOpacity, later, 1});
    processor.NotifyTransactionEnd();
    EXPECT_EQ(item->x(), 30 * 40);

    processor.NotifyTransactionBegin();
    f.asset->Animation().MoveKeyFrame(project::keys::kOpacity, later, 1600);
    f.model->PostPropertyChanged({common::DataTypeAssetLayer, f.asset->ID(), QVariant(),
                                  common::DataFieldKeyFrameData, project::keys::kOpacity, later, 1});
    processor.NotifyTransactionEnd();
    EXPECT_EQ(item->x(), 30 * 40);

    // Outside one, a time change moves the icon and a type change redraws it.
    f.model->PostPropertyChanged({common::DataTypeAssetLayer, f.asset->ID(), QVariant(),
                                  common::DataFieldKeyFrameTime, project::keys::kOpacity, later, 1});
    EXPECT_EQ(item->x(), 40 * 40);
    f.asset->Animation().EditKeyFrame(project::keys::kOpacity, later,
                                      [](KeyFrame& k) { k.SetType(KeyFrame::Constant); });
    f.model->PostPropertyChanged({common::DataTypeAssetLayer, f.asset->ID(), QVariant(),
                                  common::DataFieldKeyFrameType, project::keys::kOpacity, later, 1});
    EXPECT_EQ((item->IconNumber() - 1000) / 4, 1); // the constant shape

    // A moved layer start carries its icons.
    f.asset->MoveLayer(5);
    f.model->NotifyDataChanged(common::DataTypeAssetLayer, f.asset->ID(), common::DataFieldLayerStart, 1, 5);
    EXPECT_EQ(item->x(), 45 * 40);
    EXPECT_EQ(Bar(f.asset)->StartFrame(), 5);

    f.asset->Animation().RemoveKeyFrame(project::keys::kOpacity, later);
    f.model->NotifyKeyFrameRemoved(common::DataTypeAssetLayer, f.asset->ID(), project::keys::kOpacity, later);
    EXPECT_EQ(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), later, false), nullptr);
}

TEST_F(LayerTimelineViewTest, SelectionsMarkBarsIconsAndTheLayersHoldingThem) {
    const KtID key = f.opacity().At(400).ID();
    const KtID opacityRow = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID();
    Select(f.model, {{common::DataTypeGradeLayer, {f.grade->ID()}},
                     {common::DataTypeMask, {f.mask0->ID()}},
                     {common::DataTypePropertyRow, {opacityRow}},
                     {common::DataTypeKeyFrame, {key}}});
    EXPECT_TRUE(Bar(f.grade)->IsSelectedInModel());
    EXPECT_FALSE(Bar(f.asset)->IsSelectedInModel());
    EXPECT_TRUE(Bar(f.asset)->IsHighlighted());
    EXPECT_FALSE(Bar(f.grade)->IsHighlighted());
    EXPECT_TRUE(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), key, true)->IsSelectedInModel());
    // The previous marks go first.
    Select(f.model, {{common::DataTypeCameraLayer, {f.camera->ID()}}});
    EXPECT_FALSE(Bar(f.grade)->IsSelectedInModel());
    EXPECT_FALSE(Bar(f.asset)->IsHighlighted());
    EXPECT_FALSE(LayerTimelineGpxView::FindItem(view->KeyFrameItems(), key, true)->IsSelectedInModel());
    EXPECT_TRUE(Bar(f.camera)->IsSelectedInModel());

    // The other way: a click on a bar selects its layer in the model.
    const QPoint onGrade =
        At((f.grade->StartFrame() + f.grade->EndFrame()) / 2.0, Row(f.grade->ID())->y() + 10);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onGrade);
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeGradeLayer), QList<KtID>{f.grade->ID()});
    EXPECT_TRUE(Bar(f.grade)->IsSelectedInModel());
    EXPECT_FALSE(Bar(f.camera)->IsSelectedInModel());
}

TEST_F(LayerTimelineViewTest, ObjectAtNamesTheRowUnderThePoint) {
    Expand(f.asset, true, common::DataFieldIgnored);
    const KtID opacityRow = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity)->ObjectID();
    TrackGpxItem* opacity = Row(opacityRow);
    const int gradeY = Row(f.grade->ID())->y();
    EXPECT_EQ(view->ObjectAt(At((f.grade->StartFrame() + f.grade->EndFrame()) / 2.0, gradeY + 10)),
              LayerRow(f.grade));
    // On the bar's start edge the handle lies on top; still the layer.
    EXPECT_EQ(view->ObjectAt(At(f.grade->StartFrame(), gradeY + 10)), LayerRow(f.grade));
    EXPECT_EQ(view->ObjectAt(At(10, opacity->y() + 10))->ObjectID(), opacityRow); // the icon at 400 ms
    EXPECT_EQ(view->ObjectAt(At(200, opacity->y() + 10))->ObjectID(), opacityRow);
    const int bottom = view->RootItem()->boundingRect().height();
    EXPECT_EQ(view->ObjectAt(At(100, bottom + 10))->ObjectType(), common::DataTypeNone);
}

} // namespace
} // namespace comptest

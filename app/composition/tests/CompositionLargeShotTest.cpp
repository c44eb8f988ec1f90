// The composite shot's panel over a shot of a thousand layers, shown in a real window: every layer
// has its row, the rows in view carry widgets and the others are drawn, scrolling to the end gives
// the last layer a row widget that edits it, the widgets stay few however far the list is
// scrolled, selecting and unfolding a layer far down work, and the timeline's tracks stay beside
// their rows.

#include "CompositionTestKit.h"
#include "TreeTestKit.h"

#include <composition/CompositionPanel.h>
#include <composition/CompositionRowWidgets.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <kit/RowWidgetsInView.h>
#include <kit/ToolButton.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeWidget.h>

#include <project/SolidAsset.h>

#include <WidgetTestSupport.h>

#include <QScrollBar>
#include <QTest>

namespace comptest {
namespace {

constexpr int kLayers = 1000;

class CompositionLargeShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.project->Assets().AddAsset(solid);
        for (int i = 0; i < kLayers; ++i) {
            const auto layer = project::AssetLayer::Create(solid);
            layer->SetName(L"Bulk " + std::to_wstring(i));
            layer->SetParentComposition(f.shot);
            f.shot->AddLayer(layer);
        }
        panel = std::make_unique<CompositionPanel>(f.model, f.shot->ID());
        panel->resize(1200, 500);
        ASSERT_TRUE(kittest::ShowExposed(*panel));
        ASSERT_TRUE(Settle());
    }
    void TearDown() override {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LayerTimelinePropertyTree* Tree() const { return panel->LayerTree(); }
    QTreeWidgetItem* Row(const KtID& id) const { return Tree()->TreeWidgetItem(id); }
    bool InView(const KtID& id) const {
        QTreeWidgetItem* row = Row(id);
        return row != nullptr && Tree()->viewport()->rect().intersects(Tree()->visualItemRect(row));
    }
    // Row widgets that exist, those waiting for deletion left out.
    int LiveRowWidgets() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        for (auto* widget : Tree()->viewport()->findChildren<common::PropertyTreeWidget*>())
            count += widget->parentWidget() == Tree()->viewport() ? 1 : 0;
        return count;
    }
    int RowsInView() const { return Tree()->viewport()->height() / common::PropertyTree::kRowHeight + 1; }
    // The event loop gives the rows in view their widgets and lays them out.
    bool Settle() const {
        const bool settled = kittest::WaitFor([&] {
            for (QTreeWidgetItem* row = Tree()->itemAt(QPoint(0, 0)); row != nullptr;
                 row = Tree()->itemBelow(row)) {
                if (Tree()->visualItemRect(row).top() >= Tree()->viewport()->height())
                    break;
                if (Tree()->AwaitsRowWidget(row))
                    return false;
            }
            return true;
        });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return settled;
    }
    // The layers in the tree's order, top to bottom.
    project::LayerPtr LayerAt(int index) const {
        const KtID id = Tree()->topLevelItem(index)->data(1, Qt::UserRole).value<KtID>();
        for (const project::LayerPtr& layer : f.shot->Layers())
            if (layer->ID() == id)
                return layer;
        return nullptr;
    }
    LayerPropertyTreeLayerWidget* LayerWidget(const project::LayerPtr& layer) const {
        return qobject_cast<LayerPropertyTreeLayerWidget*>(Tree()->itemWidget(Row(layer->ID()), 0));
    }
    // Where the row lies in the tree's view and where its track lies in the timeline's view.
    std::pair<int, int> RowAndTrackTop(const KtID& id) const {
        const TrackGpxItem* track = panel->LayerTimeline()->FindTrackItem(id);
        const int trackTop =
            track != nullptr ? panel->LayerTimeline()->mapFromScene(track->scenePos()).y() : -1;
        return {Tree()->visualItemRect(Row(id)).top(), trackTop};
    }
    void ScrollTo(int value) {
        Tree()->verticalScrollBar()->setValue(value);
        ASSERT_TRUE(Settle());
    }

    ShotFixture f;
    project::SolidAssetPtr solid =
        project::SolidAsset::Create(L"Bulk plane", {0.2f, 0.4f, 0.6f, 1.0f}, 64, 64, project::PAR_Square);
    std::unique_ptr<CompositionPanel> panel;
};

TEST_F(CompositionLargeShotTest, EveryLayerHasARowButOnlyTheRowsInViewHaveWidgets) {
    for (const project::LayerPtr& layer : f.shot->Layers())
        ASSERT_NE(Row(layer->ID()), nullptr);
    const project::LayerPtr top = LayerAt(0);
    const project::LayerPtr last = LayerAt(Tree()->topLevelItemCount() - 1);
    ASSERT_TRUE(top && last);
    ASSERT_TRUE(InView(top->ID()));
    EXPECT_NE(LayerWidget(top), nullptr) << "the top row, in view, has its widget";
    EXPECT_FALSE(InView(last->ID()));
    EXPECT_EQ(LayerWidget(last), nullptr) << "the last row is drawn";
    EXPECT_TRUE(Tree()->AwaitsRowWidget(Row(last->ID())));
    EXPECT_LE(LiveRowWidgets(), RowsInView());
    EXPECT_EQ(Tree()->RowWidgetCount(), LiveRowWidgets());
    // Drawn rows are as high as a row widget: the tracks stay beside their rows.
    EXPECT_EQ(Tree()->visualItemRect(Row(last->ID())).height(), common::PropertyTree::kRowHeight);
}

TEST_F(CompositionLargeShotTest, ScrollingToTheEndShowsTheLastLayerEditableAndKeepsTheWidgetsFew) {
    QScrollBar* bar = Tree()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Twenty screens, each stopped at long enough for its rows to get their widgets.
    const int pages = 20;
    for (int page = 1; page <= pages; ++page)
        ScrollTo(bar->maximum() * page / pages);
    const project::LayerPtr last = LayerAt(Tree()->topLevelItemCount() - 1);
    ASSERT_TRUE(last);
    ASSERT_TRUE(InView(last->ID()));
    LayerPropertyTreeLayerWidget* widget = LayerWidget(last);
    ASSERT_NE(widget, nullptr) << "the last row, now in view";
    EXPECT_LE(LiveRowWidgets(), RowsInView() + common::RowWidgetsInView::kDefaultSpare + RowsInView());
    EXPECT_EQ(Tree()->RowWidgetCount(), LiveRowWidgets());
    const auto [rowTop, trackTop] = RowAndTrackTop(last->ID());
    EXPECT_EQ(rowTop, trackTop) << "the timeline scrolled with the tree";

    // Its name edits the layer, one undoable step.
    const std::wstring name = last->Name();
    const int steps = Stack().index();
    common::PropertyTreeInlineEdit* edit = widget->NameWidget();
    ASSERT_NE(edit, nullptr);
    edit->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    QTest::keyClicks(edit, QStringLiteral("Last"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(last->Name(), L"Last");
    EXPECT_EQ(Stack().index(), steps + 1);
    Stack().undo();
    EXPECT_EQ(last->Name(), name);
    EXPECT_EQ(edit->CommittedText(), QString::fromStdWString(name));
}

TEST_F(CompositionLargeShotTest, SelectingAndUnfoldingALayerFarDownWork) {
    const project::LayerPtr far = LayerAt(kLayers / 2);
    ASSERT_FALSE(InView(far->ID()));
    ASSERT_TRUE(Tree()->AwaitsRowWidget(Row(far->ID())));

    // Selected in the model while drawn: its row shows it, and the widget made later too.
    f.model->Select({{common::DataTypeAssetLayer, {far->ID()}}}, common::DataTypeAssetLayer, far->ID());
    EXPECT_TRUE(Row(far->ID())->isSelected());
    // The rename action gives it its widget at once, editing its name.
    Tree()->SlotRenameAction();
    ASSERT_NE(LayerWidget(far), nullptr);
    ASSERT_NE(LayerWidget(far)->NameWidget(), nullptr);
    EXPECT_FALSE(LayerWidget(far)->NameWidget()->isReadOnly());
    LayerWidget(far)->NameWidget()->RevertEdit();
    Tree()->scrollToItem(Row(far->ID()), QAbstractItemView::PositionAtTop);
    ASSERT_TRUE(Settle());
    ASSERT_NE(LayerWidget(far), nullptr);
    EXPECT_TRUE(LayerWidget(far)->TreeWidgetItem()->isSelected());

    // A click on the row below selects that layer alone, in the model too.
    const project::LayerPtr below = LayerAt(kLayers / 2 + 1);
    ASSERT_TRUE(InView(below->ID()));
    const QRect rect = Tree()->visualItemRect(Row(below->ID()));
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.right() - 4, rect.center().y()));
    EXPECT_TRUE(Row(below->ID())->isSelected());
    EXPECT_FALSE(Row(far->ID())->isSelected());
    EXPECT_EQ(f.model->Selection().selection.value(common::DataTypeAssetLayer), QList<KtID>{below->ID()});

    // Its expand button unfolds it: the rows below it are built with widgets, and their tracks
    // lie beside them, as does the next layer's.
    common::ToolButton* expand = LayerWidget(far)->ExpandButton();
    ASSERT_NE(expand, nullptr);
    QTest::mouseClick(expand, Qt::LeftButton);
    ASSERT_TRUE(Row(far->ID())->isExpanded());
    ASSERT_TRUE(Settle());
    // The first row shown below it, at whatever depth the list puts it.
    QTreeWidgetItem* child = nullptr;
    for (QTreeWidgetItem* row = Tree()->itemBelow(Row(far->ID())); row != nullptr && child == nullptr;
         row = Tree()->itemBelow(row))
        if (Tree()->visualItemRect(row).height() > 0)
            child = row;
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->parent(), nullptr) << "a row of the unfolded layer";
    const KtID childId = child->data(1, Qt::UserRole).value<KtID>();
    ASSERT_TRUE(InView(childId));
    EXPECT_NE(Tree()->itemWidget(child, 0), nullptr);
    const auto [rowTop, trackTop] = RowAndTrackTop(childId);
    EXPECT_EQ(rowTop, trackTop);
    const auto [belowTop, belowTrackTop] = RowAndTrackTop(below->ID());
    EXPECT_EQ(belowTop, belowTrackTop);
    // The first screen's, the far screen's and the unfolded rows'.
    EXPECT_LE(LiveRowWidgets(), 3 * RowsInView());
}

} // namespace
} // namespace comptest

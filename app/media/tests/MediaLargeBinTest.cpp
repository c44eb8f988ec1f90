// A bin of ten thousand folders in the shown tree: every folder has its row, the rows on screen
// carry widgets and the others are drawn, scrolling, selecting and expanding far down the bin give
// the rows there their widgets (and a file row its thumbnail), and the widgets stay few however
// far the bin is scrolled.

#include "MediaTestFixture.h"

#include "WidgetTestSupport.h"

#include <media/AbstractMediaWidget.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaRowDelegate.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>

#include <QScrollBar>

namespace {

using namespace mediatestkit;

constexpr int kFolders = 10000;

class LargeBinTest : public MediaFixture {
protected:
    LargeBinTest() {
        // Counting from 100000 gives every name six digits, "Bulk 100000" to "Bulk 109999", so
        // order by name equals order of creation. The tests rely on this when they take
        // many.front() for the top row and many.back() for a row far down.
        for (int i = 0; i < kFolders; ++i)
            many.push_back(Folder(nullptr, "Bulk " + std::to_string(100000 + i)));
        // The only nested folder of the bulk, a child of many[9990]. The expansion test looks up
        // the same parent by the same index.
        inner = Folder(many[kFolders - 10], "Inner");
        host.window.resize(420, 600);
        tree = new MediaTreeWidget(model, &host.window);
        tree->resize(400, 580);
        tree->CreateTypeGroups();
        tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                               DataTypeCompositionAsset, DataTypeMediaPanelState});
        // The folders exist and the tree is attached by now, so the rows come from what Populate
        // announces.
        model->Populate();
        EXPECT_TRUE(kittest::ShowExposed(host.window));
    }
    ~LargeBinTest() override {
        // The tree goes while its host window and the model still exist. The flush that follows
        // destroys widgets queued with deleteLater, which would otherwise outlast the test.
        delete tree;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Row widgets that exist, those waiting for deletion left out.
    int LiveRowWidgets() {
        // A widget released with deleteLater stays a child of the viewport until this event is
        // delivered, so without the flush findChildren would count it too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(tree->viewport()->findChildren<AbstractMediaWidget*>().size());
    }
    // Whole rows that fit, plus one for a row cut off at the edge: a height of 95 with rows of 20
    // gives 4 + 1 = 5.
    int RowsInView() const { return tree->viewport()->height() / BinFolderTreeWidget::kFolderRowHeight + 1; }
    bool HasWidgetSoon(const KtID& id) {
        // Widgets arrive through the event loop, so this polls instead of asking once. The item is
        // looked up anew on each try.
        return kittest::WaitFor([&] { return tree->itemWidget(tree->ItemByID(id), 0) != nullptr; });
    }

    kittest::BackgroundWindow host{QSize(420, 600)};
    MediaTreeWidget* tree = nullptr;
    std::vector<project::BinFolderPtr> many;
    project::BinFolderPtr inner;
};

TEST_F(LargeBinTest, EveryFolderHasARowButOnlyTheRowsInViewHaveWidgets) {
    for (const auto& folder : many)
        ASSERT_NE(tree->ItemByID(folder->ID()), nullptr);
    ASSERT_EQ(tree->visualItemRect(tree->ItemByID(many.front()->ID())).top(), 0) << "the top row";
    ASSERT_TRUE(HasWidgetSoon(many.front()->ID())) << "the first row, in view, gets its widget";
    EXPECT_LE(LiveRowWidgets(), RowsInView());
    EXPECT_EQ(tree->itemWidget(tree->ItemByID(many.back()->ID()), 0), nullptr) << "the last row is drawn";
    // The tree's own count must agree with the widgets really found under its viewport.
    EXPECT_EQ(tree->RowWidgetCount(), LiveRowWidgets());
}

TEST_F(LargeBinTest, ScrollingFarDownKeepsTheWidgetsFew) {
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Forty screens, each stopped at long enough for its rows to get their widgets.
    const int pages = 40;
    for (int page = 1; page <= pages; ++page) {
        // Multiplying before dividing keeps the integer steps even and makes page 40 land exactly
        // on the maximum, which the check of the last row needs.
        bar->setValue(bar->maximum() * page / pages);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(HasWidgetSoon(many.back()->ID())) << "the last row, now in view";
    // The limit is two screens of rows plus 256 and does not contain kFolders, so keeping a widget
    // for each of ten thousand rows would break it.
    EXPECT_LE(LiveRowWidgets(), RowsInView() + 256 + RowsInView());
    EXPECT_EQ(tree->RowWidgetCount(), LiveRowWidgets());
}

TEST_F(LargeBinTest, RowsWithoutWidgetsAreDrawnWithTheirSelection) {
    auto* delegate = dynamic_cast<MediaRowDelegate*>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const KtID far = many[kFolders / 2]->ID();
    TreeWidgetItem* row = tree->ItemByID(far);
    ASSERT_EQ(tree->itemWidget(row, 0), nullptr);
    tree->clearSelection();
    row->setSelected(true);
    // Scrolling alone makes no widget yet. No events are processed between here and the grab, so
    // the row is still without one when the picture is taken.
    tree->scrollToItem(row, QAbstractItemView::PositionAtTop);
    // Drawn before the event loop gives the rows now in view their widgets.
    const int painted = delegate->PaintedRows();
    const QImage picture = tree->viewport()->grab().toImage();
    // PaintedRows is compared with its value from before the grab, since earlier painting may have
    // raised it already.
    EXPECT_GT(delegate->PaintedRows(), painted);
    const QRect rect = tree->visualItemRect(row);
    ASSERT_TRUE(tree->viewport()->rect().contains(rect.center()));
    // Two points on the same line of the row: one 3 pixels past the left margin, where the
    // highlight shows, and one 3 pixels from the row's edge, inside the margin, which keeps the
    // background colour.
    const QPoint inHighlight(rect.left() + AbstractMediaWidget::kLeftMargin + 3, rect.center().y());
    EXPECT_EQ(picture.pixelColor(inHighlight), AbstractMediaWidget::SelectedColor(false));
    const QPoint inMargin(rect.left() + 3, rect.center().y());
    EXPECT_EQ(picture.pixelColor(inMargin), AbstractMediaWidget::BackgroundColor());
    ASSERT_TRUE(HasWidgetSoon(far));
    EXPECT_TRUE(tree->WidgetByID(far)->IsSelected()) << "the widget made later shows the selection";
}

TEST_F(LargeBinTest, SelectingAndExpandingFarDownGiveThoseRowsTheirWidgets) {
    const project::BinFolderPtr parent = many[kFolders - 10];
    ASSERT_EQ(tree->ItemByID(inner->ID())->parent(), tree->ItemByID(parent->ID()));
    tree->SelectItem(parent->ID());
    ASSERT_TRUE(HasWidgetSoon(parent->ID())) << "selected and scrolled to";
    EXPECT_TRUE(tree->WidgetByID(parent->ID())->IsSelected());
    // Asks for the parent as high up as the scroll range allows, which leaves room below it for
    // the child that the expansion reveals.
    tree->scrollToItem(tree->ItemByID(parent->ID()), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(tree->itemWidget(tree->ItemByID(inner->ID()), 0), nullptr) << "hidden in its folder";
    // The folder is changed first, because the notification carries an empty value and only tells
    // the tree that the field has changed.
    parent->SetExpanded(true);
    model->NotifyDataChanged(DataTypeBinFolder, parent->ID(), DataFieldFolderExpanded, 1, QVariant());
    EXPECT_TRUE(tree->ItemByID(parent->ID())->isExpanded());
    EXPECT_TRUE(HasWidgetSoon(inner->ID())) << "the folder's child, shown by the expansion";
}

TEST_F(LargeBinTest, AFileRowGetsItsThumbnailWhenItComesIntoView) {
    // Folders sort first: the clip lies below all of them, out of view.
    TreeWidgetItem* row = tree->ItemByID(clip->ID());
    ASSERT_NE(row, nullptr);
    // Gives the tree a chance to make widgets, so the null below means that the row was passed
    // over and not merely that it was asked too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->itemWidget(row, 0), nullptr);
    tree->scrollToItem(row);
    ASSERT_TRUE(HasWidgetSoon(clip->ID()));
    auto* widget = dynamic_cast<MediaAssetTreeWidget*>(tree->WidgetByID(clip->ID()));
    ASSERT_NE(widget, nullptr);
    // The widget appears before its thumbnail does, hence a second wait with a longer limit.
    EXPECT_TRUE(kittest::WaitFor([&] { return !widget->IsAwaitingPreview(); }, 5000));
}

} // namespace

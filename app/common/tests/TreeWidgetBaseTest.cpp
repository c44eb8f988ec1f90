// The dark tree base (rubber band, auto-scroll, key rules, overlay) and the property-tree header,
// on real windows.

#include "PropertyTreeTestSupport.h"

#include <kit/AbstractTreeWidget.h>
#include <propertytree/HeaderView.h>

#include <QKeyEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>

using namespace oxel::ui::common;

namespace {

// Drives the tree base and the header through shown widgets and compares scroll values, band
// rectangles, section widths and grabbed pixels with numbers worked out by hand. BandTree allows a
// band at any point and keeps the rectangles it is told of, while KeyParent keeps the keys that
// its child tree lets through. Rows are filled in and sizes set before a window is shown, because
// the scroll range, the margins and the sampled pixels all follow from them. HeaderHost goes the
// other way and picks the tree's width so that the header inside gets the wanted one.
class BandTree : public AbstractTreeWidget {
public:
    using AbstractTreeWidget::AbstractTreeWidget;
    bool CanStartRubberBand(const QPoint&) override { return true; }
    void RubberBandChanged(const QRect& rect) override { bands.append(rect); }
    QList<QRect> bands;
};

// Records the keys its tree passes on.
class KeyParent : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QTest sends a press of the modifier key itself before the key under test, so Control is
        // left out here and the list holds just the keys a test asked for.
        if (event->key() != Qt::Key_Control)
            keys.append(event->key());
    }
};

void Fill(QTreeWidget& tree, int rows) {
    for (int i = 0; i < rows; ++i) {
        // The tree passed as parent takes ownership and appends the item as a top-level row; item
        // 7 reads "row 007".
        auto* item =
            new QTreeWidgetItem(&tree, QStringList(QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0'))));
        // At 20 pixels a row, 60 rows make 1200 pixels of content, far more than a 200 pixel
        // viewport shows.
        item->setSizeHint(0, QSize(50, 20));
    }
}

} // namespace

TEST(AbstractTreeWidget, AutoScrollNearTheEdges) {
    BandTree tree;
    Fill(tree, 60);
    tree.setGeometry(400, 200, 300, 200);
    ASSERT_TRUE(kittest::ShowExposed(tree));
    // The margins below are measured from this height; a header or a horizontal scroll bar taking
    // space would shift the numbers.
    ASSERT_EQ(tree.viewport()->height(), 200);
    // The bar counts pixels: counted in rows its range would end at 60 - 10 = 50, and neither 100
    // nor 85 could be reached.
    tree.verticalScrollBar()->setValue(100);
    // The margin is 40 deep, so y -10 lies 50 before its inner edge; the step is -15 and 100
    // becomes 85.
    tree.AutoScroll(QPoint(50, -10)); // 50 into the top margin: trunc(-50 * 0.3)
    EXPECT_EQ(tree.verticalScrollBar()->value(), 85);
    tree.AutoScroll(QPoint(50, 100)); // inside: no step
    EXPECT_EQ(tree.verticalScrollBar()->value(), 85);
    // The bottom margin begins at 200 - 40 = 160; y 170 is 10 past it and adds 3.
    tree.AutoScroll(QPoint(50, 200 - 30)); // 10 into the bottom margin: trunc(10 * 0.3)
    EXPECT_EQ(tree.verticalScrollBar()->value(), 88);
}

TEST(AbstractTreeWidget, RubberBandFollowsTheContentAndOnlyTheLeftButtonStartsIt) {
    BandTree tree;
    Fill(tree, 60);
    tree.setGeometry(400, 200, 300, 200);
    ASSERT_TRUE(kittest::ShowExposed(tree));
    QWidget* viewport = tree.viewport();

    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(tree.RubberBand()->isVisible());
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    ASSERT_TRUE(tree.RubberBand()->isVisible());
    kittest::SendMouse(viewport, QEvent::MouseMove, QPoint(60, 80), Qt::LeftButton);
    // A QRect made from two points includes both, so this band is 51 by 51 pixels.
    EXPECT_EQ(tree.RubberBand()->geometry(), QRect(QPoint(10, 30), QPoint(60, 80)));
    ASSERT_FALSE(tree.bands.isEmpty());
    EXPECT_EQ(tree.bands.last(), QRect(QPoint(10, 30), QPoint(60, 80)));
    // y 80 lies between the margins at 40 and 160, so there is nothing to scroll for.
    EXPECT_FALSE(tree.IsAutoScrollActive());

    // The view scrolls under the band: its anchor stays on the same content.
    tree.verticalScrollBar()->setValue(20);
    // The pointer has not moved, so the update is called directly; the content pressed at y 30 now
    // lies at 30 - 20 = 10.
    tree.UpdateRubberBand(QPoint(60, 80));
    EXPECT_EQ(tree.RubberBand()->geometry().top(), 10);

    // Near the edge the timer scrolls; the release hides the band and stops it.
    kittest::SendMouse(viewport, QEvent::MouseMove, QPoint(60, 195), Qt::LeftButton);
    EXPECT_TRUE(tree.IsAutoScrollActive());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(60, 195));
    EXPECT_FALSE(tree.RubberBand()->isVisible());
    EXPECT_FALSE(tree.IsAutoScrollActive());

    // The same left press that started a band above must start none in single selection, although
    // CanStartRubberBand still answers true.
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    EXPECT_FALSE(tree.RubberBand()->isVisible());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
}

TEST(AbstractTreeWidget, ControlKeysGoToTheParent) {
    KeyParent parent;
    // The parent on the stack owns the tree and deletes it.
    auto* tree = new BandTree(&parent);
    Fill(*tree, 5);
    tree->resize(200, 150);
    parent.resize(200, 150);
    parent.move(400, 200);
    ASSERT_TRUE(kittest::ShowExposed(parent));
    tree->setCurrentItem(tree->topLevelItem(0));
    // With Control held, an item view would by default select all, toggle the row or move the
    // current item. The parent's list and the unmoved current item together show that the tree did
    // none of it.
    for (const int key : {int(Qt::Key_A), int(Qt::Key_Space), int(Qt::Key_Down), int(Qt::Key_Home)})
        QTest::keyClick(tree, static_cast<Qt::Key>(key), Qt::ControlModifier);
    EXPECT_EQ(parent.keys, QList<int>({Qt::Key_A, Qt::Key_Space, Qt::Key_Down, Qt::Key_Home}));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    parent.keys.clear();
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(parent.keys.isEmpty());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
}

TEST(AbstractTreeWidget, OverlayFramesTheTreeInGreen) {
    BandTree tree;
    tree.setGeometry(400, 200, 200, 120);
    ASSERT_TRUE(kittest::ShowExposed(tree));
    // The frame runs along the overlay's edges, so it lies on the tree's border only while both
    // sizes agree.
    EXPECT_EQ(tree.Overlay()->size(), tree.size());
    const QColor green(29, 206, 29);
    // The border must not be green beforehand, or the checks after showing the overlay would prove
    // nothing.
    EXPECT_FALSE(kittest::CloseTo(kittest::Grab(tree).pixelColor(0, 60), green, 10));
    tree.SetOverlayShown(true);
    EXPECT_TRUE(tree.IsOverlayShown());
    const QImage shown = kittest::Grab(tree);
    EXPECT_TRUE(kittest::PixelIs(shown, QPoint(0, 60), green, 10, "overlay-left"));
    // The tree is 200 by 120, so this is its last pixel; a frame one pixel short would miss it.
    EXPECT_TRUE(kittest::PixelIs(shown, QPoint(199, 119), green, 10, "overlay-corner"));
    EXPECT_TRUE(kittest::PixelIs(shown, QPoint(100, 60), QColor(77, 77, 77), 3, "overlay-inside"));
}

namespace {

// A tree whose header is exactly headerWidth wide (the vertical scroll bar is always on).
struct HeaderHost {
    proptest::TreeHost host;
    HeaderView* header;
    HeaderHost(int mode, int headerWidth) : host(mode) {
        // The cast gives null if the tree has some other kind of header, which the first header
        // test asserts against before using it.
        header = qobject_cast<HeaderView*>(host.tree->header());
        // Polishing applies the style first; a size hint read earlier could belong to another
        // style and make the header too wide or too narrow.
        host.tree->ensurePolished();
        host.tree->verticalScrollBar()->ensurePolished();
        const int bar = host.tree->verticalScrollBar()->sizeHint().width();
        // With a bar of 10 pixels, for example, a wanted header of 400 makes the tree 410 wide.
        host.tree->setGeometry(0, 0, headerWidth + bar, 300);
    }
};

} // namespace

TEST(HeaderView, FirstShowSplitsTheWidthAndResizesScale) {
    struct Case {
        int width;
        int first;
    };
    // At 200 the parent column would leave the name 77 pixels, below the least a section may have
    // here (120), which wins.
    for (const Case c : {Case{400, 200}, Case{200, 120}}) {
        HeaderHost h(PropertyTree::ListMode, c.width);
        ASSERT_NE(h.header, nullptr);
        ASSERT_TRUE(kittest::ShowExposed(h.host.window));
        ASSERT_EQ(h.header->width(), c.width);
        // A header of 400 is split in half, which gives the first section its 200.
        EXPECT_EQ(h.header->sectionSize(0), c.first) << c.width;
        EXPECT_EQ(h.header->height(), 25);
    }

    HeaderHost h(PropertyTree::ListMode, 400);
    ASSERT_TRUE(kittest::ShowExposed(h.host.window));
    // The scroll bar keeps its width, so the header grows by the same 200, from 400 to 600, and
    // the half share grows from 200 to 300.
    h.host.tree->resize(h.host.tree->width() + 200, 300);
    ASSERT_TRUE(kittest::WaitFor([&] { return h.header->width() == 600; }));
    EXPECT_EQ(h.header->sectionSize(0), 300);

    // Widening the parent column past its limit snaps it back.
    h.header->resizeSection(0, 150);
    // The second section takes what the first gives up: 150 would leave it 450, over its limit of
    // 123, so the first goes back to 477.
    EXPECT_EQ(h.header->sectionSize(1), 123);
    EXPECT_EQ(h.header->sectionSize(0), 600 - 123);
}

TEST(HeaderView, PaintsByMode) {
    HeaderHost list(PropertyTree::ListMode, 400);
    ASSERT_FALSE(list.header->EyeIcon().isNull());
    ASSERT_FALSE(list.header->ThreeDIcon().isNull());
    ASSERT_TRUE(kittest::ShowExposed(list.host.window));
    const QImage listPicture = kittest::Grab(*list.header);
    EXPECT_TRUE(kittest::PixelIs(listPicture, QPoint(23, 12), QColor(64, 64, 64), 3, "header-separator"));
    EXPECT_TRUE(kittest::PixelIs(listPicture, QPoint(150, 3), QColor(89, 89, 89), 3, "header-first"));
    // The background is 89, so a pixel above 150 in this part comes from the text.
    EXPECT_GT(kittest::Brightest(listPicture.copy(30, 0, 100, 25)), 150); // "Layer Name"

    HeaderHost controls(PropertyTree::ControlsMode, 400);
    ASSERT_TRUE(kittest::ShowExposed(controls.host.window));
    EXPECT_EQ(controls.header->height(), 10);
    EXPECT_EQ(controls.header->sizeHint(), QSize(QWIDGETSIZE_MAX, 10));
    const QImage picture = kittest::Grab(*controls.header);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(100, 4), QColor(89, 89, 89), 3, "header-1001-first"));
    // The limit sits just above the background's 89, so light text like that in list mode would
    // break it.
    EXPECT_LT(kittest::Brightest(picture), 100); // no texts
}

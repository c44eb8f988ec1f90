// The docking box layout: how it shares space by fractional stretches, its sizes, margins and
// ownership; and the splitter that moves stretch between two neighbours.

#include "WidgetTestSupport.h"

#include <docking/BaseLayout.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerSplitter.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using oxel::ui::BaseLayout;
using oxel::ui::ContainerLayout;
using oxel::ui::ContainerSplitter;

namespace {

// An item with fixed lengths along the layout.
class FakeItem : public QLayoutItem {
public:
    // Every item is 10 high in all three sizes, which is where the height of 20 (10 plus two
    // margins of 5) in the margin test comes from.
    FakeItem(int minimum, int hint, int maximum, bool expanding, bool empty = false)
        : m_minimum(minimum), m_hint(hint), m_maximum(maximum), m_expanding(expanding), m_empty(empty) {}
    QSize sizeHint() const override { return {m_hint, 10}; }
    QSize minimumSize() const override { return {m_minimum, 10}; }
    QSize maximumSize() const override { return {m_maximum, 10}; }
    Qt::Orientations expandingDirections() const override {
        return m_expanding ? Qt::Horizontal : Qt::Orientations();
    }
    bool isEmpty() const override { return m_empty; }
    void setGeometry(const QRect& r) override { m_rect = r; }
    QRect geometry() const override { return m_rect; }

private:
    int m_minimum, m_hint, m_maximum;
    bool m_expanding, m_empty;
    QRect m_rect;
};

// Exposes the layout's fields the way the docking layouts use them.
class TestLayout : public BaseLayout {
public:
    explicit TestLayout(QWidget* parent, const QMargins& margins = {}) : BaseLayout(parent, margins) {}
    // Writes the layout's field directly, so it has to call MarkDirty itself, as do the two
    // setters below; the layout has no other way to learn of the change.
    void SetSpacing(int spacing) {
        m_spacing = spacing;
        MarkDirty();
    }
    void SetOrientation(int orientation) {
        m_orientation = orientation;
        MarkDirty();
    }
    void SetStretch(int index, double stretch) {
        m_items[static_cast<size_t>(index)]->stretch = stretch;
        MarkDirty();
    }
    bool IsDirty() const { return m_dirty; }
};

struct ItemSpec {
    int minimum, hint, maximum;
    bool expanding;
    double stretch;
    bool empty = false;
};

// One row of the table: the items, the gap, the length to share, and where each item must end up.
// expected needs one pair per item, in the same order.
struct DistributeCase {
    const char* name;
    std::vector<ItemSpec> items;
    int spacing;
    int space;
    std::vector<std::pair<int, int>> expected; // (pos, size)
};

// Qt's own limit for widget sizes (2^24 - 1), so an item with this maximum may grow without a
// practical bound.
constexpr int kBig = 16777215;

} // namespace

TEST(BaseLayoutTest, SharesSpaceByTheFixedPointAlgorithm) {
    // How the less obvious rows add up: three equal shares of 100 are 33.3 each, and the leftover
    // pixel goes to the middle item. Minimums of 50, 100 and 200 in 240 are 110 short; the
    // smallest keeps its 50 and the other two get 95 each, with one pixel more going to the last.
    // An item fixed at 100 in 300 is centred, so it starts at 100. With a spacing of 5, two gaps
    // leave 100 of 110, and the positions are 0, 33 + 5 = 38 and 38 + 34 + 5 = 77.
    const std::vector<DistributeCase> cases = {
        {"stretches 1 and 3",
         {{0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 3.0}},
         -1,
         400,
         {{0, 100}, {100, 300}}},
        {"carry goes to the middle",
         {{0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 1.0}},
         -1,
         100,
         {{0, 33}, {33, 34}, {67, 33}}},
        {"below the minimums",
         {{50, 50, kBig, false, 0.0}, {100, 100, kBig, false, 0.0}, {200, 200, kBig, false, 0.0}},
         -1,
         240,
         {{0, 50}, {50, 95}, {145, 95}}},
        {"below the minimums, one pixel more",
         {{50, 50, kBig, false, 0.0}, {100, 100, kBig, false, 0.0}, {200, 200, kBig, false, 0.0}},
         -1,
         241,
         {{0, 50}, {50, 95}, {145, 96}}},
        {"one item that cannot grow", {{0, 100, 100, false, 0.0}}, -1, 300, {{100, 100}}},
        {"stretch beside a fixed hint",
         {{0, 0, kBig, false, 1.0}, {0, 50, kBig, false, 0.0}},
         -1,
         300,
         {{0, 250}, {250, 50}}},
        {"two non-growing items share",
         {{0, 50, kBig, false, 0.0}, {0, 50, kBig, false, 0.0}},
         -1,
         300,
         {{0, 150}, {150, 150}}},
        {"hints cut evenly",
         {{20, 100, kBig, false, 0.0}, {20, 100, kBig, false, 0.0}},
         -1,
         140,
         {{0, 70}, {70, 70}}},
        {"spacing 5",
         {{0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 1.0}},
         5,
         110,
         {{0, 33}, {38, 34}, {77, 33}}},
        {"spacing -1 leaves no gaps",
         {{0, 0, kBig, true, 1.0}, {0, 0, kBig, true, 1.0}},
         -1,
         100,
         {{0, 50}, {50, 50}}},
        {"a maximum caps a stretch and the rest goes to the other",
         {{0, 0, 60, true, 1.0}, {0, 0, kBig, true, 1.0}},
         -1,
         200,
         {{0, 60}, {60, 140}}},
    };
    for (const DistributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* layout = new TestLayout(&host);
        for (const ItemSpec& spec : c.items) {
            layout->addItem(new FakeItem(spec.minimum, spec.hint, spec.maximum, spec.expanding, spec.empty));
            layout->SetStretch(layout->count() - 1, spec.stretch);
        }
        layout->SetSpacing(c.spacing);
        layout->setGeometry(QRect(0, 0, c.space, 10));
        ASSERT_EQ(layout->count(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < layout->count(); ++i) {
            const QRect r = layout->itemAt(i)->geometry();
            EXPECT_EQ(r.x(), c.expected[static_cast<size_t>(i)].first) << "item " << i;
            EXPECT_EQ(r.width(), c.expected[static_cast<size_t>(i)].second) << "item " << i;
        }
    }
}

TEST(BaseLayoutTest, HiddenWidgetsTakeNoSpaceAndCauseNoGap) {
    QWidget host;
    auto* layout = new TestLayout(&host);
    auto* a = new QWidget(&host);
    auto* hidden = new QWidget(&host);
    auto* b = new QWidget(&host);
    // None of the three is on screen, so only this explicit hide() sets the middle one apart.
    hidden->hide();
    layout->AddWidget(a, 1.0);
    layout->AddWidget(hidden, 1.0);
    layout->AddWidget(b, 1.0);
    layout->SetSpacing(5);
    // One gap of 5 leaves 100 of the 105, 50 for each of a and b, so b starts at 55. Had the
    // hidden widget counted, two gaps and a third share would leave about 31 each.
    layout->setGeometry(QRect(0, 0, 105, 20));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(55, 0, 50, 20));
}

TEST(BaseLayoutTest, MarginsAndAlignmentBoundTheItemsAndTheMaximumIsCapped) {
    QWidget host;
    auto* layout = new TestLayout(&host, QMargins(5, 5, 5, 5));
    auto* item = new FakeItem(0, 0, kBig, true);
    layout->addItem(item);
    // QRect takes both corners as included, so this is 100 by 50; margins of 5 leave 5 to 94
    // across and 5 to 44 down.
    layout->setGeometry(QRect(QPoint(0, 0), QPoint(99, 49)));
    EXPECT_EQ(item->geometry(), QRect(QPoint(5, 5), QPoint(94, 44)));
    // 524287 is the largest size Qt's layouts work with. It is far below kBig, so the maximum of
    // an unlimited item has to be cut down to it.
    EXPECT_LE(layout->maximumSize().width(), 524287);
    EXPECT_LE(layout->maximumSize().height(), 524287);
    layout->addItem(new FakeItem(0, 0, kBig, true));
    EXPECT_EQ(layout->maximumSize(), QSize(524287, 20)) << "the items are 10 high, plus the margins";
    EXPECT_EQ(layout->minimumSize(), QSize(10, 20));

    // Vertical: the same, the other way round.
    QWidget column;
    auto* vertical = new TestLayout(&column, QMargins(5, 5, 5, 5));
    // Orientation 2 stacks the items: the height of 100 less 10 of margins gives 45 each, rows 5
    // to 49 and 50 to 94.
    vertical->SetOrientation(2);
    auto* top = new QWidget(&column);
    auto* bottom = new QWidget(&column);
    vertical->AddWidget(top, 1.0);
    vertical->AddWidget(bottom, 1.0);
    vertical->setGeometry(QRect(QPoint(0, 0), QPoint(49, 99)));
    EXPECT_EQ(top->geometry(), QRect(QPoint(5, 5), QPoint(44, 49)));
    EXPECT_EQ(bottom->geometry(), QRect(QPoint(5, 50), QPoint(44, 94)));

    // Left alignment keeps a layout that cannot grow at the left edge.
    QWidget host2;
    auto* aligned = new TestLayout(&host2);
    // Without this the item would be centred, as in the table above, at (200 - 40) / 2 = 80.
    aligned->setAlignment(Qt::AlignLeft);
    auto* fixed = new FakeItem(40, 40, 40, false);
    aligned->addItem(fixed);
    aligned->setGeometry(QRect(0, 0, 200, 10));
    EXPECT_EQ(fixed->geometry().x(), 0);
    EXPECT_EQ(fixed->geometry().width(), 40);
}

TEST(BaseLayoutTest, OwnsItsItemsAndWidgets) {
    auto host = std::make_unique<QWidget>();
    auto* layout = new TestLayout(host.get());
    auto* a = new QWidget(host.get());
    auto* b = new QWidget(host.get());
    auto* c = new QWidget(host.get());
    layout->AddWidget(a, 1.0);
    layout->AddWidget(b, 1.0);
    layout->AddWidget(c, 1.0);
    // Laying out clears the dirty mark, so the mark seen after takeAt can only come from takeAt.
    layout->setGeometry(QRect(0, 0, 90, 10));
    ASSERT_FALSE(layout->IsDirty());

    // takeAt hands the item to the caller, who deletes it. The widget is not part of that: a lives
    // on until the last line of the test.
    QLayoutItem* taken = layout->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), a);
    EXPECT_EQ(layout->count(), 2);
    EXPECT_TRUE(layout->IsDirty());
    EXPECT_EQ(layout->takeAt(5), nullptr);
    EXPECT_EQ(layout->itemAt(-1), nullptr);
    delete taken;

    delete b; // the toolkit takes the entry of a destroyed widget out
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0)->widget(), c);

    QPointer<QWidget> held(c);
    delete layout;
    EXPECT_FALSE(held.isNull()) << "widgets go later, not inside the layout's destructor";
    // Deferred deletes normally wait for the event loop; this runs them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());
    delete a;
}

TEST(BaseLayoutTest, GeometryFollowsAChangedChildHint) {
    QWidget host;
    host.move(420, 320);
    auto* layout = new TestLayout(&host);
    // Left alignment with no stretch packs the widgets at their own widths, so b's x equals a's
    // width: first 30, then 50.
    layout->setAlignment(Qt::AlignLeft);
    auto* a = new QWidget(&host);
    auto* b = new QWidget(&host);
    a->setFixedWidth(30);
    b->setFixedWidth(30);
    layout->AddWidget(a, 0.0);
    layout->AddWidget(b, 0.0);
    host.resize(200, 20);
    ASSERT_TRUE(kittest::ShowExposed(host));
    // The new layout arrives through the event loop, so the position is waited for and not read at
    // once.
    EXPECT_TRUE(kittest::WaitFor([&] { return b->x() == 30; })) << b->x();
    a->setFixedWidth(50);
    EXPECT_TRUE(kittest::WaitFor([&] { return b->x() == 50; })) << b->x();
}

TEST(ContainerSplitterTest, TakesItsFixedSizeAndHoverCursor) {
    // Orientation 1 is an upright bar between side-by-side items and 2 a lying one; the bar is 5
    // thick and unlimited the other way.
    ContainerSplitter upright(1, nullptr);
    EXPECT_EQ(upright.minimumWidth(), 5);
    EXPECT_EQ(upright.maximumSize(), QSize(5, 16777215));
    ContainerSplitter lying(2, nullptr);
    EXPECT_EQ(lying.maximumSize(), QSize(16777215, 5));
    EXPECT_EQ(lying.minimumHeight(), 5);
    EXPECT_FALSE(upright.GetID().IsNull());
    EXPECT_NE(upright.GetID(), lying.GetID());

    for (const auto& [orientation, shape] :
         {std::pair{1, Qt::SizeHorCursor}, std::pair{2, Qt::SizeVerCursor}}) {
        QWidget window;
        window.resize(200, 200);
        window.move(420, 320);
        auto* splitter = new ContainerSplitter(orientation, &window);
        splitter->setGeometry(orientation == 1 ? QRect(100, 0, 5, 200) : QRect(0, 100, 200, 5));
        ASSERT_TRUE(kittest::ShowExposed(window));
        ASSERT_TRUE(kittest::HoverOver(*splitter, QPoint(2, 2)));
        // The cursor shown is the application's override cursor, not the widget's own, so it has
        // to be taken back on leaving; a leftover would stay in force for the whole program.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), shape);
        ASSERT_TRUE(kittest::MoveOff(*splitter));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

namespace {

// [A, splitter, B] side by side on a 405-px wide widget inside a window. The splitter's fixed
// length across would make a window's minimum size huge, so the layout sits on an inner widget.
struct SplitFixture {
    // The window is the only member held by value; the others belong to its tree and go with it,
    // so nothing is deleted by hand.
    QWidget window;
    QWidget* host;
    ContainerLayout* layout;
    QWidget* a;
    QWidget* b;
    ContainerSplitter* splitter;
    explicit SplitFixture(int orientation = 1) {
        window.move(420, 320);
        window.resize(420, 120);
        host = new QWidget(&window);
        layout = new ContainerLayout(host, QMargins());
        a = new QWidget(host);
        b = new QWidget(host);
        splitter = new ContainerSplitter(orientation, host);
        layout->AddWidget(a, 1.0);
        layout->AddWidget(splitter, 0.0);
        layout->AddWidget(b, 1.0);
        // 405 is 200 + 5 + 200, so each neighbour starts at 200 with a stretch of 1.0.
        host->setGeometry(0, 0, 405, 100);
    }
    // Call this before a drag: the expected stretches are worked out from both neighbours being
    // 200 wide.
    void Show() {
        EXPECT_TRUE(kittest::ShowExposed(window));
        EXPECT_TRUE(kittest::WaitFor([&] { return a->width() == 200 && b->width() == 200; }));
    }
};

} // namespace

TEST(ContainerSplitterTest, DragMovesStretchBetweenTheNeighbours) {
    SplitFixture f;
    f.Show();
    kittest::Drag(f.splitter, QPoint(2, 50), QPoint(40, 0));
    // The 400 pixels of the two neighbours stand for a stretch of 2.0, so 40 pixels are 40 / 400 *
    // 2.0 = 0.2, taken from one and given to the other.
    EXPECT_NEAR(f.layout->StretchAt(0), 1.2, 1e-9);
    EXPECT_NEAR(f.layout->StretchAt(2), 0.8, 1e-9);
    EXPECT_TRUE(kittest::WaitFor([&] { return f.a->width() == 240; })) << f.a->width();

    // Far to the left: the item before is pinned at the floor.
    kittest::Drag(f.splitter, QPoint(2, 50), QPoint(-1000, 0));
    // The floor is a stretch of 0.05, and since the sum of 2.0 is kept, the other side gets 1.95.
    EXPECT_NEAR(f.layout->StretchAt(0), 0.05, 1e-9);
    EXPECT_NEAR(f.layout->StretchAt(2), 2.0 - 0.05, 1e-9);
}

TEST(ContainerSplitterTest, ANeighbourAtItsMinimumStopsTheDragOnlyItsWay) {
    SplitFixture f;
    // b starts exactly at its minimum, so a drag to the right, which would narrow it, changes
    // nothing, while 40 pixels to the left still move 0.2.
    f.b->setMinimumWidth(200);
    f.Show();
    kittest::Drag(f.splitter, QPoint(2, 50), QPoint(30, 0));
    EXPECT_DOUBLE_EQ(f.layout->StretchAt(0), 1.0);
    EXPECT_DOUBLE_EQ(f.layout->StretchAt(2), 1.0);
    kittest::Drag(f.splitter, QPoint(2, 50), QPoint(-40, 0));
    EXPECT_NEAR(f.layout->StretchAt(0), 0.8, 1e-9);
    EXPECT_NEAR(f.layout->StretchAt(2), 1.2, 1e-9);
}

TEST(ContainerSplitterTest, OutsideAContainerLayoutOrWithoutLengthNothingMoves) {
    // Zero-length neighbours: a move must neither divide by zero nor change anything.
    SplitFixture f;
    f.Show();
    // The splitter alone takes up the 5 pixels, which leaves both neighbours with no length.
    f.host->resize(5, 100);
    ASSERT_TRUE(kittest::WaitFor([&] { return f.a->width() == 0; }));
    kittest::Drag(f.splitter, QPoint(2, 50), QPoint(30, 0));
    EXPECT_DOUBLE_EQ(f.layout->StretchAt(0), 1.0);
    EXPECT_DOUBLE_EQ(f.layout->StretchAt(2), 1.0);

    QWidget plain;
    // The parent has a plain BaseLayout instead of a ContainerLayout, and loose has no item after
    // it.
    auto* box = new BaseLayout(&plain, QMargins());
    auto* loose = new ContainerSplitter(1, &plain);
    box->AddWidget(new QWidget(&plain), 1.0);
    box->AddWidget(loose, 0.0);
    kittest::Drag(loose, QPoint(2, 2), QPoint(30, 0)); // must not crash or move anything
    EXPECT_EQ(box->count(), 2);
}

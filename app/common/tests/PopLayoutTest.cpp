// The one-row layout whose overflowing items drop off its end: sizes it reports, where it places
// items that fit and what it does with those that do not, the spare width of expanding items, its
// list operations and the items it owns.

#include "WidgetTestSupport.h"

#include <kit/PopLayout.h>

#include <QPushButton>
#include <QSpacerItem>

#include <memory>
#include <vector>

using namespace oxel::ui::common;

namespace {

QSpacerItem* Fixed(int width, int height = 25) {
    return new QSpacerItem(width, height, QSizePolicy::Fixed, QSizePolicy::Fixed);
}
QSpacerItem* Expanding(int width, int height = 25) {
    return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Notes its deletion.
class WatchedItem : public QSpacerItem {
public:
    // Does not own the flag, which must outlive the item because the destructor writes to it.
    explicit WatchedItem(bool* deleted) : QSpacerItem(5, 5), m_deleted(deleted) {}
    ~WatchedItem() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// Calls setGeometry directly, so no window or event loop is needed, and reads the rectangles back
// in list order.
std::vector<QRect> Place(PopLayout& layout, const QRect& area) {
    layout.setGeometry(area);
    std::vector<QRect> placed;
    for (int i = 0; i < layout.count(); ++i)
        placed.push_back(layout.itemAt(i)->geometry());
    return placed;
}

// The height is the tallest item, or -1 with none, plus twice the uniform margin; the width is the
// constructor's number whatever the items need. Unequal margins give a uniform margin of -1, which
// takes 2 off: -1 - 2 = -3 when empty and 25 - 2 = 23 with items.
TEST(PopLayout, ReportsItsMinimumWidthAndTheTallestItemWithTheUniformMargin) {
    QWidget owner;
    PopLayout empty(QMargins(3, 3, 3, 3), 120, nullptr);
    EXPECT_EQ(empty.minimumSize(), QSize(120, 5)) << "-1 + 2 x 3";
    EXPECT_EQ(empty.sizeHint(), empty.minimumSize());
    PopLayout uneven(QMargins(20, 0, 0, 0), 80, nullptr);
    EXPECT_EQ(UniformMargin(uneven), -1);
    EXPECT_EQ(uneven.minimumSize(), QSize(80, -3));
    uneven.addItem(Fixed(10, 25));
    uneven.addItem(Fixed(30, 18));
    EXPECT_EQ(uneven.minimumSize(), QSize(80, 23)) << "the margins are not all equal: -2";
    EXPECT_EQ(uneven.sizeHint(), QSize(80, 23));
    EXPECT_EQ(uneven.expandingDirections(), Qt::Horizontal);
    EXPECT_EQ(UniformMargin(empty), 3);
}

// The first item that does not fit ends the row: 25 + 25 + 25 passes 60, and the 5-pixel item
// after it is emptied as well although it would have fitted at 50. Spacing counts too, since 25 +
// 4 + 25 + 4 + 25 = 83 is one more than 82.
TEST(PopLayout, PlacesTheItemsThatFitAndEmptiesEveryLaterOne) {
    const struct {
        const char* name;
        QMargins margins;
        int spacing;
        // Makers, not items: a layout owns and deletes what it is given, so each case creates its
        // own. Lambdas without captures convert to these plain function pointers.
        std::vector<QSpacerItem* (*)()> items;
        QRect area;
        // Spare width goes to the expanding items in equal whole pixels: 81 - 50 leaves 31, so
        // each of two gets 15 and one column stays unused. In an overflowing row the dropped
        // items' width is spare as well: 30 + 10 + 30 leaves 30 of 100, the expanding item grows
        // to 40 and the next one moves from 40 to 70.
        std::vector<QRect> placed;
    } cases[] = {
        {"three 25-pixel items in 60",
         {},
         0,
         {[] { return Fixed(25); }, [] { return Fixed(25); }, [] { return Fixed(25); },
          [] { return Fixed(5); }},
         {0, 0, 60, 30},
         {{0, 0, 25, 25}, {25, 0, 25, 25}, {}, {}}},
        {"an item ending on the area's last column fits",
         {},
         0,
         {[] { return Fixed(25); }, [] { return Fixed(25); }, [] { return Fixed(10); },
          [] { return Fixed(5); }},
         {0, 0, 60, 30},
         {{0, 0, 25, 25}, {25, 0, 25, 25}, {50, 0, 10, 25}, {}}},
        {"spacing between items only",
         {},
         4,
         {[] { return Fixed(25); }, [] { return Fixed(25); }, [] { return Fixed(25); }},
         {10, 5, 82, 40},
         {{10, 5, 25, 25}, {39, 5, 25, 25}, {}}},
        {"two expanding items share what is left",
         {},
         0,
         {[] { return Fixed(25); }, [] { return Expanding(10); }, [] { return Expanding(10); },
          [] { return Fixed(25); }},
         {0, 0, 81, 30},
         {{0, 0, 25, 25}, {25, 0, 15, 25}, {40, 0, 15, 25}, {55, 0, 25, 25}}},
        {"a row exactly as wide as the area fits",
         {},
         0,
         {[] { return Fixed(25); }, [] { return Expanding(20); }, [] { return Fixed(25); }},
         {0, 0, 70, 30},
         {{0, 0, 25, 25}, {25, 0, 20, 25}, {45, 0, 25, 25}}},
        {"an unbounded item does not fit",
         {},
         0,
         {[] { return Fixed(25); },
          [] { return new QSpacerItem(10, 25, QSizePolicy::Preferred, QSizePolicy::Fixed); },
          [] { return Fixed(5); }},
         {0, 0, 200, 30},
         {{0, 0, 25, 25}, {}, {}}},
        {"the spare width of an overflowing row counts from the margin",
         {20, 2, 0, 0},
         3,
         {[] { return Fixed(30); }, [] { return Expanding(10); }, [] { return Fixed(50); }},
         {0, 0, 100, 30},
         {{20, 2, 30, 25}, {53, 2, 47, 25}, {}}},
        {"items after a widened one move right",
         {},
         0,
         {[] { return Fixed(30); }, [] { return Expanding(10); }, [] { return Fixed(30); },
          [] { return Fixed(50); }},
         {0, 0, 100, 30},
         {{0, 0, 30, 25}, {30, 0, 40, 25}, {70, 0, 30, 25}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopLayout layout(c.margins, 10, nullptr);
        // Set in every case, zero included, so that no default spacing enters the sums.
        layout.setSpacing(c.spacing);
        for (auto make : c.items)
            layout.addItem(make());
        const std::vector<QRect> placed = Place(layout, c.area);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // An empty {} in the table is a null rectangle and stands for an item dropped to zero
            // size at the origin.
            if (c.placed[i].isNull())
                EXPECT_EQ(placed[i], QRect(0, 0, 0, 0)) << i;
            else
                EXPECT_EQ(placed[i], c.placed[i]) << i;
        }
    }
}

TEST(PopLayout, ButtonsThatDropOffTheRowAreOutOfSight) {
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* row = host.Add(new QWidget, QPoint(0, 0));
    auto* layout = new PopLayout(QMargins(), 10, row);
    layout->setSpacing(0);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::number(i));
        button->setFixedSize(25, 25);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    row->resize(60, 25);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // Lays out at once instead of waiting for the posted layout request.
    layout->activate();
    EXPECT_EQ(buttons[0]->geometry(), QRect(0, 0, 25, 25));
    EXPECT_EQ(buttons[1]->geometry(), QRect(25, 0, 25, 25));
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        // Either way of hiding counts. An empty rectangle alone would not do: Qt keeps a widget at
        // its minimum size, so a fixed 25 by 25 button would lie over the first one.
        const bool outOfSight = !buttons[i]->isVisible() || !row->rect().intersects(buttons[i]->geometry());
        EXPECT_TRUE(outOfSight) << "at " << buttons[i]->x() << ", " << buttons[i]->y();
    }
    // Now 4 x 25 = 100 fits, and the dropped buttons must come back into view.
    row->resize(110, 25);
    layout->activate();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->geometry(), QRect(25 * i, 0, 25, 25)) << i;
        EXPECT_TRUE(buttons[i]->isVisible()) << i;
    }
}

TEST(PopLayout, ListOperationsAndOwnership) {
    bool deleted = false;
    bool taken = false;
    auto* kept = new WatchedItem(&taken);
    {
        PopLayout layout(QMargins(), 10, nullptr);
        EXPECT_EQ(layout.itemAt(0), nullptr);
        EXPECT_EQ(layout.takeAt(0), nullptr);
        layout.addItem(new WatchedItem(&deleted));
        layout.addItem(kept);
        EXPECT_EQ(layout.count(), 2);
        // An index on either side of the range gives null and leaves the list as it was.
        EXPECT_EQ(layout.itemAt(-1), nullptr);
        EXPECT_EQ(layout.itemAt(2), nullptr);
        EXPECT_EQ(layout.takeAt(-1), nullptr);
        EXPECT_EQ(layout.takeAt(2), nullptr);
        EXPECT_EQ(layout.count(), 2);
        EXPECT_EQ(layout.itemAt(1), kept);
        // Taking an item out hands it to the caller, which is why the test deletes it at the end.
        EXPECT_EQ(layout.takeAt(1), kept);
        EXPECT_EQ(layout.count(), 1);
    }
    EXPECT_TRUE(deleted) << "the layout deletes the items it still holds";
    EXPECT_FALSE(taken) << "and not the ones taken out";
    delete kept;
}

} // namespace

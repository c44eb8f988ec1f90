// The resize strips of frameless windows: their zones, their cursor under the real pointer, and
// the geometry a border drag gives.

#include "WidgetTestSupport.h"

#include <kit/Theme.h>
#include <kit/WindowBorder.h>

#include <QGuiApplication>
#include <QVBoxLayout>

using namespace oxel::ui::common;

// Checks the zone a point in a strip belongs to, the override cursor while the real pointer moves
// over strips, and the window rectangle that a drag gives. The zone and drag tests need no shown
// window and run through tables of input and expected result. The cursor test lays two strips out
// in a window and moves the pointer between them in a chosen order. Drags are passed to
// ResizedGeometry as plain numbers, so its rules are tested apart from mouse events.
TEST(WindowBorder, PointsFallInTheStripsZoneOrAtACorner) {
    // The strip made with 5 has none of the four edges: it finds no zone and gets no fixed
    // thickness.
    WindowBorder top(ZoneTop), bottom(ZoneBottom), left(ZoneLeft), right(ZoneRight), other(5);
    top.resize(200, 3);
    bottom.resize(200, 3);
    left.resize(3, 100);
    right.resize(3, 100);
    // The corners are measured from the strip's ends: on a length of 200 they reach to 10 and
    // begin again at 190, on a height of 100 to 7 and from 87. The neighbours 11, 189, 8 and 86
    // already belong to the plain edge.
    const struct {
        WindowBorder* strip;
        QPoint point;
        int zone;
    } cases[] = {
        {&top, {10, 1}, ZoneTopLeft},
        {&top, {11, 1}, ZoneTop},
        {&top, {189, 1}, ZoneTop},
        {&top, {190, 1}, ZoneTopRight},
        {&bottom, {10, 1}, ZoneBottomLeft},
        {&bottom, {100, 1}, ZoneBottom},
        {&bottom, {190, 1}, ZoneBottomRight},
        {&left, {1, 7}, ZoneTopLeft},
        {&left, {1, 8}, ZoneLeft},
        {&left, {1, 86}, ZoneLeft},
        {&left, {1, 87}, ZoneBottomLeft},
        {&right, {1, 7}, ZoneTopRight},
        {&right, {1, 50}, ZoneRight},
        {&right, {1, 87}, ZoneBottomRight},
        {&other, {1, 1}, ZoneNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.strip->HitZone(c.point), c.zone)
            << c.strip->Edge() << " at " << c.point.x() << "," << c.point.y();

    EXPECT_EQ(WindowBorder(ZoneTop).maximumHeight(), 3);
    EXPECT_EQ(WindowBorder(ZoneBottom).minimumHeight(), 3);
    EXPECT_EQ(WindowBorder(ZoneLeft).maximumWidth(), 3);
    EXPECT_EQ(WindowBorder(ZoneRight).minimumWidth(), 3);
    EXPECT_EQ(other.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        << "another kind leaves the size free";
    EXPECT_TRUE(top.autoFillBackground());
    EXPECT_EQ(top.palette().color(QPalette::Window), BorderGreyColor());
}

TEST(WindowBorder, TheResizeCursorFollowsThePointerWithoutStacking) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The right margin leaves the top strip 240 - 40 = 200 wide, so x 195 falls in its right
    // corner.
    layout->setContentsMargins(0, 40, 40, 40);
    auto* strip = new WindowBorder(ZoneTop);
    layout->addWidget(strip);
    auto* side = new WindowBorder(ZoneLeft);
    // At this height y 50 is plain edge and y 95 lies in the bottom corner, which begins at 87.
    side->setFixedHeight(100);
    layout->addWidget(side);
    window.resize(240, 240);
    window.move(400, 300);
    ASSERT_TRUE(kittest::ShowExposed(window));
    // An override left over from elsewhere would be taken for the strip's own.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    const auto cursorBecomes = [](Qt::CursorShape shape) {
        return kittest::WaitFor([shape] {
            return QGuiApplication::overrideCursor() != nullptr &&
                   QGuiApplication::overrideCursor()->shape() == shape;
        });
    };
    // The order goes between edge and corner and then from one strip to the other, so each step
    // has to replace the shape before it.
    const struct {
        QWidget* strip;
        QPoint point;
        Qt::CursorShape shape;
    } moves[] = {
        {strip, {100, 1}, Qt::SizeVerCursor},   {strip, {5, 1}, Qt::SizeFDiagCursor},
        {strip, {195, 1}, Qt::SizeBDiagCursor}, {strip, {120, 1}, Qt::SizeVerCursor},
        {side, {1, 50}, Qt::SizeHorCursor},     {side, {1, 95}, Qt::SizeBDiagCursor},
    };
    for (const auto& m : moves) {
        ASSERT_TRUE(kittest::HoverOver(*m.strip, m.point));
        EXPECT_TRUE(cursorBecomes(m.shape)) << m.point.x() << "," << m.point.y();
    }
    // Leaving takes the one override away: none was stacked on the way.
    ASSERT_TRUE(kittest::MoveOff(*side));
    // Qt keeps override cursors on a stack: one pushed for each of the six moves would leave five
    // after a single restore, and this would never become null.
    EXPECT_TRUE(kittest::WaitFor([] { return QGuiApplication::overrideCursor() == nullptr; }));
}

TEST(WindowBorder, ADragResizesFromItsZoneAndNeverBelowTheMinimum) {
    const QPoint start(100, 100);
    const QSize size(400, 300);
    const QSize minimum(200, 150);
    // An edge refuses a drag that reaches the minimum, while a corner clamps: -300 by -300 on the
    // bottom right would give 100 by 0 and ends at 200 by 150.
    const struct {
        int zone;
        QPoint delta;
        // Where the window stands now, which may differ from start once a drag is under way.
        QPoint current;
        // Empty means the drag is ignored and the window keeps its geometry.
        std::optional<QRect> geometry;
    } cases[] = {
        {ZoneTop, {0, -50}, start, QRect(100, 50, 400, 350)},
        {ZoneTop, {0, 149}, start, QRect(100, 249, 400, 151)},
        {ZoneTop, {0, 150}, start, std::nullopt}, // would reach the minimum: ignored
        {ZoneRight, {30, 0}, start, QRect(100, 100, 430, 300)},
        {ZoneRight, {-200, 0}, start, std::nullopt},
        {ZoneBottom, {0, 20}, start, QRect(100, 100, 400, 320)},
        {ZoneLeft, {-20, 0}, start, QRect(80, 100, 420, 300)},
        {ZoneLeft, {200, 0}, start, std::nullopt},
        {ZoneBottomRight, {-300, -300}, start, QRect(100, 100, 200, 150)},
        // Corners clamp, and a clamped moving side stays where the window is now.
        {ZoneTopLeft, {300, 300}, {150, 120}, QRect(150, 120, 200, 150)},
        {ZoneTopLeft, {-10, -20}, start, QRect(90, 80, 410, 320)},
        {ZoneTopRight, {10, 200}, {100, 130}, QRect(100, 130, 410, 150)},
        {ZoneBottomLeft, {250, 10}, {140, 100}, QRect(140, 100, 200, 310)},
        {ZoneNone, {10, 10}, start, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResizedGeometry(c.zone, start, size, c.delta, minimum, c.current), c.geometry)
            << c.zone << " by " << c.delta.x() << "," << c.delta.y();
}

// Tool buttons, their rich tooltip and the panel tools row, driven on a real window: sizes and
// padding sheets, painting of every face, the value they report, their menus and actions.

#include "WidgetTestSupport.h"

#include <kit/AbstractControl.h>
#include <kit/CustomTooltip.h>
#include <kit/Menu.h>
#include <kit/PanelToolsWidget.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>

#include <cmath>

using namespace oxel::ui::common;
using kittest::Grey;
using kittest::GreyGradientAt;
using kittest::PixelIs;

namespace {

// Puts real buttons, tooltips and a tools panel on the screen and compares geometry, single pixels
// and signals with fixed expectations. The paint tests place a button on a window filled with this
// colour, wait until it is exposed and read one point, so a face without a fill shows up as this
// colour. The behaviour tests send mouse events or trigger actions and count what signal spies
// recorded. Tooltips are found by searching the application's top-level windows, so one left open
// by an earlier step would be counted by the next.
const QColor kBackground = kittest::BackgroundWindow::kColor;

// One flat colour, so a single pixel tells which picture was drawn. The default of 16 equals the
// icon size a plain button uses, so the picture is not scaled there.
QPixmap Solid(const QColor& color, int size = 16) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

// The button on a window of a known colour.
struct Host : kittest::BackgroundWindow {
    explicit Host(QWidget* button, const QSize& size = QSize(120, 60)) : BackgroundWindow(size) {
        Add(button);
    }
};

// The grey after a white line of the given alpha has been painted on it. Reading only red is
// enough, because grey and white both have three equal channels and so does their mix.
int OverWhite(int grey, int alpha) {
    return kittest::Over(Grey(grey), QColor(255, 255, 255, alpha)).red();
}

// Returns a list of its own, so a caller can close the tooltips while walking through it. A
// tooltip that was closed but not deleted yet is no longer visible and is left out.
QList<CustomTooltip*> OpenTooltips() {
    QList<CustomTooltip*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tooltip = qobject_cast<CustomTooltip*>(widget); tooltip != nullptr && tooltip->isVisible())
            open.append(tooltip);
    return open;
}

} // namespace

// The bare face is 23 by 23 and each drawn side adds one pixel. Sides 1 and 2 widen it and sides 4
// and 8 heighten it, so 1 | 2 gives 25 by 23. The padding moves the icon by the same pixel: side 4
// raises the top padding from 1 to 2, and side 1 raises the left padding from 0 to 1.
TEST(ToolButton, SizesAndPaddingFollowTheDrawnSides) {
    ToolButton button(QIcon(Solid(Qt::red)), 0);
    EXPECT_EQ(button.size(), QSize(25, 25));
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    EXPECT_EQ(button.styleSheet(), "padding: 2px 0px 0px 1px;");
    EXPECT_EQ(button.BorderSides(), 15);
    const struct {
        int sides;
        QSize size;
        const char* sheet;
    } cases[] = {
        {1 | 2, {25, 23}, "padding: 1px 0px 0px 1px;"},
        {0, {23, 23}, "padding: 1px 0px 0px 0px;"},
        {4 | 8, {23, 25}, "padding: 2px 0px 0px 0px;"},
        {15, {25, 25}, "padding: 2px 0px 0px 1px;"},
    };
    // One button goes through all the cases, so size and sheet must be worked out afresh from the
    // new sides. Adding to the previous result would fail at the second case, which goes from 25
    // by 23 back to 23 by 23.
    for (const auto& c : cases) {
        button.SetBorderSides(c.sides);
        EXPECT_EQ(button.size(), c.size) << c.sides;
        EXPECT_EQ(button.styleSheet(), c.sheet) << c.sides;
        EXPECT_EQ(button.BorderSides(), c.sides);
    }

    // Made with a size, the button has no padding sheet and gets none.
    ToolButton sized(QIcon(Solid(Qt::red)), 0, QSize(30, 22), 1 | 2, BorderGreyColor());
    EXPECT_EQ(sized.size(), QSize(30, 22));
    EXPECT_EQ(sized.styleSheet(), "");
    sized.SetBorderSides(0);
    EXPECT_EQ(sized.styleSheet(), "");

    // Sized by its icon, whatever the sides asked.
    ToolButton byIcon(QIcon(Solid(Qt::red, 20)), ToolButton::SizedByIcon);
    EXPECT_EQ(byIcon.size(), QSize(20, 20));
    EXPECT_EQ(byIcon.iconSize(), QSize(20, 20));
    EXPECT_EQ(byIcon.styleSheet(), "");
    // The request is dropped as a whole: besides the size, the reported sides stay at 15 and do
    // not become 0.
    byIcon.SetBorderSides(0);
    EXPECT_EQ(byIcon.size(), QSize(20, 20));
    EXPECT_EQ(byIcon.BorderSides(), 15);
}

// Each case reads one pixel of one face. Rows are counted from the top of the button, and the
// gradient is evaluated for the row and height in question: row 12 of 25 with all sides drawn, row
// 11 of 23 without any.
TEST(ToolButton, FacesArePaintedForEveryStateAndOption) {
    const struct {
        const char* name;
        int flags;
        int sides;
        bool checked;
        bool enabled;
        QPoint point;
        QColor expected;
        // Flat colours must match exactly. Cases that expect a gradient, or a white line blended
        // onto one, allow 2 levels for rounding.
        int tolerance;
    } cases[] = {
        {"raised centre", 0, 15, false, true, {12, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"raised edge", 0, 15, false, true, {0, 12}, BorderGreyColor(), 0},
        {"raised inner line",
         0,
         15,
         false,
         true,
         {1, 12},
         Grey(OverWhite(GreyGradientAt(89, 76, 12, 25), 38)),
         2},
        {"checked centre",
         ToolButton::Checkable,
         15,
         true,
         true,
         {12, 12},
         Grey(GreyGradientAt(57, 68, 12, 25)),
         2},
        {"checked first shadow line", ToolButton::Checkable, 15, true, true, {12, 1}, Grey(43), 0},
        {"checked second shadow line", ToolButton::Checkable, 15, true, true, {12, 2}, Grey(53), 0},
        {"checked edge", ToolButton::Checkable, 15, true, true, {0, 12}, BorderGreyColor(), 0},
        {"solid", ToolButton::SolidColors, 15, false, true, {12, 12}, Grey(70), 0},
        {"solid checked",
         ToolButton::SolidColors | ToolButton::Checkable,
         15,
         true,
         true,
         {12, 12},
         Grey(70),
         0},
        {"solid checked shadow",
         ToolButton::SolidColors | ToolButton::Checkable,
         15,
         true,
         true,
         {12, 1},
         Grey(43),
         0},
        {"solid disabled", ToolButton::SolidColors, 15, false, false, {12, 12}, Grey(72), 0},
        {"disabled centre", 0, 15, false, false, {12, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"disabled has no inner line", 0, 15, false, false, {1, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"outline only: edge", ToolButton::OutlineOnly, 15, false, true, {0, 12}, BorderGreyColor(), 0},
        {"outline only: no fill", ToolButton::OutlineOnly, 15, false, true, {12, 12}, kBackground, 0},
        {"no background", ToolButton::NoBackground, 15, false, true, {0, 12}, kBackground, 0},
        {"no background centre", ToolButton::NoBackground, 15, false, true, {12, 12}, kBackground, 0},
        {"no background with outline",
         ToolButton::NoBackground | ToolButton::OutlineOnly,
         15,
         false,
         true,
         {0, 12},
         BorderGreyColor(),
         0},
        // Without sides the edge lies outside the button and the inner line on its first pixel.
        {"no sides", 0, 0, false, true, {0, 11}, Grey(OverWhite(GreyGradientAt(89, 76, 11, 23), 38)), 2},
    };
    for (const auto& c : cases) {
        auto* button = new ToolButton(QIcon(), c.flags);
        button->SetBorderSides(c.sides);
        // setChecked() does nothing on a button that is not checkable, so a case with checked set
        // must also carry the Checkable flag, or it would quietly test the raised face.
        button->setChecked(c.checked);
        button->setEnabled(c.enabled);
        Host host(button);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        // The picture comes from the host and not from the button alone, because the cases without
        // a fill expect the colour of the window behind the button.
        EXPECT_TRUE(PixelIs(host.Picture(button), c.point, c.expected, c.tolerance,
                            std::string("tool button ") + c.name));
    }
}

// Each mode and state of the icon has its own colour, so the centre pixel names the picture that
// was chosen. Checked gives green, hover on top of that yellow, unchecking under the mouse blue,
// and disabling grey.
TEST(ToolButton, TheFacePictureFollowsHoverCheckAndEnabledState) {
    QIcon icon;
    icon.addPixmap(Solid(QColor(255, 0, 0)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(Solid(QColor(0, 255, 0)), QIcon::Normal, QIcon::On);
    icon.addPixmap(Solid(QColor(0, 0, 255)), QIcon::Active, QIcon::Off);
    icon.addPixmap(Solid(QColor(255, 255, 0)), QIcon::Active, QIcon::On);
    icon.addPixmap(Solid(QColor(128, 128, 128)), QIcon::Disabled, QIcon::Off);
    auto* button = new ToolButton(icon, ToolButton::Checkable);
    Host host(button);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The middle of the icon. The two face checks further down use (12, 1) and (3, 12) instead: a
    // 16 pixel icon in a 25 pixel button leaves about 4 pixels free on each side, so those points
    // lie beside the picture.
    const QPoint centre(13, 13);
    EXPECT_TRUE(PixelIs(kittest::Grab(*button), centre, QColor(255, 0, 0), 0, "face normal"));
    button->setChecked(true);
    EXPECT_TRUE(PixelIs(kittest::Grab(*button), centre, QColor(0, 255, 0), 0, "face checked"));
    ASSERT_TRUE(kittest::HoverOver(*button, QPoint(3, 3)));
    EXPECT_TRUE(
        PixelIs(kittest::Grab(*button), centre, QColor(255, 255, 0), 0, "face checked under the mouse"));
    EXPECT_TRUE(
        PixelIs(kittest::Grab(*button), {12, 1}, Grey(43), 0, "checked under the mouse stays pressed"));
    // The pointer has not moved since the hover, so the button is still under the mouse here.
    // Unchecking before the button is disabled also matters: the icon has a disabled picture for
    // the off state only.
    button->setChecked(false);
    EXPECT_TRUE(PixelIs(kittest::Grab(*button), centre, QColor(0, 0, 255), 0, "face under the mouse"));
    EXPECT_TRUE(
        PixelIs(kittest::Grab(*button), {3, 12}, Grey(GreyGradientAt(106, 95, 12, 25)), 2, "hovered face"));
    button->setEnabled(false);
    EXPECT_TRUE(PixelIs(kittest::Grab(*button), centre, QColor(128, 128, 128), 0, "face disabled"));
}

// Traced over two clicks: the first turns the button on, giving value 1 and committed 0; the
// second turns it off, giving value 0 and committed 1. The committed value is thus what an undo
// step would need as the old value.
TEST(ToolButton, ACheckableButtonReportsItsStateAsValueAndTheStateBeforeTheClickAsCommitted) {
    auto* button = new ToolButton(QIcon(), ToolButton::Checkable);
    Host host(button);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    AbstractControl* control = qobject_cast<AbstractControl*>(button);
    // The cast gives null if the button does not offer the control interface to Qt's meta-object
    // system, and the test has to stop before the pointer is used.
    ASSERT_NE(control, nullptr);
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(control->Value(), QVariant(1.0));
    // The type is checked separately because QVariant compares numbers across types: a bool true
    // would also equal 1.0 in the line above.
    EXPECT_EQ(control->Value().typeId(), QMetaType::Double);
    EXPECT_EQ(control->CommittedValue(), QVariant(0.0));
    // The field name makes no difference for a button, which has just one value to report.
    EXPECT_EQ(control->Value("any field"), QVariant(1.0));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(control->Value(), QVariant(0.0));
    EXPECT_EQ(control->CommittedValue(), QVariant(1.0));
    ASSERT_EQ(clicked.count(), 2);

    // A value from the model checks it without a click.
    control->SetValue(QVariant(1.0));
    EXPECT_TRUE(button->isChecked());
    // A bool is accepted as well as the double that Value() returns. Neither call raises the click
    // count, since checking a button from code emits toggled() but not clicked().
    control->SetValue(QVariant(false));
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(clicked.count(), 2);
}

// The same two choices run with and without KeepIcon. The signal must carry the id either way;
// only the picture on the button differs, and it stays white when the flag is set.
TEST(ToolButton, MenuChoicesEmitTheirIdAndShowTheChosenIcon) {
    for (const bool keepIcon : {false, true}) {
        ToolButton button(QIcon(Solid(Qt::white)), keepIcon ? ToolButton::KeepIcon : 0);
        QActionGroup group(&button);
        group.setExclusive(true);
        QAction* red = button.AddMenuAction(QIcon(Solid(Qt::red)), "Red", 1);
        QAction* blue = button.AddMenuAction(QIcon(Solid(Qt::blue)), "Blue", 2);
        for (QAction* action : {red, blue}) {
            action->setCheckable(true);
            group.addAction(action);
        }
        EXPECT_EQ(button.menu(), button.GetMenu());
        EXPECT_EQ(button.GetMenu()->actions().size(), 2);
        QSignalSpy chosen(&button, &ToolButton::MenuActionTriggered);
        blue->trigger();
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
        const QColor shown = button.icon().pixmap(16).toImage().pixelColor(8, 8);
        EXPECT_EQ(shown, keepIcon ? QColor(Qt::white) : QColor(Qt::blue)) << "keep icon " << keepIcon;
        red->trigger();
        EXPECT_EQ(button.icon().pixmap(16).toImage().pixelColor(8, 8),
                  keepIcon ? QColor(Qt::white) : QColor(Qt::red));
    }

    // The data an action already carries wins over the id; data that is no number emits nothing
    // but still shows the action's icon.
    ToolButton button(QIcon(Solid(Qt::white)), ToolButton::LargeMenu);
    EXPECT_EQ(button.GetMenu()->objectName(), "LargeMenu");
    QSignalSpy chosen(&button, &ToolButton::MenuActionTriggered);
    // This action and the later ones live on the stack and are destroyed before the button, which
    // was declared first. A QAction takes itself out of its menus when it is destroyed, so the
    // menu keeps no dangling entry.
    QAction carrying(QIcon(Solid(Qt::green)), "Carrying");
    carrying.setData(3);
    button.AddMenuAction(&carrying, 7);
    carrying.trigger();
    QAction named(QIcon(Solid(Qt::yellow)), "Named");
    named.setData("not a number");
    button.AddMenuAction(&named, 8);
    named.trigger();
    // Two actions were triggered but one signal arrived: the first reports its own 3 and not the 7
    // passed in, the second has text as data and stays silent.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 3);
    EXPECT_EQ(button.icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::yellow));

    // The receiver forms connect the action to the receiver's slot, with its shortcut.
    QAction target("Target");
    // isChecked() is false for an action that is not checkable, so without this the toggles below
    // could not be observed. The action made first switches the target on, and the given one
    // switches it off again.
    target.setCheckable(true);
    QAction* made = button.AddMenuAction(QIcon(), "Made", &target, SLOT(toggle()), QKeySequence("Ctrl+K"));
    EXPECT_EQ(made->shortcut(), QKeySequence("Ctrl+K"));
    made->trigger();
    EXPECT_TRUE(target.isChecked());
    QAction given("Given");
    button.AddMenuAction(&given, &target, SLOT(toggle()), QKeySequence("Ctrl+J"));
    given.trigger();
    EXPECT_FALSE(target.isChecked());
    // The four are the carrying, named, made and given actions. The target is only a receiver and
    // does not enter the menu.
    EXPECT_EQ(button.GetMenu()->actions().size(), 4);
}

TEST(ToolButton, ItMirrorsAnActionAndFollowsItsChanges) {
    // Declared before the host, so the action outlives the window that the button stands on.
    QAction action(QIcon(Solid(Qt::red)), "Snapping");
    action.setCheckable(true);
    action.setChecked(true);
    action.setToolTip("Snapping (S)");
    auto* button = new ToolButton(&action, ToolButton::Checkable, 4 | 2, BorderGreyColor());
    // Later changes reach the button through this connection, which the test makes itself. The
    // state at construction is copied without it.
    QObject::connect(&action, &QAction::changed, button, &ToolButton::SlotActionChanged);
    Host host(button);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->toolTip(), "Snapping (S)");
    EXPECT_EQ(button->size(), QSize(24, 24));
    EXPECT_EQ(button->styleSheet(), "padding: 2px 0px 0px 0px;");

    QSignalSpy triggered(&action, &QAction::triggered);
    // One click must toggle the action exactly once. The action goes from checked to unchecked and
    // the button has to end up the same; if both sides toggled in answer to each other, the states
    // would drift apart or the count would exceed 1.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(button->isChecked());
    action.setChecked(true);
    EXPECT_TRUE(button->isChecked());

    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    action.setIcon(QIcon(Solid(Qt::blue)));
    EXPECT_EQ(button->icon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    action.setVisible(false);
    // isVisibleTo() asks whether the button would show when the window does, so the result depends
    // on the button's own hidden state and not on the window's.
    EXPECT_FALSE(button->isVisibleTo(&host.window));
}

TEST(ToolButton, HoveringOpensOneRichTooltipThatAnyClickCloses) {
    auto* button = new ToolButton(QIcon(), 0);
    auto* other = new QPushButton("Other");
    Host host(button, QSize(200, 60));
    // The second button gets its parent before the window is shown. A child added to a window
    // already on the screen stays hidden until it is shown by itself, and could not be clicked.
    other->setParent(&host.window);
    other->move(100, 10);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const auto closeAll = [&] {
        for (CustomTooltip* open : OpenTooltips())
            open->close();
        // A closed tooltip is deleted through a deferred event. Sending those events now removes
        // the leftovers at once instead of at some later return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)kittest::MoveOff(*button);
    };
    // Any activation change closes a tooltip: the steps run while the window stays active.
    const auto steps = [&]() -> ::testing::AssertionResult {
        closeAll();
        button->SetTooltipContent("", Solid(Qt::red));
        if (!kittest::HoverOver(*button, QPoint(5, 5)))
            return ::testing::AssertionFailure() << "no hover";
        if (!OpenTooltips().isEmpty())
            return ::testing::AssertionFailure() << "an empty text gave a tooltip";
        (void)kittest::MoveOff(*button);

        button->SetTooltipContent("Select a tool", Solid(Qt::red, 40));
        (void)kittest::HoverOver(*button, QPoint(5, 5));
        if (!kittest::WaitFor([] { return OpenTooltips().size() == 1; }))
            return ::testing::AssertionFailure()
                   << "hovering opened " << OpenTooltips().size() << " tooltips";
        // A guarded pointer, because the tooltip deletes itself after closing and the wait below
        // needs to see that happen.
        QPointer<CustomTooltip> tooltip = OpenTooltips().first();
        QSignalSpy closed(tooltip.data(), &CustomTooltip::SignalClosed);
        // A second Enter event without a Leave in between, sent directly so that it is handled
        // before the count is taken.
        QEvent enterAgain(QEvent::Enter);
        QApplication::sendEvent(button, &enterAgain);
        if (OpenTooltips().size() != 1)
            return ::testing::AssertionFailure() << "a second tooltip opened while one was open";

        QSignalSpy otherClicked(other, &QAbstractButton::clicked);
        // The click must do two things: close the tooltip and still reach the button under it. A
        // tooltip that swallowed the click would leave the second count at 0.
        QTest::mouseClick(other, Qt::LeftButton);
        if (closed.count() != 1 || otherClicked.count() != 1)
            return ::testing::AssertionFailure()
                   << "a click elsewhere closed " << closed.count() << " tooltips and clicked the target "
                   << otherClicked.count();
        if (!kittest::WaitFor([&] { return tooltip.isNull(); }))
            return ::testing::AssertionFailure() << "a closed tooltip stayed";

        (void)kittest::MoveOff(*button);
        (void)kittest::HoverOver(*button, QPoint(5, 5));
        if (!kittest::WaitFor([] { return OpenTooltips().size() == 1; }))
            return ::testing::AssertionFailure() << "the next hover opened no tooltip";
        (void)kittest::MoveOff(*button);
        if (!kittest::WaitFor([] { return OpenTooltips().isEmpty(); }))
            return ::testing::AssertionFailure() << "leaving the button left the tooltip open";
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(kittest::WhileActive(host.window, steps));
    closeAll();
}

TEST(CustomTooltip, ItsSizeIsTheWrappedTextPlusMarginsAndThePicture) {
    const QString shortText = "Crop";
    const QString longText = "Drag across the viewer to draw a mask around the part of the layer that stays "
                             "visible; hold Shift to keep the proportions.";
    const QFontMetrics metrics(NormalFont(12));
    const auto textRect = [&](const QString& text) {
        // The text wraps at 300 pixels. The height of 0 sets no limit, since boundingRect()
        // returns the space the text needs even beyond the rectangle.
        return metrics.boundingRect(QRect(0, 0, 300, 0), Qt::AlignLeft | Qt::TextWordWrap, text);
    };
    ASSERT_GT(textRect(longText).height(), textRect(shortText).height()) << "the long text wraps";
    const struct {
        // The expected size adds 20 to the text each way. With a picture the width grows by the
        // picture and a gap of 10, and the taller of text and picture sets the height: 64 wins
        // over one line, giving 84, while 8 does not.
        QString text;
        QPixmap picture;
        QSize size;
    } cases[] = {
        {shortText, QPixmap(), textRect(shortText).size() + QSize(20, 20)},
        {longText, QPixmap(), textRect(longText).size() + QSize(20, 20)},
        // A tall picture sets the height; the text moves right by the picture and 10.
        {shortText, Solid(Qt::red, 64), QSize(textRect(shortText).width() + 20 + 64 + 10, 64 + 20)},
        {longText, Solid(Qt::red, 8),
         QSize(textRect(longText).width() + 20 + 8 + 10, textRect(longText).height() + 20)},
    };
    for (const auto& c : cases) {
        // This tooltip may live on the stack because it is never closed. Closing makes a tooltip
        // delete itself, which is why the placement test below creates its tooltips with new.
        CustomTooltip tooltip(c.text, nullptr, c.picture);
        EXPECT_EQ(tooltip.size(), c.size) << c.text.toStdString();
        EXPECT_EQ(tooltip.minimumSize(), tooltip.maximumSize());
        EXPECT_TRUE(tooltip.windowFlags() & Qt::ToolTip);
    }

    // It sits beside the server's pointer: on its right, or on its left near the screen's right
    // edge. The pointer is put where no test window lies.
    const struct {
        QPoint pointer;
        bool onTheRight;
    } places[] = {{{1600, 1000}, true}, {{1910, 500}, false}};
    for (const auto& p : places) {
        QCursor::setPos(p.pointer);
        // The window system may move the pointer with a delay, and the tooltip is placed by where
        // the pointer is, so the test waits for the move to arrive.
        ASSERT_TRUE(kittest::WaitFor([&] { return QCursor::pos() == p.pointer; }));
        auto* tooltip = new CustomTooltip(shortText, nullptr, QPixmap());
        QPointer<CustomTooltip> guard(tooltip);
        tooltip->show();
        // Position and size are copied before close(), as the tooltip may not be used after it.
        const QPoint placed = tooltip->pos();
        const QSize size = tooltip->size();
        tooltip->close();
        ASSERT_TRUE(kittest::WaitFor([&] { return guard.isNull(); })) << "a closed tooltip deletes itself";
        // On the right the tooltip starts 20 pixels from the pointer. On the left its right edge
        // ends 20 pixels before it, so its width is taken off too: a width of 50 gives an offset
        // of -70. The vertical offset rounds toward zero, so a height of 35 gives -17.
        const int dx = p.onTheRight ? 20 : -20 - size.width();
        EXPECT_EQ(placed, p.pointer + QPoint(dx, -size.height() / 2)) << p.pointer.x();
    }
}

// Either the tools or the overflow button is visible, not both. ShowOverflow() returns true only
// when it changed something, which lets a caller skip a new layout when nothing moved. The width
// of 50 is two plain buttons of 25.
TEST(PanelTools, TheToolsCollapseIntoTheOverflowButtonAndBack) {
    PanelToolsWidget tools;
    tools.AddTool(new ToolButton(QIcon(), 0));
    tools.AddTool(new ToolButton(QIcon(), 0));
    EXPECT_EQ(tools.ToolsWidth(), 50);
    QMenu overflowMenu;
    tools.SetOverflowMenu(&overflowMenu);
    EXPECT_EQ(tools.OverflowButton()->menu(), &overflowMenu);
    EXPECT_EQ(tools.OverflowButton()->OptionFlags(), 0);
    EXPECT_FALSE(tools.OverflowButton()->icon().isNull());

    // The visibility checks need a shown panel: isVisible() is false for a child of a window that
    // is not shown, whatever state the child itself has.
    ASSERT_TRUE(kittest::ShowExposed(tools));
    EXPECT_FALSE(tools.OverflowButton()->isVisible());
    EXPECT_TRUE(tools.ToolsContainer()->isVisible());
    EXPECT_FALSE(tools.ShowOverflow(false)) << "already showing the tools";
    EXPECT_TRUE(tools.ShowOverflow(true));
    EXPECT_FALSE(tools.ShowOverflow(true));
    EXPECT_TRUE(tools.OverflowButton()->isVisible());
    EXPECT_FALSE(tools.ToolsContainer()->isVisible());
    EXPECT_TRUE(tools.ShowOverflow(false));
    EXPECT_FALSE(tools.OverflowButton()->isVisible());
    EXPECT_TRUE(tools.ToolsContainer()->isVisible());
}

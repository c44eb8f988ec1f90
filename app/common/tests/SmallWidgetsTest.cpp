// The small labels and buttons on a real window: the rounded label and the colour swatch icon as
// painted, the search field's hint, clear button, cursor and tool tip, the split button's halves,
// the animated thumbnail's timer and clicks, the tool button group's edges and action mirroring, and
// the link button's looks, focus and cursor, and the custom tool tip, which says once that it closed.

#include "WidgetTestSupport.h"

#include <kit/AnimatedThumbnail.h>
#include <kit/Button.h>
#include <kit/ColorSwatchIcon.h>
#include <kit/CustomTooltip.h>
#include <kit/HyperlinkButton.h>
#include <kit/Menu.h>
#include <kit/RoundedLabel.h>
#include <kit/SearchLineEdit.h>
#include <kit/SplitButton.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>

#include <kit/UiTheme.h>

#include <QAction>
#include <QActionGroup>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

using namespace oxel::ui::common;
using kittest::PixelIs;

namespace {

// Shows wherever a widget leaves a pixel unpainted, and is the base over which the expected
// translucent colours are blended.
const QColor kBehind = kittest::BackgroundWindow::kColor;

TEST(RoundedLabel, IsATranslucentPillWithSeeThroughLetters) {
    kittest::BackgroundWindow host(QSize(140, 40));
    auto* label = host.Add(new RoundedLabel(QStringLiteral("1024")));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(label->height(), 14);
    EXPECT_EQ(label->font().pixelSize(), 10);
    EXPECT_EQ(label->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(label->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(label->styleSheet(), "padding: 0px 4px 0px 4px;");

    const QImage picture = host.Picture(label);
    // White at alpha 128 moves a channel about halfway to 255: a channel of 55 would become about
    // 155.
    const QColor pill = kittest::Over(kBehind, QColor(255, 255, 255, 128));
    // Left of the text, inside the rounded corners.
    EXPECT_TRUE(PixelIs(picture, QPoint(3, 7), pill, 2, "rounded-label-pill"));
    // Both sample points lie within the 4 pixels of padding at either end, so no letter can cover
    // them.
    EXPECT_TRUE(PixelIs(picture, QPoint(label->width() - 3, 7), pill, 2, "rounded-label-pill-right"));
    EXPECT_TRUE(PixelIs(picture, QPoint(0, 0), kBehind, 2, "rounded-label-corner"));
    // The letters are holes: some pixel of the text rows shows the window itself.
    int darkest = 255;
    // The darkest pixel is sought because the smoothed edges of the letters are lighter than their
    // middles. Six columns at either end are left out, as the rounded corners show the window too
    // and would pass for a letter.
    for (int x = 6; x < label->width() - 6; ++x)
        for (int y = 3; y < 11; ++y)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    // Letters painted in a light colour, or none at all, would leave the pill as the darkest
    // value, well above the window's grey.
    EXPECT_LE(darkest, qGray(kBehind.rgb()) + 4);
}

TEST(ColorSwatchIcon, FillsAllButTheLastRowAndColumn) {
    const QIcon icon = ColorSwatchIcon(Qt::red);
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    // Converted to plain ARGB so that the transparent pixels can be compared by colour and alpha.
    // The filled square covers 0 to 14 both ways, which leaves index 15 clear on each axis.
    const QImage picture = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(PixelIs(picture, QPoint(0, 0), Qt::red, 0, "swatch-icon"));
    EXPECT_TRUE(PixelIs(picture, QPoint(14, 14), Qt::red, 0, "swatch-icon"));
    EXPECT_TRUE(PixelIs(picture, QPoint(15, 15), Qt::transparent, 0, "swatch-icon"));
    EXPECT_TRUE(PixelIs(picture, QPoint(15, 3), Qt::transparent, 0, "swatch-icon"));
    EXPECT_TRUE(PixelIs(picture, QPoint(3, 15), Qt::transparent, 0, "swatch-icon"));
}

// The second line edit is there to take the focus, since most of what the search field does
// depends on whether it has it.
struct SearchHost : kittest::BackgroundWindow {
    SearchHost() : BackgroundWindow(QSize(260, 80)) {
        field = Add(new SearchLineEdit(QStringLiteral("Search the media of this project")));
        field->resize(200, 25);
        other = Add(new QLineEdit, QPoint(10, 45));
    }
    // The event goes straight to the field and is handled before the call returns, so the result
    // does not depend on where the real pointer is.
    void Hover(const QPoint& at) {
        QHoverEvent move(QEvent::HoverMove, QPointF(at), QPointF(field->mapToGlobal(at)), QPointF(at));
        QApplication::sendEvent(field, &move);
    }
    // Whether a tool-tip request at the point is taken by the field rather than passed on.
    bool ToolTipHandled(const QPoint& at) {
        // An event starts out accepted, so false means that it was ignored on its way.
        QHelpEvent help(QEvent::ToolTip, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &help);
        return help.isAccepted();
    }
    SearchLineEdit* field;
    QLineEdit* other;
};

TEST(SearchLineEdit, ShowsTheHintUntilFocusedAndTheClearButtonAfter) {
    SearchHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(host.field->height(), 25);
    // In the 200 by 25 field the 16 pixel button ends at 196, 4 pixels short of the right edge.
    // The 25 pixel text margin below is wider than the 20 pixels from the button's left side to
    // the edge, so text stays clear of it.
    EXPECT_EQ(host.field->ClearButtonRect(), QRect(180, 5, 16, 16));
    EXPECT_EQ(host.field->textMargins(), QMargins(25, 0, 25, 0));
    EXPECT_FALSE(host.field->hasFrame());
    EXPECT_EQ(host.field->toolTip(), "Clear search text");

    const QImage clear = QImage(":/Icons/16/find_clear.png").convertToFormat(QImage::Format_ARGB32);
    // A point at the origin counts as null, so it doubles as "none found yet" and the search
    // settles on an opaque pixel elsewhere. That pixel later tells whether the button is drawn, as
    // its colour does not depend on the background.
    QPoint opaque;
    for (int y = 0; y < 16 && opaque.isNull(); ++y)
        for (int x = 0; x < 16; ++x)
            if (clear.pixelColor(x, y).alpha() == 255 && opaque.isNull())
                opaque = QPoint(x, y);
    ASSERT_FALSE(opaque.isNull());

    QImage unfocused = host.Picture(host.field);
    EXPECT_TRUE(PixelIs(unfocused, QPoint(100, 0), QColor(26, 26, 26), 0, "search-border"));
    EXPECT_FALSE(kittest::CloseTo(unfocused.pixelColor(QPoint(180, 5) + opaque), clear.pixelColor(opaque), 2))
        << "no clear button while empty and unfocused";
    // The hint is drawn in translucent black right of the text margin, and nothing left of it but
    // the magnifier.
    const QColor base = unfocused.pixelColor(150, 2);
    // Smoothed letter edges are lighter than the hint's colour, so the darkest pixel stands for
    // it. The base colour is taken from row 2, above the rows searched here.
    int darkest = 255;
    for (int x = 25; x < 120; ++x)
        for (int y = 6; y < 19; ++y)
            darkest = std::min(darkest, qGray(unfocused.pixel(x, y)));
    // Black at alpha 64 takes about a quarter off the base: 200 would become 150. Bounding the
    // value from both sides catches a hint drawn too strongly as well as one that is too faint or
    // absent.
    EXPECT_LE(darkest, qGray(kittest::Over(base, QColor(0, 0, 0, 64)).rgb()) + 3);
    EXPECT_GE(darkest, qGray(kittest::Over(base, QColor(0, 0, 0, 64)).rgb()) - 3);

    // A widget reports focus only while its window is the active one, so the focus is both set and
    // read in here.
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        host.field->setFocus(Qt::OtherFocusReason);
        return host.field->hasFocus() ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << "no focus";
    }));
    const QImage focused = host.Picture(host.field);
    EXPECT_TRUE(PixelIs(focused, QPoint(100, 0), QColor(64, 128, 255), 0, "search-focused-border"));
    EXPECT_TRUE(
        PixelIs(focused, QPoint(180, 5) + opaque, clear.pixelColor(opaque), 2, "search-clear-button"));
}

TEST(SearchLineEdit, TheClearButtonWorksOnlyOnceTheFieldHasFocus) {
    SearchHost host;
    host.field->setText(QStringLiteral("clips"));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        // The focus is first put elsewhere, so that the first click is the one that brings it to
        // the field. Both clicks hit the same point in the middle of the button, so the focus
        // alone explains their different results.
        host.other->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(host.field, Qt::LeftButton, Qt::NoModifier, QPoint(188, 12));
        if (!host.field->hasFocus())
            return ::testing::AssertionFailure() << "the press did not focus the field";
        if (host.field->text() != "clips")
            return ::testing::AssertionFailure() << "the first press cleared the text";
        QTest::mouseClick(host.field, Qt::LeftButton, Qt::NoModifier, QPoint(188, 12));
        return host.field->text().isEmpty()
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the second press kept the text";
    }));

    // Over the clear button the arrow and the tool tip; elsewhere neither.
    host.Hover(QPoint(188, 12));
    // The field still has the focus from the clicks above. The override cursor belongs to the
    // whole application and is kept on a stack, so every one set must be restored once; a leftover
    // would show as non-null in the checks below.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    EXPECT_TRUE(host.ToolTipHandled(QPoint(188, 12)));
    EXPECT_TRUE(kittest::WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Clear search text");
    host.Hover(QPoint(60, 12));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(host.ToolTipHandled(QPoint(60, 12)));
    // Qt takes a tool tip down after a short delay, so this waits instead of reading the state
    // once.
    EXPECT_TRUE(kittest::WaitFor([] { return !QToolTip::isVisible(); }));
    host.Hover(QPoint(188, 12));
    // Leaves directly from the button, without a move over the text first, so the cursor has to be
    // restored by the leave itself.
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(188, 12));
    QApplication::sendEvent(host.field, &leave);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the arrow goes with the pointer";

    // The point tried next is the same as before, so a different answer can come only from the
    // lost focus.
    host.other->setFocus(Qt::OtherFocusReason);
    host.field->clearFocus();
    EXPECT_FALSE(host.ToolTipHandled(QPoint(188, 12))) << "no tool tip while unfocused";
    host.Hover(QPoint(188, 12));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SplitButton, BothHalvesPressTogetherAndTheMenuReleasesThem) {
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* split = host.Add(new SplitButton(QStringLiteral("Import"), QPixmap(), 0));
    split->SetMenuButtonWidth(26);
    auto* action = new QAction(QStringLiteral("Folder"), split);
    split->AddMenuAction(action);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Button* main = split->MainButton();
    Button* menu = split->MenuButton();
    EXPECT_EQ(menu->width(), 26);
    // The sum is 14, which is 15 without the 1. The next check shows that the menu half starts
    // exactly where the main half ends.
    EXPECT_EQ(menu->BorderSides(), 2 | 4 | 8);
    EXPECT_EQ(menu->x(), main->x() + main->width());
    EXPECT_TRUE(menu->GetMenu()->actions().contains(action));
    QSignalSpy clicked(split, &SplitButton::SignalClicked);

    // Press and release are sent separately so that the state of both halves can be read in
    // between; a single click would show only the end state.
    QTest::mousePress(main, Qt::LeftButton);
    EXPECT_TRUE(main->isDown());
    EXPECT_TRUE(menu->isDown());
    QTest::mouseRelease(main, Qt::LeftButton);
    EXPECT_FALSE(main->isDown());
    EXPECT_FALSE(menu->isDown());
    EXPECT_EQ(clicked.count(), 1);

    // Queued before the press because a menu that runs its own event loop would hold up the press
    // until it closes. The timer then fires inside that loop, looks at the main half and closes
    // the menu. With the menu as context, the callback is dropped if the menu is destroyed first.
    QTimer::singleShot(0, menu->GetMenu(), [m = menu->GetMenu(), main] {
        EXPECT_TRUE(main->isDown()) << "the menu half pressed presses the main half";
        m->close();
    });
    QTest::mousePress(menu, Qt::LeftButton);
    // Closing the menu and releasing the halves may take a few turns of the event loop, so both
    // are polled for.
    QTRY_VERIFY(!menu->GetMenu()->isVisible());
    QTRY_VERIFY(!main->isDown());
    EXPECT_FALSE(menu->isDown());
    EXPECT_EQ(clicked.count(), 1) << "the menu half is no click of the button";
}

TEST(AnimatedThumbnail, AnimatesUntilItsPictureAndReportsALeftClickInside) {
    kittest::BackgroundWindow host(QSize(120, 100));
    auto* thumbnail = host.Add(new AnimatedThumbnail(QSize(60, 40)));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(thumbnail->size(), QSize(60, 40));
    // The timer is found by type among the thumbnail's children, so this relies on it being a
    // child object there and on no other timer coming before it.
    const QTimer* timer = thumbnail->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_TRUE(timer->isActive());
    {
        kittest::PaintCounter paints(thumbnail);
        // At 50 ms a tick, 300 ms leave room for about six repaints; asking for two allows for a
        // slow machine.
        QTest::qWait(300);
        EXPECT_GE(paints.count, 2) << "it repaints while it animates";
    }
    // The picture has the thumbnail's own size, so the pixel checked in the middle is green with
    // no scaling involved.
    QPixmap picture(60, 40);
    picture.fill(Qt::green);
    thumbnail->SetStaticPixmap(picture);
    EXPECT_FALSE(timer->isActive());
    {
        kittest::PaintCounter paints(thumbnail);
        QTest::qWait(300);
        EXPECT_LE(paints.count, 1) << "at most the one repaint it asked for";
    }
    EXPECT_TRUE(PixelIs(host.Picture(thumbnail), QPoint(30, 20), Qt::green, 0, "thumbnail-picture"));

    QSignalSpy clicked(thumbnail, &AnimatedThumbnail::SignalClicked);
    QTest::mouseClick(thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mousePress(thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    // The thumbnail is 60 pixels wide, so x = 90 lies outside it although the event is still
    // delivered to it.
    QTest::mouseRelease(thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(90, 20));
    EXPECT_EQ(clicked.count(), 1) << "released outside";
    QTest::mouseClick(thumbnail, Qt::RightButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicked.count(), 1) << "a right click";
    // This follows a press released outside and a right click, so it also shows that neither
    // leaves a pressed state behind to complete a click.
    QTest::mouseRelease(thumbnail, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicked.count(), 1) << "a release without its press";
}

// The owner holds the group and the group holds the actions; an action created with a group as its
// parent joins that group by itself. The group is not exclusive, so several actions can be checked
// at once. The icon colour uses 40 * i, which stays a valid channel for up to seven actions.
QActionGroup* Actions(QObject* owner, int count, bool checkable) {
    auto* group = new QActionGroup(owner);
    group->setExclusive(false);
    for (int i = 0; i < count; ++i) {
        QPixmap face(16, 16);
        face.fill(QColor(40 * i, 100, 200));
        auto* action = new QAction(QIcon(face), QStringLiteral("Mode %1").arg(i), group);
        action->setToolTip(QStringLiteral("Tip %1").arg(i));
        action->setCheckable(checkable);
    }
    return group;
}

TEST(ToolButtonGroup, SharesTheEdgesOfGaplessNeighbours) {
    // The sides a button draws make it 23 pixels plus one for each of the two in that direction.
    const struct {
        const char* name;
        int orientation;
        int sides;
        int spacing;
        // A hidden first action still gets a button. The one after it then loses a side as well,
        // as if it were the first in the row: 2, 2, 3 instead of 2, 3, 3.
        bool firstHidden;
        // Without a gap the first button of a row keeps 2 of 1 | 2 and is 23 + 1 = 24 wide; with a
        // gap it keeps both and is 25. In the column the first has 11, which is 15 without the 4,
        // so it is 25 wide but 24 high.
        std::vector<int> buttonSides;
        std::vector<QSize> sizes;
    } cases[] = {
        {"row without gaps", Qt::Horizontal, 1 | 2, 0, false, {2, 3, 3}, {{24, 23}, {25, 23}, {25, 23}}},
        {"row with gaps", Qt::Horizontal, 1 | 2, 2, false, {3, 3, 3}, {{25, 23}, {25, 23}, {25, 23}}},
        {"first action hidden", Qt::Horizontal, 1 | 2, 0, true, {2, 2, 3}, {{24, 23}, {24, 23}, {25, 23}}},
        {"column without gaps",
         Qt::Vertical,
         15,
         0,
         false,
         {1 | 2 | 8, 15, 15},
         {{25, 24}, {25, 25}, {25, 25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner is declared before the group, so the group is destroyed first and takes itself
        // off its parent. The other way round the owner would delete an object that lives on the
        // stack.
        QWidget owner;
        ToolButtonGroup group(c.orientation, c.sides, true, c.spacing, &owner);
        QActionGroup* actions = Actions(&owner, 3, true);
        // Hidden before the actions are added, so that the visibility is already settled when the
        // buttons receive their sides.
        if (c.firstHidden)
            actions->actions().at(0)->setVisible(false);
        group.AddActions(actions);
        const QList<ToolButton*> buttons = group.Buttons();
        ASSERT_EQ(buttons.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(buttons.at(i)->size(), c.sizes.at(i)) << i;
            EXPECT_EQ(buttons.at(i)->BorderSides(), c.buttonSides.at(i)) << i;
            EXPECT_EQ(buttons.at(i)->toolTip(), QStringLiteral("Tip %1").arg(i));
            EXPECT_TRUE(buttons.at(i)->autoExclusive());
            EXPECT_TRUE(buttons.at(i)->OptionFlags() & ToolButton::KeepIcon);
        }
        EXPECT_EQ(group.layout()->spacing(), c.spacing);
    }
}

TEST(ToolButtonGroup, ButtonsFollowTheirActionsAndTriggerThem) {
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* group = host.Add(new ToolButtonGroup(Qt::Horizontal, 15, false, 0));
    QActionGroup* actions = Actions(group, 2, true);
    // Joins the group as its third action through its parent, and is not checkable because that is
    // the default for an action.
    auto* plain = new QAction(QStringLiteral("Plain"), actions);
    group->AddActions(actions);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QList<ToolButton*> buttons = group->Buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_FALSE(buttons.at(0)->autoExclusive());
    EXPECT_FALSE(buttons.at(2)->isCheckable()) << "an action that cannot be checked";

    // The click runs from the button to its action and the checked state comes back to the button.
    // One trigger in total shows that this way back does not trigger the action again.
    QSignalSpy triggered(actions->actions().at(1), &QAction::triggered);
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(actions->actions().at(1)->isChecked());
    EXPECT_TRUE(buttons.at(1)->isChecked());

    // Toggling changes the checked state without a trigger, so the button has to follow the
    // action's state and not its trigger.
    actions->actions().at(0)->toggle();
    EXPECT_TRUE(buttons.at(0)->isChecked()) << "toggled elsewhere, as by a shortcut";
    actions->actions().at(0)->setEnabled(false);
    EXPECT_FALSE(buttons.at(0)->isEnabled());
    plain->setVisible(false);
    EXPECT_FALSE(buttons.at(2)->isVisible());

    // Buttons 0 and 1 are both checked at this point. Qt refuses to uncheck the checked button of
    // an auto-exclusive set, so clearing them all depends on how that flag is switched. Afterwards
    // it is on, although the group was constructed with false.
    group->UncheckAll();
    for (ToolButton* button : buttons) {
        EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(button->autoExclusive()) << "even in a group made not exclusive";
    }
}

struct LinkHost : kittest::BackgroundWindow {
    LinkHost() : BackgroundWindow(QSize(260, 80)) {
        // The icon is empty, so the brightness measured comes from the text alone.
        link = Add(new HyperlinkButton(QIcon(), QStringLiteral("Open the export screen")));
        link->adjustSize();
        // Created after the link and last in the window, so a Tab from here wraps round to the
        // link.
        other = Add(new QPushButton(QStringLiteral("x")), QPoint(10, 50));
    }
    // The brightest grey of the text.
    int Brightest() { return kittest::Brightest(Picture(link)); }
    HyperlinkButton* link;
    QPushButton* other;
};

TEST(HyperlinkButton, TextBrightnessAndUnderlineFollowTheState) {
    LinkHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(host.link->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    const int behind = qGray(kBehind.rgb());
    // The grey that white text of this alpha gives over the window. For a window grey of 55, alpha
    // 128 gives about 155 and alpha 64 about 105, far enough apart for the tolerance of 6.
    const auto level = [&](int alpha) {
        return qGray(kittest::Over(kBehind, QColor(255, 255, 255, alpha)).rgb());
    };

    EXPECT_NEAR(host.Brightest(), level(128), 6) << "idle";
    EXPECT_FALSE(host.link->font().underline());
    ASSERT_TRUE(kittest::HoverOver(*host.link, host.link->rect().center()));
    // A repaint is done before the call returns, unlike an update, so the picture and the font
    // read next belong to the new state.
    host.link->repaint();
    EXPECT_NEAR(host.Brightest(), 255, 6) << "under the mouse";
    EXPECT_TRUE(host.link->font().underline());

    // The pointer is still over the link here, so this shows that being disabled outweighs the
    // hover look.
    host.link->setEnabled(false);
    host.link->repaint();
    EXPECT_NEAR(host.Brightest(), level(64), 6) << "disabled, even under the mouse";
    EXPECT_FALSE(host.link->font().underline());
    EXPECT_GT(host.Brightest(), behind);

    host.link->setEnabled(true);
    // The pointer is taken away first; otherwise the underline could come from the hover and would
    // say nothing about the checked state.
    ASSERT_TRUE(kittest::MoveOff(*host.link));
    host.link->setCheckable(true);
    host.link->setChecked(true);
    host.link->repaint();
    EXPECT_TRUE(host.link->font().underline()) << "on";
}

TEST(HyperlinkButton, ShowsNoFocusFrameAndAHandOnlyWhileThePointerIsOverIt) {
    LinkHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QImage before = host.Picture(host.link);
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        host.other->setFocus(Qt::OtherFocusReason);
        // The focus arrives by a real Tab because many styles draw a focus frame only after
        // keyboard navigation; focus set from code might show none anyway.
        QTest::keyClick(host.other, Qt::Key_Tab);
        return host.link->hasFocus() ? ::testing::AssertionSuccess()
                                     : ::testing::AssertionFailure() << "Tab did not reach the link";
    }));
    EXPECT_EQ(host.Picture(host.link), before) << "keyboard focus draws nothing";

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(host.link->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(host.link, &enter);
    // Qt sets this attribute when a widget gets a cursor of its own and clears it when that is
    // unset. It tells the link's own hand from a shape inherited from the parent, which the shape
    // alone cannot.
    EXPECT_TRUE(host.link->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(host.link->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(host.link, &leave);
    EXPECT_FALSE(host.link->testAttribute(Qt::WA_SetCursor));

    QApplication::sendEvent(host.link, &enter);
    // No leave event is sent this time, so the click itself has to remove the cursor.
    QTest::mouseClick(host.link, Qt::LeftButton);
    EXPECT_FALSE(host.link->testAttribute(Qt::WA_SetCursor)) << "a click takes the hand away";
}

TEST(CustomTooltip, ClosingTwiceSignalsOnce) {
    // The guarded pointer turns null once the tip is destroyed, which lets the end of the test see
    // that the tip deletes itself after closing.
    QPointer<CustomTooltip> tip = new CustomTooltip(QStringLiteral("tip"), nullptr, QPixmap());
    QSignalSpy closed(tip.data(), &CustomTooltip::SignalClosed);
    tip->show();
    QTRY_VERIFY(tip->isVisible());
    tip->close();
    // The tip must still exist for this call, so its deletion cannot happen inside the first
    // close. It comes later, with the events processed while the last check waits.
    tip->close();
    EXPECT_EQ(closed.size(), 1);
    QTRY_VERIFY(tip.isNull());
}

} // namespace

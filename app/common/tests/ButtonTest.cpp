// Text buttons, screen tabs and file-menu check boxes on real windows: sizes, eliding, candidate
// texts, menus, painting of every face, tab exclusivity and the check box's pictures.

#include "WidgetTestSupport.h"

#include <kit/Button.h>
#include <kit/FileMenuCheckBox.h>
#include <kit/Label.h>
#include <kit/Menu.h>
#include <kit/ScreenTab.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QAction>
#include <QLayout>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

using namespace oxel::ui::common;
using kittest::Brightest;
using kittest::Grey;
using kittest::GreyGradientAt;
using kittest::Over;
using kittest::PixelIs;

namespace {

// The host window's own colour, and so the base for every see-through face. A translucent button's
// edge is expected as white laid over this colour with Over, while a face that paints nothing must
// show it exactly, with a tolerance of 0.
const QColor kBackground = kittest::BackgroundWindow::kColor;
using Host = kittest::BackgroundWindow;

// A new QPixmap holds undefined pixels until it is filled, so the fill has to come before the
// picture is used. One flat colour lets a test read any pixel and know what it should be.
QPixmap Solid(const QColor& color, int width = 16, int height = 16) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// Runs the grey gradient once per channel, because GreyGradientAt takes a single pair of levels.
// For the green button, row 12 of 25 is worked out from 76 to 66 for red, 113 to 97 for green and
// 1 to 1 for blue.
QColor GradientColorAt(const QColor& top, const QColor& bottom, int y, int h) {
    return QColor(GreyGradientAt(top.red(), bottom.red(), y, h),
                  GreyGradientAt(top.green(), bottom.green(), y, h),
                  GreyGradientAt(top.blue(), bottom.blue(), y, h));
}

} // namespace

// Heights depend on which border sides are drawn. With side 8 alone a button is one pixel shorter,
// 24 or 35. Without side 8 as well it loses one more on a normal button, giving 23, but two more
// on a large one, giving 33.
TEST(Button, HeightsFontsAndPoliciesFollowTheOptionsAndSides) {
    const struct {
        int flags;
        int height;
        int withoutTopAndBottom;
        int fontSize;
        QSizePolicy::Policy policy;
    } cases[] = {
        {0, 25, 23, 12, QSizePolicy::Maximum},
        {Button::Large, 36, 33, 14, QSizePolicy::Maximum},
        {Button::Expanding, 25, 23, 12, QSizePolicy::Preferred},
    };
    for (const auto& c : cases) {
        Button button("Export", QPixmap(), c.flags);
        EXPECT_EQ(button.height(), c.height) << c.flags;
        EXPECT_EQ(button.font(), oxel::ui::HeadingFont(c.fontSize)) << c.flags;
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), c.policy) << c.flags;
        EXPECT_EQ(button.sizePolicy().verticalPolicy(), c.policy) << c.flags;
        button.SetBorderSides(1 | 2);
        EXPECT_EQ(button.height(), c.withoutTopAndBottom) << c.flags;
        EXPECT_EQ(button.BorderSides(), 1 | 2);
        // The button was already shortened to 23 or 33 by the call before, so this one must grow
        // it back to 24 or 35. That works only if the height is worked out from the sides each
        // time and not taken off the current height.
        button.SetBorderSides(8);
        EXPECT_EQ(button.height(), c.height - 1) << c.flags;
    }
    // An explicit height beats the one that goes with the options: Large alone would give 36, yet
    // the button must be 29. The sides passed here must also come back unchanged from BorderSides.
    Button given("New Layer", QPixmap(), Button::Large | Button::KeepText, 29, 1 | 4, BorderGreyColor());
    EXPECT_EQ(given.height(), 29);
    EXPECT_EQ(given.BorderSides(), 1 | 4);
    EXPECT_EQ(given.styleSheet(), "") << "the caller's sheets";
}

// The picture is 24 by 24 in both buttons, so the difference in icon size comes from the option
// alone: a plain button shows it at 16 by 16, a large one at the picture's own size.
TEST(Button, APictureGetsAFaintDisabledTwinAndItsSizeOnlyOnLargeButtons) {
    const QPixmap picture = Solid(Qt::red, 24, 24);
    Button plain("Open", picture, 0);
    Button large("Open", picture, Button::Large);
    EXPECT_EQ(plain.iconSize(), QSize(16, 16));
    EXPECT_EQ(large.iconSize(), QSize(24, 24));
    // The picture is opaque and of one colour, so the middle pixel shows the fade and nothing
    // else. The expected alpha of 64 is about a quarter of 255, with one step allowed for
    // rounding. The normal picture must stay untouched.
    const QImage disabled = large.icon().pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    EXPECT_NEAR(disabled.pixelColor(12, 12).alpha(), 64, 1);
    EXPECT_EQ(large.icon().pixmap(QSize(24, 24)).toImage().pixelColor(12, 12), QColor(Qt::red));
    Button none("Open", QPixmap(), 0);
    EXPECT_TRUE(none.icon().isNull());
}

TEST(Button, TextThatDoesNotFitIsCutAtTheEndUnlessItMustStayWhole) {
    const QString text = "Export the whole sequence";
    for (const bool neverElide : {false, true}) {
        Host host;
        auto* button = host.Add(new Button(text, QPixmap(), neverElide ? Button::NeverElide : 0));
        button->setFixedWidth(90);
        // Qt holds back a hidden widget's resize event until it is shown, so the shown text is
        // read only once the window is up and the button has really been given its 90 pixels.
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        if (neverElide) {
            EXPECT_EQ(button->DisplayText(), text);
        } else {
            const QString shown = button->DisplayText();
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith("Ex")) << shown.toStdString();
            // The cut text must leave more than 30 of the 90 pixels free, so it has to be measured
            // against the room inside the button and not against its full width.
            EXPECT_LT(button->fontMetrics().horizontalAdvance(shown), 90 - 30);
        }
        // The hint has to come from the whole text even while a cut one is shown. If it followed
        // the cut text, a button that was once narrow would never ask for enough room again.
        button->setFixedWidth(button->sizeHint().width());
        EXPECT_EQ(button->DisplayText(), text) << "a button as wide as it needs shows its text whole";
    }
}

TEST(Button, CandidateTextsKeepTheWidthOfTheWidestWhicheverIsChosen) {
    Button button("Low", QPixmap(), 0);
    button.SetTextPrefix("Quality: ");
    button.AddMenuAction(QIcon(), "Low", 1);
    button.AddMenuAction(QIcon(), "Much higher quality", 2);
    // Taken after the prefix and both menu choices are in, so the growth measured below can come
    // only from SetTextCandidates and not from filling the menu.
    const QSize withoutCandidates = button.sizeHint();
    button.SetTextCandidates({"Low", "Much higher quality"});
    const QSize widest = button.sizeHint();
    EXPECT_GT(widest.width(), withoutCandidates.width());
    EXPECT_GE(widest.width(), button.fontMetrics().horizontalAdvance("Quality: Much higher quality"));
    button.SelectMenuAction(2);
    EXPECT_EQ(button.text(), "Quality: Much higher quality");
    // The hint is the same for the long and the short choice, so a layout has no cause to move the
    // neighbouring widgets when the user picks another entry.
    EXPECT_EQ(button.sizeHint(), widest);
    button.SelectMenuAction(1);
    EXPECT_EQ(button.text(), "Quality: Low");
    EXPECT_EQ(button.sizeHint(), widest);

    // A fixed content width replaces the text's.
    button.SetFixedContentWidth(300);
    EXPECT_TRUE(button.OptionFlags() & Button::FixedContentWidth);
    // The fixed width covers the content alone. The hint must be larger than 300 because the
    // button adds its own space around it.
    EXPECT_GT(button.sizeHint().width(), 300);
}

TEST(Button, MenuChoicesSetThePrefixedTextAndEmitTheirId) {
    Button button("Format", QPixmap(), 0);
    button.SetTextPrefix("As ");
    QSignalSpy chosen(&button, &Button::MenuActionTriggered);
    QAction* png = button.AddMenuAction(QIcon(), "PNG", 10);
    button.AddMenuSeparator();
    QAction* avi = button.AddMenuAction(QIcon(), "AVI", 11);
    QAction plainData("MP4");
    // This overload takes an action the caller owns. It lives on the stack and has no parent, so
    // the menu must not delete it; the test still triggers it after ClearMenu.
    button.AddMenuAction(&plainData, 12);
    // Three choices and the separator make four, since a separator is an action too in a QMenu.
    EXPECT_EQ(button.GetMenu()->actions().size(), 4);
    avi->trigger();
    EXPECT_EQ(button.text(), "As AVI");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 11);
    // A checkable choice that is toggled shows its own text, without the prefix.
    png->setCheckable(true);
    png->setChecked(true);
    EXPECT_EQ(button.text(), "PNG");

    button.RemoveMenuAction(11);
    EXPECT_FALSE(button.GetMenu()->actions().contains(avi));
    // The pointer is used after the removal, so RemoveMenuAction has to detach the action without
    // deleting it at once. The count of 1 also shows that checking png above changed the text
    // without emitting its id.
    avi->trigger();
    EXPECT_EQ(chosen.count(), 1) << "a removed choice no longer reaches the button";
    button.ClearMenu();
    EXPECT_TRUE(button.GetMenu()->actions().isEmpty());
    plainData.trigger();
    EXPECT_EQ(chosen.count(), 1);

    // KeepText has to hold against all three ways of changing the text that are tried here: a
    // triggered choice, a choice selected by its id, and a direct call to SetButtonText.
    Button keeping("Format", QPixmap(), Button::KeepText);
    QAction* kept = keeping.AddMenuAction(QIcon(), "PNG", 1);
    kept->trigger();
    keeping.SelectMenuAction(1);
    keeping.SetButtonText("Other");
    EXPECT_EQ(keeping.text(), "Format");
}

TEST(Button, TheMenuIsAtLeastAsWideAsTheButtonAndExactlyAsWideWhenExpanding) {
    const struct {
        int flags;
        QString choice;
        // True where the menu must end up at the button's 160 pixels. That covers a short choice
        // that is widened and, with Expanding, a long choice that is held to the button's width.
        // When false, the menu keeps its natural width.
        bool narrowerThanButton;
    } cases[] = {
        {0, "A", true},
        {0, "A very long choice that makes the menu wide", false},
        {Button::Expanding, "A very long choice that makes the menu wide", true},
    };
    for (const auto& c : cases) {
        Host host(QSize(400, 100));
        auto* button = host.Add(new Button("Choose", QPixmap(), c.flags));
        button->setFixedWidth(160);
        button->AddMenuAction(QIcon(), c.choice, 1);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        QSignalSpy shown(button, &Button::SignalMenuAboutToShow);
        QSignalSpy hidden(button, &Button::SignalMenuAboutToHide);
        Menu* menu = button->GetMenu();
        // Read before the menu opens, so it is the width the menu asks for by itself and can be
        // compared with the width it has once shown.
        const int natural = menu->sizeHint().width();
        // popup returns at once, whereas exec would block here until the menu closed and the
        // checks below could not run while it is open.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_EQ(shown.count(), 1);
        if (c.narrowerThanButton)
            EXPECT_EQ(menu->width(), 160) << c.choice.toStdString();
        else
            EXPECT_EQ(menu->width(), natural) << c.choice.toStdString();
        menu->close();
        EXPECT_EQ(hidden.count(), 1);
    }
    Button large("Choose", QPixmap(), Button::Large);
    EXPECT_EQ(large.GetMenu()->objectName(), "LargeMenu");
}

// Most samples sit at x 95 of 100, clear of the short text, and halfway down at row 12 of 25. Flat
// colours must match exactly; gradients and blended colours may be 2 off for rounding. A disabled
// button keeps the plain gradient and loses only the light inner line in column 1.
TEST(Button, FacesArePaintedForEveryStateAndOption) {
    const QColor green(76, 113, 1);
    const QColor greenEnd(66, 97, 1);
    const struct {
        const char* name;
        int flags;
        bool checked;
        bool enabled;
        QPoint point;
        QColor expected;
        int tolerance;
    } cases[] = {
        {"plain", 0, false, true, {95, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"plain edge", 0, false, true, {0, 12}, BorderGreyColor(), 0},
        {"plain inner line",
         0,
         false,
         true,
         {1, 12},
         Over(Grey(GreyGradientAt(89, 76, 12, 25)), QColor(255, 255, 255, 38)),
         2},
        {"emphasised", Button::Emphasised, false, true, {95, 12}, Grey(GreyGradientAt(106, 95, 12, 25)), 2},
        {"green", Button::Green, false, true, {95, 12}, GradientColorAt(green, greenEnd, 12, 25), 2},
        {"checked", 0, true, true, {95, 12}, Grey(GreyGradientAt(57, 68, 12, 25)), 2},
        {"checked shadow", 0, true, true, {50, 1}, Grey(43), 0},
        {"disabled", 0, false, false, {95, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"disabled has no inner line", 0, false, false, {1, 12}, Grey(GreyGradientAt(89, 76, 12, 25)), 2},
        {"translucent", Button::Translucent, false, true, {95, 12}, kBackground, 0},
        {"translucent edge",
         Button::Translucent,
         false,
         true,
         {0, 12},
         Over(kBackground, QColor(255, 255, 255, 38)),
         2},
        {"translucent checked",
         Button::Translucent,
         true,
         true,
         {95, 12},
         Over(kBackground, QColor(255, 255, 255, 30)),
         2},
        {"no background", Button::NoBackground, false, true, {0, 12}, kBackground, 0},
        // A large button keeps two pixels at the bottom: its edge, then a faint line.
        {"large bottom edge", Button::Large, false, true, {95, 34}, BorderGreyColor(), 0},
        {"large bottom line",
         Button::Large,
         false,
         true,
         {95, 35},
         Over(kBackground, QColor(255, 255, 255, 25)),
         2},
    };
    for (const auto& c : cases) {
        Host host;
        auto* button = host.Add(new Button("Go", QPixmap(), c.flags));
        button->setFixedWidth(100);
        // QAbstractButton ignores setChecked on a button that is not checkable, so this has to
        // come first or the checked cases would be painted as unchecked ones.
        button->setCheckable(c.checked);
        button->setChecked(c.checked);
        button->setEnabled(c.enabled);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        EXPECT_TRUE(
            PixelIs(host.Picture(button), c.point, c.expected, c.tolerance, std::string("button ") + c.name));
    }
}

TEST(Button, HoverAndPressChangeTheFaceAndBrightTextIsWhite) {
    Host host;
    auto* plain = host.Add(new Button("Go", QPixmap(), 0));
    auto* bright = host.Add(new Button("Go", QPixmap(), Button::BrightText), QPoint(10, 60));
    plain->setFixedWidth(100);
    bright->setFixedWidth(100);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The face is at most 89, so white at half opacity gives about 127 + 45 = 172 at its
    // brightest, which stays below 200. Bright text must reach a full 255.
    EXPECT_LT(Brightest(host.Picture(plain)), 200) << "plain text is white at half opacity";
    EXPECT_EQ(Brightest(host.Picture(bright)), 255);

    // Hovering gives the plain button the same gradient as the emphasised one, 106 to 95, and
    // pressing gives it that of a checked one, 57 to 68. The pointer is still over the button
    // during the press, so the pressed face has to win over the hovered one.
    ASSERT_TRUE(kittest::HoverOver(*plain, QPoint(90, 5)));
    EXPECT_TRUE(
        PixelIs(host.Picture(plain), {95, 12}, Grey(GreyGradientAt(106, 95, 12, 25)), 2, "button hovered"));
    QTest::mousePress(plain, Qt::LeftButton, {}, QPoint(90, 5));
    EXPECT_TRUE(plain->isDown());
    EXPECT_TRUE(
        PixelIs(host.Picture(plain), {95, 12}, Grey(GreyGradientAt(57, 68, 12, 25)), 2, "button pressed"));
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(90, 5));
}

TEST(ScreenTab, TheCheckedTabStaysCheckedAndAnotherTabTakesTheCheck) {
    Host host(QSize(700, 130));
    auto* project = host.Add(new ScreenTab("Project", QPixmap(), 1));
    auto* exportTab = host.Add(new ScreenTab("Export", QPixmap(), 3), QPoint(330, 10));
    EXPECT_EQ(project->height(), 100);
    EXPECT_EQ(project->TabType(), 1);
    EXPECT_EQ(project->TitleLabel()->text(), "PROJECT");
    // The expected width is measured on the upper-case title, the text the label really shows.
    // Measuring "Project" would give a different number.
    EXPECT_EQ(project->TitleWidth(),
              QFontMetrics(oxel::ui::HeadingFont(14)).size(Qt::TextShowMnemonic, "PROJECT").width());
    EXPECT_EQ(project->sizeHint(), project->layout()->sizeHint());
    project->SetTitleWidth(exportTab->TitleWidth());
    EXPECT_EQ(project->TitleLabel()->width(), exportTab->TitleWidth());
    project->setChecked(true);
    ASSERT_TRUE(kittest::ShowExposed(host.window));

    QSignalSpy projectClicked(project, &QAbstractButton::clicked);
    QTest::mouseClick(project, Qt::LeftButton);
    // A click on the tab that is already checked must neither uncheck it nor emit clicked, so
    // listeners are not told to open the same screen twice.
    EXPECT_EQ(projectClicked.count(), 0);
    EXPECT_TRUE(project->isChecked());

    QTest::mouseClick(exportTab, Qt::LeftButton);
    EXPECT_TRUE(exportTab->isChecked());
    EXPECT_FALSE(project->isChecked());
    EXPECT_TRUE(PixelIs(host.Picture(exportTab), {5, 5}, QColor(64, 128, 255), 0, "checked tab"));
    EXPECT_TRUE(PixelIs(host.Picture(project), {5, 5}, QColor(64, 64, 64), 0, "unchecked tab"));
    EXPECT_EQ(exportTab->TitleLabel()->Color(), QColor(255, 255, 255, 255));
    EXPECT_EQ(project->TitleLabel()->Color(), QColor(255, 255, 255, 128));
    ASSERT_TRUE(kittest::HoverOver(*project, QPoint(5, 5)));
    // The picture is not used. Taking it makes the tab paint, and the title's colour is checked
    // only after that, as it was for the two tabs above.
    host.Picture(project);
    EXPECT_EQ(project->TitleLabel()->Color(), QColor(255, 255, 255, 255)) << "hovered";
    // The pointer still rests on the tab, so disabling has to win over hovering: the title's alpha
    // goes from 255 to 64, and not to the 128 of an idle tab.
    project->setEnabled(false);
    host.Picture(project);
    EXPECT_EQ(project->TitleLabel()->Color(), QColor(255, 255, 255, 64));
}

TEST(FileMenuCheckBox, ItDrawsThePictureOfItsStateAndFadesItsTextWhenDisabled) {
    const auto picture = [](const char* name) {
        return QPixmap(QStringLiteral(":/Icons/Special/%1.png").arg(QLatin1String(name))).toImage();
    };
    Host host;
    auto* box = host.Add(new FileMenuCheckBox("Recent files"));
    EXPECT_EQ(box->height(), 16);
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(box->font(), oxel::ui::HeadingFont(12));
    box->resize(200, 16);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // Only the left 16 by 16 pixels are compared. The box is 200 wide, and its text lies outside
    // this square, so fonts do not affect the result.
    const auto indicator = [&] { return host.Picture(box).copy(0, 0, 16, 16); };
    // The picture as the window shows it, over the window's colour.
    const auto shows = [&](const char* name) {
        QImage expected(16, 16, QImage::Format_RGB32);
        expected.fill(kBackground);
        {
            // The inner block ends the painter before the image is converted and compared, so all
            // drawing on it is finished by then.
            QPainter painter(&expected);
            painter.drawImage(0, 0, picture(name));
        }
        // QImage compares formats as well as pixels, so the expected image is brought to the
        // format of the grabbed one. The match is exact, with no tolerance.
        return indicator() == expected.convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(shows("light_unchecked"));
    // Highlighting gives the hovered picture without any pointer over the box. It is taken back
    // before the next step so that the checked picture is tested on its own.
    box->SetHighlighted(true);
    EXPECT_TRUE(shows("light_unchecked_over"));
    box->SetHighlighted(false);
    box->setChecked(true);
    EXPECT_TRUE(shows("light_checked"));
    ASSERT_TRUE(kittest::HoverOver(*box, QPoint(5, 5)));
    // Repeated until it holds, because the repaint after the pointer arrives may come a little
    // later than the move itself.
    ASSERT_TRUE(kittest::WaitFor([&] { return shows("light_checked_over"); }));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(shows("light_checked_pressed"));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->isChecked()) << "the click unchecked it";
    // The pointer leaves before the box is disabled, so neither the hover nor the click just made
    // has a part in the next picture.
    ASSERT_TRUE(kittest::MoveOff(*box));
    box->setEnabled(false);
    host.Picture(box);
    EXPECT_TRUE(shows("light_unchecked_disabled"));
    EXPECT_EQ(box->palette().color(QPalette::WindowText).alpha(), 64);
    box->setEnabled(true);
    host.Picture(box);
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(191, 191, 191, 255));

    FileMenuCheckBox bare;
    EXPECT_EQ(bare.sizeHint(), QSize(16, 16));
    // The whole rectangle is compared, so after the call the box must be 16 by 16 as well as at
    // (4, 7).
    bare.PlaceAt(QPoint(4, 7));
    EXPECT_EQ(bare.geometry(), QRect(4, 7, 16, 16));
}

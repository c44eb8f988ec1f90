// The frameless floating window with its title bar and window-state buttons on the X server:
// margins, fades (driven through the animation's clock), border resizing, title-bar dragging and
// flashing, and the shadow. Xvfb has no compositor: the tests check geometry, opacity values and
// grabbed pixels, not what a compositor would blend.

#include "WidgetTestSupport.h"

#include <kit/ComboBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/FloatingWindow.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/UiTheme.h>
#include <kit/WindowBorder.h>
#include <kit/WindowStateButton.h>

#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>

using namespace oxel::ui::common;
using kittest::Brightest;
using kittest::Drag;
using kittest::PixelIs;
using kittest::SendMouse;

namespace {

// Builds real windows, shows them and compares geometry, opacity and pixels with worked-out
// numbers. Fades are stepped with setCurrentTime on the window's own animation: reaching the
// duration ends the fade inside that call, so what follows a fade can be checked on the next line.
// Closing only posts a deferred delete, so the tests flush those events before they ask whether
// the window is gone. A window comes from the heap and is held in a QPointer where the test must
// see it disappear. The title bar's flash is stepped the same way, by calling its timeout slot
// directly.
constexpr double kOpacityStep = 1.0 / 255.0;
constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::FramelessWindowHint;

// The window must come from the heap because closing deletes it. The fixed size and place are the
// base of later numbers: the resize test starts from (500, 300, 400, 300) and the background test
// computes its grey for a height of 300.
FloatingWindow* MakeWindow(bool resizable = true, bool dock = false, int look = FloatingTitleBar::BlueLook) {
    auto* window = new FloatingWindow(kFlags, "Export settings", nullptr, look, resizable, dock);
    window->resize(400, 300);
    window->move(500, 300);
    return window;
}

} // namespace

TEST(FloatingWindow, ItsPartsAndTheMarginsThatTellWhereTheContentStarts) {
    QPointer<FloatingWindow> window = MakeWindow(true, true);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    FloatingTitleBar* bar = window->TitleBar();
    EXPECT_EQ(bar->height(), 30);
    // The bar shows the title in capitals, both for the one given at construction and for one set
    // later.
    EXPECT_EQ(bar->TitleLabel()->text(), "EXPORT SETTINGS");
    EXPECT_EQ(bar->TitleLabel()->font(), oxel::ui::HeadingFont(14));
    EXPECT_EQ(bar->TitleLabel()->Color(), QColor(255, 255, 255));
    // The window is not shown yet, so isVisible would be false for each child; isVisibleTo tells
    // whether the button would appear once the bar does.
    EXPECT_FALSE(bar->MaximizeButton()->isVisibleTo(bar));
    EXPECT_TRUE(bar->DockButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->CloseButton()->toolTip(), "Close");
    window->SetTitle("Options");
    EXPECT_EQ(bar->TitleLabel()->text(), "OPTIONS");

    // The numbers add up from three parts: 3 for a border strip when resizable, 30 for the title
    // bar, and 10 for the shadow, which counts only when the argument is true. Resizable with
    // shadow gives 3 + 30 = 33 and 33 + 10 = 43 at the top, 3 and 13 at the left.
    const struct {
        const char* name;
        bool resizable;
        bool shadow;
        bool titleBar;
        int top, topWithLayout, left, leftWithLayout;
    } cases[] = {
        {"resizable with shadow", true, true, true, 33, 43, 3, 13},
        {"without shadow", true, false, true, 33, 33, 3, 3},
        {"fixed size", false, true, true, 30, 40, 0, 10},
        {"no title bar", true, true, false, 3, 13, 3, 13},
    };
    // One window goes through all the rows, so each row sets all three switches and also checks
    // that a part switched off earlier comes back.
    for (const auto& c : cases) {
        window->SetResizable(c.resizable);
        window->EnableShadow(c.shadow);
        window->SetTitleBarVisible(c.titleBar);
        EXPECT_EQ(window->TopMargin(false), c.top) << c.name;
        EXPECT_EQ(window->TopMargin(true), c.topWithLayout) << c.name;
        EXPECT_EQ(window->LeftMargin(false), c.left) << c.name;
        EXPECT_EQ(window->LeftMargin(true), c.leftWithLayout) << c.name;
        // Right and bottom share the left value: only the title bar makes the top differ.
        EXPECT_EQ(window->RightMargin(true), c.leftWithLayout) << c.name;
        EXPECT_EQ(window->BottomMargin(true), c.leftWithLayout) << c.name;
        for (WindowBorder* strip : window->Borders())
            EXPECT_EQ(strip->isVisibleTo(window), c.resizable) << c.name;
        EXPECT_EQ(bar->isVisibleTo(window), c.titleBar) << c.name;
    }

    // Laid out, the content starts where the margins say.
    window->SetResizable(true);
    window->EnableShadow(true);
    // The last row of the table hid the title bar; it has to be back for the top margin of 43.
    window->SetTitleBarVisible(true);
    window->EnableFadeEffects(false);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    EXPECT_EQ(window->ContentWidget()->geometry().topLeft(),
              QPoint(window->LeftMargin(true), window->TopMargin(true)));
    window->EnableShadow(false);
    // Qt applies a changed layout through a posted event, so the content moves only once events
    // are processed. Without the shadow's 10 pixels it starts at 3 and 30 + 3 = 33.
    QApplication::processEvents();
    EXPECT_EQ(window->ContentWidget()->geometry().topLeft(), QPoint(3, 33));
    delete window;
}

TEST(FloatingWindow, ItFadesInOnEveryShowAndStraightToItsOpacityWithoutFades) {
    QPointer<FloatingWindow> window = MakeWindow();
    // This sets the opacity the window fades to and keeps across shows; Qt's setWindowOpacity,
    // with a small s, changes just the current value.
    window->SetWindowOpacity(0.8);
    QPropertyAnimation* fade = window->FadeAnimation();
    // The second round proves that the fade starts again from zero after a hide, not from where
    // the first one ended.
    for (int show = 0; show < 2; ++show) {
        ASSERT_TRUE(kittest::ShowExposed(*window));
        EXPECT_EQ(fade->state(), QAbstractAnimation::Running) << "show " << show;
        EXPECT_EQ(fade->duration(), 250);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutQuad);
        // Real time passed while the window was being exposed, so the animation is rewound before
        // its start value is read.
        fade->setCurrentTime(0);
        // Qt keeps a window's opacity in whole 255ths: 0.5 reads back as 127/255, about 0.498. The
        // tolerance is one such step.
        EXPECT_NEAR(window->windowOpacity(), 0.0, kOpacityStep);
        fade->setCurrentTime(125);
        // Out-quad at half time is 1 - 0.5 * 0.5 = 0.75, which gives 0.75 * 0.8 = 0.6; a linear
        // fade would be at 0.4.
        EXPECT_GT(window->windowOpacity(), 0.4) << "out-quad is past half way at half time";
        fade->setCurrentTime(250);
        EXPECT_NEAR(window->windowOpacity(), 0.8, kOpacityStep);
        EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
        window->hide();
    }
    EXPECT_TRUE(window->isHidden()) << "a finished fade-in closes nothing";

    window->EnableFadeEffects(false);
    // Puts the current opacity at zero behind the window's back, so the 0.8 below can only come
    // from the show itself.
    window->setWindowOpacity(0.0);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    EXPECT_NEAR(window->windowOpacity(), 0.8, kOpacityStep);
    delete window;
}

TEST(FloatingWindow, ClosingFadesOutThenClosesAndDeletesTheWindow) {
    QPointer<FloatingWindow> window = MakeWindow();
    window->SetWindowOpacity(0.5);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    QPropertyAnimation* fade = window->FadeAnimation();
    // Ends the fade-in first, so that the fade-out begins from the full 0.5.
    fade->setCurrentTime(250);
    window->SlotCloseWindow();
    EXPECT_EQ(fade->duration(), 150);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InQuad);
    fade->setCurrentTime(0);
    EXPECT_NEAR(window->windowOpacity(), 0.5, kOpacityStep)
        << "from the stored opacity, not the read-back one";
    // In-quad at 100 of 150 ms has covered (2/3) squared, about 0.44 of the way, so the opacity is
    // near 0.28.
    fade->setCurrentTime(100);
    EXPECT_TRUE(window->isVisible()) << "still fading";
    EXPECT_LT(window->windowOpacity(), 0.5);
    // Reaching the duration finishes the fade and closes the window within this call.
    fade->setCurrentTime(150);
    EXPECT_FALSE(window->isVisible());
    // Delete-on-close uses deleteLater, and no event loop runs here to carry it out. Sending the
    // DeferredDelete events by hand makes the deletion happen now; until then the QPointer is
    // still set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // Without fades it closes at once.
    window = MakeWindow();
    window->EnableFadeEffects(false);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    window->SlotCloseWindow();
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // A window deleted while it fades takes its fade with it.
    window = MakeWindow();
    ASSERT_TRUE(kittest::ShowExposed(*window));
    window->SlotCloseWindow();
    delete window;
    // Longer than the 150 ms of the fade-out: an animation that outlived the window would reach
    // its end in this time and act on freed memory.
    QTest::qWait(200);
}

TEST(FloatingWindow, DockingFadesOutThenAsksTheReceiverAndLeavesTheWindowOpen) {
    // Both roads must end in exactly one signal: at the end of the fade-out, or directly on the
    // click.
    for (const bool fades : {true, false}) {
        QPointer<FloatingWindow> window = MakeWindow(true, true);
        window->EnableFadeEffects(fades);
        ASSERT_TRUE(kittest::ShowExposed(*window));
        QSignalSpy docked(window.data(), &FloatingWindow::SignalDockWindow);
        QTest::mouseClick(window->TitleBar()->DockButton(), Qt::LeftButton);
        if (fades) {
            EXPECT_EQ(docked.count(), 0);
            // 150 ms is the length of the fade-out, so this ends it and the signal is sent inside
            // the call.
            window->FadeAnimation()->setCurrentTime(150);
        }
        EXPECT_EQ(docked.count(), 1) << "fades " << fades;
        // Had docking closed the window, its deferred delete would run here and the next line
        // would find the pointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        delete window;
    }
}

TEST(FloatingWindow, ADoubleClickOnTheCloseButtonClosesOnce) {
    QPointer<FloatingWindow> window = MakeWindow();
    window->EnableFadeEffects(false);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    // Fades are off for the show and on for the close. The fade-out keeps the window alive after
    // the first release, so the events of the second click still have a button to go to.
    window->EnableFadeEffects(true);
    QSignalSpy closing(window->TitleBar(), &FloatingTitleBar::SignalCloseWindow);
    // A double click as the toolkit delivers it: the second press comes before the double click.
    QWidget* close = window->TitleBar()->CloseButton();
    // The middle of the button, which is 22 x 20.
    const QPoint at(11, 10);
    SendMouse(close, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(close, QEvent::MouseButtonRelease, at, Qt::NoButton);
    SendMouse(close, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(close, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(close, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(closing.count(), 1);
    // The ignored second click must not leave the button drawn as pressed.
    EXPECT_FALSE(static_cast<QAbstractButton*>(close)->isDown());
    window->FadeAnimation()->setCurrentTime(150);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST(FloatingWindow, TheStripsResizeTheWindowAndTheTitleBarMovesIt) {
    FloatingWindow* window = MakeWindow();
    window->EnableFadeEffects(false);
    window->setMinimumSize(200, 150);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    // The strips come in a fixed order, the top one first and the right one second; the test picks
    // them by index.
    const QList<WindowBorder*> strips = window->Borders();
    WindowBorder* top = strips[0];
    WindowBorder* right = strips[1];
    ASSERT_EQ(window->geometry(), QRect(500, 300, 400, 300));

    Drag(right, QPoint(1, right->height() / 2), QPoint(40, 0));
    EXPECT_EQ(window->geometry(), QRect(500, 300, 440, 300));
    // The bottom edge stays at 600: the top moves from 300 to 240 and the height grows from 300 to
    // 360.
    Drag(top, QPoint(top->width() / 2, 1), QPoint(0, -60));
    EXPECT_EQ(window->geometry(), QRect(500, 240, 440, 360));
    // Downward until the height would reach the minimum: the last larger size stays.
    Drag(top, QPoint(top->width() / 2, 1), QPoint(0, 210));
    // 360 - 210 = 150 is exactly the minimum height, and an edge drag does not go there: neither
    // the position nor the height changes.
    EXPECT_EQ(window->geometry(), QRect(500, 240, 440, 360));
    // From 5 pixels of the top strip's left end the drag takes the top-left corner, past the minimum.
    Drag(top, QPoint(5, 1), QPoint(400, 400));
    // 440 - 400 = 40 and 360 - 400 = -40 are both below the minimum of 200 x 150. Unlike the edge
    // drag before, the corner drag shrinks the window to its minimum, and the position stays where
    // it was.
    EXPECT_EQ(window->geometry(), QRect(500, 240, 200, 150));

    FloatingTitleBar* bar = window->TitleBar();
    Drag(bar, QPoint(60, 15), QPoint(30, 20));
    EXPECT_EQ(window->pos(), QPoint(530, 260));
    SendMouse(bar, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(window->pos(), QPoint(530, 260)) << "after the release the bar moves nothing";
    delete window;
}

TEST(FloatingTitleBar, AFlashShowsTheOtherLookOnOddStepsAndCannotBeRestarted) {
    const QColor blue(64, 128, 255);
    // Grey of the dark look in row y: a straight run from 26 to 38 over 30 rows, taken at the
    // middle of the row. Row 15 gives 26 + 12 * 15.5 / 30 = 32.2, so 32.
    const auto dark = [](int y) { return static_cast<int>(std::lround(26 + (38 - 26) * (y + 0.5) / 30)); };
    for (const int look : {FloatingTitleBar::BlueLook, FloatingTitleBar::DarkLook}) {
        FloatingTitleBar bar("Render", false, nullptr, look);
        bar.resize(300, 30);
        // Whether the bar shows blue when it is not flashing.
        const bool blueNormally = look == FloatingTitleBar::BlueLook;
        const auto expectLook = [&](bool blueShown, const std::string& name) {
            const QImage image = kittest::Grab(bar);
            const QPoint point(200, 15);
            const QColor expected = blueShown ? blue : QColor(dark(15), dark(15), dark(15));
            // The blue is flat and must match exactly; the grey comes from a gradient, so one step
            // of rounding is allowed.
            EXPECT_TRUE(PixelIs(image, point, expected, blueShown ? 0 : 1, name));
        };
        const std::string name = look == FloatingTitleBar::BlueLook ? "blue bar" : "dark bar";
        bar.Flash();
        EXPECT_FALSE(bar.IsFlashing()) << "a hidden bar does not flash";
        ASSERT_TRUE(kittest::ShowExposed(bar));
        expectLook(blueNormally, name + " normal");
        if (look == FloatingTitleBar::DarkLook) {
            // The gradient would give 26 in row 0, so the 38 expected here is a lighter line drawn
            // over it.
            EXPECT_TRUE(PixelIs(kittest::Grab(bar), {200, 0}, QColor(38, 38, 38), 0, "dark bar top line"));
        }

        bar.Flash();
        EXPECT_TRUE(bar.IsFlashing());
        // The count is the step being shown: 1 and 3 show the other look, 2 the bar's own, and the
        // timeout after 3 ends the flash and sets it back to 0.
        EXPECT_EQ(bar.FlashCount(), 1);
        expectLook(!blueNormally, name + " flash 1");
        bar.SlotFlashTimeout();
        // A restart would put the count back to 1 and show the other look again.
        bar.Flash();
        EXPECT_EQ(bar.FlashCount(), 2) << "flashing already: not restarted";
        expectLook(blueNormally, name + " flash 2");
        bar.SlotFlashTimeout();
        expectLook(!blueNormally, name + " flash 3");
        bar.SlotFlashTimeout();
        EXPECT_FALSE(bar.IsFlashing());
        EXPECT_EQ(bar.FlashCount(), 0);
        expectLook(blueNormally, name + " after the flash");
    }

    // The real timer runs the steps at 80 ms and stops.
    FloatingTitleBar bar("Render", false);
    bar.resize(300, 30);
    ASSERT_TRUE(kittest::ShowExposed(bar));
    bar.Flash();
    // Three timeouts of 80 ms end the flash after about 240 ms; the limit of a second leaves room
    // for a slow machine.
    EXPECT_TRUE(kittest::WaitFor([&] { return !bar.IsFlashing(); }, 1000));
    EXPECT_EQ(bar.FlashCount(), 0);
}

TEST(WindowStateButton, ItIsFaintUntilThePointerIsOverIt) {
    QWidget host;
    // On a black, filled background the brightness of a grabbed pixel is the icon's own brightness
    // times the opacity it is drawn with.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::black);
    host.setPalette(palette);
    auto* button = new WindowStateButton(QPixmap(":/Icons/16/close.png"), &host);
    button->move(10, 10);
    host.resize(60, 40);
    host.move(400, 300);
    EXPECT_EQ(button->size(), QSize(22, 20));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    ASSERT_TRUE(kittest::ShowExposed(host));
    // The host is grabbed, not the button, so that the black background is in the picture under
    // the half-transparent icon.
    const auto picture = [&] { return host.grab(button->geometry()).toImage(); };
    const int glyph = Brightest(QImage(":/Icons/16/close.png").convertToFormat(QImage::Format_ARGB32));
    EXPECT_NEAR(Brightest(picture()), std::lround(glyph * 0.6), 2);
    ASSERT_TRUE(kittest::HoverOver(*button, QPoint(2, 2)));
    EXPECT_NEAR(Brightest(picture()), glyph, 2);
    // The pointer has to leave again, or the new pixmap below would be drawn at full strength.
    ASSERT_TRUE(kittest::MoveOff(*button));

    QPixmap white(16, 16);
    white.fill(Qt::white);
    button->SetPixmap(white);
    // 255 * 0.6 = 153: a pixmap set later is drawn just as faintly as the first one.
    EXPECT_NEAR(Brightest(picture()), std::lround(255 * 0.6), 2);
}

TEST(FloatingWindow, TheShadowIsDrawnOnlyWhenEnabledAndTheBackgroundOnlyWhenPainted) {
    FloatingWindow* window = MakeWindow();
    window->EnableFadeEffects(false);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    // On the left shadow band, one pixel off the window's edge.
    const QPoint band(9, 150);
    const QImage left(":/Icons/Special/window_shadow_left.png");
    // The left shadow is a tile of 20 rows that starts 20 pixels down, below the corner: row 150
    // shows tile row (150 - 20) % 20 = 10. The 0.6 is the shadow opacity a new window has.
    const int shadowAlpha = static_cast<int>(std::lround(left.pixelColor(9, (150 - 20) % 20).alpha() * 0.6));
    // Guards the test itself: with an almost clear shadow pixel the comparison below would prove
    // little.
    ASSERT_GT(shadowAlpha, 30);
    QImage image = kittest::Grab(*window);
    EXPECT_TRUE(PixelIs(image, band, QColor(0, 0, 0, shadowAlpha), 2, "shadow on"));
    EXPECT_TRUE(PixelIs(image, {2, 2}, QColor(0, 0, 0, 0), 1, "shadow fades out at the corner"));
    // The background runs from 89 in row 30, below the title bar, to 76 at row 300: 89 - 13 *
    // 120.5 / 270 = 83.2, so 83.
    const int greyAt150 = static_cast<int>(std::lround(89 + (76 - 89) * (150 - 30 + 0.5) / (300 - 30)));
    EXPECT_TRUE(PixelIs(image, {200, 150}, QColor(greyAt150, greyAt150, greyAt150), 2, "background"));

    window->SetShadowOpacity(1.0);
    image = kittest::Grab(*window);
    EXPECT_TRUE(PixelIs(image, band, QColor(0, 0, 0, left.pixelColor(9, 10).alpha()), 2, "full shadow"));

    window->EnableShadow(false);
    image = kittest::Grab(*window);
    EXPECT_EQ(image.pixelColor(band).alpha(), 255) << "the background reaches the edge";
    // Opaque alone would also fit a solid black shadow; the colour shows that it is the
    // background.
    EXPECT_NE(image.pixelColor(band), QColor(0, 0, 0, 255));

    window->EnableBackgroundPainting(false);
    image = kittest::Grab(*window);
    EXPECT_TRUE(PixelIs(image, {200, 150}, QColor(0, 0, 0, 0), 0, "no background"));
    delete window;
}

TEST(FloatingWindow, AWindowDeletedWhileShownAndActiveTakesItsFieldsDownCleanly) {
    QPointer<FloatingWindow> window = MakeWindow(false);
    auto* column = new QVBoxLayout(window->ContentWidget());
    auto* field = new LineEdit(QStringLiteral("text"), window->ContentWidget());
    auto* choice = new ComboBox(ComboBox::IntegerData, ComboBox::Editable, window->ContentWidget());
    choice->addItem(QStringLiteral("one"));
    column->addWidget(field);
    column->addWidget(choice);
    ASSERT_TRUE(kittest::ShowExposed(*window));
    // A widget has the keyboard focus only while its window is active, so the focus is set and
    // awaited inside this helper.
    ASSERT_TRUE(kittest::WhileActive(*window, [&]() -> ::testing::AssertionResult {
        field->setFocus();
        return kittest::WaitFor([&] { return field->hasFocus(); })
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the field never took the focus";
    }));
    // Qt deletes the child widgets inside the window's destructor, and the field still has the
    // focus at that moment. The test passes if this ends without a crash.
    delete window.data();
    EXPECT_TRUE(window.isNull());
}

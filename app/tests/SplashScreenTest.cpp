// The splash screen's picture, place and version text, and the application-wide event filter.

#include <settings/ApplicationSettings.h>
#include <window/EventFilter.h>
#include <window/SplashScreen.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using oxel::ui::SplashScreen;

// Checks the splash screen's place and pixels against its source picture, then that the
// application-wide event filter lets events through to their targets. The splash has to be exposed
// before it is grabbed. In the filter test Qt asks the application's filter before the target's
// own, so a press counted on the target has already passed the first.
TEST(SplashScreen, ThePictureWithTheVersionCentredFromTheDesktopOrigin) {
    SplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(640, 320));
    const QRect available = splash.screen()->availableGeometry();
    // Half the picture is taken from half the area, and the area's own origin is not added: 1024
    // by 768 gives (192, 224).
    EXPECT_EQ(splash.pos(), QPoint(available.width() / 2 - 320, available.height() / 2 - 160));

    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    const QImage shown = splash.grab().toImage();
    const QImage picture = QPixmap(":/Icons/Special/lorvex_app_splash.png").toImage();
    ASSERT_EQ(picture.size(), QSize(640, 320));
    EXPECT_EQ(shown.pixelColor(600, 20), picture.pixelColor(600, 20));

    // The version text sits on the baseline at (30, 280) in the text grey; the picture is
    // darker there.
    const QRect textArea(
        30, 280 - splash.fontMetrics().ascent(),
        splash.fontMetrics().horizontalAdvance(oxel::ui::common::GetApplicationVersion(true)),
        splash.fontMetrics().ascent());
    int textPixels = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y)
        for (int x = textArea.left(); x <= textArea.right(); ++x)
            if (shown.pixelColor(x, y) == QColor(108, 108, 108))
                ++textPixels;
    // Smoothed glyph edges blend with the picture, so only pixels in the exact grey count and a
    // low threshold suffices.
    EXPECT_GT(textPixels, 10);
    EXPECT_FALSE(picture.copy(textArea) == shown.copy(textArea));
}

TEST(EventFilter, EveryEventPassesOn) {
    oxel::ui::EventFilter filter;
    qApp->installEventFilter(&filter);
    QWidget target;
    target.resize(100, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    int presses = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress)
                ++count;
            // Returning false lets the press travel on, so counting changes nothing.
            return false;
        }
    } counter(presses);
    target.installEventFilter(&counter);
    QTest::mouseClick(&target, Qt::LeftButton);
    QTest::keyClick(&target, Qt::Key_Escape);
    EXPECT_EQ(presses, 1);
    QEvent event(QEvent::FocusIn);
    EXPECT_FALSE(filter.eventFilter(&target, &event));
    qApp->removeEventFilter(&filter);
}

// The action of held shortcuts: keys from the window system while the program's window is active,
// and the ways a hold ends when the release never comes.

#include <kit/Action.h>

#include <WidgetTestSupport.h>

#include <QFocusEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace oxel::ui::common;

namespace {

struct HoldWindow {
    HoldWindow() {
        window.resize(200, 120);
        window.move(700, 40);
        nudge->setShortcut(QKeySequence(Qt::Key_Left));
        undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        window.addAction(nudge);
        window.addAction(undo);
        QObject::connect(undo, &QAction::triggered, [this] { ++undone; });
        QObject::connect(nudge, &QAction::triggered, [this] { ++nudged; });
    }
    ~HoldWindow() {
        if (QWidget::keyboardGrabber() != nullptr)
            QWidget::keyboardGrabber()->releaseKeyboard();
    }
    // A key as the window system delivers it: shortcuts first, then the grabber or the focus.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
        qt_handleKeyEvent(window.windowHandle(), type, key, modifiers, QString(), autoRepeat);
    }
    // Whether a shortcut of another action reaches it now.
    bool UndoGetsThrough() {
        const int before = undone;
        QShortcutEvent event(undo->shortcut(), 0);
        QApplication::sendEvent(undo, &event);
        return undone == before + 1;
    }

    QWidget window;
    Action* nudge = new Action(QStringLiteral("Nudge"), &window);
    QAction* undo = new QAction(QStringLiteral("Undo"), &window);
    QSignalSpy released{nudge, &Action::SignalKeyReleased};
    int undone = 0;
    int nudged = 0;
};

TEST(HeldKeyAction, HoldingAKeyRepeatsItBlocksOtherShortcutsAndReleasesOnce) {
    HoldWindow w;
    ASSERT_TRUE(kittest::ShowExposed(w.window));
    ASSERT_TRUE(kittest::WhileActive(w.window, [&]() -> ::testing::AssertionResult {
        w.nudged = w.undone = 0;
        w.released.clear();
        w.Key(QEvent::KeyPress, Qt::Key_Left);
        if (w.nudged != 1 || QWidget::keyboardGrabber() != &w.window)
            return ::testing::AssertionFailure() << "the first press did not start the hold";
        return ::testing::AssertionSuccess();
    }));
    for (int i = 0; i < 3; ++i)
        w.Key(QEvent::KeyPress, Qt::Key_Left, {}, true);
    EXPECT_EQ(w.nudged, 4) << "the repeats trigger the action";
    EXPECT_EQ(QWidget::keyboardGrabber(), &w.window);
    w.Key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.undone, 0) << "other shortcuts do nothing while the key is held";
    w.Key(QEvent::KeyRelease, Qt::Key_Left, {}, true);
    EXPECT_EQ(w.released.count(), 0) << "a repeat's release is no release";

    // A menu or a drag may hold the keyboard meanwhile: the hold waits for it.
    QWidget other;
    other.grabKeyboard();
    w.Key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(w.released.count(), 0);
    EXPECT_FALSE(w.UndoGetsThrough()) << "still holding";
    w.window.grabKeyboard();

    w.Key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(w.released.count(), 1);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(w.UndoGetsThrough()) << "the hold is over";
    w.Key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(w.released.count(), 1);
}

TEST(HeldKeyAction, TheHoldEndsWhenTheReleaseCanNoLongerCome) {
    struct Case {
        const char* what;
        std::function<void(HoldWindow&)> end;
    };
    const Case cases[] = {
        {"the window is deactivated",
         [](HoldWindow& w) {
             QEvent event(QEvent::WindowDeactivate);
             QApplication::sendEvent(&w.window, &event);
         }},
        {"the application is deactivated",
         [](HoldWindow&) {
             QEvent event(QEvent::ApplicationDeactivate);
             QApplication::sendEvent(qApp, &event);
         }},
        {"the widget loses the focus",
         [](HoldWindow& w) {
             QFocusEvent event(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(&w.window, &event);
         }},
    };
    for (const Case& c : cases) {
        HoldWindow w;
        w.window.show();
        w.nudge->trigger();
        ASSERT_EQ(QWidget::keyboardGrabber(), &w.window) << c.what;
        c.end(w);
        EXPECT_EQ(w.released.count(), 1) << c.what;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << c.what;
        EXPECT_TRUE(w.UndoGetsThrough()) << c.what;
        w.Key(QEvent::KeyRelease, Qt::Key_Left);
        EXPECT_EQ(w.released.count(), 1) << c.what;
    }

    // The panel still commits when the widget or the action goes mid-hold.
    {
        auto widget = std::make_unique<QWidget>();
        Action action;
        action.setShortcut(QKeySequence(Qt::Key_Right));
        widget->addAction(&action);
        QSignalSpy released(&action, &Action::SignalKeyReleased);
        action.trigger();
        ASSERT_EQ(QWidget::keyboardGrabber(), widget.get());
        widget.reset();
        EXPECT_EQ(released.count(), 1);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
    {
        QWidget widget;
        auto action = std::make_unique<Action>();
        action->setShortcut(QKeySequence(Qt::Key_Right));
        widget.addAction(action.get());
        int released = 0;
        QObject::connect(action.get(), &Action::SignalKeyReleased, [&] { ++released; });
        action->trigger();
        ASSERT_EQ(QWidget::keyboardGrabber(), &widget);
        action.reset();
        EXPECT_EQ(released, 1);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
}

TEST(HeldKeyAction, WithoutAShortcutOrAWidgetNothingIsHeld) {
    QWidget widget;
    Action bare(QStringLiteral("Bare"));
    widget.addAction(&bare);
    Action unplaced(QIcon(), QStringLiteral("Unplaced"));
    unplaced.setShortcut(QKeySequence(Qt::Key_Up));
    for (Action* action : {&bare, &unplaced}) {
        QSignalSpy released(action, &Action::SignalKeyReleased);
        action->trigger();
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << action->text().toStdString();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
        EXPECT_EQ(released.count(), 0) << action->text().toStdString();
    }
}

} // namespace

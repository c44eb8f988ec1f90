// The application object's event hook, driven with real input events on a real window, and the
// registration of the main window with its pop-ups.

#include <common/application/OxelApplication.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <common/expressions/ExpressionEngine.h>
#include <web/OxelWebControl.h>

#include "ScriptedPrompts.h"

#include <appmessages/AppMessages.h>

#include <QMimeData>
#include <QPixmapCache>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using oxel::ui::common::OxelApplication;

// Qt's own font cache: it has no meta-object, so only its dynamic type tells it apart.
class QFontCache {
public:
    // Declared here but defined inside Qt, so the linker finds it by name. The class must
    // therefore stay in the global namespace with this exact signature.
    static QFontCache* instance();
};

// Stands in for Qt's pixmap cache, which the program cannot reach: same class name, same check.
class QPMCache : public QObject {};

namespace {

// Counts what reaches it and writes it to a shared journal.
class Probe : public QWidget {
public:
    // The journal is kept by reference and must outlive the widget. Mouse tracking is needed
    // because Qt withholds moves from a widget without it while no button is held.
    explicit Probe(std::vector<std::string>& journal) : m_journal(journal) {
        resize(200, 200);
        setMouseTracking(true);
    }
    // Gives the details noted for one type of event in order of arrival: "left" or "right" for
    // buttons, an empty text for the others. The size of the result is thus the number of events
    // that got through.
    std::vector<std::string> Received(QEvent::Type type) const {
        std::vector<std::string> found;
        for (const auto& [t, entry] : m_events)
            if (t == type)
                found.push_back(entry);
        return found;
    }

protected:
    // Overriding event catches the input before Qt hands it to the separate handlers. An event the
    // application swallows never gets here, which is what the tests rely on.
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Any button but the left is noted as "right", which is enough for the two buttons
            // these tests use.
            const std::string button = mouse->button() == Qt::LeftButton ? "left" : "right";
            Note(event->type(), button);
            break;
        }
        case QEvent::KeyPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            Note(event->type(), "");
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    // The widget's own list serves questions about one type, the shared journal serves order
    // across receivers. A left press becomes "widget 2 left", and an entry without detail keeps
    // its trailing space, which a comparison must include.
    void Note(QEvent::Type type, const std::string& detail) {
        m_events.emplace_back(type, detail);
        m_journal.push_back("widget " + std::to_string(int(type)) + " " + detail);
    }
    std::vector<std::string>& m_journal;
    std::vector<std::pair<QEvent::Type, std::string>> m_events;
};

// Writes to the same journal as the probe, so the order of messages and widget events can be
// compared directly. The last argument of the message is not recorded.
class MessageRecorder : public appmessages::Receiver {
public:
    explicit MessageRecorder(std::vector<std::string>& journal) : m_journal(journal) {}
    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t) override {
        m_journal.push_back("message " + std::to_string(message) + " " + std::to_string(wParam));
    }

private:
    std::vector<std::string>& m_journal;
};

// The tests share the one running application object, so whatever they switch on it has to be
// undone in TearDown or it would reach the next test.
class OxelApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = OxelApplication::Instance();
        ASSERT_NE(app, nullptr);
        probe = std::make_unique<Probe>(journal);
        probe->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(probe.get()));
    }
    void TearDown() override {
        // The application, not the probe, remembers that the left button is held. Without this
        // release a hold left by one test would swallow keys in the next.
        QTest::mouseRelease(probe.get(), Qt::LeftButton);
        app->SetInputEnabled(true);
        app->GetDocument()->SetExporting(false);
        // Some tests register windows that are local to them and already gone here, so the
        // application must not keep pointing at one.
        app->SetMainWindow(nullptr);
    }

    OxelApplication* app = nullptr;
    // Declared before the probe and so destroyed after it, as the probe refers to it.
    std::vector<std::string> journal;
    std::unique_ptr<Probe> probe;
};

} // namespace

TEST_F(OxelApplicationTest, WhileTheLeftButtonIsHeldOtherButtonsNeverArrive) {
    QTest::mousePress(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(probe.get(), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseRelease(probe.get(), Qt::RightButton, {}, QPoint(10, 10));
    // Keys are held back as well as the other buttons.
    QTest::keyClick(probe.get(), Qt::Key_A);
    EXPECT_EQ(probe->Received(QEvent::MouseButtonPress), (std::vector<std::string>{"left"}));
    EXPECT_TRUE(probe->Received(QEvent::KeyPress).empty());
    // Moves still have to arrive, or nothing could follow the mouse while it drags.
    QTest::mouseMove(probe.get(), QPoint(20, 20));
    EXPECT_FALSE(probe->Received(QEvent::MouseMove).empty());

    // Releasing the left button ends the hold.
    QTest::mouseRelease(probe.get(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mousePress(probe.get(), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseRelease(probe.get(), Qt::RightButton, {}, QPoint(20, 20));
    QTest::keyClick(probe.get(), Qt::Key_A);
    // The lists cover the whole test. A right press that had slipped through during the hold would
    // make a third entry here.
    EXPECT_EQ(probe->Received(QEvent::MouseButtonPress), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(probe->Received(QEvent::MouseButtonRelease), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(probe->Received(QEvent::KeyPress).size(), 1u);
}

TEST_F(OxelApplicationTest, ALostReleaseIsForgottenAtTheNextPressOrWhenADragEnds) {
    // A left press whose release went elsewhere: a later press without the left button held
    // clears the stale hold before it is judged.
    QTest::mousePress(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    // The event is built by hand to control its two button arguments: the button pressed and the
    // buttons now held. Both say right alone, which shows that the left one is no longer down.
    QMouseEvent stale(QEvent::MouseButtonPress, QPointF(10, 10), probe->mapToGlobal(QPointF(10, 10)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(probe.get(), &stale);
    EXPECT_EQ(probe->Received(QEvent::MouseButtonPress), (std::vector<std::string>{"left", "right"}));

    // Each round starts a new hold with a left press, ends it with one of the two drag events and
    // then sends a key. The key arrives only if the hold was forgotten, so two rounds must give
    // two key presses.
    for (QEvent::Type end : {QEvent::DragLeave, QEvent::Drop}) {
        QMouseEvent left(QEvent::MouseButtonPress, QPointF(10, 10), probe->mapToGlobal(QPointF(10, 10)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(probe.get(), &left);
        if (end == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(probe.get(), &leave);
        } else {
            QMimeData data;
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(probe.get(), &drop);
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
        QApplication::sendEvent(probe.get(), &key);
    }
    EXPECT_EQ(probe->Received(QEvent::KeyPress).size(), 2u);
}

// Disabling the input stops presses and releases, but moves, keys and the wheel go on to the
// widget.
TEST_F(OxelApplicationTest, WithInputDisabledOnlyButtonsAreSwallowed) {
    app->SetInputEnabled(false);
    QTest::mousePress(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), probe->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(probe.get(), &move);
    QTest::keyClick(probe.get(), Qt::Key_C);
    QWheelEvent wheel(QPointF(30, 30), probe->mapToGlobal(QPointF(30, 30)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(probe.get(), &wheel);
    EXPECT_TRUE(probe->Received(QEvent::MouseButtonPress).empty());
    EXPECT_TRUE(probe->Received(QEvent::MouseButtonRelease).empty());
    EXPECT_EQ(probe->Received(QEvent::KeyPress).size(), 1u);
    EXPECT_FALSE(probe->Received(QEvent::MouseMove).empty());
    EXPECT_EQ(probe->Received(QEvent::Wheel).size(), 1u);
}

TEST_F(OxelApplicationTest, DuringAnExportOnlyTheToolkitCachesTimersAreHeldBack) {
    // The declaration above shows no base class, so the compiler knows of no way from it to
    // QObject and the cast has to be forced.
    auto* fontCache = reinterpret_cast<QObject*>(QFontCache::instance());
    ASSERT_NE(fontCache, nullptr);
    QPMCache pixmapCache;
    QObject other;
    // The font cache has no meta-object of its own: its class name says nothing.
    EXPECT_STREQ(fontCache->metaObject()->className(), "QObject");
    EXPECT_TRUE(oxel::ui::common::IsToolkitCacheObject(fontCache));
    EXPECT_TRUE(oxel::ui::common::IsToolkitCacheObject(&pixmapCache));
    // A plain QObject must be refused, or the export would hold back timers throughout the
    // program.
    EXPECT_FALSE(oxel::ui::common::IsToolkitCacheObject(&other));

    // A new event counts as accepted, and a plain QObject leaves it so. A false result therefore
    // means that the application turned the event away before the receiver had it.
    const auto delivered = [](QObject* receiver) {
        QTimerEvent timer(12345);
        QApplication::sendEvent(receiver, &timer);
        return timer.isAccepted();
    };
    // The same object takes its timer before the export and is refused during it, so the export
    // alone makes the difference.
    EXPECT_TRUE(delivered(&pixmapCache));
    app->GetDocument()->SetExporting(true);
    EXPECT_FALSE(delivered(fontCache));
    EXPECT_FALSE(delivered(&pixmapCache));
    EXPECT_TRUE(delivered(&other));
    // A real timer keeps running.
    bool fired = false;
    // This one goes through the event loop instead of being sent directly, with up to five seconds
    // to fire while the export is still on.
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
}

TEST_F(OxelApplicationTest, TheMainWindowHearsOfEveryPressAndKeyBeforeItIsDelivered) {
    QWidget mainWindow;
    // The window is set first, since the receiver is registered under the main window handle that
    // the document then reports.
    app->SetMainWindow(&mainWindow);
    MessageRecorder recorder(journal);
    appmessages::RegisterReceiver(app->GetDocument()->GetMainWindowHandle(), &mainWindow, &recorder);
    QTest::mousePress(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(probe.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(probe.get(), Qt::Key_D);
    // The number is written in decimal, as the recorder does: 0x8002 gives "message 32770 1003".
    const std::string message = "message " + std::to_string(0x8002) + " 1003";
    const std::string press = "widget " + std::to_string(int(QEvent::MouseButtonPress)) + " left";
    const std::string release = "widget " + std::to_string(int(QEvent::MouseButtonRelease)) + " left";
    const std::string key = "widget " + std::to_string(int(QEvent::KeyPress)) + " ";
    // The message comes ahead of the press and of the key, while the release between them brings
    // none. The key's own release is missing because the probe doesn't note it.
    EXPECT_EQ(journal, (std::vector<std::string>{message, press, release, message, key}));
    // The recorder is local, so it must be unregistered before it goes out of scope.
    appmessages::UnregisterReceiver(app->GetDocument()->GetMainWindowHandle(), &recorder);
}

TEST_F(OxelApplicationTest, SettingTheMainWindowTwiceMakesOnePairOfHiddenPopUps) {
    QWidget first, second;
    app->SetMainWindow(&first);
    oxel::ui::common::FileMenuWidget* fileMenu = app->GetFileMenuWidget();
    oxel::ui::common::WorkspacesWidget* workspaces = app->GetWorkspacesWidget();
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_NE(workspaces, nullptr);
    // The second call moves the application, the document and the web control to the new window,
    // but keeps the pop-ups made by the first call, still under their first parent.
    app->SetMainWindow(&second);
    EXPECT_EQ(app->GetMainWindow(), &second);
    EXPECT_EQ(app->GetDocument()->GetMainWindow(), &second);
    EXPECT_EQ(app->GetWebControl()->MainWindow(), &second);
    EXPECT_EQ(app->GetFileMenuWidget(), fileMenu);
    EXPECT_EQ(app->GetWorkspacesWidget(), workspaces);
    for (QWidget* popUp : {static_cast<QWidget*>(fileMenu), static_cast<QWidget*>(workspaces)}) {
        // The comparison is exact: besides the hint no window type may be set, so the pop-ups are
        // child widgets and not windows of their own.
        EXPECT_EQ(popUp->windowFlags(), Qt::WindowFlags(Qt::CustomizeWindowHint));
        EXPECT_TRUE(popUp->isHidden());
        EXPECT_EQ(popUp->parentWidget(), &first);
    }
    EXPECT_EQ(app->GetWebControl()->objectName(), "OxelWebControl");
    QString wrapperName;
    // The slot is looked up by name at run time. If it were renamed this would still compile, but
    // the name would stay empty and the next check would fail.
    QMetaObject::invokeMethod(app->GetWebControl()->GetWebViewWrapper(), "SlotGetName",
                              Q_RETURN_ARG(QString, wrapperName));
    EXPECT_EQ(wrapperName, "ControlWrapper");
    EXPECT_EQ(app->GetWebControl()->parentWidget(), nullptr);
    EXPECT_EQ(QApplication::startDragDistance(), 5);
    EXPECT_EQ(QCoreApplication::organizationName(), "Kestrow");
    EXPECT_EQ(QCoreApplication::applicationName(), "Lorvex");
    EXPECT_FALSE(app->styleSheet().isEmpty());
}

// Each text a limit stopped is told once, on the program's thread, in the words of its limit.
TEST_F(OxelApplicationTest, AStoppedExpressionIsToldOnceWithTheLimitThatStoppedIt) {
    using oxel::ui::common::ExpressionEngine;
    // Takes the warnings in place of real message boxes, which would wait for a user.
    apptest::ScriptedPrompts prompts;
    app->SetMainWindow(probe.get());
    ExpressionEngine engine(nullptr);
    struct Case {
        // Each script runs into a different limit. The first doubles a string every round, so 28
        // rounds take one character to 268,435,456 and memory runs out first; the second loops
        // without storing anything, so time does.
        std::string text;
        const char* said;
    } const cases[] = {
        {"var told = 'x'; for (;;) told += told; 1",
         "warning|Lorvex|An expression took more than 256 MB of memory and was stopped."},
        {"while (true) {} // told",
         "warning|Lorvex|An expression ran longer than 2 seconds and was stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts.Clear();
        // The same text is run twice. Both runs must fail, but the second must not bring another
        // warning.
        for (int run = 0; run < 2; ++run) {
            oxel::project::PropertyValue value = 1;
            EXPECT_FALSE(engine.Evaluate(c.text, value, nullptr));
        }
        // The warnings are collected after both runs, and the event loop is run first so that one
        // still queued is counted too.
        QCoreApplication::processEvents();
        ASSERT_EQ(prompts.Lines().size(), 1u);
        // Both limits end in the same "Interrupted" error, so the opening sentence is what tells
        // the user which one was met. The expression itself closes the message.
        EXPECT_EQ(prompts.Lines()[0],
                  std::string(c.said) +
                      " Until it is changed, its property keeps its keyframed value.\n\nLine 1\nError: "
                      "Interrupted\n\n" +
                      c.text);
    }
}

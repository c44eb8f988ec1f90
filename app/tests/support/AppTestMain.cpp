// main() of the application's test programs: one application object of the program itself (with
// its render context) on Qt's xcb platform under the X server of scripts/test, and settings in a
// private folder. Listing the tests makes no application object. Without a display or OpenGL the
// run fails; it never skips. A failed test leaves a picture of every visible window beside the
// test's output. A test may run this program again as a child (see ChildTestRun) for work that
// must happen in another process, such as a save that is killed: the child has only a core
// application, no window system.

#include "ChildTestRun.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/gl/XDisplay.h>
#include <window/Startup.h>

#include <QCoreApplication>
#include <QHashSeed>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include <execinfo.h>
#include <unistd.h>

namespace {

// A crash seen only under the load of the whole suite leaves nothing but ctest's "SEGFAULT": the
// stack of the crashing thread goes to standard error first, then the signal takes its course.
void PrintStackAndDie(int signal) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "fatal signal %d; stack:\n", signal);
    if (length > 0)
        (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void PrintStacksOfCrashes() {
    // Loads the unwinder now: inside the handler it could not be loaded safely.
    void* warmUp[1];
    backtrace(warmUp, 1);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, PrintStackAndDie);
}

// Grabs the windows at a test's first failed check, while they still show what went wrong.
class FailureScreenshots : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        m_taken = false;
        m_name = QStringLiteral("%1.%2").arg(QString::fromLatin1(info.test_suite_name()),
                                             QString::fromLatin1(info.name()));
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || m_taken || QApplication::instance() == nullptr)
            return;
        m_taken = true;
        int n = 0;
        for (QWidget* widget : kittest::ScreenWindows()) {
            const QString file =
                QStringLiteral("%1-%2.png").arg(m_name).arg(n++).replace(QLatin1Char('/'), QLatin1Char('_'));
            if (widget->grab().save(file))
                std::printf("screenshot of the failed test: %s\n", qPrintable(file));
        }
    }
    bool m_taken = false;
    QString m_name;
};

// QtTest's checks (QVERIFY, QCOMPARE, the QTRY_ waits) end a test function by returning when they
// fail, which GoogleTest does not see: the test would pass. This fails it instead; QtTest's own
// "FAIL!" line above says which check it was. QtTest's failed state cannot be reset, so within one
// process (ctest runs each test in its own) only the first test with a failed QtTest check is told.
class QtTestChecks : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { m_failedBefore = QTest::currentTestFailed(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!m_failedBefore && QTest::currentTestFailed())
            ADD_FAILURE() << "a QtTest check failed: see its FAIL! line above";
    }
    bool m_failedBefore = false;
};

} // namespace

int main(int argc, char** argv) {
    QHashSeed::setDeterministicGlobalSeed();
    PrintStacksOfCrashes();
    oxel::ui::common::EarlyInit();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsSet(apptest::kChildTestVariable)) {
        apptest::SettingsSandbox::EnterProcessSandbox();
        QCoreApplication core(argc, argv);
        return RUN_ALL_TESTS();
    }

    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
    // Without a session bus, D-Bus forks to start one and frees memory in the forked child before it
    // runs the starter; under AddressSanitizer that child can wait forever for an allocator lock
    // that another thread held at the fork, and the test with it. The tests need no session bus.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Variables that QtTest and the tests set later are made now, before the browser engine's threads
    // start reading the environment: adding a variable moves the environment's table, and a thread
    // reading it at that moment crashes. Changing the value of one that exists moves nothing.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    if (!qEnvironmentVariableIsSet("TMPDIR"))
        qputenv("TMPDIR", "/tmp");
    apptest::SettingsSandbox::EnterProcessSandbox();
    if (!oxel::ui::common::CanOpenXDisplay()) {
        std::fprintf(stderr, "%s\n", oxel::ui::common::NoDisplayMessage().c_str());
        return 1;
    }
    oxel::ui::common::OxelApplication::PrepareEnvironment();
    std::unique_ptr<oxel::ui::common::OxelApplication> app;
    try {
        app = std::make_unique<oxel::ui::common::OxelApplication>(argc, argv,
                                                                  oxel::ui::common::ProgramWebControl());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no application object for the tests: %s\n", e.what());
        return 1;
    }
    // QtTest logs its failed checks to standard output once it is set up for an anonymous object.
    QObject qtTestLog;
    char* qtTestArguments[] = {argv[0], nullptr};
    QTest::qInit(&qtTestLog, 1, qtTestArguments);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // End events reach the listeners last first: the test is failed before it is printed.
    listeners.Append(new QtTestChecks);
    listeners.Append(new FailureScreenshots);
    const int result = RUN_ALL_TESTS();
    // The program's event loop deletes the objects whose deletion is still pending when it returns;
    // the tests run no loop at their end, so this does. A window that a test closed last otherwise
    // outlives the application object with all it holds, the render context among them, which is then
    // still current when the application goes and leaves Qt's record of it behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

// main() of the end-to-end test: the program started through its own entry point, crash guard
// included, on an X server of its own and in a private home. Once its main window shows, the tests
// run inside the program's event loop and drive it through the window; their result is the
// program's exit code. Listing the tests starts nothing.

#include "EndToEnd.h"
#include "ProgramUnderTest.h"

#include <window/Startup.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

QPointer<QWidget> g_mainWindow;

bool MakeFolder(const std::string& path, mode_t mode = 0700) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return !error && ::chmod(path.c_str(), mode) == 0;
}

} // namespace

namespace e2e {

QWidget* MainWindow() {
    return g_mainWindow.data();
}

void Screenshot(const QString& step) {
    const QString folder = QStringLiteral(LORVEX_ARTEFACT_DIR "/e2e");
    QDir().mkpath(folder);
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        const QString suffix = widget == g_mainWindow ? QString() : QStringLiteral("-%1").arg(++n);
        widget->grab().save(QStringLiteral("%1/%2%3.png").arg(folder, step, suffix));
    }
}

} // namespace e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // A home of its own: settings, data, caches and the runtime folder start empty and go with it.
    char pattern[] = "/tmp/lorvex-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string home = pattern;
    for (const char* folder : {"/config", "/system", "/data", "/cache", "/runtime"})
        if (!MakeFolder(home + folder)) {
            std::fprintf(stderr, "cannot make %s%s\n", home.c_str(), folder);
            return 1;
        }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home + "/system").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::setenv("LP_NUM_THREADS", "4", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("QT_XCB_GL_INTEGRATION");
    // As in the application's other test programs: without a session bus, D-Bus forks to start one
    // and frees memory in the forked child before it runs the starter; under AddressSanitizer that
    // child can wait forever for an allocator lock that another thread held at the fork, and the
    // test with it. The program needs no session bus here.
    if (::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // Its own display: no other test's window can take the keyboard from it.
    apptest::PrivateXServer server(1920, 1080);
    if (server.Display().empty()) {
        std::fprintf(stderr, "no X server for the end-to-end test\n");
        return 1;
    }
    ::setenv("DISPLAY", server.Display().c_str(), 1);

    int testsResult = -1;
    oxel::ui::common::StartupHooks hooks;
    hooks.afterShown = [&testsResult](QWidget& window) {
        g_mainWindow = &window;
        QTimer::singleShot(0, [&testsResult] {
            testsResult = RUN_ALL_TESTS();
            QCoreApplication::exit(testsResult);
        });
    };
    char* arguments[] = {argv[0], nullptr};
    const int code = oxel::ui::common::LorvexMain(1, arguments, hooks);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (testsResult < 0) {
        std::fprintf(stderr, "the program ended with %d before the tests ran\n", code);
        return 1;
    }
    return testsResult;
}

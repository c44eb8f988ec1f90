// A long session in the real main window: twenty projects opened and closed in one run, as the
// file menu does it (MainAppWindow::SlotLoadProject, then SlotNewProject), two small projects of
// one and three clips of one movie with sound, alternately, each shown in the edit screen's viewer
// until its pane drew the picture. After each New the resident memory (/proc/self/statm) is read
// as it stands, with nothing given back by hand: counters give it after the first and the last New,
// the most it reached, the growth over the twenty, and the program's threads while a project is
// open and after its New. Beside it the same session with the viewer's lane off
// (LORVEX_VIEWER_LANE=0), whose pane renders on the program's thread. Run one at a time
// (--benchmark_filter=LongSession/lanes:1, then lanes:0): what one session leaves resident is the
// next one's start.

#include "BigProjects.h"
#include "InterleavedRuns.h"
#include "SettingsSandbox.h"
#include "WindowSession.h"

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <common/gl/XDisplay.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <model/ScreenType.h>
#include <settings/ApplicationSettings.h>
#include <viewer/GraphicsScene.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <window/MainAppWindow.h>

#include <guardipc/GuardSharedBlock.h>
#include <project/Project.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace project = oxel::project;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

constexpr int kSessions = 20;

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString ProjectOf(int clips) {
    const QString path = Folder().filePath(QStringLiteral("session-%1.lvjp").arg(clips));
    if (!QFile::exists(path)) {
        const project::ProjectPtr made = project::Project::Create(nullptr);
        made->SetName(L"Session");
        bigprojects::AddClips(made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))), clips);
        WriteProjectFile(path, made, {}, {}, {}, QString::number(ScreenTypeEffects));
    }
    return path;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int Threads() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Runs the event loop until done() holds and three passes in a row found nothing to do; false
// after a minute.
bool Settle(const std::function<bool()>& done) {
    QElapsedTimer total;
    total.start();
    int idle = 0;
    while (total.elapsed() < 60000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::sendPostedEvents();
        // The program's event loop deletes the closed project's screens; none runs here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool nothing = pass.nsecsElapsed() < 1000000;
        idle = nothing && done() ? idle + 1 : 0;
        if (idle == 3)
            return true;
        if (nothing)
            QThread::usleep(500);
    }
    return false;
}

// Whether the viewer's pane drew a picture of the project: with its lane, one the lane gave.
bool PictureShown(const QWidget& window, bool lanes) {
    for (auto* viewer : window.findChildren<viewer::ViewerPanelWidget*>()) {
        if (!viewer->isVisible() || !viewer->Controller())
            continue;
        for (const viewer::ViewPtr& pane : viewer->Controller()->Panes()) {
            if (!lanes)
                return true;
            const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
            if (!pictures.empty() && pictures.back().drawn)
                return true;
        }
    }
    return false;
}

using Session = benchapp::WindowSession;

void LongSession(benchmark::State& state) {
    const bool lanes = state.range(0) != 0;
    qputenv("LORVEX_VIEWER_LANE", lanes ? "1" : "0");
    const QString paths[2] = {ProjectOf(1), ProjectOf(3)};
    for (auto _ : state) {
        auto session = std::make_unique<Session>();
        auto window = std::make_unique<MainAppWindow>();
        session->app->SetMainWindow(window.get());
        window->resize(1600, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the window was never exposed");
            break;
        }
        std::vector<double> resident;
        int threadsOpen = 0;
        int threadsClosed = 0;
        for (int i = 0; i < kSessions; ++i) {
            window->SlotLoadProject(paths[i % 2]);
            if (!Settle([&] { return PictureShown(*window, lanes); })) {
                state.SkipWithError("the viewer never showed the project");
                break;
            }
            threadsOpen = std::max(threadsOpen, Threads());
            CommandProcessor::Instance().GetUndoStack()->clear();
            window->SlotNewProject();
            Settle([] { return true; });
            threadsClosed = Threads();
            resident.push_back(ResidentMegabytes());
            std::fprintf(stderr, "lanes %d: after New %2d: %.0f MB, %d threads\n", int(lanes), i + 1,
                         resident.back(), threadsClosed);
        }
        if (resident.size() == std::size_t(kSessions)) {
            state.counters["rss_first_MB"] = resident.front();
            state.counters["rss_last_MB"] = resident.back();
            state.counters["rss_most_MB"] = *std::max_element(resident.begin(), resident.end());
            state.counters["growth_pct"] = 100.0 * (resident.back() - resident.front()) / resident.front();
            state.counters["threads_open"] = threadsOpen;
            state.counters["threads_after_new"] = threadsClosed;
        }
        window.reset();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

BENCHMARK(LongSession)
    ->ArgName("lanes")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return benchapp::RunWindowBenchmarks(argc, argv);
}

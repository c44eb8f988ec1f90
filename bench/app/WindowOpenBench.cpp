// The open of a project into the real main window, as the file menu's Open does it
// (MainAppWindow::SlotLoadProject), on Qt's xcb platform under the X server of the run: projects
// whose sequence holds 1,000 and 10,000 one-frame clips of one movie with sound, saved on the edit
// screen, each timed until the window is usable: the edit screen's sequence timeline shown and the
// program's event loop idle (three passes in a row that find nothing to do). Beside it, the bare
// parse of the same file into a DOM. Counters: the peak resident memory of the open over what was
// resident before it, and what it leaves held, in MB and KB a clip; and the CPU time the open
// took, on the program's thread and in the whole process (the rasteriser's threads too), which a
// loaded machine stretches less than the wall clock. Last, the copy of the same project a render
// lane reads on its own thread, timed and measured alike.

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
#include <common/lanes/ProjectCopies.h>
#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>
#include <model/ScreenType.h>
#include <sequence/SequenceEditorPanel.h>
#include <settings/ApplicationSettings.h>
#include <window/MainAppWindow.h>

#include <guardipc/GuardSharedBlock.h>
#include <project/Project.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <thread>

namespace project = oxel::project;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

QString PathOf(int clips) {
    const QString path = Folder().filePath(QStringLiteral("clips-%1.lvjp").arg(clips));
    static std::set<int> written;
    if (written.insert(clips).second) {
        const project::ProjectPtr made = project::Project::Create(nullptr);
        made->SetName(L"Clips");
        bigprojects::AddClips(made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))), clips);
        WriteProjectFile(path, made, {}, {}, {}, QString::number(ScreenTypeEffects));
    }
    return path;
}

// The sequence timeline of the edit screen, when it is shown.
bool TimelineShown(const QWidget& window) {
    for (const auto* panel : window.findChildren<sequence::SequenceEditorPanel*>())
        if (panel->isVisible())
            return true;
    return false;
}

// Runs the event loop until the timeline is shown and three passes in a row found nothing to do
// (each took under a millisecond); false after a minute.
bool WaitUntilUsable(const QWidget& window) {
    QElapsedTimer total;
    total.start();
    int idle = 0;
    while (total.elapsed() < 60000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool nothing = pass.nsecsElapsed() < 1000000;
        idle = nothing && TimelineShown(window) ? idle + 1 : 0;
        if (idle == 3)
            return true;
        if (nothing)
            QThread::usleep(200); // lets a timer that is due come round
    }
    return false;
}

using Session = benchapp::WindowSession;

void OpenIntoWindow(benchmark::State& state) {
    const int clips = int(state.range(0));
    const QString path = PathOf(clips);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>();
        auto window = std::make_unique<MainAppWindow>();
        session->app->SetMainWindow(window.get());
        window->resize(1600, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the window was never exposed");
            break;
        }
        QTest::qWait(200);
        const bigprojects::MemoryWatch memory;
        state.ResumeTiming();
        const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer open;
        open.start();
        window->SlotLoadProject(path);
        const double loaded = double(open.nsecsElapsed()) / 1e9;
        const double slotCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu;
        const bool usable = WaitUntilUsable(*window);
        const double settled = double(open.nsecsElapsed()) / 1e9 - loaded;
        state.counters["cpu_s"] = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu;
        state.counters["process_cpu_s"] = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu;
        state.PauseTiming();
        memory.Report(state, clips);
        // The load slot's own share (the reader and the screens' build) and the event loop's after it.
        state.counters["slot_s"] = loaded;
        state.counters["events_s"] = settled;
        state.counters["slot_cpu_s"] = slotCpu;
        if (!usable || !session->document->GetProject())
            state.SkipWithError("the window never became usable with the project");
        window.reset();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BareParse(benchmark::State& state) {
    const int clips = int(state.range(0));
    const QString path = PathOf(clips);
    for (auto _ : state) {
        const bigprojects::MemoryWatch memory;
        const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDomDocument parsed;
        if (!parsed.setContent(DecodeProjectFileText(file.readAll())))
            state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(parsed.documentElement());
        state.counters["cpu_s"] = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu;
        memory.Report(state, clips);
    }
}

// The copy a render lane reads of the open project, from the text the program's thread writes,
// on a thread of its own as the lane reads it.
void CopyForALane(benchmark::State& state) {
    const int clips = int(state.range(0));
    const project::ProjectPtr made = project::Project::Create(nullptr);
    bigprojects::AddClips(made, bigprojects::Reel(Folder().filePath(QStringLiteral("reel.avi"))), clips);
    QElapsedTimer written;
    written.start();
    const std::wstring text = made->Serialize();
    // What the program's thread spends on the text for each still the viewer's lane renders.
    state.counters["text_s"] = double(written.nsecsElapsed()) / 1e9;
    for (auto _ : state) {
        const bigprojects::MemoryWatch memory;
        double cpu = 0;
        std::thread([&] {
            const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            const project::ProjectPtr copy = LoadProjectCopy(text, nullptr);
            benchmark::DoNotOptimize(copy.get());
            cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        }).join();
        state.counters["cpu_s"] = cpu;
        memory.Report(state, clips);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("clips")->Arg(1000)->Arg(10000);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}

BENCHMARK(OpenIntoWindow)->Apply(Sizes);
BENCHMARK(BareParse)->Apply(Sizes);
BENCHMARK(CopyForALane)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    return benchapp::RunWindowBenchmarks(argc, argv);
}

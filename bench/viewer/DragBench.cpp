// A value drag as a person makes it: the Blur radius of a 1920 x 1080 solid layer dragged over 20
// steps on the real property row (the composite shot's timeline tree), one pointer move every
// 16.7 ms, beside the real viewer pane in the same window, with the effect plug-ins built beside
// the program. Each mode drags once per iteration:
//   lane     the pane renders on its render lane (the program's default);
//   inline   LORVEX_VIEWER_LANE=0: the pane renders on the program's thread, as before lanes;
// and the bare baseline renders the same 20 values with the engine alone, back to back, on the
// program's thread. Per mode, one line:
//   drag <mode> LP<n>: lag <max> ms max (<median> median), renders started <s>, finished <f> per step,
//       last picture radius <r> (dragged to <d>), settled <t> ms after the release (median <t'>;
//       <a> renders begun after it a drag, one under way at it in <b> drags, <g> given up after it a
//       drag; the last picture's render begun <q> ms after the release and lasting <l> ms, medians),
//       <c> clips,
//       decodes <n>, lane uploads <u>, lane copies <k> and follows <w> per step, resident <m> MiB
//       after the first of <r> drags of <s> steps and <m'> MiB after the last
// Each mode runs with 1, 1,000 and 10,000 one-frame clips of the solid on the project's sequence
// (the benchmark's argument), so that the document the lane's copy follows is that large;
// LORVEX_DRAG_CLIPS=<c> runs that count alone. The lane's uploads are the texture uploads made on
// its thread (source pictures): an effect value changed needs none.
// The lag of a step runs from the moment its pointer move was due to the first paint of the
// number control after that move was handled. Needs an X server.

#include "AppStart.h"
#include "InterleavedRuns.h"
#include "LaneUploads.h"
#include "RenderEngine.h"

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerData.h>
#include <viewer/ViewerPanelWidget.h>

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTreeControlWidget.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/kit/LabelScrubber.h>
#include <common/kit/ShortcutsController.h>
#include <common/kit/SliderControl.h>
#include <common/model/CommandProcessor.h>
#include <common/propertytree/PropertyTreeWidget.h>

#include <codec/PictureReader.h>
#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QUndoStack>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

// LORVEX_DRAG_STEPS and LORVEX_DRAG_RUNS set other steps a drag and drags a mode, for measuring
// the memory a long session holds; past 20 steps the pointer goes back and forth.
int EnvOr(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}
const int kSteps = EnvOr("LORVEX_DRAG_STEPS", 20);
const int kRuns = EnvOr("LORVEX_DRAG_RUNS", 3);
int Offset(int step) {
    const int turn = step % 40;
    return 3 * (turn < 20 ? turn + 1 : 39 - turn);
}
constexpr double kStepMs = 1000.0 / 60.0;
constexpr int kStartRadius = 40;

// Counts the paints of a widget and keeps their times.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, const QElapsedTimer& clock) : m_clock(clock) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            times.push_back(double(m_clock.nsecsElapsed()) / 1e6);
        return false;
    }
    std::vector<double> times;

private:
    const QElapsedTimer& m_clock;
};

// With LORVEX_DRAG_STALLS=<ms>, every stretch of the program's thread longer than that between two
// events it handles during a drag is printed with the events around it: what ran in the stall.
class StallLog : public QObject {
public:
    explicit StallLog(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~StallLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        m_entries.push_back({double(m_clock.nsecsElapsed()) / 1e6, receiver, event->type()});
        return false;
    }
    // The drag's own loop marks each return from the event loop: an idle stretch is no stall.
    void Tick() { m_entries.push_back({double(m_clock.nsecsElapsed()) / 1e6, nullptr, QEvent::None}); }
    void Print(double thresholdMs) const {
        for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
            const double gap = m_entries[i + 1].at - m_entries[i].at;
            if (gap <= thresholdMs)
                continue;
            std::printf("stall %.1f ms at %.1f ms after:", gap, m_entries[i].at);
            for (std::size_t k = i >= 3 ? i - 3 : 0; k <= i + 1; ++k)
                std::printf(" %s%s(%d)%s", k == i + 1 ? "| then " : "",
                            Describe(m_entries[k].receiver).c_str(), int(m_entries[k].type),
                            k == i ? " *" : "");
            std::printf("\n");
        }
    }

private:
    static std::string Describe(QObject* object) {
        if (!object)
            return "loop";
        std::string text = object->metaObject()->className();
        if (object->parent())
            text += std::string("<") + object->parent()->metaObject()->className();
        return text;
    }
    struct Entry {
        double at;
        QObject* receiver;
        QEvent::Type type;
    };
    const QElapsedTimer& m_clock;
    std::vector<Entry> m_entries;
};

struct DragResult {
    double maxLag = 0.0;
    double medianLag = 0.0;
    double started = 0.0;
    double finished = 0.0;
    double lastPictureRadius = -1.0;
    double draggedTo = 0.0;
    double settledMs = 0.0;
    // Renders the lane began after the release, and whether one was under way at it.
    double rendersAfterRelease = 0.0;
    double busyAtRelease = 0.0;
    // Stills the lane gave up after the release, superseded part way.
    double givenUpAfterRelease = 0.0;
    // When the render of the picture the pane settled on began, counted from the release (negative
    // when it was under way at the release), and how long it lasted.
    double lastBegunAfterReleaseMs = 0.0;
    double lastRenderMs = 0.0;
    double decodes = 0.0;
    double uploads = 0.0;
    double copies = 0.0;
    double follows = 0.0;
    double residentMiB = 0.0;
};

std::vector<int> ClipCounts() {
    const char* value = std::getenv("LORVEX_DRAG_CLIPS");
    if (value)
        return {std::max(0, std::atoi(value))};
    return {1, 1000, 10000};
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

struct Fixture {
    explicit Fixture(int clipCount) : clips(clipCount) {
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        apptest::UseEngine(document, project);
        shot->Settings().SetWidth(1920);
        shot->Settings().SetHeight(1080);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(shot);
        const auto solid =
            project::SolidAsset::Create(L"Solid", {0.9f, 0.4f, 0.1f, 1.0f}, 1920, 1080, project::PAR_Square);
        project->Assets().AddAsset(solid);
        if (clips > 0) {
            const auto sequence =
                project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, clips);
            project->SetSequence(sequence);
            project::VideoTrack& track = *sequence->VideoTracks()[0];
            for (int c = 0; c < clips; ++c) {
                const auto clip = project::VisualObject::Create(solid, sequence);
                clip->SetEndFrame(c + 1);
                track.Objects().Insert(clip, c);
                clip->SetParentTrackID(track.ID());
            }
        }
        layer = project::AssetLayer::Create(solid);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(shot->Settings().FrameCount());
        shot->AddLayer(layer);
        if (const auto plugins = document->GetPluginManager())
            for (const project::AbstractPluginPtr& plugin : plugins->Plugins())
                if (plugin->Name() == L"Blur") {
                    blur = project::EffectInstance::Create(plugin);
                    blur->SetParent(layer->ID(), shot->ID());
                    layer->AddEffect(blur);
                    blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
                }
        model = std::make_shared<composition::CompositionModel>(document, shot);
        window.resize(1500, 700);
        auto* row = new QHBoxLayout(&window);
        tree = new composition::LayerTimelinePropertyTree(kcore::KtID::Generate(), &window);
        tree->SetModel(model);
        model->Initialize();
        row->addWidget(tree, 1);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not shown: nothing is painted\n");
        for (int rounds = 0; rounds < 20; ++rounds) {
            bool folded = false;
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                if (!(*it)->isExpanded()) {
                    (*it)->setExpanded(true);
                    folded = true;
                }
            QCoreApplication::processEvents();
            if (!folded)
                break;
        }
        if (blur)
            if (const common::TreeItemPtr item = model->PropertyItem(blur->ID(), "radius"))
                if (auto* cell = qobject_cast<composition::CompositionPropertyTreeControlWidget*>(
                        tree->ValueWidget(item->ObjectID())))
                    if (auto* slider = qobject_cast<common::SliderControl*>(
                            dynamic_cast<QWidget*>(cell->ValueControl())))
                        scrubber = slider->Scrubber();
        if (!scrubber)
            std::fprintf(stderr, "the Blur radius row was not found: is the plug-in folder there?\n");
        bareModel =
            std::make_shared<viewer::CompositionViewModel>(model, 0, std::make_shared<viewer::ViewerData>());
        bareModel->CreateView(960, 540, 1);
    }
    ~Fixture() {
        viewer = nullptr;
        document->GetRenderContext()->MakeCurrent();
        bareModel.reset();
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        document->SetProject(nullptr);
    }

    // A new viewer pane, made with the lane switched on or off.
    void ShowViewer(bool lane) {
        if (viewer) {
            window.layout()->removeWidget(viewer);
            delete viewer;
            viewer = nullptr;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qputenv("LORVEX_VIEWER_LANE", lane ? "1" : "0");
        viewer =
            new viewer::ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        static_cast<QHBoxLayout*>(window.layout())->insertWidget(0, viewer, 2);
        viewer->SetComposition(model);
        pane = viewer->Controller()->Panes().front();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 3000 &&
               (pane->Scene()->IsResizing() || pane->Scene()->ViewModel()->RenderFlags().frameDirty))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(500);
    }

    int Radius() const { return boost::get<int>(blur->Animation().StaticValue("radius")); }

    bool Settled() const {
        const viewer::GraphicsScene& scene = *pane->Scene();
        if (scene.ViewModel()->RenderFlags().frameDirty)
            return false;
        if (!scene.RenderLane())
            return true;
        const std::vector<viewer::LanePicture> pictures = scene.LanePictures();
        // Settled once the pane has drawn the picture of the last value, not only taken it.
        return !pictures.empty() && pictures.back().drawn &&
               pictures.back().revision == scene.ViewModel()->DocumentRevision();
    }

    DragResult Drag() {
        DragResult result;
        viewer::GraphicsScene& scene = *pane->Scene();
        const viewer::PaneRenderLane* lane = scene.RenderLane();
        const std::uint64_t started = lane ? lane->RendersStarted() : 0;
        const std::uint64_t finished = lane ? lane->RendersFinished() : 0;
        const std::uint64_t copies = lane ? lane->Copies() : 0;
        const std::uint64_t follows = lane ? lane->Follows() : 0;
        const std::uint64_t decoded = codec::PictureReaderTotals().decoded;
        // Every engine made fills the GL table afresh, the lane's among them: the count goes in once
        // the lane is made and idle (the pane settled), and out once it is idle again.
        const std::uint64_t uploaded = benchsupport::LaneUploads();
        benchsupport::StartLaneUploadCount();
        QElapsedTimer clock;
        clock.start();
        PaintLog control(scrubber, clock);
        PaintLog panePaints(pane->Widget()->viewport(), clock);
        const int stallMs = EnvOr("LORVEX_DRAG_STALLS", 0);
        std::unique_ptr<StallLog> stalls = stallMs > 0 ? std::make_unique<StallLog>(clock) : nullptr;
        std::map<std::uint64_t, int> radiusOfRevision;
        viewer::PaneRenderLane::Picture lastStill;
        QMetaObject::Connection stills;
        if (lane)
            stills = QObject::connect(lane, &viewer::PaneRenderLane::SignalStillReady,
                                      [&](const viewer::PaneRenderLane::Picture& p) { lastStill = p; });
        const QPoint at(60, 8);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(scrubber->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &press);
        std::vector<double> due(kSteps), handled(kSteps);
        for (int step = 0; step < kSteps; ++step) {
            due[std::size_t(step)] = (step + 1) * kStepMs;
            while (double(clock.nsecsElapsed()) / 1e6 < due[std::size_t(step)]) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                if (stalls)
                    stalls->Tick();
            }
            const QPoint to = at + QPoint(Offset(step), 0);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(scrubber->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(scrubber, &move);
            handled[std::size_t(step)] = double(clock.nsecsElapsed()) / 1e6;
            radiusOfRevision[scene.ViewModel()->DocumentRevision()] = Radius();
        }
        result.draggedTo = Radius();
        const QPoint end = at + QPoint(Offset(kSteps - 1), 0);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(end), QPointF(scrubber->mapToGlobal(end)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &up);
        radiusOfRevision[scene.ViewModel()->DocumentRevision()] = Radius();
        const double released = double(clock.nsecsElapsed()) / 1e6;
        const double releasedAt =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const std::uint64_t startedAtRelease = lane ? lane->RendersStarted() : 0;
        const std::uint64_t givenUpAtRelease = lane ? lane->RendersGivenUp() : 0;
        result.busyAtRelease = lane && lane->RendersStarted() > lane->RendersFinished() ? 1.0 : 0.0;
        while (!Settled() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (stalls)
                stalls->Tick();
        }
        result.settledMs = double(clock.nsecsElapsed()) / 1e6 - released;
        if (lane) {
            result.rendersAfterRelease = double(lane->RendersStarted() - startedAtRelease);
            result.givenUpAfterRelease = double(lane->RendersGivenUp() - givenUpAtRelease);
            QObject::disconnect(stills);
            if (lastStill.begunAt >= 0.0 && lastStill.renderedAt >= 0.0) {
                result.lastBegunAfterReleaseMs = (lastStill.begunAt - releasedAt) * 1000.0;
                result.lastRenderMs = (lastStill.renderedAt - lastStill.begunAt) * 1000.0;
            }
        }
        result.decodes = double(codec::PictureReaderTotals().decoded - decoded) / kSteps;
        benchsupport::StopLaneUploadCount();
        result.uploads = double(benchsupport::LaneUploads() - uploaded) / kSteps;
        if (lane) {
            result.copies = double(lane->Copies() - copies) / kSteps;
            result.follows = double(lane->Follows() - follows) / kSteps;
        }
        // One more turn, so that the control's last paint is in the log.
        QCoreApplication::processEvents();
        if (stalls) {
            stalls->Print(stallMs);
            stalls.reset();
        }
        std::vector<double> lags;
        for (int step = 0; step < kSteps; ++step) {
            const auto paint =
                std::lower_bound(control.times.begin(), control.times.end(), handled[std::size_t(step)]);
            const double shown = paint != control.times.end() ? *paint : double(clock.nsecsElapsed()) / 1e6;
            lags.push_back(shown - due[std::size_t(step)]);
        }
        result.maxLag = *std::max_element(lags.begin(), lags.end());
        std::sort(lags.begin(), lags.end());
        result.medianLag = lags[lags.size() / 2];
        if (lane) {
            result.started = double(lane->RendersStarted() - started) / kSteps;
            result.finished = double(lane->RendersFinished() - finished) / kSteps;
            const std::vector<viewer::LanePicture> pictures = scene.LanePictures();
            const auto found =
                pictures.empty() ? radiusOfRevision.end() : radiusOfRevision.find(pictures.back().revision);
            result.lastPictureRadius = found != radiusOfRevision.end() ? found->second : -1.0;
        } else {
            // On the program's thread every paint of the pane after a change is one render begun
            // and ended; the last one reads the document as it is.
            result.started = result.finished = double(panePaints.times.size()) / kSteps;
            result.lastPictureRadius = Radius();
        }
        common::CommandProcessor::Instance().GetUndoStack()->undo();
        while (!Settled() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        result.residentMiB = ResidentMiB();
        return result;
    }

    int clips = 0;
    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::AssetLayerPtr layer;
    project::EffectInstancePtr blur;
    composition::CompositionModelPtr model;
    QWidget window;
    composition::LayerTimelinePropertyTree* tree = nullptr;
    QWidget* scrubber = nullptr;
    viewer::ViewerPanelWidget* viewer = nullptr;
    viewer::ViewPtr pane;
    std::shared_ptr<viewer::CompositionViewModel> bareModel;
};

std::unique_ptr<Fixture> fixture;

// The fixture of that many clips: the document holds one project at a time.
Fixture& FixtureOf(int clips) {
    if (!fixture || fixture->clips != clips) {
        fixture.reset();
        fixture = std::make_unique<Fixture>(clips);
    }
    return *fixture;
}

const char* LpThreads() {
    const char* lp = std::getenv("LP_NUM_THREADS");
    return lp ? lp : "?";
}

void Report(benchmark::State& state, const char* mode, int clips, const std::vector<DragResult>& runs) {
    if (runs.empty())
        return;
    DragResult worst = runs.front();
    for (const DragResult& r : runs)
        if (r.maxLag > worst.maxLag)
            worst = r;
    state.counters["lag_max_ms"] = worst.maxLag;
    state.counters["lag_median_ms"] = worst.medianLag;
    state.counters["started_per_step"] = worst.started;
    state.counters["finished_per_step"] = worst.finished;
    state.counters["settled_ms"] = worst.settledMs;
    state.counters["uploads_per_step"] = worst.uploads;
    std::vector<double> settles, begun, lasted;
    double after = 0.0, busy = 0.0, givenUp = 0.0;
    for (const DragResult& r : runs) {
        settles.push_back(r.settledMs);
        begun.push_back(r.lastBegunAfterReleaseMs);
        lasted.push_back(r.lastRenderMs);
        after += r.rendersAfterRelease;
        busy += r.busyAtRelease;
        givenUp += r.givenUpAfterRelease;
    }
    std::sort(settles.begin(), settles.end());
    std::sort(begun.begin(), begun.end());
    std::sort(lasted.begin(), lasted.end());
    std::printf(
        "drag %s LP%s: lag %.1f ms max (%.1f median), renders started %.2f, finished %.2f per step, last "
        "picture radius %.0f (dragged to %.0f), settled %.0f ms after the release (median %.0f; %.2f renders "
        "begun after it, one under way at it in %.0f drags, %.2f given up after it; the last picture's "
        "render begun %.0f ms after the release and lasting %.0f ms), %d clips, decodes %.2f, "
        "lane uploads %.2f, lane copies %.2f and follows %.2f per step, resident %.0f MiB after the first of "
        "%zu drags of %d steps and %.0f MiB after the last\n",
        mode, LpThreads(), worst.maxLag, worst.medianLag, worst.started, worst.finished,
        worst.lastPictureRadius, worst.draggedTo, worst.settledMs, settles[settles.size() / 2],
        after / double(runs.size()), busy, givenUp / double(runs.size()), begun[begun.size() / 2],
        lasted[lasted.size() / 2], clips, worst.decodes, worst.uploads, worst.copies, worst.follows,
        runs.front().residentMiB, runs.size(), kSteps, runs.back().residentMiB);
    std::fflush(stdout);
}

void DragMode(benchmark::State& state, bool lane) {
    Fixture& f = FixtureOf(int(state.range(0)));
    if (!f.scrubber) {
        state.SkipWithError("no Blur radius row");
        return;
    }
    f.ShowViewer(lane);
    std::vector<DragResult> runs;
    for (auto _ : state)
        runs.push_back(f.Drag());
    Report(state, lane ? "lane" : "inline", f.clips, runs);
}

void BareEngineRenders(benchmark::State& state) {
    Fixture& f = FixtureOf(fixture ? fixture->clips : ClipCounts().front());
    if (!f.blur) {
        state.SkipWithError("no Blur plug-in");
        return;
    }
    const std::shared_ptr<glaro::Glaro> engine = f.document->GetGlaro();
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            f.blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius + step));
            f.bareModel->HandOverToGlaro();
            engine->Render(f.bareModel->View());
        }
        f.document->GetRenderContext()->MakeCurrent();
        glFinish();
    }
    f.blur->Animation().SetStaticValue("radius", project::PropertyValue(kStartRadius));
    state.counters["s_per_render"] = benchmark::Counter(
        double(state.iterations()) * kSteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LaneDrag(benchmark::State& state) {
    DragMode(state, true);
}
void InlineDrag(benchmark::State& state) {
    DragMode(state, false);
}

void RegisterDrags() {
    for (const int clips : ClipCounts()) {
        benchmark::RegisterBenchmark("LaneDrag", LaneDrag)
            ->Arg(clips)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kRuns);
        benchmark::RegisterBenchmark("InlineDrag", InlineDrag)
            ->Arg(clips)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kRuns);
    }
    benchmark::RegisterBenchmark("BareEngineRenders", BareEngineRenders)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    benchsupport::PrepareApplicationEnvironment();
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    const auto app = benchsupport::StartApplication(argc, argv, "app_viewer_drag_bench");
    if (!app)
        return 1;
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);
    RegisterDrags();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    std::printf("lane in all drags: %llu uploads, %llu textures made without pixels\n",
                static_cast<unsigned long long>(benchsupport::LaneUploads()),
                static_cast<unsigned long long>(benchsupport::LaneTextureAllocations()));
    return 0;
}

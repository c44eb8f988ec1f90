// One frame of playback in a viewer pane: a 1920 x 1080 composite shot of three solid layers shown
// in a 960 x 540 pane of the real viewer (scene, view, GL viewport), the frame advanced as the
// playback poll does, the pane repainted through the event loop (hand-over, engine render, canvas, controls
// layer, present). The bare baseline renders the same frames with the engine into a 960 x 540 view alone,
// nothing shown. Each iteration ends with glFinish so the GPU's work is counted; frames per second
// are reported as the "fps" counter.

#include "AppStart.h"
#include "InterleavedRuns.h"
#include "RenderEngine.h"

#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/View.h>
#include <viewer/ViewerData.h>

#include <composition/CompositionModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/ApplicationMessage.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace oxel;
using namespace oxel::ui;
using Panel = project::PanelRenderState;

namespace {

constexpr int kPaneWidth = 960;
constexpr int kPaneHeight = 540;
constexpr int kFrames = 250;

struct Fixture {
    Fixture() {
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        apptest::UseEngine(document, project);
        shot->Settings().SetWidth(1920);
        shot->Settings().SetHeight(1080);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(shot);
        const kcore::KtColorRGBA_32f colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
        for (const auto& colour : colours) {
            const auto solid = project::SolidAsset::Create(L"Solid", colour, 1920, 1080, project::PAR_Square);
            project->Assets().AddAsset(solid);
            const auto layer = project::AssetLayer::Create(solid);
            layer->SetParentComposition(shot);
            layer->SetEndFrame(kFrames);
            shot->AddLayer(layer);
        }
        model = std::make_shared<composition::CompositionModel>(document, shot);
        model->Initialize();
        auto data = std::make_shared<viewer::ViewerData>();
        data->shownId = shot->ID();
        window.resize(kPaneWidth, kPaneHeight);
        pane = viewer::CreateCompositionView(model, data, 0, Panel::View2D, Panel::LayoutFixed, &window);
        pane->Widget()->setGeometry(0, 0, kPaneWidth, kPaneHeight);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the viewer window was not shown: its frames are not painted\n");
        // The pane settles after its last resize.
        QTest::qWait(400);
        QCoreApplication::processEvents();

        bareModel = std::make_shared<viewer::CompositionViewModel>(model, 0, data);
        bareModel->CreateView(kPaneWidth, kPaneHeight, 2);
    }
    ~Fixture() {
        pane.reset();
        document->GetRenderContext()->MakeCurrent();
        bareModel.reset();
        model.reset();
        document->SetProject(nullptr);
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, kFrames);
    composition::CompositionModelPtr model;
    QWidget window;
    viewer::ViewPtr pane;
    std::shared_ptr<viewer::CompositionViewModel> bareModel;
};

std::unique_ptr<Fixture> fixture;

void ViewerPanePlayback(benchmark::State& state) {
    Fixture& f = *fixture;
    const viewer::AbstractViewModelPtr& model = f.pane->Scene()->ViewModel();
    auto* viewport = static_cast<QOpenGLWidget*>(f.pane->Widget()->viewport());
    int frame = 0;
    for (auto _ : state) {
        // What the 15 ms poll does with a new engine frame.
        frame = (frame + 1) % kFrames;
        model->SetCurrentTimeIndicator(frame);
        model->RenderFlags().frameDirty = true;
        model->RenderFlags().documentDirty = true;
        // The scene's update, then the event loop until the pane has painted that frame.
        f.pane->Scene()->update();
        for (int spins = 0; model->RenderFlags().frameDirty; ++spins) {
            if (spins == 100000) {
                state.SkipWithError("the pane stopped painting");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        viewport->makeCurrent();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BareEngineRender(benchmark::State& state) {
    Fixture& f = *fixture;
    viewer::CompositionViewModel& model = *f.bareModel;
    const std::shared_ptr<glaro::Glaro> engine = f.document->GetGlaro();
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        model.SetCurrentTimeIndicator(frame);
        model.HandOverToGlaro();
        engine->Render(model.View());
        f.document->GetRenderContext()->MakeCurrent();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(ViewerPanePlayback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareEngineRender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchsupport::PrepareApplicationEnvironment();
    // Each iteration waits for the paint that renders its frame: the pane renders on the program's
    // thread here, as it does without a render lane.
    qputenv("LORVEX_VIEWER_LANE", "0");
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    const auto app = benchsupport::StartApplication(argc, argv, "app_viewer_playback_bench");
    if (!app)
        return 1;
    fixture = std::make_unique<Fixture>();
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}

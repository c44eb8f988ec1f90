// The two per-event costs of a pane's controls. Hit testing: one mouse move through the control
// manager over 10 and over 1,000 registered controls of a layer, the pointer over none of them, so
// that every control is asked (the move, then the hover test). The move must clear the last hover,
// find that no control is pressed, and ask each control whether its object is shown at the playhead
// in this view and whether the pointer is inside its own hit shape. The bare baseline does that with
// plain code: it tests the layer's span at the playhead once (all the controls are of one layer)
// and calls each control's own hit test (a virtual call, as a control's shape is its own) over the
// same controls. Drawing: one LineBatch of 10,000 segments drawn with the kit (style, blending,
// smoothing, the engine's coloured program) against one bare glDrawArrays of the same client
// array with the same program. Each drawing iteration ends with glFinish. Populating: the manager
// making the controls of a composition of 1,000 and of 10,000 grade layers under a registry that
// names them (as a pane does when a document opens), against the bare loop that makes the same
// controls through the same factory and keeps them in a plain list and a map by id. Both let the
// previous batch go first, as a populate does. A wake-up: one value of one layer written (a
// drag's step) and the manager's refresh over the populated 1,000 and 10,000 layers, against the
// bare loop that writes the same value and asks of each layer what its controls depend on: whether
// it is at the playhead and whether the selection holds it. GLEW only here; the pane widget is the
// tests' PaneHarness.

#include <GL/glew.h>

#include "InterleavedRuns.h"
#include "PaneHarness.h"
#include "RenderEngine.h"

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <model/ApplicationMessage.h>
#include <model/DataMetaTypes.h>
#include <model/DataType.h>
#include <window/Startup.h>

#include <glaro/Glaro.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <benchmark/benchmark.h>

#include <QRect>

#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 600;
constexpr int kMostControls = 1000;
constexpr int kSegments = 10000;
constexpr int kMostLayers = 10000;

// A control over a small rectangle of the pane, as a handle is.
class ProbeControl : public viewer::Control {
public:
    ProbeControl(viewer::ControlManager* manager, const viewer::TimelineObjectPtr& object, const QRect& area)
        : Control(manager, object, viewer::ControlPlain, 3), area(area) {}
    bool IsInside(int x, int y) override { return area.contains(x, y); }
    QRect area;
};

QRect AreaOf(int i) {
    // A grid of 8 x 8 squares in the pane's left half; the pointer stays in the right half.
    return QRect(10 * (i % 40), 10 * (i / 40), 8, 8);
}

struct Fixture {
    Fixture() {
        common::RegisterDataMetaTypes();
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        apptest::UseEngine(document, project);
        project->Assets().AddAsset(shot);
        grade->SetParentComposition(shot);
        grade->SetEndFrame(250);
        shot->AddLayer(grade);
        project::PanelRenderState& panel = shot->ViewerPanelState();
        panel.SetLayout(project::PanelRenderState::LayoutOne);
        panel.SetViewStateForPosition(panel.AddViewState(project::PanelRenderState::View2D, panel.Layout()),
                                      panel.Layout(), 0);
        model = std::make_shared<composition::CompositionModel>(document, shot);
        model->Initialize();
        viewModel = std::make_shared<viewer::CompositionViewModel>(model, 0, nullptr);
        viewModel->SetViewportSize(kPaneWidth, kPaneHeight);
        const viewer::TimelineObjectPtr object = viewer::TimelineObject::Create(project::LayerPtr(grade));
        for (int count : {10, kMostControls}) {
            managers[count] = std::make_unique<viewer::ControlManager>(viewModel);
            for (int i = 0; i < count; ++i) {
                auto control = std::make_shared<ProbeControl>(managers[count].get(), object, AreaOf(i));
                managers[count]->TopLevelControls().push_back(control);
                managers[count]->Register(control);
                probes[count].push_back(control.get());
            }
        }
        for (int count : {1000, kMostLayers}) {
            Stack& stack = stacks[count];
            stack.shot =
                project::CompositionAsset::Create(L"Stack", project::AudioVideoSettings::Preset_PAL, 250);
            project->Assets().AddAsset(stack.shot);
            for (int i = 0; i < count; ++i) {
                const project::GradeLayerPtr layer = project::GradeLayer::Create(L"Grade", 320, 180);
                layer->SetParentComposition(stack.shot);
                layer->SetEndFrame(250);
                stack.shot->AddLayer(layer);
                stack.ids.push_back(layer->ID());
            }
            project::PanelRenderState& state = stack.shot->ViewerPanelState();
            state.SetLayout(project::PanelRenderState::LayoutOne);
            state.SetViewStateForPosition(
                state.AddViewState(project::PanelRenderState::View2D, state.Layout()), state.Layout(), 0);
            stack.model = std::make_shared<composition::CompositionModel>(document, stack.shot);
            stack.model->Initialize();
            stack.viewModel = std::make_shared<viewer::CompositionViewModel>(stack.model, 0, nullptr);
            stack.viewModel->SetViewportSize(kPaneWidth, kPaneHeight);
            for (auto* manager : {&stack.manager, &stack.bareFactory}) {
                *manager = std::make_unique<viewer::ControlManager>(stack.viewModel);
                (*manager)->ControlTypes() = {{int(common::DataTypeGradeLayer), viewer::ControlLayer}};
            }
        }
        // A zigzag of segments across the pane, in GL pixels.
        for (int i = 0; i < kSegments; ++i) {
            const float x = float(i % kPaneWidth);
            vertices.insert(vertices.end(),
                            {x, 10.0f, 1, 1, 1, 1, x + 1.0f, float(kPaneHeight - 10), 1, 1, 1, 1});
        }
    }
    ~Fixture() {
        stacks.clear();
        managers.clear();
        viewModel.reset();
        model.reset();
        document->SetProject(nullptr);
    }
    const kcore::gl::KtShaderProgramTable& Shaders() const { return *document->GetGlaro()->Shaders(); }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    project::GradeLayerPtr grade = project::GradeLayer::Create(L"Grade", 320, 180);
    composition::CompositionModelPtr model;
    std::shared_ptr<viewer::CompositionViewModel> viewModel;
    std::map<int, std::unique_ptr<viewer::ControlManager>> managers;
    std::map<int, std::vector<ProbeControl*>> probes;
    std::vector<float> vertices;
    // A composition of grade layers, its view and two managers on it: one populates, the other
    // only lends its registry to the bare loop's factory calls.
    struct Stack {
        project::CompositionAssetPtr shot;
        std::vector<kcore::KtID> ids;
        composition::CompositionModelPtr model;
        std::shared_ptr<viewer::CompositionViewModel> viewModel;
        std::unique_ptr<viewer::ControlManager> manager;
        std::unique_ptr<viewer::ControlManager> bareFactory;
        ~Stack() {
            manager.reset();
            bareFactory.reset();
        }
    };
    std::map<int, Stack> stacks;
    apptest::PaneHarness pane{kPaneWidth, kPaneHeight};
};

std::unique_ptr<Fixture> fixture;

void ManagerMouseMove(benchmark::State& state) {
    Fixture& f = *fixture;
    viewer::ControlManager& manager = *f.managers.at(int(state.range(0)));
    viewer::MouseState mouse;
    int step = 0;
    for (auto _ : state) {
        mouse.Move(700 + (step++ & 63), 300, Qt::NoModifier);
        benchmark::DoNotOptimize(manager.MouseMove(&mouse));
    }
}

void BareHitLoop(benchmark::State& state) {
    Fixture& f = *fixture;
    const std::vector<ProbeControl*>& probes = f.probes.at(int(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        const int x = 700 + (step++ & 63);
        const int frame = f.shot->CurrentTimeIndicator();
        const bool shown =
            f.grade->StartFrame() <= frame && frame < f.grade->EndFrame() && f.grade->IsVisible();
        viewer::Control* hovered = nullptr;
        for (ProbeControl* probe : probes) {
            probe->SetHovered(false);
            if (!hovered && shown && static_cast<viewer::Control*>(probe)->IsInside(x, 300))
                hovered = probe;
        }
        benchmark::DoNotOptimize(hovered);
    }
}

void ManagerPopulate(benchmark::State& state) {
    Fixture::Stack& stack = fixture->stacks.at(int(state.range(0)));
    for (auto _ : state) {
        stack.manager->Populate();
        if (stack.manager->TopLevelControls().size() != stack.ids.size()) {
            state.SkipWithError("the manager made a control for some layers only");
            break;
        }
    }
}

void BarePopulate(benchmark::State& state) {
    Fixture::Stack& stack = fixture->stacks.at(int(state.range(0)));
    std::vector<viewer::ControlPtr> controls;
    std::unordered_map<kcore::KtID, viewer::ControlPtr> byID;
    const int dataType = int(common::DataTypeGradeLayer);
    for (auto _ : state) {
        byID.clear();
        controls.clear();
        for (const kcore::KtID& id : stack.ids) {
            if (byID.count(id))
                continue;
            // The type is asked of the view model, as the manager asks it.
            benchmark::DoNotOptimize(stack.viewModel->FindItem(id)->ObjectType());
            viewer::ControlPtr control =
                viewer::CreateControlForObject(id, dataType, stack.viewModel, stack.bareFactory.get());
            if (!control)
                continue;
            byID.emplace(id, control);
            controls.push_back(std::move(control));
        }
        if (controls.size() != stack.ids.size()) {
            state.SkipWithError("the factory made a control for some layers only");
            break;
        }
    }
}

void ManagerRefresh(benchmark::State& state) {
    Fixture::Stack& stack = fixture->stacks.at(int(state.range(0)));
    viewer::ControlManager& manager = *stack.manager;
    if (manager.TopLevelControls().size() != stack.ids.size())
        manager.Populate();
    const project::LayerPtr dragged = stack.shot->Layers()[1];
    int step = 0;
    for (auto _ : state) {
        dragged->Animation().SetStaticValue(project::keys::kPosition,
                                            kcore::matl::KtPoint3_32f(float(step++ & 63), 0, 0));
        manager.Refresh();
    }
}

void BareRefreshLoop(benchmark::State& state) {
    Fixture::Stack& stack = fixture->stacks.at(int(state.range(0)));
    if (stack.manager->TopLevelControls().size() != stack.ids.size())
        stack.manager->Populate();
    const std::vector<viewer::ControlPtr> tops = stack.manager->TopLevelControls();
    const std::shared_ptr<viewer::AbstractViewModel> model = stack.viewModel;
    const project::LayerPtr dragged = stack.shot->Layers()[1];
    int step = 0;
    for (auto _ : state) {
        dragged->Animation().SetStaticValue(project::keys::kPosition,
                                            kcore::matl::KtPoint3_32f(float(step++ & 63), 0, 0));
        int shown = 0;
        for (const viewer::ControlPtr& control : tops) {
            const bool active = control->Animation()->IsActive();
            const bool selected = model->Selection().ContainsAncestor(
                control->ID(), common::DataType(control->DataType()), model);
            shown += active + selected;
        }
        benchmark::DoNotOptimize(shown);
    }
}

void KitDrawLines(benchmark::State& state) {
    Fixture& f = *fixture;
    viewer::LineBatch lines(f.viewModel);
    for (std::size_t i = 0; i < f.vertices.size(); i += 6)
        lines.AddVertex(kcore::matl::KtPoint2_32f(f.vertices[i], f.vertices[i + 1]));
    f.pane.Draw([&](unsigned) {
        glViewport(0, 0, kPaneWidth, kPaneHeight);
        for (auto _ : state) {
            lines.DrawLines(viewer::HighlightLine(GL_LINES, true));
            glFinish();
        }
    });
}

void BareDrawArrays(benchmark::State& state) {
    Fixture& f = *fixture;
    const kcore::gl::KtShaderProgramTable& shaders = f.Shaders();
    kcore::matl::KtMatrix44_32f projection;
    projection.Ortho(0, kPaneWidth, 0, kPaneHeight, 0, 1);
    const kcore::matl::KtMatrix44_32f columns = projection.Transposed();
    f.pane.Draw([&](unsigned) {
        glViewport(0, 0, kPaneWidth, kPaneHeight);
        for (auto _ : state) {
            shaders.Use(kcore::gl::KtShaderProgramTable::ColorRGBA, columns.Data(), GL_TEXTURE0, 0, 0);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, f.vertices.data());
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 24, f.vertices.data() + 2);
            glDrawArrays(GL_LINES, 0, GLsizei(f.vertices.size() / 6));
            glDisableVertexAttribArray(3);
            glDisableVertexAttribArray(0);
            shaders.Unuse(kcore::gl::KtShaderProgramTable::ColorRGBA);
            glFinish();
        }
    });
}

BENCHMARK(ManagerMouseMove)->Arg(10)->Arg(kMostControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareHitLoop)->Arg(10)->Arg(kMostControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(ManagerPopulate)->Arg(1000)->Arg(kMostLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePopulate)->Arg(1000)->Arg(kMostLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(ManagerRefresh)->Arg(1000)->Arg(kMostLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRefreshLoop)->Arg(1000)->Arg(kMostLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(KitDrawLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareDrawArrays)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    common::EarlyInit();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    common::OxelApplication::PrepareEnvironment();
    std::unique_ptr<common::OxelApplication> app;
    try {
        app = std::make_unique<common::OxelApplication>(argc, argv, common::ProgramWebControl());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "app_viewer_controls_bench: %s\n", e.what());
        return 1;
    }
    common::SetApplicationMessageHandler([](QMessageBox::Icon, QWidget*, const QString&) {});
    fixture = std::make_unique<Fixture>();
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}

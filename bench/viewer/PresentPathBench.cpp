// One repaint of a 1000 x 600 viewer pane showing a 1920 x 1080 canvas at zoom 0.5: the canvas
// drawn into the view texture, the controls layer either drawn through the 4-sample buffer (no
// controls in it) or restored from it as a repaint with nothing changed does, and the view texture
// presented into the pane widget; or, as a pane with no controls paints, the canvas drawn straight
// into the pane widget. A repaint that draws the controls must lay the canvas under them in the
// 4-sample buffer, so that their lines are smoothed over it, and resolve that into the pane. The
// bare baseline does the least GL work such a repaint cannot do without: one textured quad of the
// canvas into a 4-sample framebuffer of the pane's size and one resolving blit of it into the
// widget. Each iteration ends with glFinish, so the GPU's work is counted. The work does not grow
// with the document: one pane, one canvas. GLEW only here; the pane widget is the tests'
// PaneHarness.

#include <GL/glew.h>

#include "InterleavedRuns.h"
#include "PaneHarness.h"
#include "RenderEngine.h"

#include <viewer/CanvasDrawing.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/ViewBuffers.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/ApplicationMessage.h>
#include <model/DataMetaTypes.h>
#include <window/Startup.h>

#include <glaro/Glaro.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 600;
constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;

struct Fixture {
    Fixture() {
        common::RegisterDataMetaTypes();
        document = common::OxelApplication::Instance()->GetDocument();
        document->SetProject(project);
        apptest::UseEngine(document, project);
        project->Assets().AddAsset(shot);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        project::PanelRenderState& panel = shot->ViewerPanelState();
        panel.SetLayout(project::PanelRenderState::LayoutOne);
        panel.SetViewStateForPosition(panel.AddViewState(project::PanelRenderState::View2D, panel.Layout()),
                                      panel.Layout(), 0);
        model = std::make_shared<composition::CompositionModel>(document, shot);
        viewModel = std::make_shared<viewer::CompositionViewModel>(model, 0, nullptr);
        viewModel->ViewState().textureScale = 0.5;
        viewModel->SetViewportSize(kPaneWidth, kPaneHeight);
        viewModel->CreateView(kCanvasWidth, kCanvasHeight, 2);
        std::vector<unsigned char> pixels(std::size_t(kCanvasWidth) * kCanvasHeight * 4, 128);
        viewModel->RenderContext()->MakeCurrent();
        glBindTexture(GL_TEXTURE_2D, viewModel->View()->Canvas()->Texture()->Id());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kCanvasWidth, kCanvasHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
    }
    ~Fixture() {
        pane.Draw([&](unsigned) {
            if (bareFramebuffer != 0)
                glDeleteFramebuffers(1, &bareFramebuffer);
            if (bareSamples != 0)
                glDeleteRenderbuffers(1, &bareSamples);
        });
        viewModel->RenderContext()->MakeCurrent();
        viewModel.reset();
        model.reset();
        document->SetProject(nullptr);
    }
    const kcore::gl::KtShaderProgramTable& Shaders() const { return *document->GetGlaro()->Shaders(); }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 250);
    composition::CompositionModelPtr model;
    std::shared_ptr<viewer::CompositionViewModel> viewModel;
    apptest::PaneHarness pane{kPaneWidth, kPaneHeight};
    GLuint bareFramebuffer = 0;
    GLuint bareSamples = 0;
};

std::unique_ptr<Fixture> fixture;

// One repaint: the canvas drawn and the controls drawn anew over it (after a render or an edit), or
// the last controls layer, which holds the canvas too, restored (nothing changed); then the present.
void Repaint(benchmark::State& state, bool drawControls) {
    Fixture& f = *fixture;
    viewer::ViewBuffers& buffers = *f.viewModel->ViewBuffers();
    f.pane.Draw([&](unsigned paneFramebuffer) {
        viewer::DrawCanvas(kPaneWidth, kPaneHeight, buffers, *f.viewModel, paneFramebuffer);
        viewer::DrawControls(nullptr, kPaneWidth, kPaneHeight, buffers, f.Shaders(), paneFramebuffer);
        for (auto _ : state) {
            viewer::ResetGLState(2);
            if (drawControls) {
                viewer::DrawCanvas(kPaneWidth, kPaneHeight, buffers, *f.viewModel, paneFramebuffer);
                viewer::DrawControls(nullptr, kPaneWidth, kPaneHeight, buffers, f.Shaders(), paneFramebuffer);
            } else {
                viewer::RestoreControlsLayer(kPaneWidth, kPaneHeight, buffers, paneFramebuffer);
            }
            viewer::PresentView(kPaneWidth, kPaneHeight, buffers, f.Shaders(), paneFramebuffer);
            glFinish();
        }
    });
}

void RepaintRestoringControls(benchmark::State& state) {
    Repaint(state, false);
}

void RepaintDrawingControls(benchmark::State& state) {
    Repaint(state, true);
}

// A pane with no controls: the canvas straight into the pane.
void RepaintWithoutControls(benchmark::State& state) {
    Fixture& f = *fixture;
    f.pane.Draw([&](unsigned paneFramebuffer) {
        for (auto _ : state) {
            viewer::ResetGLState(2);
            viewer::PresentCanvas(kPaneWidth, kPaneHeight, *f.viewModel, paneFramebuffer);
            glFinish();
        }
    });
}

void BareQuadAndBlit(benchmark::State& state) {
    Fixture& f = *fixture;
    const kcore::gl::KtShaderProgramTable& shaders = f.Shaders();
    const GLuint canvas = f.viewModel->View()->Canvas()->Texture()->Id();
    // The canvas at zoom 0.5 in clip space, as the placement puts it.
    const float x = float(kCanvasWidth) * 0.5f / kPaneWidth;
    const float y = float(kCanvasHeight) * 0.5f / kPaneHeight;
    const float quad[16] = {-x, -y, 0, 0, x, -y, 1, 0, -x, y, 0, 1, x, y, 1, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f.pane.Draw([&](unsigned paneFramebuffer) {
        if (f.bareFramebuffer == 0) {
            glGenFramebuffers(1, &f.bareFramebuffer);
            glGenRenderbuffers(1, &f.bareSamples);
            glBindRenderbuffer(GL_RENDERBUFFER, f.bareSamples);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kPaneWidth, kPaneHeight);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
        }
        for (auto _ : state) {
            glBindFramebuffer(GL_FRAMEBUFFER, f.bareFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.bareSamples);
            glViewport(0, 0, kPaneWidth, kPaneHeight);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindTexture(GL_TEXTURE_2D, canvas);
            shaders.Use(kcore::gl::KtShaderProgramTable::TextureRGBA, identity, GL_TEXTURE0, 0, 0);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
            glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisableVertexAttribArray(8);
            glDisableVertexAttribArray(0);
            shaders.Unuse(kcore::gl::KtShaderProgramTable::TextureRGBA);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, f.bareFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, paneFramebuffer);
            glBlitFramebuffer(0, 0, kPaneWidth, kPaneHeight, 0, 0, kPaneWidth, kPaneHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, paneFramebuffer);
            glFinish();
        }
    });
}

BENCHMARK(RepaintRestoringControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintDrawingControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintWithoutControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareQuadAndBlit)->Unit(benchmark::kMicrosecond);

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
        std::fprintf(stderr, "app_viewer_present_bench: %s\n", e.what());
        return 1;
    }
    common::SetApplicationMessageHandler([](QMessageBox::Icon, QWidget*, const QString&) {});
    fixture = std::make_unique<Fixture>();
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}

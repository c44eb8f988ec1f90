// An editor-sequence frame on llvmpipe against bare GL in the same run; the figure to read is the
// ratio:
//   CrossFadeFrame / BareQuads: a 1920 x 1080 sequence at a frame inside a cross-fade between two
//     solid clips (the scene built for the frame, both clips drawn into their canvases, the
//     transition's plug-in mixing them, the mix composited into the frame), against the two
//     textured quads the mix needs at the least, drawn with one program into a 1920 x 1088 target.
// The plug-in is a small cross-fade of its own (two modulated quads), standing in for a module.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_sequence

#include "BareQuad.h"
#include "GlBenchmarkMain.h"
#include "TestSequence.h"

#include <glaro/gl/GlApi.h>
#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/Renderer.h>

#include <project/Transition.h>
#include <project/testing/FakePlugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace oxel::glaro::lib;
using namespace oxel::project;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// out = outgoing x (1 - p) + incoming x p, through the fixed pipeline into the bound target.
class CrossFade : public testsupport::BasicFakePlugin<AbstractPluginVideoTransition> {
public:
    CrossFade() : BasicFakePlugin(AbstractPlugin::TypeVideoTransition) {}
    int Render(Transition*, PluginRenderHandle*, unsigned int, int, int, const tagOxelTexture& outgoing,
               const tagOxelTexture& incoming, const tagOxelTexture& target, int, int, float, float, float*,
               float*, int time, int start, int, int end) override {
        ++calls;
        const float p = float(time - start) / float(end - start);
        glaro::testing::DrawCrossFade(outgoing, incoming, target, p);
        return 0;
    }

    int calls = 0;
};

// A sequence of two solid clips joined by a 20-frame cross-fade around the cut at frame 50.
struct Fixture {
    Fixture() {
        project->Settings().SetColorBitDepth(BPC_8BitInteger);
        renderer = std::make_unique<Renderer>(50, project, kWidth, kHeight, 1000, nullptr, L"", false, 100,
                                              70, 128, 500);
        clips.emplace(*project, kWidth, kHeight);
        clips->Join(Transition::Create(plugin));
        sizeCanvas = Canvas::Create(kWidth, kHeight, 1000);
        source = Canvas::Create(kWidth, 1088, 1000);
        target = Canvas::Create(kWidth, 1088, 1000);
        glGenFramebuffersEXT(1, &frameBuffer);
    }
    ~Fixture() { glDeleteFramebuffersEXT(1, &frameBuffer); }

    std::shared_ptr<Project> project = std::make_shared<Project>();
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<CrossFade> plugin = std::make_shared<CrossFade>();
    std::optional<glaro::testing::TwoClipSequence> clips;
    CanvasPtr sizeCanvas, source, target;
    GLuint frameBuffer = 0;
};

void CrossFadeFrame(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    Renderer& renderer = *f.renderer;
    for (auto _ : state) {
        const auto scene = EditorSequenceMaterial::Create(f.clips->sequence, f.project, 25.0, 52, 0,
                                                          renderer.renderSettings, 0);
        const auto list = glaro::testing::SceneList(scene);
        renderer.pingPong->Bind();
        scene->Render(f.sizeCanvas, {list}, 0, nullptr, renderer, 3, 1.0f, LightList(), nullptr);
        renderer.pingPong->Unbind();
        glFinish();
    }
    // One plug-in call per frame shows that the frame lies inside the transition.
    state.counters["plugin_calls_per_frame"] = double(f.plugin->calls) / double(state.iterations());
    f.plugin->calls = 0;
}

void BareQuads(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const kcore::gl::KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state) {
        benchsupport::DrawBareQuad(table, f.frameBuffer, f.target->Texture()->Id(), f.source->Texture()->Id(),
                                   kWidth, 1088);
        benchsupport::DrawBareQuad(table, f.frameBuffer, f.target->Texture()->Id(), f.source->Texture()->Id(),
                                   kWidth, 1088);
    }
}

BENCHMARK(CrossFadeFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_sequence", benchsupport::FixtureOf<Fixture>());
}

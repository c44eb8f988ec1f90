// The composition render on llvmpipe, against the bare GL work of the same size in the same run, so
// the figure to read is the ratio:
//   FrameRender / BareQuads: one frame of the reference shot (see ReferenceShot.h) rendered at
//     1920 x 1080 through the composition render (batches, materials, compositing into the target),
//     the scene built once beforehand, at downsample index 2 (full size, single-sampled) and 3 (full
//     size, multisampled where GL allows 4 samples); against as many textured quads as the frame
//     draws lists, each of its list's picture size, drawn blended with plain GL through the table's
//     texture program into a 1920 x 1088 texture, finished.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_composition

#include "BareQuad.h"
#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "ReferenceShot.h"

#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <scene/CompositionLayerMaterial.h>

#include <project/FontCache.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kcore::gl;
using namespace oxel::glaro::lib;

namespace {

constexpr int kFrame = 12;

struct Fixture {
    benchsupport::Shot shot;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<CompositionLayerMaterial> scene;
    std::size_t lists = 0;
    // The bare draw: one quad per list of the frame, in the list's picture size.
    std::vector<float> quadSizes;
    KtTexturePtr bareSource;
    benchsupport::BareTarget bareTarget{1920, 1088};

    Fixture() {
        renderer = std::make_unique<Renderer>(50, shot.project, 1920, 1080, 1000,
                                              std::make_shared<oxel::project::FontCache>(), L"", false, 100,
                                              70, 128, 500);
        renderer->renderSettings->shadows = false;
        scene = CompositionLayerMaterial::Create(shot.composition, shot.project, 25, kFrame, 0,
                                                 renderer->renderSettings, 0);
        renderer->rootMaterial = scene;
        PrimitiveGroups groups;
        scene->BuildRenderGroups(0, groups);
        for (const TriangleListList& group : groups)
            for (const TriangleListPtr& list : group) {
                ++lists;
                quadSizes.push_back(MaterialOf(*list) ? float(MaterialOf(*list)->width) : 16.0f);
                quadSizes.push_back(MaterialOf(*list) ? float(MaterialOf(*list)->height) : 16.0f);
            }
        bareSource = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA8, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE,
                                                 GL_LINEAR);
    }
    ~Fixture() { renderer->rootMaterial.reset(); }
};

void FrameRender(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    PingPong& pingPong = *f.renderer->pingPong;
    for (auto _ : state) {
        pingPong.Bind();
        f.scene->RenderComposition(kcore::KtID(), 0, *f.renderer, int(state.range(0)));
        pingPong.Unbind();
        glFinish();
    }
    state.counters["lists"] = double(f.lists);
}
BENCHMARK(FrameRender)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

// The GL work of one frame, counted (not timed: the counting wrappers cost time of their own).
void FrameRenderCalls(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    PingPong& pingPong = *f.renderer->pingPong;
    for (auto _ : state)
        benchsupport::CountGlCalls(state, [&] {
            pingPong.Bind();
            f.scene->RenderComposition(kcore::KtID(), 0, *f.renderer, int(state.range(0)));
            pingPong.Unbind();
            glFinish();
        });
}
BENCHMARK(FrameRenderCalls)->Arg(3)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BareQuads(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    for (auto _ : state)
        benchsupport::DrawBareQuadGrid(table, f.bareTarget.frameBuffer, f.bareTarget.texture->Id(),
                                       f.bareSource->Id(), 1920, 1080, f.quadSizes, 20.0f);
    state.counters["quads"] = double(f.lists);
}
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond);

// The bare quads handed to the rasteriser in `range(0)` parts, one flush after each: beside BareQuads
// in the same run, the difference over the parts less one is the cost of one more hand-over (what a
// frame pays at each change of target), at the run's rasteriser thread count.
void BareQuadsHandedOver(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const KtShaderProgramTable& table = *f.renderer->shaderManager->ProgramTable();
    const auto parts = std::size_t(state.range(0));
    const std::size_t quads = f.quadSizes.size() / 2;
    const std::size_t every = (quads + parts - 1) / parts;
    for (auto _ : state)
        benchsupport::DrawBareQuadGrid(table, f.bareTarget.frameBuffer, f.bareTarget.texture->Id(),
                                       f.bareSource->Id(), 1920, 1080, f.quadSizes, 20.0f, every);
    state.counters["parts"] = double((quads + every - 1) / every);
}
BENCHMARK(BareQuadsHandedOver)->Arg(150)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_composition",
                                          benchsupport::FixtureOf<Fixture>());
}

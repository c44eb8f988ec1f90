// What the host and the framework add to a transition's GPU work: one full-HD frame of
// cross-dissolve rendered through the real wrapper (PluginVideoTransition::Render: the record, the
// guarded Notify, the callbacks, the lent-texture bookkeeping, the module's own framework) beside
// the bare pass of the same program on the same textures. Each iteration ends with glFinish, so
// the rasteriser's work counts in both.

#include "CrossDissolve.h"

#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/Transitions.h>
#include <plugintest/FakeHost.h>
#include <plugintest/RealHost.h>

#include "GlBenchmarkMain.h"

#include <glaro/PluginRenderServices.h>
#include <project/Transition.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace oxel::plugintest;

namespace {

constexpr int W = 1920, H = 1080;

struct Fixture {
    RealHost host;
    Texture a{W, H, Rgba{0.8f, 0.2f, 0.4f, 1.0f}, GL_RGBA8, 0};
    Texture b{W, H, Rgba{0.6f, 0.6f, 0.2f, 1.0f}, GL_RGBA8, 0};
    Target target{W, H, GL_RGBA8};
    std::shared_ptr<oxel::project::AbstractPluginVideoTransition> plugin =
        host.VideoTransition(L"Cross Dissolve");
    std::shared_ptr<oxel::project::Transition> transition = host.NewTransition(plugin);
    std::array<float, 16> clip = OrthoClip(W, H), eye = IdentityMatrix();
    oxel::framework::EffectData bare;
    std::unique_ptr<TransitionRecord> record;

    Fixture() {
        bare.BuildTwoCoordProgram(oxel::framework::TwoCoordVertexSource(),
                                  oxel::modules::cross_dissolve::FragmentSource(), false, "cross-dissolve");
        record = std::make_unique<TransitionRecord>(a.Record(), b.Record(), target);
        record->record.time = 400;
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

void CrossDissolveThroughTheHost(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    f.target.Bind();
    oxel::glaro::PluginRenderServices engine(f.host.Renderer());
    for (auto _ : state) {
        f.plugin->Render(f.transition.get(), &engine, f.target.FrameBuffer(), 2, 3, f.a.Record(),
                         f.b.Record(), f.target.Record(), W, H, 1.0f, 1.0f, f.clip.data(), f.eye.data(), 400,
                         0, 0, 1000);
        glFinish();
    }
}

void BareCrossDissolvePass(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    f.target.Bind();
    for (auto _ : state) {
        oxel::framework::RenderTransitionPair(f.bare, f.record->record, nullptr);
        glFinish();
    }
}

BENCHMARK(CrossDissolveThroughTheHost)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareCrossDissolvePass)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_plugin_modules", FixtureSlot());
}

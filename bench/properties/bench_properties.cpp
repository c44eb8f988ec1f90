// Property evaluation is the innermost loop of rendering: every animated property of every layer
// of every frame. These measure ValueAtTime with the curve tables already built (hot caches).

#include <project/AbstractExpressionEngine.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace oxel::project;
using PM = PropertyManager;

namespace {
struct Fixture {
    PropertyManagerPtr manager = PM::Create();
    PM::PropertyID id;
    std::shared_ptr<AbstractExpressionEngine> engine;
    std::shared_ptr<CompositionAsset> composition;
};

// Two float keys, straight line.
Fixture Linear() {
    Fixture f;
    f.manager->CreateProperty("opacity", 100.0f, PM::Animatable, &f.id);
    f.manager->KeyFrames("opacity").Set(0, 0.0f);
    f.manager->KeyFrames("opacity").Set(2000, 100.0f);
    return f;
}

// Two float keys eased with temporal handles.
Fixture TemporalBezier() {
    Fixture f;
    f.manager->CreateProperty("opacity", 100.0f, PM::Animatable, &f.id);
    KeyFrameList& keys = f.manager->KeyFrames("opacity");
    keys.Set(0, 0.0f);
    keys.Set(2000, 100.0f);
    keys.At(0).SetType(3);
    keys.At(0).SetOutgoingPoint(KtPoint2_32f(600, 0));
    keys.At(2000).SetType(3);
    keys.At(2000).SetIncomingPoint(KtPoint2_32f(-600, 0));
    return f;
}

// A 3-key motion path of 3D positions (the pieces follow the path's arc length).
Fixture Spatial() {
    Fixture f;
    f.manager->CreateSpatialProperty("position", KtPoint3_32f(), PM::Animatable, &f.id);
    KeyFrameList& keys = f.manager->KeyFrames("position");
    keys.Set(0, KtPoint3_32f(0, 0, 0));
    keys.Set(1000, KtPoint3_32f(640, 120, -50));
    keys.Set(2000, KtPoint3_32f(1280, 720, 0));
    return f;
}

// Times cycle over the whole animation so that lookups land in every part of the tables.
void Run(benchmark::State& state, Fixture f) {
    for (int t = 0; t <= 2000; ++t)
        benchmark::DoNotOptimize(f.manager->ValueAtTime(f.id, t, f.engine, f.composition));
    int time = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.manager->ValueAtTime(f.id, time, f.engine, f.composition));
        time = time >= 1999 ? 1 : time + 7;
    }
}

void BM_ValueAtTime_Linear(benchmark::State& state) {
    Run(state, Linear());
}
void BM_ValueAtTime_TemporalBezier(benchmark::State& state) {
    Run(state, TemporalBezier());
}
void BM_ValueAtTime_Spatial3Keys(benchmark::State& state) {
    Run(state, Spatial());
}

void BM_ValueAtTime_Linear_ByName(benchmark::State& state) {
    Fixture f = Linear();
    int time = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.manager->ValueAtTime("opacity", time, f.engine, f.composition));
        time = time >= 1999 ? 1 : time + 7;
    }
}
} // namespace

BENCHMARK(BM_ValueAtTime_Linear);
BENCHMARK(BM_ValueAtTime_TemporalBezier);
BENCHMARK(BM_ValueAtTime_Spatial3Keys);
BENCHMARK(BM_ValueAtTime_Linear_ByName);

BENCHMARK_MAIN();

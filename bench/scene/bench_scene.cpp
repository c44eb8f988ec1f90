// The composition scene of a reference shot, against the bare work it cannot avoid, in one run:
//   SceneBuild / WorldTransformsOnly: the whole scene (materials, triangle lists, particle lists,
//     lights, the primitive tree) of a composition of 40 solid layers (5 of them 3D planes), a camera,
//     two lights, a text and a grade layer, a nested "3D Unrolled" composition of 3 planes and a 3D
//     effect handing out 1,000 textured particles (two blends), against evaluating the world
//     transformation of every one of those layers at the frame.
// Run: build/bin/bench_scene (no display needed).

#include "InterleavedRuns.h"
#include "ReferenceShot.h"

#include <scene/CompositionLayerMaterial.h>

#include <benchmark/benchmark.h>

using oxel::glaro::lib::CompositionLayerMaterial;
using oxel::project::LayerPtr;

namespace {

constexpr int kFrame = 12;

using benchsupport::Shot;

Shot& TheShot() {
    static Shot shot;
    return shot;
}

void SceneBuild(benchmark::State& state) {
    Shot& shot = TheShot();
    std::size_t lists = 0;
    for (auto _ : state) {
        const auto scene =
            CompositionLayerMaterial::Create(shot.composition, shot.project, 25, kFrame, 0, shot.settings, 0);
        lists = scene->tree->nodes.size();
        benchmark::DoNotOptimize(scene);
    }
    state.counters["nodes"] = double(lists);
}
BENCHMARK(SceneBuild)->Unit(benchmark::kMillisecond);

void WorldTransformsOnly(benchmark::State& state) {
    Shot& shot = TheShot();
    for (auto _ : state)
        for (const LayerPtr& layer : shot.layers)
            benchmark::DoNotOptimize(layer->WorldTransformationAtTime(kFrame * 40, shot.project, false));
}
BENCHMARK(WorldTransformsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}

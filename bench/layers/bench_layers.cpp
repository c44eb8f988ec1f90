// The render engine asks every layer for its world transformation on every frame, and a layer
// with parents walks the whole chain. This measures WorldTransformationAtTime of a point layer at
// the end of a 10-deep chain of animated point layers, against a bare loop that reads the same
// keyed properties and multiplies the same matrices without the layer machinery (composition and
// parent lookups, time conversions, the chain guard).

#include "InterleavedRuns.h"

#include <project/AbstractExpressionEngine.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/PointLayer.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/TransformationHelper.h>

#include <benchmark/benchmark.h>

#include <boost/variant/get.hpp>

#include <memory>
#include <vector>

using namespace oxel::project;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {
constexpr int kDepth = 10;

// A composition of 11 point layers, each the parent of the next, each with keyed position,
// rotation and scale.
struct Chain {
    ProjectPtr project = std::make_shared<Project>();
    CompositionAssetPtr composition =
        CompositionAsset::Create(L"bench", AudioVideoSettings::Preset_None, 3000);
    std::vector<std::shared_ptr<PointLayer>> layers;

    Chain() {
        composition->Settings().SetFrameRate(25.0);
        project->Assets().AddAsset(composition);
        for (int i = 0; i <= kDepth; ++i) {
            auto layer = PointLayer::Create(L"level");
            layer->SetStartFrame(i);
            layer->SetEndFrame(3000);
            PropertyManager& p = layer->Animation();
            p.SetKeyFrame("position", 0, KtPoint3_32f(float(i), 0, 0));
            p.SetKeyFrame("position", 4000, KtPoint3_32f(float(i) + 100, 50, 0));
            p.SetKeyFrame("rotationZ", 0, 0.0f);
            p.SetKeyFrame("rotationZ", 4000, 30.0f);
            p.SetKeyFrame("scale", 0, Scale3D{100, 100, 100});
            p.SetKeyFrame("scale", 4000, Scale3D{120, 90, 100});
            if (!layers.empty())
                layer->SetParentLayer(layers.back());
            composition->AddLayer(layer);
            layer->SetParentComposition(composition);
            layers.push_back(layer);
        }
        // Warm the curve tables and link caches.
        for (int t = 0; t < 4000; t += 40)
            layers.back()->WorldTransformationAtTime(t, project, false);
    }
};

void BM_WorldTransformation_Depth10(benchmark::State& state) {
    Chain chain;
    const auto& leaf = chain.layers.back();
    int time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf->WorldTransformationAtTime(time, chain.project, false));
        time = time >= 3900 ? 0 : time + 7;
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same reads and products, written out: per level position, rotation and scale at that level's
// own time, anchor, and the product from the root down.
void BM_WorldTransformation_Depth10_Bare(benchmark::State& state) {
    Chain chain;
    std::shared_ptr<AbstractExpressionEngine> engine;
    std::vector<const PropertyManager*> managers;
    std::vector<int> starts;
    for (const auto& layer : chain.layers) {
        managers.push_back(&layer->Animation());
        starts.push_back(layer->StartFrame());
    }
    const double ms = 40.0;
    int time = 0;
    for (auto _ : state) {
        KtMatrix44_32f world;
        const double global = starts.back() + time / ms;
        for (int i = 0; i <= kDepth; ++i) {
            const int t = int((global - starts[i]) * ms);
            const PropertyManager& p = *managers[i];
            const auto position =
                boost::get<KtPoint3_32f>(p.ValueAtTime("position", t, engine, chain.composition));
            const float rz = boost::get<float>(p.ValueAtTime("rotationZ", t, engine, chain.composition));
            const auto scale = boost::get<Scale3D>(p.ValueAtTime("scale", t, engine, chain.composition));
            const auto anchor =
                boost::get<KtPoint3_32f>(p.ValueAtTime("anchorPoint", t, engine, chain.composition));
            world.Translate(position.x, position.y, position.z);
            world.Rotate(0, 0, 1, -rz * 0.017453292f);
            world.Scale(float(scale.X * 0.01), float(scale.Y * 0.01), float(scale.Z * 0.01));
            world.Translate(-anchor.x, -anchor.y, anchor.z);
        }
        benchmark::DoNotOptimize(world);
        time = time >= 3900 ? 0 : time + 7;
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_WorldTransformation_Depth10);
BENCHMARK(BM_WorldTransformation_Depth10_Bare);

int main(int argc, char** argv) {
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}

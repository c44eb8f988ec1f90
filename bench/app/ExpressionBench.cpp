// Property evaluation with an expression: ValueAtTime of a float property whose expression is
// "thisValue = thisValue * 2", through the program's expression engine, against the same lookup
// without an expression (the bare baseline). Run on one thread, and on two threads at once (the
// GUI thread and an export worker sharing the project's engine, which evaluates one at a time).
// The ratio is the price of an expression per property per frame.

#include "InterleavedRuns.h"

#include <common/ExpressionEngine.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace oxel;

namespace {

struct Shot {
    Shot() {
        composition->Settings().SetFrameRate(25);
        const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 64, 64, project::PAR_Square);
        project->Assets().All().Append(composition);
        project->Assets().All().Append(plane);
        layer = project::AssetLayer::Create(plane);
        layer->SetParentComposition(composition);
        composition->Layers().Append(layer);
        project::KeyFrameList& keys = layer->Animation().KeyFrames("opacity");
        keys.Set(0, 0.0f);
        keys.Set(2000, 100.0f);
        id = layer->Animation().GetPropertyID("opacity");
        project->SetExpressionEngine(std::make_shared<ui::common::ExpressionEngine>(project));
    }

    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::AssetLayerPtr layer;
    project::PropertyManager::PropertyID id;
};

Shot* g_shot = nullptr;

void Evaluate(benchmark::State& state, bool withExpression) {
    Shot& shot = *g_shot;
    if (state.thread_index() == 0)
        shot.layer->Animation().Expression("opacity") = withExpression ? "thisValue = thisValue * 2" : "";
    const project::PropertyManager& animation = shot.layer->Animation();
    int time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            animation.ValueAtTime(shot.id, time, shot.project->ExpressionEngine(), shot.composition));
        time = (time + 7) % 2000;
    }
    state.SetItemsProcessed(state.iterations());
}

void ValueAtTimeWithExpression(benchmark::State& state) {
    Evaluate(state, true);
}
void ValueAtTimeBare(benchmark::State& state) {
    Evaluate(state, false);
}

BENCHMARK(ValueAtTimeWithExpression)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(ValueAtTimeBare)->Threads(1)->Threads(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Shot shot;
    g_shot = &shot;
    return benchsupport::RunInterleaved(argc, argv);
}

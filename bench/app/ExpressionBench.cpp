// Property evaluation with an expression: ValueAtTime of float properties whose expressions are
// "thisValue = thisValue * 2 + <n>", through the program's expression engine, against the bare
// work an evaluation cannot do without in the same program: the same text compiled once as a
// function in a script engine of its own, then per value the value bound to thisValue, the call
// and the result read back (BareCompiledCall). The lookup
// without an expression (ValueAtTimeBare) shows the price of the keyframes beside it. Each runs
// at 1 and 100 properties with an expression (one layer each, every text its own); the
// expression case also on two threads at once (the GUI thread and an export worker sharing the
// project's engine, which evaluates one at a time). Items are values.

#include "InterleavedRuns.h"

#include <common/expressions/ExpressionEngine.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel;

namespace {

std::string ExpressionText(int n) {
    return "thisValue = thisValue * 2 + " + std::to_string(n);
}

struct Shot {
    explicit Shot(int count) {
        composition->Settings().SetFrameRate(25);
        const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 64, 64, project::PAR_Square);
        project->Assets().AddAsset(composition);
        project->Assets().AddAsset(plane);
        for (int i = 0; i < count; ++i) {
            const project::AssetLayerPtr layer = project::AssetLayer::Create(plane);
            layer->SetParentComposition(composition);
            composition->AddLayer(layer);
            layer->Animation().SetKeyFrame("opacity", 0, 0.0f);
            layer->Animation().SetKeyFrame("opacity", 2000, 100.0f);
            layers.push_back(layer);
        }
        id = layers.front()->Animation().GetPropertyID("opacity");
        project->SetExpressionEngine(std::make_shared<ui::common::ExpressionEngine>(project));
    }

    void SetExpressions(bool on) {
        for (std::size_t i = 0; i < layers.size(); ++i)
            layers[i]->Animation().SetExpression("opacity", on ? ExpressionText(int(i)) : "");
    }

    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    std::vector<project::AssetLayerPtr> layers;
    project::PropertyManager::PropertyID id;
};

std::map<int, std::unique_ptr<Shot>> g_shots;

Shot& ShotOf(int count) {
    std::unique_ptr<Shot>& shot = g_shots[count];
    if (!shot)
        shot = std::make_unique<Shot>(count);
    return *shot;
}

void Evaluate(benchmark::State& state, bool withExpression) {
    Shot& shot = ShotOf(int(state.range(0)));
    if (state.thread_index() == 0)
        shot.SetExpressions(withExpression);
    int time = 0;
    for (auto _ : state) {
        for (const project::AssetLayerPtr& layer : shot.layers)
            benchmark::DoNotOptimize(layer->Animation().ValueAtTime(
                shot.id, time, shot.project->ExpressionEngine(), shot.composition));
        time = (time + 7) % 2000;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ValueAtTimeWithExpression(benchmark::State& state) {
    Evaluate(state, true);
}
void ValueAtTimeBare(benchmark::State& state) {
    Evaluate(state, false);
}

// The same texts as the engine compiles them, each once outside the loop.
struct CompiledCalls {
    explicit CompiledCalls(int count) {
        for (int i = 0; i < count; ++i)
            functions.push_back(engine.evaluate(QStringLiteral("(function(){") +
                                                QString::fromStdString(ExpressionText(i)) +
                                                QStringLiteral("\n})")));
        global.setProperty(name, 0.0);
    }
    QJSEngine engine;
    QJSValue global = engine.globalObject();
    const QString name = QStringLiteral("thisValue");
    std::vector<QJSValue> functions;
};

void BareCompiledCall(benchmark::State& state) {
    CompiledCalls calls(int(state.range(0)));
    int time = 0;
    for (auto _ : state) {
        for (const QJSValue& function : calls.functions) {
            calls.global.setProperty(calls.name, time * 0.05);
            benchmark::DoNotOptimize(function.call());
            benchmark::DoNotOptimize(float(calls.global.property(calls.name).toNumber()));
        }
        time = (time + 7) % 2000;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(ValueAtTimeWithExpression)->Arg(1)->Arg(100)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(ValueAtTimeBare)->Arg(1)->Arg(100)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BareCompiledCall)->Arg(1)->Arg(100)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Made before the runs: a run on two threads must not build its shot on both. A figure of
    // an expression that did not apply would say nothing: each is checked once first.
    for (const int count : {1, 100}) {
        Shot& shot = ShotOf(count);
        shot.SetExpressions(true);
        for (std::size_t i = 0; i < shot.layers.size(); ++i) {
            const float got = boost::get<float>(shot.layers[i]->Animation().ValueAtTime(
                shot.id, 1000, shot.project->ExpressionEngine(), shot.composition));
            if (got != 100.0f + float(i)) {
                std::fprintf(stderr, "expression %zu gives %g, not %g\n", i, double(got), 100.0 + double(i));
                return 1;
            }
        }
    }
    const int result = benchsupport::RunInterleaved(argc, argv);
    g_shots.clear();
    return result;
}
